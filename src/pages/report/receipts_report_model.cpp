/*
 * Turns stored invoice maps into finished display texts and serves them to a table view. Each map
 * passes through _rowFor when setInvoices takes it in, so data and _text later only pick a ready
 * field by column. The items go out in two forms: joined lines for the text roles and a nested
 * list under ItemsRole. A reload rewrites, inserts and removes rows with the matching model
 * signals instead of resetting the model.
 */
#include "pages/report/receipts_report_model.h"

#include "ui/theme/theme.h"
#include "util/text/number_text.h"

#include <QBrush>

namespace vantel {

namespace {

const QString kPound = QStringLiteral(" جنيه");

QString textOrEmpty(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

} // namespace

QString ReceiptsReportModel::deleteText() { return QStringLiteral("حذف الفاتورة نهائياً"); }

QString ReceiptsReportModel::printText() { return QStringLiteral("طباعة الفاتورة"); }

QString ReceiptsReportModel::pdfText() { return QStringLiteral("حفظ الفاتورة PDF"); }

QStringList ReceiptsReportModel::itemHeaders()
{
    return {QStringLiteral("الصنف"), QStringLiteral("الكمية"), QStringLiteral("السعر")};
}

ReceiptsReportModel::ReceiptsReportModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// A key absent from the map yields an invalid QVariant, which counts as null, so absent and null
// fields take the same fallbacks: the id for the code, a fixed word for the user, the raw date for
// the readable one. An incomplete record therefore still gives a row.
ReceiptsReportModel::Row ReceiptsReportModel::_rowFor(const QVariantMap& invoice)
{
    Row row;
    const QVariant id = invoice.value(QStringLiteral("id"));
    const QVariant uid = invoice.value(QStringLiteral("uid"));
    const QVariant user = invoice.value(QStringLiteral("user"));
    const QVariant readable = invoice.value(QStringLiteral("readable_date"));
    row.id = id.toLongLong();
    row.code = uid.isNull() ? textOrEmpty(id) : uid.toString();
    row.user = user.isNull() ? QStringLiteral("غير معروف") : user.toString();
    row.date = readable.isNull() ? textOrEmpty(invoice.value(QStringLiteral("date"))) : readable.toString();
    for (const receipts::ReportItem& line : receipts::decodeItems(invoice.value(QStringLiteral("items"))))
        row.items.append({line.name, line.quantity, numtext::fixed(line.linePrice, 1) + QStringLiteral(" ج")});
    // The amount is stored as text with its currency word, so no number can be read back from the
    // row; the page adds up its total from the maps instead.
    row.cost = numtext::fixed(receipts::costValue(invoice.value(QStringLiteral("cost"))), 2) + kPound;
    return row;
}

// Going from 5 invoices to 3 removes rows 3 to 4 and rewrites 0 to 2; going from 3 to 5 rewrites 0
// to 2 and inserts 3 to 4. An empty list removes every row.
void ReceiptsReportModel::setInvoices(const QList<QVariantMap>& invoices)
{
    const int before = int(_rows.size());
    const int after = int(invoices.size());
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        _rows.resize(after);
        endRemoveRows();
    }
    const int kept = qMin(before, after);
    for (int r = 0; r < kept; ++r)
        _rows[r] = _rowFor(invoices.at(r));
    // With no kept rows the last index would ask for row -1, so the signal is left out.
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, ColumnCount - 1));
    if (after > before) {
        // Qt expects the row count to change only between the begin and end calls, hence the
        // appending happens inside them.
        beginInsertRows({}, before, after - 1);
        for (int r = before; r < after; ++r)
            _rows.append(_rowFor(invoices.at(r)));
        endInsertRows();
    }
}

// The table is flat: a valid parent is a cell, and cells have no children.
int ReceiptsReportModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int ReceiptsReportModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString ReceiptsReportModel::_text(int row, int column) const
{
    const Row& r = _rows.at(row);
    switch (column) {
    // The serial is the row's position plus one and is not stored, so numbering stays without gaps
    // after a delete.
    case SerialColumn:
        return QString::number(row + 1);
    case CodeColumn:
        return r.code;
    case UserColumn:
        return r.user;
    case DateColumn:
        return r.date;
    case ItemsColumn: {
        // The items table line by line, for screen readers.
        QStringList lines{itemHeaders().join(QStringLiteral(" | "))};
        for (const QStringList& item : r.items)
            lines.append(item.join(QStringLiteral(" | ")));
        return lines.join(QLatin1Char('\n'));
    }
    case CostColumn:
        return r.cost;
    case DeleteColumn:
        return deleteText();
    case PrintColumn:
        return printText() + QStringLiteral("، ") + pdfText();
    }
    return {};
}

QVariant ReceiptsReportModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, out-of-range and child indexes as well as those of another model, which
    // keeps the _rows.at calls below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return _text(index.row(), column);
    case Qt::ToolTipRole:
        return column == DeleteColumn ? QVariant(deleteText()) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::FontRole:
        return column == CostColumn ? QVariant(theme::font(10, true)) : QVariant();
    case Qt::ForegroundRole:
        return column == CostColumn ? QVariant(QBrush(theme::darkGreen)) : QVariant();
    case IdRole:
        return _rows.at(index.row()).id;
    case ItemsRole: {
        QVariantList items;
        // One list entry per item, each itself a QStringList, so the nesting survives the trip
        // through QVariant.
        for (const QStringList& item : _rows.at(index.row()).items)
            items.append(item);
        return items;
    }
    default:
        return {};
    }
}

QVariant ReceiptsReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range check protects titles.at below; row headers and other roles get Qt's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order must follow the Column enum, since the section number is used directly as the
    // index.
    static const QStringList titles{
        QStringLiteral("مسلسل"),   QStringLiteral("كود الفاتورة"),   QStringLiteral("المستخدم"),
        QStringLiteral("التاريخ"), QStringLiteral("اصناف الفاتورة"), QStringLiteral("قيمة الفاتورة"),
        QStringLiteral("حذف"),     QStringLiteral("طباعة")};
    return titles.at(section);
}

Qt::ItemFlags ReceiptsReportModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace vantel
