/*
 * Brings the added indexes of druglist and custom_druglist to the current set, and takes
 * druglist's two off again ahead of a bulk fill. createSpeedIndexes drops the retired names if the
 * file may hold any, then runs the statements of extraIndexStatements; after
 * dropDruglistSpeedIndexes the same call rebuilds what was dropped. Both stop at the first failing
 * statement and hand its failure up, so undoing the statements before it is left to the caller's
 * transaction.
 */
#include "data/db/catalogue_indexes.h"

#include "data/db/statement.h"

namespace vantel {

namespace catalogue {

namespace {

// What earlier versions added for the search plans the catalogue index replaced.
const char* const kRetired[] = {"idx_name_nocase",      "idx_arabic_nocase",      "idx_sold_times",
                                "idx_cust_name_nocase", "idx_cust_arabic_nocase", "idx_cust_sold_times"};

// Whether the file holds any of them: a read-only file without them is never written to.
bool holdsRetired(sqlite3* db)
{
    QStringList names;
    for (const char* name : kRetired)
        names << QLatin1Char('\'') + QLatin1String(name) + QLatin1Char('\'');
    const DbResult<qint64> found =
        queryInt(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN (%1)")
                         .arg(names.join(QStringLiteral(", "))));
    // A failed count answers true: the drops then run, change nothing where no such index exists,
    // and report a lasting fault as their own status.
    return !found.ok() || found.value > 0;
}

} // namespace

const QStringList& extraIndexStatements()
{
    static const QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_listing_order ON druglist (sold_times DESC, id);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_barcode2 ON druglist (barcode2);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_listing_order ON custom_druglist (sold_times DESC, id);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_barcode2 ON custom_druglist (barcode2);"),
    };
    return statements;
}

DbStatus dropDruglistSpeedIndexes(sqlite3* db)
{
    // These names must match the druglist entries of extraIndexStatements; an index left out here
    // would stay and be updated with every inserted row.
    static const char* const names[] = {"idx_listing_order", "idx_barcode2"};
    for (const char* name : names) {
        const DbStatus status = runSql(db, QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QLatin1String(name)));
        if (!status.ok())
            return status;
    }
    return DbStatus::done();
}

DbStatus createSpeedIndexes(sqlite3* db)
{
    if (holdsRetired(db)) {
        for (const char* name : kRetired) {
            const DbStatus status = runSql(db, QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QLatin1String(name)));
            if (!status.ok())
                return status;
        }
    }
    for (const QString& sql : extraIndexStatements()) {
        const DbStatus status = runSql(db, sql);
        if (!status.ok())
            return status;
    }
    return DbStatus::done();
}

} // namespace catalogue

} // namespace vantel
