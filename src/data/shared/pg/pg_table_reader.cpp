#include "data/shared/pg/pg_table_reader.h"

#include "data/catalogue/catalogue_queries.h"
#include "data/db/catalogue_indexes.h"
#include "data/db/statement.h"
#include "data/shared/pg/pg_columns.h"
#include "data/shared/pg/pg_connection.h"

#include <sqlite3.h>

namespace vantel {

namespace shareddb {

namespace {

// Rows read from the server per round trip when a table is read whole.
constexpr int kFetchRows = 5000;
// Changed rows read by key without a second thought; more only while they are at most a quarter
// of the table (one row by key costs about what a few rows of a whole read do).
constexpr qint64 kChangedRowsAlways = 1000;

} // namespace

DbResult<qint64> TableReader::read(sqlite3* mirror, const QString& table, qint64 known)
{
    using Result = DbResult<qint64>;
    auto fail = [this, mirror](const DbFailure& failure) {
        _pg.exec(QStringLiteral("ROLLBACK"));
        if (!sqlite3_get_autocommit(mirror))
            runSql(mirror, QStringLiteral("ROLLBACK"));
        return Result::fail(failure);
    };
    PgResult begun = _pg.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    if (!begun.ok())
        return Result::fail(begun.failure());
    const PgResult state = _pg.exec(
        // The changed rows are counted only where the log can bring the copy up to date.
        QStringLiteral("SELECT version, seq, log_version, log_from, CASE WHEN log_version = version AND log_from <= $2 "
                       "THEN (SELECT COUNT(DISTINCT row_id) FROM vantel_changes c WHERE c.table_name = t.name AND "
                       "c.version > $2) ELSE 0 END FROM vantel_tables t WHERE name = $1"),
        {table, known});
    if (!state.ok() || state.rows() != 1)
        return fail(state.ok() ? DbFailure{DbFailureKind::Other, unreachableSentence(),
                                           QStringLiteral("no version row for ") + table}
                               : state.failure());
    const qint64 version = state.integer(0, 0);
    const qint64 seq = state.integer(0, 1);
    const qint64 changed = state.integer(0, 4);
    bool byKey = known >= 0 && known <= version && state.integer(0, 2) == version && state.integer(0, 3) <= known;
    if (byKey && changed > kChangedRowsAlways) {
        const DbResult<qint64> rows = queryInt(mirror, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(table)));
        byKey = rows.ok() && changed * 4 <= rows.value;
    }

    if (const DbStatus begin = runSql(mirror, QStringLiteral("BEGIN")); !begin.ok())
        return fail(begin.failure);
    if (const DbStatus rows = byKey ? readChanged(mirror, table, known) : readWhole(mirror, table); !rows.ok())
        return fail(rows.failure);
    catalogue::execChanges(mirror, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table});
    if (seq > 0)
        catalogue::execChanges(mirror, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                               {table, seq});
    if (const DbStatus committed = runSql(mirror, QStringLiteral("COMMIT")); !committed.ok())
        return fail(committed.failure);
    _pg.exec(QStringLiteral("COMMIT"));
    if (byKey) {
        ++_counts.caughtUp;
        _counts.rowsCaughtUp += changed;
    } else {
        ++_counts.wholeReads;
    }
    return Result::of(version);
}

DbStatus TableReader::readWhole(sqlite3* mirror, const QString& table)
{
    const QList<Column> columns = columnsOf(mirror, table);
    const QString names = quotedNames(columns).join(QLatin1String(", "));
    PgResult declared = _pg.exec(
        QStringLiteral("DECLARE vantel_rows NO SCROLL CURSOR FOR SELECT %1 FROM %2").arg(names, quoted(table)));
    if (!declared.ok())
        return DbStatus::fail(declared.failure());
    const bool druglist = table == QLatin1String("druglist");
    // As the import does: the speed indexes are built once after the rows, not row by row.
    if (druglist) {
        if (const DbStatus dropped = catalogue::dropDruglistSpeedIndexes(mirror); !dropped.ok())
            return dropped;
    }
    if (const DbStatus emptied = runSql(mirror, QStringLiteral("DELETE FROM %1").arg(quoted(table))); !emptied.ok())
        return emptied;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    Statement insert(
        mirror,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(table), names, marks.join(QLatin1String(", "))));
    for (;;) {
        PgResult chunk = _pg.exec(QStringLiteral("FETCH %1 FROM vantel_rows").arg(kFetchRows));
        if (!chunk.ok())
            return DbStatus::fail(chunk.failure());
        if (chunk.rows() == 0)
            break;
        for (int row = 0; row < chunk.rows(); ++row) {
            insert.reset();
            for (int column = 0; column < chunk.columns(); ++column)
                insert.bind(column + 1, chunk.value(row, column));
            if (!insert.exec())
                return DbStatus::fail(insert.failure());
        }
    }
    if (druglist)
        return catalogue::createSpeedIndexes(mirror);
    return DbStatus::done();
}

// Every key the log names since `known`, with the server's row beside it; no row: deleted.
DbStatus TableReader::readChanged(sqlite3* mirror, const QString& table, qint64 known)
{
    const QList<Column> columns = columnsOf(mirror, table);
    const QString key = keyColumn(columns);
    if (key.isEmpty())
        return DbStatus::fail(
            {DbFailureKind::Other, unreachableSentence(), QStringLiteral("no single key column in ") + table});
    const PgResult rows = _pg.exec(
        QStringLiteral("SELECT c.row_id, %1 FROM (SELECT DISTINCT row_id FROM vantel_changes WHERE "
                       "table_name = $1 AND version > $2) c LEFT JOIN %2 t ON t.%3 = c.row_id")
            .arg(quotedNames(columns, QStringLiteral("t.")).join(QLatin1String(", ")), quoted(table), quoted(key)),
        {table, known});
    if (!rows.ok())
        return DbStatus::fail(rows.failure());
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    Statement put(mirror, QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                              .arg(quoted(table), quotedNames(columns).join(QLatin1String(", ")),
                                   marks.join(QLatin1String(", "))));
    Statement remove(mirror, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(table), quoted(key)));
    // The server's key column in the result: NULL where the row is gone.
    int keyAt = 0;
    while (columns.at(keyAt).name != key)
        ++keyAt;
    for (int row = 0; row < rows.rows(); ++row) {
        const bool gone = rows.isNull(row, keyAt + 1);
        Statement& statement = gone ? remove : put;
        statement.reset();
        if (gone) {
            statement.bind(1, rows.value(row, 0));
        } else {
            for (int column = 0; column < columns.size(); ++column)
                statement.bind(column + 1, rows.value(row, column + 1));
        }
        if (!statement.exec())
            return DbStatus::fail(statement.failure());
    }
    return DbStatus::done();
}

} // namespace shareddb

} // namespace vantel
