#include "data/db/catalogue_indexes.h"

#include "data/db/statement.h"

namespace catalogue {

const QStringList& extraIndexStatements()
{
    static const QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_name_nocase ON druglist (name COLLATE NOCASE, sold_times);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_arabic_nocase ON druglist (arabic COLLATE NOCASE, sold_times);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_barcode2 ON druglist (barcode2);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sold_times ON druglist "
                       "(sold_times DESC, id, name, arabic, barcode, barcode2);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_cust_name_nocase ON custom_druglist (name COLLATE NOCASE, sold_times);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_cust_arabic_nocase ON custom_druglist (arabic COLLATE NOCASE, sold_times);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_barcode2 ON custom_druglist (barcode2);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_sold_times ON custom_druglist "
                       "(sold_times DESC, id, name, arabic, barcode, barcode2);"),
    };
    return statements;
}

DbStatus dropDruglistSpeedIndexes(sqlite3* db)
{
    static const char* const names[] = {"idx_name_nocase", "idx_arabic_nocase", "idx_barcode2", "idx_sold_times"};
    for (const char* name : names) {
        const DbStatus status = runSql(db, QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QLatin1String(name)));
        if (!status.ok())
            return status;
    }
    return DbStatus::done();
}

DbStatus createSpeedIndexes(sqlite3* db)
{
    for (const QString& sql : extraIndexStatements()) {
        const DbStatus status = runSql(db, sql);
        if (!status.ok())
            return status;
    }
    return DbStatus::done();
}

} // namespace catalogue
