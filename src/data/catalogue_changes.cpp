/*
 * Works out what a new medicine list changes in the druglist table. readRows() takes the table as
 * it stands at the call, so it has to run before the new rows are written; compare() pairs that
 * snapshot with the new list and sorts the differences by kind; historyOf() turns the price
 * changes among them into price history rows.
 */
#include "data/catalogue_changes.h"

#include "data/statement.h"
#include "util/arabic_fold.h"
#include "util/number_text.h"

#include <QHash>

namespace cataloguechanges {

namespace {

// The pairing key: the vendor id when there is one, otherwise the name. The two kinds never meet.
QString keyOf(const OptInt& originalId, const OptText& name)
{
    // The prefixes keep the kinds apart: id 25 becomes "#25", a medicine named "25" becomes "n25".
    // A missing name and an empty one share the key "n".
    if (originalId)
        return QLatin1Char('#') + QString::number(*originalId);
    return QLatin1Char('n') + name.value_or(QString());
}

// NULL stays apart from empty text, so compare() sees a price going from one to the other as a
// difference.
OptText textAt(Statement& s, int column)
{
    if (sqlite3_column_type(s.handle(), column) == SQLITE_NULL)
        return std::nullopt;
    return s.value(column).toString();
}

} // namespace

DbResult<std::vector<Row>> readRows(sqlite3* db)
{
    // The order matters to compare(), which pairs rows with the same key in the order they were
    // read.
    Statement select(db, QStringLiteral("SELECT original_id, name, price FROM druglist ORDER BY id"));
    if (!select.ok())
        return DbResult<std::vector<Row>>::fail(select.failure());
    std::vector<Row> rows;
    while (select.step()) {
        Row row;
        if (sqlite3_column_type(select.handle(), 0) != SQLITE_NULL) {
            // An original_id stored as text still pairs with the same number in the new rows.
            if (const OptInt id = numtext::parseInteger(select.value(0).toString()))
                row.originalId = id;
        }
        row.name = textAt(select, 1);
        row.price = textAt(select, 2);
        rows.push_back(std::move(row));
    }
    // The loop also ends when a step fails; without this second test a partly read table would
    // pass for the whole, and compare() would report the unread rows as added.
    if (!select.ok())
        return DbResult<std::vector<Row>>::fail(select.failure());
    return DbResult<std::vector<Row>>::of(std::move(rows));
}

Summary compare(const std::vector<Row>& before, const std::vector<MedicineModel>& after)
{
    Summary summary;
    // Key → the old rows with it, in order; each new row takes the first one left.
    QHash<QString, std::vector<size_t>> oldByKey;
    oldByKey.reserve(qsizetype(before.size()));
    for (size_t i = 0; i < before.size(); ++i)
        oldByKey[keyOf(before[i].originalId, before[i].name)].push_back(i);
    // How many old rows of each key are used up, starting at 0. With two old rows under "#7" and
    // three new ones, the first two pair in order and the third counts as added.
    QHash<QString, size_t> taken;
    std::vector<bool> matched(before.size(), false);

    for (const MedicineModel& row : after) {
        const QString key = keyOf(row.original_id, row.name);
        const auto found = oldByKey.constFind(key);
        size_t& next = taken[key];
        if (found == oldByKey.constEnd() || next >= found->size()) {
            ++summary.added;
            summary.changes.push_back(
                {Kind::Added, row.original_id, row.name.value_or(QString()), {}, std::nullopt, row.price, 0});
            continue;
        }
        const size_t index = (*found)[next++];
        matched[index] = true;
        const Row& old = before[index];
        // Equal text, or no price on either side, needs no parsing. Unchanged rows are only
        // counted and get no entry in `changes`.
        if (old.price == row.price) {
            ++summary.unchanged;
            continue;
        }
        const std::optional<double> was = old.price ? numtext::parseReal(*old.price) : std::nullopt;
        const std::optional<double> now = row.price ? numtext::parseReal(*row.price) : std::nullopt;
        Change change{Kind::Other, row.original_id, row.name.value_or(QString()), {}, old.price, row.price, 0};
        if (was && now && *was != *now) {
            change.kind = *now > *was ? Kind::Up : Kind::Down;
            // Signed: "25" to "27.5" gives Up with 2.5, and the reverse gives Down with -2.5.
            change.difference = *now - *was;
            ++(change.kind == Kind::Up ? summary.up : summary.down);
        } else if (was && now) {
            ++summary.unchanged; // "25" and "25.0": the same price written differently
            continue;
        } else {
            // At least one price is missing or not a number, so there is no direction and the
            // difference stays 0.
            ++summary.other;
        }
        summary.changes.push_back(std::move(change));
    }
    // What no new row claimed is gone, including surplus duplicates of a key that did pair.
    for (size_t i = 0; i < before.size(); ++i) {
        if (matched[i])
            continue;
        ++summary.removed;
        summary.changes.push_back({Kind::Removed,
                                   before[i].originalId,
                                   before[i].name.value_or(QString()),
                                   {},
                                   before[i].price,
                                   std::nullopt,
                                   0});
    }
    // Folded here, on the database thread: the list's search compares folded names.
    for (Change& c : summary.changes)
        c.foldedName = arabicfold::foldText(c.name);
    return summary;
}

std::vector<pricehistory::Change> historyOf(const Summary& summary)
{
    std::vector<pricehistory::Change> rows;
    for (const Change& c : summary.changes) {
        // Added and removed rows have a price on one side at most, so they leave no history.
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
