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

double InvoiceLinesModel::total() const
{
    double total = 0.0;
    for (const receipts::InvoiceItem& line : _items)
        total += line.unitprice * double(line.quantity);
    return total;
}

int InvoiceLinesModel::rowOf(const QString& key) const
{
    for (int row = 0; row < _items.size(); ++row) {
        if (_items.at(row).key == key)
            return row;
    }
    return -1;
}

void InvoiceLinesModel::add(const receipts::InvoiceItem& item)
{
    const int row = rowOf(item.key);
    if (row >= 0) {
        ++_items[row].quantity;
        _quantityChanged(row);
        return;
    }
    const int end = int(_items.size());
    beginInsertRows({}, end, end);
    _items.append(item);
    endInsertRows();
}

void InvoiceLinesModel::increase(const QString& key)
{
    const int row = rowOf(key);
    if (row < 0)
        return;
    ++_items[row].quantity;
    _quantityChanged(row);
}

void InvoiceLinesModel::decrease(const QString& key)
{
    const int row = rowOf(key);
    if (row < 0 || _items.at(row).quantity <= 1)
        return;
    --_items[row].quantity;
    _quantityChanged(row);
}

void InvoiceLinesModel::remove(const QString& key)
{
    const int row = rowOf(key);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    _items.removeAt(row);
    endRemoveRows();
    // The lines after it move up a number.
    if (row < _items.size())
        emit dataChanged(index(row, NumberColumn), index(int(_items.size()) - 1, NumberColumn));
}

void InvoiceLinesModel::clear()
{
    if (_items.isEmpty())
        return;
    beginRemoveRows({}, 0, int(_items.size()) - 1);
    _items.clear();
    endRemoveRows();
}

void InvoiceLinesModel::_quantityChanged(int row)
{
    emit dataChanged(index(row, QuantityColumn), index(row, LineTotalColumn));
}

int InvoiceLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_items.size()); }

int InvoiceLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant InvoiceLinesModel::data(const QModelIndex& index, int role) const
{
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
            return QString::number(item.quantity);
        case UnitPriceColumn:
            return amount(item.unitprice);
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
