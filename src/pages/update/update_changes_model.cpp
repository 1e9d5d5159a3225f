/*
 * Presents the changes of a catalogue update as a five-column table that can be searched and
 * sorted. The model keeps a shared, read-only summary and works out each cell on request, with
 * separate roles for the shown text, the sort value and the folded name. The filter proxy sorts by
 * the sort role and matches its search text against the folded name, so what the user reads never
 * decides order or matches. A new summary replaces the old one through a full model reset.
 */
#include "pages/update/update_changes_model.h"

#include "ui/theme/theme.h"
#include "util/text/arabic_fold.h"
#include "util/text/number_text.h"

#include <limits>

namespace vantel {

using cataloguechanges::Kind;

namespace {

// Private link between the two classes here: the model answers this role and the filter reads it.
// It must stay different from SortRole, which is UserRole + 1.
constexpr int kFoldedRole = Qt::UserRole + 2;

// The sign is taken from the value and the digits from its absolute value, so the minus can't
// appear twice. Zero gets no sign.
QString signedAmount(double value)
{
    // The mark keeps the sign before the number in a right-to-left cell.
    const QString text = numtext::fixed(std::abs(value), 2);
    const QString sign = value > 0 ? QStringLiteral("+") : value < 0 ? QStringLiteral("-") : QString();
    return QChar(0x200E) + sign + text;
}

// Rows without a number (an added medicine has no old price) sort below every number, so that
// both directions keep them together at one end.
constexpr double kNoNumber = std::numeric_limits<double>::lowest();

// A missing price and one that can't be read as a number both take the lowest value.
QVariant priceSortValue(const OptText& price)
{
    const std::optional<double> value = price ? numtext::parseReal(*price) : std::nullopt;
    return value ? *value : kNoNumber;
}

} // namespace

UpdateChangesModel::UpdateChangesModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// A null summary is allowed and leaves an empty table.
void UpdateChangesModel::setSummary(std::shared_ptr<const cataloguechanges::Summary> summary)
{
    beginResetModel();
    _summary = std::move(summary);
    endResetModel();
}

int UpdateChangesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !_summary ? 0 : int(_summary->changes.size());
}

int UpdateChangesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString UpdateChangesModel::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Added:
        return QStringLiteral("صنف جديد");
    case Kind::Removed:
        return QStringLiteral("حُذف من الدليل");
    case Kind::Up:
        return QStringLiteral("ارتفع");
    case Kind::Down:
        return QStringLiteral("انخفض");
    // Leaves the switch for the general text below, which also serves a value outside the enum.
    case Kind::Other:
        break;
    }
    return QStringLiteral("تغير");
}

QVariant UpdateChangesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !_summary || index.row() >= int(_summary->changes.size()))
        return {};
    const cataloguechanges::Change& c = _summary->changes[size_t(index.row())];
    // The difference is shown and sorted just for a rise or a fall. Other kinds show a blank cell
    // and sort as having no number.
    const bool priced = c.kind == Kind::Up || c.kind == Kind::Down;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Name:
            return c.name;
        case OldPrice:
            return c.oldPrice.value_or(QString());
        case NewPrice:
            return c.newPrice.value_or(QString());
        case Difference:
            return priced ? signedAmount(c.difference) : QString();
        case KindColumn:
            return kindText(c.kind);
        }
        break;
    // Prices and differences go out as doubles, so 9 sorts before 10; as text, "10" would come
    // before "9". The kind column follows the order of the Kind enum.
    case SortRole:
        switch (index.column()) {
        case Name:
            return c.foldedName;
        case OldPrice:
            return priceSortValue(c.oldPrice);
        case NewPrice:
            return priceSortValue(c.newPrice);
        case Difference:
            return priced ? c.difference : kNoNumber;
        case KindColumn:
            return int(c.kind);
        }
        break;
    case kFoldedRole:
        return c.foldedName;
    case Qt::ForegroundRole:
        // A rise costs the customer more: red; a fall green.
        if (index.column() == Difference || index.column() == KindColumn) {
            if (c.kind == Kind::Up)
                return theme::red;
            if (c.kind == Kind::Down)
                return theme::darkGreen;
        }
        break;
    case Qt::TextAlignmentRole:
        return int((index.column() == Name ? Qt::AlignLeading : Qt::AlignHCenter) | Qt::AlignVCenter);
    default:
        break;
    }
    return {};
}

QVariant UpdateChangesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order must match the Column enum, because the section number is the index into this
    // list. A section out of range gives an empty title.
    static const QStringList titles{QStringLiteral("اسم الصنف"), QStringLiteral("السعر القديم"),
                                    QStringLiteral("السعر الجديد"), QStringLiteral("الفرق"), QStringLiteral("التغيير")};
    return titles.value(section);
}

UpdateChangesFilter::UpdateChangesFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(UpdateChangesModel::SortRole);
}

// Text is trimmed and folded before the comparison, so typing a trailing space doesn't filter the
// rows again.
void UpdateChangesFilter::setSearchText(const QString& text)
{
    const QString folded = arabicfold::foldText(text.trimmed());
    if (folded == _folded)
        return;
    _folded = folded;
    invalidateFilter();
}

bool UpdateChangesFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (_folded.isEmpty())
        return true;
    const QModelIndex name = sourceModel()->index(sourceRow, UpdateChangesModel::Name, sourceParent);
    // The comparison is exact, so it relies on the names in the summary having been folded the
    // same way as the search text.
    return name.data(kFoldedRole).toString().contains(_folded);
}

} // namespace vantel
