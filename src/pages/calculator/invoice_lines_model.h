#pragma once
// The calculator's invoice lines as a table: name, number, quantity (between − and + buttons),
// unit price, line total and a delete button. Lines change in place: a new medicine inserts a
// row, a quantity change updates its row, a delete removes it and renumbers the rows after it.
#include "data/invoices/receipt_items.h"

#include <QAbstractTableModel>
#include <QList>

namespace vantel {

class InvoiceLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The name comes first in the model: a line's number follows its position, so it cannot be
    // the column that tells rows apart. The view shows the number first (see visualOrder()).
    enum Column { NameColumn, NumberColumn, QuantityColumn, UnitPriceColumn, LineTotalColumn, DeleteColumn };
    static constexpr int ColumnCount = DeleteColumn + 1;

    // What the buttons say on hover and to screen readers.
    static QString decreaseText();
    static QString increaseText();
    static QString deleteText();

    explicit InvoiceLinesModel(QObject* parent = nullptr);

    const QList<receipts::InvoiceItem>& items() const { return _items; }
    // Σ unit price × quantity, unrounded.
    double total() const;
    // Row of the line with `key`, -1 when there is none.
    int rowOf(const QString& key) const;

    // A new line for `item`, or one more of the line with its key.
    void add(const receipts::InvoiceItem& item);
    void increase(const QString& key);
    // Never below 1: only the delete button removes a line.
    void decrease(const QString& key);
    void remove(const QString& key);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void _quantityChanged(int row);

    QList<receipts::InvoiceItem> _items;
};

} // namespace vantel
