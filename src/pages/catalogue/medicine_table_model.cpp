/*
 * Keeps one page of records and their ready-made cell texts in two parallel lists, _rows and
 * _texts; a row number indexes both, so they must keep the same length and order. setRows() alone
 * changes them and prepares the texts once, leaving data() to look them up by role. The order of
 * the Column enum carries meaning: columns before KindColumn hold plain text, with tooltips and
 * selection, while the kind and action columns have neither.
 */
#include "pages/catalogue/medicine_table_model.h"

#include "ui/theme/theme.h"
#include "ui/views/cell_buttons_delegate.h"

#include <QBrush>

namespace vantel {

namespace {

QString kindText(bool custom) { return custom ? QStringLiteral("مخصص") : QStringLiteral("أساسي"); }

} // namespace

QString MedicineTableModel::editText() { return QStringLiteral("تعديل"); }
QString MedicineTableModel::deleteText() { return QStringLiteral("حذف"); }
QString MedicineTableModel::keysText()
{
    return QStringLiteral("مفتاح الإدخال (Enter) للتعديل، ومفتاح الحذف (Delete) للحذف");
}

MedicineTableModel::MedicineTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Going from 15 rows to 10 removes rows 10 to 14 and then overwrites 0 to 9; going from 10 to 15
// overwrites 0 to 9 and then inserts 10 to 14. There is no model reset, so a view's selection
// stays on the row numbers that remain.
void MedicineTableModel::setRows(const QList<MedicineModel>& rows)
{
    const int before = int(_rows.size());
    const int after = int(rows.size());
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        // Both lists shrink between the begin and end calls, so a view never asks for a row that
        // only one of them has.
        _rows.resize(after);
        _texts.resize(after);
        endRemoveRows();
    }
    const int kept = qMin(before, after);
    for (int r = 0; r < kept; ++r) {
        _rows[r] = rows.at(r);
        _texts[r] = MedicineTexts::from(rows.at(r));
    }
    // With no kept rows the last index would be row -1, hence the test.
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, ColumnCount - 1));
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        for (int r = before; r < after; ++r) {
            _rows.append(rows.at(r));
            _texts.append(MedicineTexts::from(rows.at(r)));
        }
        endInsertRows();
    }
}

int MedicineTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int MedicineTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString MedicineTableModel::_text(int row, int column) const
{
    const MedicineTexts& t = _texts.at(row);
    switch (column) {
    case ArabicColumn:
        return t.arabic;
    case NameColumn:
        return t.name;
    case PriceColumn:
        return t.listedPrice;
    case ActiveColumn:
        return t.active;
    case CompanyColumn:
        return t.company;
    case UnitsColumn:
        return t.units;
    case BarcodeColumn:
        return t.barcode;
    case KindColumn:
        return kindText(_rows.at(row).isCustom()); // the listing's own table, not original_id
    case ActionColumn:
        return editText() + QStringLiteral(" / ") + deleteText();
    }
    return {};
}

QVariant MedicineTableModel::data(const QModelIndex& index, int role) const
{
    // Past this check the row lies within both lists, so the at() calls below cannot run out of
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const int column = index.column();
    // True for columns 0 to 6, the ones in front of KindColumn.
    const bool textColumn = column < KindColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return _text(row, column);
    case Qt::AccessibleDescriptionRole:
        // The painted buttons take no focus; a screen reader's user reaches them by these keys.
        return column == ActionColumn ? QVariant(keysText()) : QVariant();
    case Qt::ToolTipRole:
        return textColumn ? QVariant(_text(row, column)) : QVariant();
    case Qt::FontRole:
        return textColumn ? QVariant(theme::font(10, column == NameColumn || column == PriceColumn)) : QVariant();
    case Qt::ForegroundRole:
        return column == PriceColumn ? QVariant(QBrush(theme::red)) : QVariant();
    case RecordRole:
        // The variant holds its own copy of the record, which outlives a later setRows().
        return QVariant::fromValue(_rows.at(row));
    case CustomRole:
        return _rows.at(row).isCustom();
    case CellButtonsDelegate::EnabledRole:
        // A row without a key cannot be addressed; its actions stay off.
        return column == ActionColumn ? QVariant(_rows.at(row).id.has_value()) : QVariant();
    default:
        return {};
    }
}

QVariant MedicineTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Titles follow the Column enum's order. A new column needs its title at the same position, or
    // the later headings shift and the last section runs past the list.
    static const QStringList titles{
        QStringLiteral("الاسم العربي"), QStringLiteral("الاسم الإنجليزي"), QStringLiteral("السعر"),
        QStringLiteral("التركيبة"),     QStringLiteral("الشركة"),          QStringLiteral("وحدات"),
        QStringLiteral("الباركود"),     QStringLiteral("النوع"),           QStringLiteral("إجراء")};
    return titles.at(section);
}

Qt::ItemFlags MedicineTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The kind and action cells are enabled but cannot be selected.
    return index.column() < KindColumn ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

} // namespace vantel
