#include "data/catalogue/schema.h"

#include "data/catalogue/price_history.h"
#include "data/db/catalogue_indexes.h"
#include "data/db/statement.h"

#include <QDir>

namespace vantel {

namespace schema {

namespace {

// The catalogue columns (druglist, custom_druglist and the first 24 of stock).
const char* const kCatalogueColumns =
    "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, original_id INTEGER, name TEXT, arabic TEXT, "
    "oldprice TEXT, price TEXT, active TEXT, img TEXT, description TEXT, company TEXT, "
    "dosage_form TEXT, units INTEGER, barcode TEXT, route TEXT, pharmacology TEXT, "
    "sold_times INTEGER, Date_updated TEXT, cosmo INTEGER, barcode2 TEXT, qrcode TEXT, uses TEXT, "
    "dose TEXT, custom INTEGER, shortage INTEGER";

} // namespace

const QStringList& statements()
{
    static const QStringList all = [] {
        const QString columns = QLatin1String(kCatalogueColumns);
        return QStringList{
            QStringLiteral("CREATE TABLE IF NOT EXISTS druglist (") + columns + QLatin1Char(')'),
            QStringLiteral("CREATE TABLE IF NOT EXISTS custom_druglist (") + columns + QLatin1Char(')'),
            QStringLiteral("CREATE TABLE IF NOT EXISTS stock (") + columns +
                QStringLiteral(", quantity INTEGER DEFAULT 0, expiry_date TEXT)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS receipts (id INTEGER NOT NULL PRIMARY KEY "
                           "AUTOINCREMENT, items TEXT, cost REAL, customer_id INTEGER, customer TEXT, "
                           "user TEXT, date TEXT, uid TEXT, readable_date TEXT)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_name ON druglist (name);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_active ON druglist (active);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_barcode ON druglist (barcode);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_name ON custom_druglist (name);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_active ON custom_druglist (active);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_barcode ON custom_druglist (barcode);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_name ON stock (name);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_barcode ON stock (barcode);"),
        };
    }();
    return all;
}

QString desktopDatabasePath()
{
    // Windows sets USERPROFILE; elsewhere the home folder takes its place, never the working folder,
    // so a start from any folder (the menu, a terminal elsewhere) opens the same file.
    QString profile = qEnvironmentVariable("USERPROFILE");
    if (profile.isEmpty())
        profile = QDir::homePath();
    return QDir(profile).filePath(QStringLiteral("Desktop/vantel_database.db"));
}

const QStringList& tableNames()
{
    static const QStringList names{QStringLiteral("druglist"), QStringLiteral("custom_druglist"),
                                   QStringLiteral("stock"), QStringLiteral("receipts")};
    return names;
}

DbStatus createTables(sqlite3* db)
{
    for (const QString& sql : statements()) {
        const DbStatus status = runSql(db, sql);
        if (!status.ok())
            return status;
    }
    // The indexes behind the fast catalogue listings and the price history, after the schema
    // itself: a file made by an earlier version gains them at its next opening.
    const DbStatus indexes = catalogue::createSpeedIndexes(db);
    const DbStatus history = indexes.ok() ? pricehistory::createTable(db) : indexes;
    // Each counter's invoice in progress (invoice_draft.h), kept until it is saved or emptied.
    return history.ok() ? runSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS invoice_drafts (counter TEXT NOT NULL "
                                                    "PRIMARY KEY, lines TEXT NOT NULL, saved_at TEXT NOT NULL)"))
                        : history;
}

} // namespace schema

} // namespace vantel
