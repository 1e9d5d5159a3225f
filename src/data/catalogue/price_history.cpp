/*
 * Keeps a log of price changes in its own SQLite table and reads it back per medicine. changeFor
 * derives the catalogue and key a medicine is filed under, and both the writing and the reading
 * side go through it, so the two agree on where a medicine's rows are. Rows of one batch share a
 * time stamp, which is also the handle by which forgetUpdate removes them. updateRecordingPrice
 * ties an edit of the catalogue row and its log row together in one transaction, while record
 * leaves the transaction to its caller.
 */
#include "data/catalogue/price_history.h"

#include "data/catalogue/catalogue_queries.h"
#include "data/db/statement.h"
#include "data/db/transaction.h"

#include <sqlite3.h>

namespace vantel {

namespace pricehistory {

namespace {

// The table's values for the two catalogues and the two sources: fixed words, readable in the
// sqlite3 shell.
QString tableWord(CatalogueTable table)
{
    // These words are stored in the rows and compared again by forMedicine; changing one would cut
    // existing rows off from their medicine.
    return table == CatalogueTable::Custom ? QStringLiteral("custom_druglist") : QStringLiteral("druglist");
}

QString sourceWord(Source source) { return source == Source::Edit ? QStringLiteral("edit") : QStringLiteral("update"); }

// Absent text becomes an invalid QVariant rather than an empty string, keeping "no price" apart
// from an empty price.
QVariant bindable(const OptText& text) { return text ? QVariant(*text) : QVariant(); }

} // namespace

// medicine_key and name may be NULL because a medicine can lack either. Each statement runs only
// if the one before succeeded, and the first failure is what the caller gets.
DbStatus createTable(sqlite3* db)
{
    DbStatus status = runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS price_history ("
                                                "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                                "catalogue TEXT NOT NULL, medicine_key INTEGER, name TEXT, "
                                                "old_price TEXT, new_price TEXT, changed_at TEXT NOT NULL, "
                                                "source TEXT NOT NULL)"));
    // Column order follows forMedicine's conditions: catalogue and medicine_key come first, and
    // name narrows the rows filed without a key.
    if (status.ok())
        status = runSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_price_history_medicine "
                                           "ON price_history (catalogue, medicine_key, name)"));
    // Serves forgetUpdate, which looks rows up by stamp alone, across both catalogues.
    if (status.ok())
        status = runSql(
            db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_price_history_batch ON price_history (changed_at)"));
    return status;
}

Change changeFor(const MedicineModel& record, OptText oldPrice, OptText newPrice)
{
    Change change;
    change.table = record.table();
    // Row ids and vendor ids may coincide, so a key means something only together with its table:
    // a custom row with id 7 and a druglist row with original_id 7 have separate histories.
    change.key = change.table == CatalogueTable::Custom ? record.id : record.original_id;
    change.name = record.name;
    change.oldPrice = std::move(oldPrice);
    change.newPrice = std::move(newPrice);
    return change;
}

// Fixed-width fields from year down to millisecond let forMedicine sort the stamps as plain text.
QString stampNow() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

DbStatus record(sqlite3* db, const std::vector<Change>& changes, Source source, const QString& batch)
{
    if (changes.empty())
        return DbStatus::done();
    Statement insert(db, QStringLiteral("INSERT INTO price_history (catalogue, medicine_key, name, old_price, "
                                        "new_price, changed_at, source) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    if (!insert.ok())
        return DbStatus::fail(insert.failure());
    const QString sourceText = sourceWord(source);
    for (const Change& c : changes) {
        insert.bind(1, tableWord(c.table));
        insert.bind(2, c.key ? QVariant::fromValue<qlonglong>(*c.key) : QVariant());
        insert.bind(3, bindable(c.name));
        insert.bind(4, bindable(c.oldPrice));
        insert.bind(5, bindable(c.newPrice));
        insert.bind(6, batch);
        insert.bind(7, sourceText);
        // Rows inserted before a failing one are not undone here; that is left to the caller's
        // transaction.
        if (!insert.exec())
            return DbStatus::fail(insert.failure());
        // The statement must be reset before it can be bound and run again for the next change.
        insert.reset();
    }
    return DbStatus::done();
}

DbStatus forgetUpdate(sqlite3* db, const QString& batch)
{
    // The source condition spares a manual edit that happens to carry the same stamp.
    const DbResult<qint64> removed = catalogue::execChanges(
        db, QStringLiteral("DELETE FROM price_history WHERE changed_at = ? AND source = 'update'"), {batch});
    return removed.ok() ? DbStatus::done() : DbStatus::fail(removed.failure);
}

DbResult<QList<Entry>> forMedicine(sqlite3* db, const MedicineModel& record)
{
    // Only the table, key and name are wanted here, so the prices stay empty.
    const Change key = changeFor(record, {}, {});
    // Without a key the name is all there is; with one, the name does not matter (it may change).
    const QString sql =
        key.key ? QStringLiteral("SELECT changed_at, old_price, new_price, source FROM price_history "
                                 "WHERE catalogue = ? AND medicine_key = ? ORDER BY changed_at, id")
                : QStringLiteral("SELECT changed_at, old_price, new_price, source FROM price_history "
                                 "WHERE catalogue = ? AND medicine_key IS NULL AND name IS ? ORDER BY changed_at, id");
    // The second argument must match the query chosen above: the key for medicine_key = ?,
    // otherwise the name. That query compares with IS because = never matches NULL, so a medicine
    // without a name would find nothing.
    const QVariantList args{tableWord(key.table),
                            key.key ? QVariant::fromValue<qlonglong>(*key.key) : bindable(key.name)};
    const DbResult<QList<QVariantMap>> rows = catalogue::queryMaps(db, sql, args);
    if (!rows.ok())
        return DbResult<QList<Entry>>::fail(rows.failure);
    QList<Entry> entries;
    entries.reserve(rows.value.size());
    for (const QVariantMap& row : rows.value) {
        Entry e;
        // The stamp carries no offset, so it is read as local time, the way stampNow wrote it.
        e.changedAt = QDateTime::fromString(row.value(QStringLiteral("changed_at")).toString(), Qt::ISODateWithMs);
        const QVariant oldPrice = row.value(QStringLiteral("old_price"));
        const QVariant newPrice = row.value(QStringLiteral("new_price"));
        // A NULL price stays absent instead of turning into an empty string.
        if (!oldPrice.isNull())
            e.oldPrice = oldPrice.toString();
        if (!newPrice.isNull())
            e.newPrice = newPrice.toString();
        e.source =
            row.value(QStringLiteral("source")).toString() == QLatin1String("edit") ? Source::Edit : Source::Update;
        entries.append(e);
    }
    return DbResult<QList<Entry>>::of(entries);
}

DbResult<qint64> updateRecordingPrice(sqlite3* db, const MedicineModel& record)
{
    // Immediate takes the write lock at the start, so no other connection can change the price
    // between the read below and the update.
    Transaction tx(db, Transaction::Kind::Immediate);
    if (!tx.ok())
        return DbResult<qint64>::fail(tx.begun().failure);
    DbStatus status;
    DbResult<qint64> changed;
    std::optional<MedicineModel> before;
    // The old price has to be read before the update overwrites it. A record without an id has no
    // old price to compare, so its update goes unlogged.
    if (record.id) {
        const DbResult<std::optional<MedicineModel>> read = catalogue::byId(db, *record.id, record.table());
        if (!read.ok())
            status = DbStatus::fail(read.failure);
        else
            before = read.value;
    }
    if (status.ok()) {
        changed = catalogue::update(db, record);
        if (!changed.ok())
            status = DbStatus::fail(changed.failure);
    }
    // Prices are compared as text: "10" to "10.0" is logged, and so is going from absent to "10".
    // An update that touched no row logs nothing.
    if (status.ok() && changed.value > 0 && before && before->price != record.price) {
        // Filed under the record as saved, so that a renamed medicine keeps one history.
        MedicineModel saved = record;
        saved.source = record.table();
        // Qualified because the parameter named record hides the function of that name.
        status = pricehistory::record(db, {changeFor(saved, before->price, record.price)}, Source::Edit, stampNow());
    }
    // Reached with the history row written or not needed, so a failed history insert also keeps
    // the new price from being committed.
    if (status.ok())
        status = tx.commit();
    if (!status.ok())
        return DbResult<qint64>::fail(status.failure);
    return changed;
}

} // namespace pricehistory

} // namespace vantel
