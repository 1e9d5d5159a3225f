/*
 * Holds the loaded records and decides when the view may ask for more. A request raises a flag and
 * passes the number of loaded rows as the offset; the answer lowers the flag again, and until then
 * further requests are refused. Texts and card values come from the subclass.
 */
#include "ui/cards/paged_record_model.h"

namespace vantel {

PagedRecordModel::PagedRecordModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void PagedRecordModel::setRecords(const QList<MedicineModel>& records, qint64 total)
{
    beginResetModel();
    _records = records;
    // The default of -1 with 20 records gives 20, so nothing more is fetched.
    _total = std::max<qint64>(total, records.size());
    _fetching = false;
    // Inside the reset, so that views reading rows afterwards cannot meet cards of the old
    // records.
    dropCards();
    endResetModel();
}

void PagedRecordModel::appendRecords(const QList<MedicineModel>& records)
{
    if (records.isEmpty()) {
        stopFetching();
        return;
    }
    // Still fetching while the rows go in: the view asks for more as soon as it hears of them.
    const int first = int(_records.size());
    beginInsertRows({}, first, first + int(records.size()) - 1);
    _records += records;
    endInsertRows();
    _fetching = false;
}

void PagedRecordModel::stopFetching()
{
    _fetching = false;
    // Makes canFetchMore refuse until setRecords brings a new answer.
    _total = _records.size();
}

void PagedRecordModel::fetchDropped() { _fetching = false; }

bool PagedRecordModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && _fetcher && !_fetching && _records.size() < _total;
}

void PagedRecordModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Raised before the call, because a fetcher that answers at once lowers it during the call.
    _fetching = true;
    _fetcher(_records.size());
}

int PagedRecordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_records.size()); }

QVariant PagedRecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _records.size())
        return {};
    switch (role) {
    case Qt::ToolTipRole:
        if (!_textAsToolTip)
            return {};
        [[fallthrough]];
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cardText(index.row());
    case RecordRole:
        return QVariant::fromValue(_records.at(index.row()));
    case CardRole:
        return cardValue(index.row());
    default:
        return {};
    }
}

} // namespace vantel
