#pragma once
// The medicines of one therapeutic-use category, best sellers first, from both catalogue tables.
// It only reads; a tap opens the medicine's details over it.
#include "data/catalogue/calculator_page.h"
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"

#include <QList>
#include <QWidget>

class QLabel;
class QListView;
class QStackedWidget;

namespace vantel {

struct UseMedicineCard;
template <typename Card>
class CardListModel;

class ItemUsePage : public QWidget
{
    Q_OBJECT
public:
    // `englishUses` is the search key, used exactly as given; `arabicUses` names the category.
    ItemUsePage(const QString& englishUses, const QString& arabicUses, QWidget* parent = nullptr);

    const QString& englishUses() const { return _englishUses; }
    const QString& arabicUses() const { return _arabicUses; }
    bool isLoading() const { return _loading; }
    // The records loaded so far (the first page, and more as the list scrolls) and the number of
    // the whole answer.
    const QList<MedicineModel>& medicines() const;
    qint64 total() const;
    QListView* listView() const { return _list; }

signals:
    // The answer arrived and the page shows it (list or empty text).
    void loaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _showFirstPage(const DbResult<catalogue::CalculatorPage>& page);
    void _fetchMore(qint64 offset);
    void _openMedicine(int row);

    const QString _englishUses;
    const QString _arabicUses;
    bool _loading = true;

    QStackedWidget* _states = nullptr;
    QWidget* _loadingView = nullptr;
    QLabel* _empty = nullptr;
    QListView* _list = nullptr;
    CardListModel<UseMedicineCard>* _model = nullptr;
};

} // namespace vantel
