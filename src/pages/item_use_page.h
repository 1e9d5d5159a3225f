#pragma once
// The medicines of one therapeutic-use category, best sellers first, from both catalogue tables.
// It only reads; a tap opens the medicine's details over it.
#include "data/medicine_model.h"

#include <QList>
#include <QWidget>

class QLabel;
class QListView;
class QStackedWidget;
class UseMedicineListModel;

class ItemUsePage : public QWidget
{
    Q_OBJECT
public:
    // `englishUses` is the search key, used exactly as given; `arabicUses` names the category.
    ItemUsePage(const QString& englishUses, const QString& arabicUses, QWidget* parent = nullptr);

    const QString& englishUses() const { return _englishUses; }
    const QString& arabicUses() const { return _arabicUses; }
    bool isLoading() const { return _loading; }
    const QList<MedicineModel>& medicines() const { return _medicines; }
    QListView* listView() const { return _list; }

signals:
    // The answer arrived and the page shows it (list or empty text).
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _showMedicines(const QList<MedicineModel>& medicines);
    void _openMedicine(int row);

    const QString _englishUses;
    const QString _arabicUses;
    bool _loading = true;
    QList<MedicineModel> _medicines;

    QStackedWidget* _states = nullptr;
    QWidget* _loadingView = nullptr;
    QLabel* _empty = nullptr;
    QListView* _list = nullptr;
    UseMedicineListModel* _model = nullptr;
};
