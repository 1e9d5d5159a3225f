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

    // What the quantity cell reads: the units, or on a line counted in packs "2 علبة" or
    // "2 علبة + 5 وحدة".
    static QString quantityText(const receipts::InvoiceItem& line);
    // The unit price with as many places as it takes for price × quantity to read as the line's
    // total; on a line of whole packs, the pack's price.
    static QString unitPriceText(const receipts::InvoiceItem& line);

    // A new line for `item`, or its quantity added to the line with its key (which then counts
    // packs when `item` does).
    void add(const receipts::InvoiceItem& item);
    // One more (or one fewer) of what the line counts: a unit, or a pack.
    void increase(const QString& key);
    // Never below one unit: only the delete button removes a line.
    void decrease(const QString& key);
    // A whole pack more; the line then counts packs.
    void addPack(const QString& key);
    // `count` of what the line counts (at least 1).
    void setCount(const QString& key, qint64 count);
    void remove(const QString& key);
    void clear();
    // The lines after the last one, each as add() takes it.
    void addAll(const QList<receipts::InvoiceItem>& lines);

    // Digits typed on line `row` that are not its quantity yet (row -1: none): its cell shows them.
    void setTyping(int row, const QString& digits);
    int typingRow() const { return _typingRow; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void _quantityChanged(int row);

    QList<receipts::InvoiceItem> _items;
    int _typingRow = -1;
    QString _typing;
};

} // namespace vantel
