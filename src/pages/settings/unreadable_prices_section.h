#pragma once
// The settings page's part for the medicines whose stored price is no number (an old form took
// "١٢٫٥" or "12ab" as typed, and such a medicine sells for 0.00): how many there are, and a list
// of them whose rows open the edit form, where the price is corrected. Hidden while there are none;
// a failed read says so in its place.
#include "data/catalogue/medicine_model.h"
#include "util/latest_request.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QStandardItemModel;
class QTableView;

namespace vantel {

class CellButtonsDelegate;

class UnreadablePricesSection : public QWidget
{
    Q_OBJECT
public:
    // Opens the edit form of the medicine (id, table) over `from`; `saved` runs once a save went
    // through. The dashboard hands the catalogue's form in; without one the rows open nothing.
    using MedicineEditor =
        std::function<void(QWidget* from, qint64 medicineId, CatalogueTable table, std::function<void()> saved)>;

    // The list shows this many; each one corrected makes room for the next.
    static constexpr int listLimit = 50;

    explicit UnreadablePricesSection(QWidget* parent = nullptr);

    void setEditor(MedicineEditor editor);
    // Reads the medicines again; refreshed() when their count and list are shown.
    void refresh();

    qint64 count() const { return _count; }
    QString countLine() const;
    QTableView* list() const { return _list; }

    // "3 أصناف …" for `count` medicines of which `listed` are in the list.
    static QString countText(qint64 count, qint64 listed);

signals:
    void refreshed();

private:
    // The count and list read, or the sentence of why they could not be read.
    void _show(qint64 count, const QList<MedicineModel>& records, const QString& failure = QString());
    void _edit(int row);
    void _fitListHeight();

    MedicineEditor _editor;
    LatestRequest _reading;
    qint64 _count = 0;
    QLabel* _countLabel = nullptr;
    QTableView* _list = nullptr;
    QStandardItemModel* _model = nullptr;
};

} // namespace vantel
