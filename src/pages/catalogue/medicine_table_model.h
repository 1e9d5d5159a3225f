#pragma once
// One page of the management table: the records and the texts of their cells. A new page of
// answers updates the rows in place: rows that stay are changed, the rest inserted or removed.
#include "data/catalogue/medicine_model.h"
#include "ui/text/medicine_texts.h"

#include <QAbstractTableModel>
#include <QList>

namespace vantel {

class MedicineTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ArabicColumn,
        NameColumn,
        PriceColumn,
        ActiveColumn,
        CompanyColumn,
        UnitsColumn,
        BarcodeColumn,
        KindColumn,
        ActionColumn,
    };
    static constexpr int ColumnCount = ActionColumn + 1;
    enum Role {
        RecordRole = Qt::UserRole + 1, // the MedicineModel of the row
        CustomRole,                    // bool: a user-added medicine (the kind badge's colours)
    };

    // What the buttons of the action column say on hover and to screen readers.
    static QString editText();
    static QString deleteText();
    // The keys that reach them on the selected row (the action cells' accessible description).
    static QString keysText();

    explicit MedicineTableModel(QObject* parent = nullptr);

    const QList<MedicineModel>& rows() const { return _rows; }
    void setRows(const QList<MedicineModel>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString _text(int row, int column) const;

    QList<MedicineModel> _rows;
    QList<MedicineTexts> _texts;
};

} // namespace vantel
