/*
 * Keeps the lines of an invoice, one for each key, and presents them as a flat table. Quantities
 * are held in single units even on pack lines; byPack decides how large a step is, what a typed
 * count means and how the cell reads. Changes find their line by key, alter the stored item and
 * tell the view which cells to read again, while prices and totals are worked out when asked for.
 * Digits being typed are kept apart from the items: they replace the text of one quantity cell,
 * and the quantity itself changes only through a call such as setCount().
 */
#include "pages/calculator/invoice_lines_model.h"

#include "ui/text/medicine_texts.h"
#include "ui/theme/theme.h"
#include "util/text/number_text.h"

namespace vantel {

namespace {

QString amount(double value) { return numtext::fixed(value, 2) + QStringLiteral(" L.E."); }

} // namespace

QString InvoiceLinesModel::decreaseText() { return QStringLiteral("إنقاص الكمية"); }
QString InvoiceLinesModel::increaseText() { return QStringLiteral("زيادة الكمية"); }
QString InvoiceLinesModel::deleteText() { return QStringLiteral("حذف الصنف"); }

InvoiceLinesModel::InvoiceLinesModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Adds the unrounded products, so the sum can differ from adding up the displayed line totals:
// three lines of 0.333 each read 0.33, but the total is 0.999, which reads 1.00 at two places.
double InvoiceLinesModel::total() const
{
    double total = 0.0;
    for (const receipts::InvoiceItem& line : _items)
        total += line.unitprice * double(line.quantity);
    return total;
}

// Gives -1 for an unknown key; the methods that change a line by key then do nothing, while add()
// appends a new line.
int InvoiceLinesModel::rowOf(const QString& key) const
{
    for (int row = 0; row < _items.size(); ++row) {
        if (_items.at(row).key == key)
            return row;
    }
    return -1;
}

// With 30 units to a pack, 75 reads as 2 packs + 15 units, 60 as 2 packs and 15 as 15 units only.
// The first test also keeps a units value of 0 away from the division.
QString InvoiceLinesModel::quantityText(const receipts::InvoiceItem& line)
{
    if (!line.byPack || line.units <= 1)
        return QString::number(line.quantity);
    const qint64 packs = line.quantity / line.units;
    const qint64 rest = line.quantity % line.units;
    const QString packText = QString::number(packs) + QStringLiteral(" علبة");
    const QString restText = QString::number(rest) + QStringLiteral(" وحدة");
    if (rest == 0)
        return packText;
    return packs == 0 ? restText : packText + QStringLiteral(" + ") + restText;
}

QString InvoiceLinesModel::unitPriceText(const receipts::InvoiceItem& line)
{
    // A pack line holding only whole packs shows the pack price; as soon as loose units are in it,
    // the price of one unit is shown.
    if (line.byPack && line.units > 1 && line.quantity % line.units == 0)
        return amount(line.price) + QStringLiteral(" / علبة");
    // 1.3833… × 30 reads 41.50: "1.38" would not multiply to it, "1.3833" does.
    const QString total = numtext::fixed(line.unitprice * double(line.quantity), 2);
    // Places are added until the price as shown, times the quantity, rounds to the line total. In
    // the example above, 1.38 gives 41.40 and 1.383 gives 41.49, so both fail, and 1.3833 gives
    // 41.499, which rounds to 41.50. Six places is the limit, even if the product still differs.
    int places = 2;
    while (places < 6 &&
           numtext::fixed(numtext::fixed(line.unitprice, places).toDouble() * double(line.quantity), 2) != total)
        ++places;
    return numtext::fixed(line.unitprice, places) + QStringLiteral(" L.E.");
}

// A known key adds to its line, which keeps its own name and prices. Once either side is by pack
// the line stays by pack: 1 loose unit plus a pack of 30 becomes 31, read as 1 pack + 1 unit.
void InvoiceLinesModel::add(const receipts::InvoiceItem& item)
{
    const int row = rowOf(item.key);
    if (row >= 0) {
        _items[row].quantity += item.quantity;
        _items[row].byPack = _items[row].byPack || item.byPack;
        _quantityChanged(row);
        return;
    }
    const int end = int(_items.size());
    // Qt needs the row announced before the list grows and confirmed after it, or attached views
    // lose step with the model.
    beginInsertRows({}, end, end);
    _items.append(item);
    endInsertRows();
}

void InvoiceLinesModel::addAll(const QList<receipts::InvoiceItem>& lines)
{
    for (const receipts::InvoiceItem& line : lines)
        add(line);
}

void InvoiceLinesModel::increase(const QString& key)
{
    const int row = rowOf(key);
    if (row < 0)
        return;
    receipts::InvoiceItem& line = _items[row];
    line.quantity += line.byPack ? line.units : 1;
    _quantityChanged(row);
}

// Never empties a line; that is left to remove(). On a pack line of 30, 45 goes down to 15 and
// then stays there, because 15 is not more than a step.
void InvoiceLinesModel::decrease(const QString& key)
{
    const int row = rowOf(key);
    if (row < 0)
        return;
    receipts::InvoiceItem& line = _items[row];
    const qint64 step = line.byPack ? line.units : 1;
    if (line.quantity <= step)
        return;
    line.quantity -= step;
    _quantityChanged(row);
}

// Turns a unit line into a pack line where a pack has more than one unit: 5 units plus a pack of
// 30 become 35, read as 1 pack + 5 units. With one unit to a pack the line simply grows by 1 and
// stays a unit line.
void InvoiceLinesModel::addPack(const QString& key)
{
    const int row = rowOf(key);
    if (row < 0)
        return;
    receipts::InvoiceItem& line = _items[row];
    line.quantity += line.units;
    line.byPack = line.units > 1;
    _quantityChanged(row);
}

void InvoiceLinesModel::setCount(const QString& key, qint64 count)
{
    const int row = rowOf(key);
    if (row < 0 || count < 1)
        return;
    receipts::InvoiceItem& line = _items[row];
    line.quantity = line.byPack ? count * line.units : count;
    _quantityChanged(row);
}

// A row outside the table, such as -1, ends the typing display. The row that had the digits and
// the one that has them now are both repainted, so no old cursor mark stays behind.
void InvoiceLinesModel::setTyping(int row, const QString& digits)
{
    const int before = _typingRow;
    _typingRow = row >= 0 && row < _items.size() ? row : -1;
    _typing = _typingRow >= 0 ? digits : QString();
    for (const int changed : {before, _typingRow}) {
        if (changed >= 0 && changed < _items.size())
            emit dataChanged(index(changed, QuantityColumn), index(changed, QuantityColumn));
    }
}

void InvoiceLinesModel::remove(const QString& key)
{
    const int row = rowOf(key);
    if (row < 0)
        return;
    if (_typingRow >= 0)
        setTyping(-1, {}); // the rows after it move
    beginRemoveRows({}, row, row);
    _items.removeAt(row);
    endRemoveRows();
    // The lines after it move up a number.
    if (row < _items.size())
        emit dataChanged(index(row, NumberColumn), index(int(_items.size()) - 1, NumberColumn));
}

void InvoiceLinesModel::clear()
{
    // Without lines the removal below would announce the range 0 to -1, which Qt does not allow.
    if (_items.isEmpty())
        return;
    setTyping(-1, {});
    beginRemoveRows({}, 0, int(_items.size()) - 1);
    _items.clear();
    endRemoveRows();
}

// The range takes in the unit price between the two columns, because its text depends on the
// quantity as well: it may switch to the pack price or need more decimal places.
void InvoiceLinesModel::_quantityChanged(int row)
{
    emit dataChanged(index(row, QuantityColumn), index(row, LineTotalColumn));
}

// A valid parent has no rows, as Qt expects of a table model; otherwise each cell would seem to
// have children.
int InvoiceLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_items.size()); }

int InvoiceLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant InvoiceLinesModel::data(const QModelIndex& index, int role) const
{
    // Indexes that are invalid, out of range or have a parent get an empty value here, so the
    // lookup in _items below stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const receipts::InvoiceItem& item = _items.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case NumberColumn:
            return QString::number(index.row() + 1);
        case NameColumn:
            return capitalizeFirst(item.name);
        case QuantityColumn:
            // Digits being typed read as they will count: "12▏" on a unit line, "12 علبة▏" on a pack line.
            if (index.row() == _typingRow)
                return _typing + (item.byPack && item.units > 1 ? QStringLiteral(" علبة") : QString()) +
                       QStringLiteral("▏");
            return quantityText(item);
        case UnitPriceColumn:
            return unitPriceText(item);
        case LineTotalColumn:
            return amount(item.unitprice * double(item.quantity));
        case DeleteColumn:
            return deleteText();
        }
        break;
    case Qt::AccessibleDescriptionRole:
        if (column == QuantityColumn)
            return decreaseText() + QStringLiteral(" / ") + increaseText();
        break;
    case Qt::ToolTipRole:
        if (column == NameColumn)
            return item.name;
        if (column == DeleteColumn)
            return deleteText();
        break;
    case Qt::FontRole:
        if (column == QuantityColumn)
            return theme::font(11, true);
        break;
    case Qt::TextAlignmentRole:
        return int(column == NameColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    default:
        break;
    }
    return {};
}

QVariant InvoiceLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles are looked up by section number, so their order must follow the column numbers; a
    // new or moved column needs its title at the same place.
    static const QStringList titles{QStringLiteral("اسم الصنف"),  QStringLiteral("#"),      QStringLiteral("الكمية"),
                                    QStringLiteral("سعر الوحدة"), QStringLiteral("اجمالي"), QStringLiteral("حذف")};
    return titles.at(section);
}

Qt::ItemFlags InvoiceLinesModel::flags(const QModelIndex& index) const
{
    // Selectable: the keyboard's quantity and delete keys act on the selected line.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace vantel
