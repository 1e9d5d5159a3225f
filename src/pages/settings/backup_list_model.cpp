/*
 * Holds the backup rows as ready-made texts, one string per column, so painting a cell is a plain
 * lookup. Rows are filled in two steps: setEntries() writes date, kind and size and puts "…" in
 * the two count cells, then setCounts() replaces these for one copy as its inspection comes in.
 * The path ties the two steps together and identifies a row to the outside.
 */
#include "pages/settings/backup_list_model.h"

#include <QDir>
#include <QLocale>

namespace vantel {

namespace {

// Mebibytes with one decimal, in the C locale's digits and point whatever the system language:
// 1572864 bytes read "1.5".
QString sizeText(qint64 bytes)
{
    return QLocale::c().toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" م.ب");
}

} // namespace

BackupListModel::BackupListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void BackupListModel::setEntries(const QList<backups::Entry>& entries)
{
    // Emptied, then filled: a selection in the old rows goes with them, as the view expects.
    if (!_rows.isEmpty()) {
        // The last row is inclusive, so three rows are removed as 0 to 2. An empty list would give
        // -1, which is why both the removal and the insertion are skipped for one.
        beginRemoveRows({}, 0, int(_rows.size()) - 1);
        _rows.clear();
        endRemoveRows();
    }
    if (entries.isEmpty())
        return;
    beginInsertRows({}, 0, int(entries.size()) - 1);
    _rows.reserve(entries.size());
    for (const backups::Entry& entry : entries) {
        Row row;
        row.path = entry.path;
        row.texts[Date] = QLocale::c().toString(entry.made, QStringLiteral("yyyy-MM-dd hh:mm AP"));
        row.texts[KindColumn] =
            entry.kind == backups::Kind::Daily ? QStringLiteral("يومية") : QStringLiteral("قبل إجراء");
        row.texts[Size] = sizeText(entry.bytes);
        row.texts[Medicines] = QStringLiteral("…");
        row.texts[Invoices] = QStringLiteral("…");
        _rows.append(std::move(row));
    }
    endInsertRows();
}

// Looks the row up by path, not by number: inspections may finish in any order, and the list may
// have been replaced meanwhile. A path no longer listed changes nothing.
void BackupListModel::setCounts(const QString& path, const DbResult<backups::Inspection>& inspection)
{
    const bool ok = inspection.ok();
    for (int r = 0; r < _rows.size(); ++r) {
        Row& row = _rows[r];
        if (row.path != path)
            continue;
        row.texts[Medicines] = ok ? QString::number(inspection.value.medicines) : QStringLiteral("تالفة");
        row.texts[Invoices] = ok ? QString::number(inspection.value.invoices) : QStringLiteral("تالفة");
        // Announces just the two count cells; the rest of the row is unchanged, and a selection on
        // it stays.
        emit dataChanged(index(r, Medicines), index(r, Invoices), {Qt::DisplayRole});
    }
}

QString BackupListModel::pathAt(int row) const
{
    // An out-of-range row, such as the -1 of an invalid index, gives an empty path.
    return row >= 0 && row < _rows.size() ? _rows.at(row).path : QString();
}

// A table's cells have no children, so a valid parent has no rows.
int BackupListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int BackupListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BackupListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row& row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The texts lie in Column order, so the column number is also the array index.
        return row.texts.at(size_t(index.column()));
    case Qt::ToolTipRole:
        return index.column() == Date ? QVariant(QDir::toNativeSeparators(row.path)) : QVariant();
    case PathRole:
        return row.path;
    default:
        return {};
    }
}

QVariant BackupListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Date:
        return QStringLiteral("التاريخ");
    case KindColumn:
        return QStringLiteral("النوع");
    case Size:
        return QStringLiteral("الحجم");
    case Medicines:
        return QStringLiteral("الأدوية");
    case Invoices:
        return QStringLiteral("الفواتير");
    default:
        return {};
    }
}

Qt::ItemFlags BackupListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace vantel
