#include "data/database_helper.h"

#include "data/catalogue_indexes.h"
#include "data/catalogue_listing.h"
#include "data/catalogue_queries.h"
#include "data/database_helper_private.h"
#include "data/db_error.h"
#include "data/price_history.h"
#include "data/statement.h"
#include "util/debug_log.h"
#include "util/keyboard_layout.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <sqlite3.h>

namespace {

constexpr int kSchemaVersion = 1;
// A second running copy that holds a lock makes us wait this long instead of failing at once.
constexpr int kBusyTimeoutMs = 5000;
// Page cache of the connection, in KiB.
constexpr int kCacheKiB = 64 * 1024;

// The catalogue columns (druglist, custom_druglist and the first 24 of stock).
const char* const kCatalogueColumns =
    "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, original_id INTEGER, name TEXT, arabic TEXT, "
    "oldprice TEXT, price TEXT, active TEXT, img TEXT, description TEXT, company TEXT, "
    "dosage_form TEXT, units INTEGER, barcode TEXT, route TEXT, pharmacology TEXT, "
    "sold_times INTEGER, Date_updated TEXT, cosmo INTEGER, barcode2 TEXT, qrcode TEXT, uses TEXT, "
    "dose TEXT, custom INTEGER, shortage INTEGER";

const QStringList& schemaStatements()
{
    static const QStringList statements = [] {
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
    return statements;
}

// A user version other than 1: one transaction that builds the schema on a new file (version 0)
// and sets the version to 1. A file from a newer program is only set back to 1.
DbStatus versionStep(sqlite3* db)
{
    const DbResult<qint64> version = catalogue::queryInt(db, QStringLiteral("PRAGMA user_version"));
    if (!version.ok())
        return DbStatus::fail(version.failure());
    if (version.value == kSchemaVersion)
        return DbStatus::done();
    DbStatus status = runSql(db, QStringLiteral("BEGIN"));
    if (!status.ok())
        return status;
    if (version.value == 0)
        status = DatabaseHelper::createTables(db);
    if (status.ok())
        status = runSql(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    if (status.ok())
        status = runSql(db, QStringLiteral("COMMIT"));
    if (!status.ok() && !sqlite3_get_autocommit(db))
        runSql(db, QStringLiteral("ROLLBACK"));
    return status;
}

// One opening: folder, file, busy timeout, version step, schema.
DbResult<sqlite3*> openFile(const QString& path)
{
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        return DbResult<sqlite3*>::fail(dberror::fromCode(rc, QStringLiteral("initialize")));
    if (path != QLatin1String(":memory:") && !QFileInfo::exists(path))
        QDir().mkpath(QFileInfo(path).absolutePath()); // a failure shows up in the opening below

    sqlite3* db = nullptr;
    // NOMUTEX: the connection only ever runs on the one database thread, so SQLite's own locking
    // around every call is pure cost.
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        const QString detail = QStringLiteral("open %1: %2")
                                   .arg(path, db ? QString::fromUtf8(sqlite3_errmsg(db))
                                                 : QStringLiteral("out of memory while opening the database"));
        sqlite3_close_v2(db);
        return DbResult<sqlite3*>::fail(dberror::fromOpening(opened, path, detail));
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A page cache that holds a national catalogue (about 20 MiB at 30,000 rows) and the hot
    // indexes of a ten times larger one, instead of SQLite's 2 MiB: a keystroke then reads no file.
    runSql(db, QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB));

    DbStatus status = versionStep(db);
    if (status.ok())
        status = DatabaseHelper::createTables(db);
    if (!status.ok()) {
        sqlite3_close_v2(db);
        return DbResult<sqlite3*>::fail(status.failure());
    }
    return DbResult<sqlite3*>::of(db);
}

template <typename T>
QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return future;
}

// Read operations that never fail: any error becomes the empty value.
template <typename T>
T valueOrEmpty(const DbResult<T>& result)
{
    return result.ok() ? result.value : T{};
}

} // namespace

DatabaseHelper& DatabaseHelper::instance()
{
    static DatabaseHelper helper;
    return helper;
}

DatabaseHelper::DatabaseHelper()
    : d(std::make_unique<Private>())
{
    d->pool.setMaxThreadCount(1);
    d->pool.setExpiryTimeout(-1);
    d->pool.setObjectName(QStringLiteral("vantel-database"));
}

DatabaseHelper::~DatabaseHelper()
{
    // Let queued writes finish; then no thread uses the connection any more.
    d->pool.waitForDone();
    d->closeConnection();
}

void DatabaseHelper::Private::closeConnection()
{
    listing.reset();
    shared.reset();
    if (db)
        sqlite3_close_v2(db);
    db = nullptr;
}

QThreadPool* DatabaseHelper::pool() { return &d->pool; }

QString DatabaseHelper::databasePath()
{
    // Windows sets USERPROFILE; elsewhere the home folder takes its place, never the working folder,
    // so a start from any folder (the menu, a terminal elsewhere) opens the same file.
    QString profile = qEnvironmentVariable("USERPROFILE");
    if (profile.isEmpty())
        profile = QDir::homePath();
    return QDir(profile).filePath(QStringLiteral("Desktop/vantel_database.db"));
}

const QStringList& DatabaseHelper::tableNames()
{
    static const QStringList names{QStringLiteral("druglist"), QStringLiteral("custom_druglist"),
                                   QStringLiteral("stock"), QStringLiteral("receipts")};
    return names;
}

DbStatus DatabaseHelper::createTables(sqlite3* db)
{
    for (const QString& sql : schemaStatements()) {
        const DbStatus status = runSql(db, sql);
        if (!status.ok())
            return status;
    }
    // The indexes behind the fast catalogue listings and the price history, after the schema
    // itself: a file made by an earlier version gains them at its next opening.
    const DbStatus indexes = catalogue::createSpeedIndexes(db);
    return indexes.ok() ? pricehistory::createTable(db) : indexes;
}

DbResult<sqlite3*> DatabaseHelper::database()
{
    // Runs only on the single database thread, so no second opening can start meanwhile.
    if (d->db) {
        // Another counter's changes, read before the work; never in the middle of a write.
        if (d->shared && !d->shared->writing()) {
            if (const DbStatus refreshed = d->shared->refresh(d->db); !refreshed.ok())
                return DbResult<sqlite3*>::fail(refreshed.failure());
        }
        return DbResult<sqlite3*>::of(d->db);
    }
    if (d->server)
        return openShared();
    DbResult<sqlite3*> opened = openFile(databasePath());
    if (opened.ok()) {
        d->db = opened.value;
        d->listing = std::make_unique<catalogue::CatalogueListing>(d->db);
        ++d->openCount;
    }
    return opened;
}

DbResult<sqlite3*> DatabaseHelper::openShared()
{
    if (!shareddb::SharedStore::available())
        return DbResult<sqlite3*>::fail(QStringLiteral("هذه النسخة من البرنامج لا تدعم قاعدة البيانات المشتركة"));
    if (!d->server->complete())
        return DbResult<sqlite3*>::fail(QStringLiteral("عنوان قاعدة البيانات المشتركة غير صالح، صححه في الإعدادات."));
    if (d->pendingPassword.isValid()) {
        // The keyring or the person at the counter answers on the UI thread, which bounds the
        // wait: it finishes the future at the latest when it goes. Every operation queued behind
        // this opening waits with it, as it would for a slow server.
        d->pendingPassword.waitForFinished();
        if (d->pendingPassword.resultCount() > 0)
            d->server->password = d->pendingPassword.result();
        d->pendingPassword = {};
    }
    // The mirror: the program's own schema and indexes in memory, filled from the server.
    DbResult<sqlite3*> opened = openFile(QStringLiteral(":memory:"));
    if (!opened.ok())
        return opened;
    std::unique_ptr<shareddb::SharedStore> store = shareddb::SharedStore::create(*d->server, d->pruning);
    if (const DbStatus filled = store->open(opened.value); !filled.ok()) {
        sqlite3_close_v2(opened.value);
        return DbResult<sqlite3*>::fail(filled.failure());
    }
    d->db = opened.value;
    d->shared = std::move(store);
    d->listing = std::make_unique<catalogue::CatalogueListing>(d->db);
    ++d->openCount;
    return opened;
}

void DatabaseHelper::useSharedDatabase(std::optional<shareddb::ServerSettings> server, QFuture<QString> password,
                                       shareddb::ChangeLogPruning pruning)
{
    d->sharedChosen = server.has_value();
    {
        const QMutexLocker locked(&d->chosenLock);
        d->chosen = server;
        if (d->chosen)
            d->chosen->password.clear();
    }
    dbthread::run(pool(), [this, server = std::move(server), password, pruning] {
        d->closeConnection();
        d->server = server;
        d->pendingPassword = password;
        d->pruning = pruning;
    });
}

bool DatabaseHelper::usesSharedDatabase() const { return d->sharedChosen.load(); }

std::optional<shareddb::ServerSettings> DatabaseHelper::sharedServer() const
{
    const QMutexLocker locked(&d->chosenLock);
    return d->chosen;
}

void DatabaseHelper::noteTableReplacedOnDbThread(const QString& table)
{
    if (d->shared)
        d->shared->noteReplaced(table);
}

bool DatabaseHelper::beginSharedWriteOnDbThread()
{
    if (!d->shared || !d->db)
        return false;
    d->shared->beginWrite(d->db);
    return true;
}

DbStatus DatabaseHelper::endSharedWriteOnDbThread(bool succeeded, bool* retry)
{
    *retry = false;
    if (!d->shared || !d->db)
        return DbStatus::done();
    DbFailure failure;
    const shareddb::Push pushed = d->shared->finishWrite(d->db, succeeded, &failure);
    *retry = pushed == shareddb::Push::Conflict;
    return pushed == shareddb::Push::Done ? DbStatus::done() : DbStatus::fail(failure);
}

DbResult<catalogue::CatalogueListing*> DatabaseHelper::listing()
{
    const DbResult<sqlite3*> db = database();
    if (!db.ok())
        return DbResult<catalogue::CatalogueListing*>::fail(db.failure());
    return DbResult<catalogue::CatalogueListing*>::of(d->listing.get());
}

DbStatus DatabaseHelper::resetConnectionOnDbThread(sqlite3** db)
{
    if (d->shared) {
        // The mirror is the only copy of the tables this counter holds: keep it, start the
        // listings afresh.
        d->listing = std::make_unique<catalogue::CatalogueListing>(d->db);
        if (db)
            *db = d->db;
        return DbStatus::done();
    }
    d->closeConnection();
    DbResult<sqlite3*> reopened = database();
    if (db)
        *db = reopened.ok() ? reopened.value : nullptr;
    return reopened.ok() ? DbStatus::done() : DbStatus::fail(reopened.failure());
}

void DatabaseHelper::reopenAfterCommitOnDbThread(const char* what)
{
    const DbStatus reopened = resetConnectionOnDbThread(nullptr);
    if (!reopened.ok())
        debuglog::write(QStringLiteral("%1 committed; reopening the database failed (%2), the next use opens it again")
                            .arg(QLatin1String(what), reopened.detail.isEmpty() ? reopened.error : reopened.detail));
}

void DatabaseHelper::close()
{
    dbthread::run(pool(), [this] { d->closeConnection(); }).waitForFinished();
    d->pool.waitForDone();
}

int DatabaseHelper::openings() const { return d->openCount.load(); }

// ---- catalogue ----

QFuture<QList<MedicineModel>> DatabaseHelper::searchMedicines(const QString& query)
{
    catalogue::ListingRequest request{catalogue::SearchTerms::from(query), catalogue::kSearchLimit, 0};
    if (request.terms.trimmed.isEmpty())
        return readyFuture(QList<MedicineModel>{});
    return dbthread::run(pool(), [this, request] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        return listing.ok() ? valueOrEmpty(listing.value->searchRecords(request)) : QList<MedicineModel>{};
    });
}

QFuture<QuickSearchAnswer> DatabaseHelper::quickSearch(const QString& query, bool otherLayout)
{
    catalogue::ListingRequest request{catalogue::SearchTerms::from(query), catalogue::kSearchLimit, 0};
    if (request.terms.trimmed.isEmpty())
        return readyFuture(QuickSearchAnswer{});
    return dbthread::run(pool(), [this, request, otherLayout] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return QuickSearchAnswer{};
        QuickSearchAnswer answer{valueOrEmpty(listing.value->searchRecords(request)), {}};
        if (!answer.records.isEmpty() || !otherLayout)
            return answer;
        const QString reading = keyboardlayout::otherLayoutReading(request.terms.trimmed);
        if (reading.isEmpty())
            return answer;
        const catalogue::ListingRequest other{catalogue::SearchTerms::from(reading), catalogue::kSearchLimit, 0};
        QList<MedicineModel> records = valueOrEmpty(listing.value->searchRecords(other));
        if (!records.isEmpty())
            answer = {std::move(records), reading};
        return answer;
    });
}

QFuture<QList<MedicineModel>> DatabaseHelper::getPaginatedMedicines(qint64 offset, const QString& query)
{
    catalogue::ListingRequest request{catalogue::SearchTerms::from(query), catalogue::kPageSize, offset};
    return dbthread::run(pool(), [this, request] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        return listing.ok() ? valueOrEmpty(listing.value->searchRecords(request)) : QList<MedicineModel>{};
    });
}

QFuture<qint64> DatabaseHelper::getFilteredMedicinesCount(const QString& query)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(query);
    return dbthread::run(pool(), [this, terms] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return qint64(0);
        // A blank text pages through the whole catalogue.
        return valueOrEmpty(terms.trimmed.isEmpty() ? catalogue::totalCount(listing.value->db())
                                                    : listing.value->searchCount(terms));
    });
}

QFuture<qint64> DatabaseHelper::getTotalMedicinesCount()
{
    return dbthread::run(pool(), [this] {
        const DbResult<sqlite3*> db = database();
        return db.ok() ? valueOrEmpty(catalogue::totalCount(db.value)) : qint64(0);
    });
}

QFuture<QList<MedicineModel>> DatabaseHelper::getUses(const QString& term)
{
    return dbthread::run(pool(), [this, term] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        return listing.ok() ? valueOrEmpty(listing.value->uses(term)) : QList<MedicineModel>{};
    });
}

QFuture<QList<QVariantMap>> DatabaseHelper::getMapsCalculate(const QString& query)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(query);
    return dbthread::run(pool(), [this, terms] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        return listing.ok() ? valueOrEmpty(listing.value->calculatorSearchRows(terms)) : QList<QVariantMap>{};
    });
}

QFuture<DbResult<std::optional<MedicineModel>>> DatabaseHelper::getMedicineById(qint64 id, qint64 originalId)
{
    return withDatabase<std::optional<MedicineModel>>(
        [id, originalId](sqlite3* db) { return catalogue::byId(db, id, originalId); });
}

QFuture<DbResult<std::optional<MedicineModel>>> DatabaseHelper::getMedicineById(qint64 id, CatalogueTable table)
{
    return withDatabase<std::optional<MedicineModel>>(
        [id, table](sqlite3* db) { return catalogue::byId(db, id, table); });
}

QFuture<DbResult<qint64>> DatabaseHelper::insertCustomMedicine(const MedicineModel& record)
{
    return withDatabase<qint64>([record](sqlite3* db) { return catalogue::insertCustom(db, record); });
}

QFuture<DbResult<qint64>> DatabaseHelper::updateMedicine(const MedicineModel& record)
{
    return withDatabase<qint64>([record](sqlite3* db) { return pricehistory::updateRecordingPrice(db, record); });
}

QFuture<DbResult<qint64>> DatabaseHelper::deleteMedicine(qint64 id, qint64 originalId)
{
    return withDatabase<qint64>([id, originalId](sqlite3* db) { return catalogue::remove(db, id, originalId); });
}

QFuture<DbResult<qint64>> DatabaseHelper::deleteMedicine(qint64 id, CatalogueTable table)
{
    return withDatabase<qint64>([id, table](sqlite3* db) { return catalogue::remove(db, id, table); });
}
