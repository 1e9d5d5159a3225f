/*
 * Reads and writes single catalogue records in druglist and custom_druglist. Both tables take the
 * same statements, with the table's name put into the SQL text and the values bound by position.
 * Reads go from Statement through MedicineModel::fromMap; writes go through execChanges, which
 * turns the connection's change counter into the result. Failures travel back as DbResult values,
 * so a caller has to test ok() before using the value.
 */
#include "data/catalogue/catalogue_queries.h"

#include "data/db/statement.h"
#include "util/text/number_text.h"

#include <cmath>
#include <sqlite3.h>

namespace vantel {

namespace catalogue {

namespace {

// "id = ?, original_id = ?, …" or "id, original_id, …" over the 24 catalogue columns.
QString columnList(const QString& suffix)
{
    QStringList parts;
    for (const QString& c : MedicineModel::columnNames())
        parts << c + suffix;
    return parts.join(QLatin1String(", "));
}

// The statements bind these by position, so toMap must yield its values in the order of
// columnNames; otherwise they would land in the wrong columns.
QVariantList recordValues(const MedicineModel& record)
{
    QVariantList values;
    for (const auto& [column, value] : record.toMap())
        values << value;
    return values;
}

} // namespace

QString tableFor(qint64 originalId) { return tableName(tableOf(originalId)); }

QString tableName(CatalogueTable table)
{
    return table == CatalogueTable::Custom ? QStringLiteral("custom_druglist") : QStringLiteral("druglist");
}

CatalogueTable tableOf(qint64 originalId)
{
    return originalId == 0 ? CatalogueTable::Custom : CatalogueTable::Druglist;
}

DbResult<QList<QVariantMap>> queryMaps(sqlite3* db, const QString& sql, const QVariantList& args)
{
    Statement st(db, sql);
    if (!st.bindAll(args))
        return DbResult<QList<QVariantMap>>::fail(st.failure());
    QList<QVariantMap> rows;
    while (st.step())
        rows.append(st.rowMap());
    // step() returns false at the end and on an error alike; only ok() tells them apart, so a
    // listing cut short is not passed off as complete.
    if (!st.ok())
        return DbResult<QList<QVariantMap>>::fail(st.failure());
    return DbResult<QList<QVariantMap>>::of(std::move(rows));
}

DbResult<QList<MedicineModel>> queryModels(sqlite3* db, const QString& sql, const QVariantList& args)
{
    Statement st(db, sql);
    if (!st.bindAll(args))
        return DbResult<QList<MedicineModel>>::fail(st.failure());
    QList<MedicineModel> records;
    while (st.step()) {
        QString error;
        std::optional<MedicineModel> record = MedicineModel::fromMap(st.rowMap(), &error);
        // The records converted so far are dropped with the call, so the caller never takes a
        // shortened list for the whole one.
        if (!record)
            return DbResult<QList<MedicineModel>>::fail(error);
        records.append(std::move(*record));
    }
    if (!st.ok())
        return DbResult<QList<MedicineModel>>::fail(st.failure());
    return DbResult<QList<MedicineModel>>::of(std::move(records));
}

DbResult<qint64> execChanges(sqlite3* db, const QString& sql, const QVariantList& args)
{
    Statement st(db, sql);
    if (!st.bindAll(args) || !st.exec())
        return DbResult<qint64>::fail(st.failure());
    // The counter belongs to the connection and is set by INSERT, UPDATE and DELETE only, so it is
    // read before anything else runs. After another kind of statement it would still show an
    // earlier count.
    return DbResult<qint64>::of(sqlite3_changes64(db));
}

DbResult<QList<MedicineModel>> toModels(const DbResult<QList<QVariantMap>>& rows)
{
    // The failure is carried over whole, so its kind and details reach the caller unchanged.
    if (!rows.ok())
        return DbResult<QList<MedicineModel>>::fail(rows.failure);
    QList<MedicineModel> records;
    records.reserve(rows.value.size());
    for (const QVariantMap& row : rows.value) {
        QString error;
        std::optional<MedicineModel> record = MedicineModel::fromMap(row, &error);
        if (!record)
            return DbResult<QList<MedicineModel>>::fail(error);
        records.append(std::move(*record));
    }
    return DbResult<QList<MedicineModel>>::of(std::move(records));
}

DbResult<qint64> totalCount(sqlite3* db)
{
    const DbResult<qint64> main = queryInt(db, QStringLiteral("SELECT COUNT(*) FROM druglist"));
    if (!main.ok())
        return main;
    const DbResult<qint64> custom = queryInt(db, QStringLiteral("SELECT COUNT(*) FROM custom_druglist"));
    if (!custom.ok())
        return custom;
    return DbResult<qint64>::of(main.value + custom.value);
}

DbResult<std::optional<MedicineModel>> byId(sqlite3* db, qint64 id, CatalogueTable table)
{
    using R = DbResult<std::optional<MedicineModel>>;
    // SQL cannot bind a table name, so it is placed in the text; tableName yields one of two fixed
    // names, while the id is bound.
    Statement st(db, QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(tableName(table)));
    st.bind(1, id);
    // An id that is not there is a success without a record; only a statement error is a failure.
    if (!st.step())
        return st.ok() ? R::of(std::nullopt) : R::fail(st.failure());
    QString error;
    std::optional<MedicineModel> record = MedicineModel::fromMap(st.rowMap(), &error);
    if (!record)
        return R::fail(error);
    // The row itself does not say where it came from, and an id alone does not name its table.
    record->source = table;
    return R::of(std::move(record));
}

DbResult<std::optional<MedicineModel>> byId(sqlite3* db, qint64 id, qint64 originalId)
{
    return byId(db, id, tableOf(originalId));
}

DbResult<qint64> insertCustom(sqlite3* db, const MedicineModel& record)
{
    // The 24 marks must equal the number of names in columnNames and of values from recordValues;
    // a new catalogue column means changing this number too.
    static const QString sql =
        QStringLiteral("INSERT INTO custom_druglist (%1) VALUES (%2)")
            .arg(columnList(QString()), QStringList(24, QStringLiteral("?")).join(QLatin1String(", ")));
    const DbResult<qint64> done = execChanges(db, sql, recordValues(record));
    if (!done.ok())
        return done;
    // The connection's last inserted id belongs to an earlier insert when this one added nothing.
    if (done.value < 1)
        return DbResult<qint64>::of(0);
    // This too is state of the connection, so no other insert may come between.
    return DbResult<qint64>::of(sqlite3_last_insert_rowid(db));
}

DbResult<qint64> update(sqlite3* db, const MedicineModel& record)
{
    const QString table = tableName(record.table());
    // id is one of the columns being set, so the statement takes 25 values: the 24 of the record,
    // then the id again for the WHERE.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, columnList(QStringLiteral(" = ?")));
    QVariantList args = recordValues(record);
    // A record without an id binds NULL; "id = NULL" matches no row, so the result is 0 changes
    // instead of an error.
    args << (record.id ? QVariant::fromValue<qlonglong>(*record.id) : QVariant());
    return execChanges(db, sql, args);
}

DbResult<qint64> remove(sqlite3* db, qint64 id, CatalogueTable table)
{
    return execChanges(db, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(tableName(table)), {id});
}

DbResult<qint64> remove(sqlite3* db, qint64 id, qint64 originalId) { return remove(db, id, tableOf(originalId)); }

DbResult<CalculatorPage> unreadablePrices(sqlite3* db, qint64 limit)
{
    // A text of digits with one point at most and a digit somewhere is always an amount, so SQLite
    // leaves out the clean prices at once; the reader's own rule decides the rest.
    static const QString candidates =
        QStringLiteral("price IS NULL OR price GLOB '*[^0-9.]*' OR price NOT GLOB '*[0-9]*' OR price GLOB '*.*.*'");
    CalculatorPage found;
    // The table order puts own medicines first, and `found` runs on across both, so the limit
    // covers them together. With a limit of 60, 50 unreadable prices in the first table and 40 in
    // the second give 60 records and a total of 90.
    for (const CatalogueTable table : {CatalogueTable::Custom, CatalogueTable::Druglist}) {
        Statement st(
            db, QStringLiteral("SELECT price AS checked_price, * FROM %1 WHERE %2 ORDER BY name COLLATE NOCASE, id")
                    .arg(tableName(table), candidates));
        while (st.step()) {
            // The query selects price once more ahead of the star, so it sits at index 0 wherever
            // the table keeps its own column.
            const QVariant price = st.value(0);
            // GLOB compares numbers as text, so a stored number such as -5 becomes a candidate
            // through its minus sign and has to be let go below. NULL matches neither branch and
            // is counted.
            if (price.typeId() == QMetaType::QString) {
                const std::optional<double> amount = numtext::parseReal(price.toString());
                // Text that parses to NaN or infinity is still no amount, so parsing alone is not
                // enough.
                if (amount && std::isfinite(*amount))
                    continue;
            } else if (price.typeId() == QMetaType::LongLong || price.typeId() == QMetaType::Double) {
                continue; // a number stored as one is an amount
            }
            // Counted before the limit is tested, so the total covers rows that are not returned;
            // a limit of 0 yields the count alone.
            ++found.total;
            if (found.records.size() >= limit)
                continue;
            QString error;
            std::optional<MedicineModel> record = MedicineModel::fromMap(st.rowMap(), &error);
            // Only rows within the limit are converted, so a malformed row beyond it is counted
            // without failing the call.
            if (!record)
                return DbResult<CalculatorPage>::fail(error);
            record->source = table;
            found.records.append(std::move(*record));
        }
        if (!st.ok())
            return DbResult<CalculatorPage>::fail(st.failure());
    }
    return DbResult<CalculatorPage>::of(std::move(found));
}

} // namespace catalogue

} // namespace vantel
