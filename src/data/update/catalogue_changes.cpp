/*
 * Pairs the druglist rows read before an update with the rows that replace them and sorts each
 * pair by what became of its price. A Comparison files the old rows by key when built, add() takes
 * one old row per new row, and finish() lists the rows left over as removed and moves the summary
 * out. compare() runs these steps over two whole lists, and historyOf() turns a finished summary
 * into price-history rows.
 */
#include "data/update/catalogue_changes.h"

#include "data/db/statement.h"
#include "util/text/arabic_fold.h"
#include "util/text/number_text.h"

#include <QHash>

namespace vantel {

namespace cataloguechanges {

namespace {

// The pairing key: the vendor id when there is one, otherwise the name. The two kinds never meet.
QString keyOf(const OptInt& originalId, const OptText& name)
{
    // Id 5 gives "#5" and a medicine named "#5" without an id gives "n#5": the first character
    // keeps the two kinds apart.
    if (originalId)
        return QLatin1Char('#') + QString::number(*originalId);
    // An absent name and an empty one both give "n", so such rows pair with each other in their
    // order.
    return QLatin1Char('n') + name.value_or(QString());
}

OptText textAt(Statement& s, int column)
{
    // Keeps NULL apart from an empty text; add() compares prices as optionals, where the two
    // differ.
    if (sqlite3_column_type(s.handle(), column) == SQLITE_NULL)
        return std::nullopt;
    return s.value(column).toString();
}

} // namespace

DbResult<std::vector<Row>> readRows(sqlite3* db)
{
    // The order matters: among old rows with the same key, the lowest id meets the first new row.
    Statement select(db, QStringLiteral("SELECT original_id, name, price FROM druglist ORDER BY id"));
    if (!select.ok())
        return DbResult<std::vector<Row>>::fail(select.failure());
    std::vector<Row> rows;
    while (select.step()) {
        Row row;
        // A NULL id, or one whose text is no integer, leaves originalId empty, and the row then
        // pairs by name.
        if (sqlite3_column_type(select.handle(), 0) != SQLITE_NULL) {
            // An original_id stored as text still pairs with the same number in the new rows.
            if (const OptInt id = numtext::parseInteger(select.value(0).toString()))
                row.originalId = id;
        }
        row.name = textAt(select, 1);
        row.price = textAt(select, 2);
        rows.push_back(std::move(row));
    }
    // A failed step ends the loop too; returning the shortened list would make old medicines look
    // added.
    if (!select.ok())
        return DbResult<std::vector<Row>>::fail(select.failure());
    return DbResult<std::vector<Row>>::of(std::move(rows));
}

Comparison::Comparison(std::vector<Row> before)
    : _before(std::move(before))
    , _matched(_before.size(), false)
{
    _oldByKey.reserve(qsizetype(_before.size()));
    for (size_t i = 0; i < _before.size(); ++i)
        _oldByKey[keyOf(_before[i].originalId, _before[i].name)].first.push_back(i);
}

void Comparison::add(const OptInt& originalId, const OptText& name, const OptText& price)
{
    const auto found = _oldByKey.find(keyOf(originalId, name));
    // With two old rows under "#7" and three new ones, the third finds both taken and counts as
    // added.
    if (found == _oldByKey.end() || found->second >= found->first.size()) {
        ++_summary.added;
        _summary.changes.push_back({Kind::Added, originalId, name.value_or(QString()), {}, std::nullopt, price, 0});
        return;
    }
    const size_t index = found->first[found->second++];
    _matched[index] = true;
    const Row& old = _before[index];
    if (old.price == price) {
        ++_summary.unchanged;
        return;
    }
    // An absent price or one that is no number stays empty here, which leads to Other with a
    // difference of 0.
    const std::optional<double> was = old.price ? numtext::parseReal(*old.price) : std::nullopt;
    const std::optional<double> now = price ? numtext::parseReal(*price) : std::nullopt;
    Change change{Kind::Other, originalId, name.value_or(QString()), {}, old.price, price, 0};
    if (was && now) {
        const double before = *was;
        const double after = *now;
        if (before == after) {
            ++_summary.unchanged; // "25" and "25.0": the same price written differently
            return;
        }
        // "20" to "25" is Up with 5, "25" to "20" is Down with -5.
        change.kind = after > before ? Kind::Up : Kind::Down;
        change.difference = after - before;
        ++(change.kind == Kind::Up ? _summary.up : _summary.down);
    } else {
        ++_summary.other;
    }
    _summary.changes.push_back(std::move(change));
}

Summary Comparison::finish()
{
    for (size_t i = 0; i < _before.size(); ++i) {
        if (_matched[i])
            continue;
        ++_summary.removed;
        _summary.changes.push_back({Kind::Removed,
                                    _before[i].originalId,
                                    _before[i].name.value_or(QString()),
                                    {},
                                    _before[i].price,
                                    std::nullopt,
                                    0});
    }
    // Folded here, on the database thread: the list's search compares folded names.
    for (Change& c : _summary.changes)
        c.foldedName = arabicfold::foldText(c.name);
    _before = {};
    _oldByKey = {};
    // Moving empties the member, which is why finish() may be called once only.
    return std::move(_summary);
}

Summary compare(const std::vector<Row>& before, const std::vector<MedicineModel>& after)
{
    Comparison comparison(before);
    for (const MedicineModel& row : after)
        comparison.add(row.original_id, row.name, row.price);
    return comparison.finish();
}

std::vector<pricehistory::Change> historyOf(const Summary& summary)
{
    std::vector<pricehistory::Change> rows;
    for (const Change& c : summary.changes) {
        // Added and removed medicines have no pair of prices to record. A pair written "25" and
        // then "25.0" was counted as unchanged and is not in the list at all.
        if (c.kind != Kind::Up && c.kind != Kind::Down && c.kind != Kind::Other)
            continue;
        pricehistory::Change h;
        h.table = CatalogueTable::Druglist;
        h.key = c.originalId;
        h.name = c.name;
        h.oldPrice = c.oldPrice;
        h.newPrice = c.newPrice;
        rows.push_back(std::move(h));
    }
    return rows;
}

} // namespace cataloguechanges

} // namespace vantel
