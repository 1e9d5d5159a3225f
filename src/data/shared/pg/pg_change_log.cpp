#include "data/shared/pg/pg_change_log.h"

#include "data/shared/pg/pg_connection.h"

namespace vantel {

namespace shareddb {

QStringList ChangeLog::schemaStatements()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS vantel_changes (table_name text NOT NULL, version bigint NOT "
                           "NULL, row_id bigint NOT NULL, PRIMARY KEY (table_name, version, row_id))"),
            // Only where they are missing: ALTER TABLE would wait for every counter's write on
            // vantel_tables, and every counter's next operation behind it. -1: nothing recorded
            // yet, so the first recording write starts the record.
            QStringLiteral("DO $$ BEGIN IF (SELECT COUNT(*) FROM pg_attribute WHERE attrelid = "
                           "'vantel_tables'::regclass AND attname IN ('log_version', 'log_from') AND NOT attisdropped) "
                           "< 2 THEN ALTER TABLE vantel_tables ADD COLUMN IF NOT EXISTS log_version bigint NOT NULL "
                           "DEFAULT -1, ADD COLUMN IF NOT EXISTS log_from bigint NOT NULL DEFAULT 0; END IF; END $$")};
}

QString ChangeLog::claimSql(bool recorded)
{
    // The right-hand sides read the row as it was. A recording write after a version nobody
    // recorded starts the record at that version.
    return recorded ? QStringLiteral("UPDATE vantel_tables SET version = version + 1, seq = $3, "
                                     "log_from = CASE WHEN log_version = version THEN log_from ELSE version END, "
                                     "log_version = version + 1 WHERE name = $1 AND version = $2")
                    : QStringLiteral("UPDATE vantel_tables SET version = version + 1, seq = $3, "
                                     "log_from = version + 1, log_version = version + 1 "
                                     "WHERE name = $1 AND version = $2");
}

DbStatus ChangeLog::record(PgConnection& pg, const QString& table, qint64 version, const QList<qint64>& keys,
                           bool replaced, const ChangeLogPruning& pruning)
{
    auto status = [](const PgResult& result) {
        return result.ok() ? DbStatus::done() : DbStatus::fail(result.failure());
    };
    if (replaced)
        return status(pg.exec(QStringLiteral("DELETE FROM vantel_changes WHERE table_name = $1"), {table}));
    if (!keys.isEmpty()) {
        QStringList numbers;
        numbers.reserve(keys.size());
        for (const qint64 key : keys)
            numbers << QString::number(key);
        const QString array = QLatin1Char('{') + numbers.join(QLatin1Char(',')) + QLatin1Char('}');
        if (const DbStatus done =
                status(pg.exec(QStringLiteral("INSERT INTO vantel_changes (table_name, version, row_id) "
                                              "SELECT $1, $2, unnest($3::bigint[]) ON CONFLICT DO NOTHING"),
                               {table, version, array}));
            !done.ok())
            return done;
    }
    if (pruning.every > 1 && version % pruning.every != 0)
        return DbStatus::done();
    // Everything up to the version of the first entry past the kept ones goes, so that no
    // version is left half recorded; the record then starts after it.
    const PgResult oldest = pg.exec(QStringLiteral("SELECT version FROM vantel_changes WHERE table_name = $1 "
                                                   "ORDER BY version DESC OFFSET $2 LIMIT 1"),
                                    {table, pruning.keptEntries});
    if (!oldest.ok() || oldest.rows() == 0)
        return status(oldest);
    const qint64 upTo = oldest.integer(0, 0);
    if (const DbStatus pruned = status(pg.exec(
            QStringLiteral("DELETE FROM vantel_changes WHERE table_name = $1 AND version <= $2"), {table, upTo}));
        !pruned.ok())
        return pruned;
    return status(pg.exec(QStringLiteral("UPDATE vantel_tables SET log_from = GREATEST(log_from, $2) WHERE name = $1"),
                          {table, upTo}));
}

} // namespace shareddb

} // namespace vantel
