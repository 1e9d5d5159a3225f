#include "data/database_helper.h"

#include "data/catalogue/catalogue_queries.h"
#include "data/catalogue/price_history.h"
#include "data/catalogue/schema.h"
#include "data/database_helper_private.h"
#include "data/db/catalogue_indexes.h"
#include "data/db/db_error.h"
#include "data/db/sql_functions.h"
#include "data/db/statement.h"
#include "data/db/transaction.h"
#include "data/search/catalogue_listing.h"
#include "data/update/csv_import.h"
#include "util/debug_log.h"
#include "util/text/keyboard_layout.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <algorithm>
#include <sqlite3.h>

namespace vantel {

namespace {

constexpr int kSchemaVersion = 1;
// A second running copy that holds a lock makes us wait this long instead of failing at once.
constexpr int kBusyTimeoutMs = 5000;
// Page cache of the connection, in KiB.
constexpr int kCacheKiB = 64 * 1024;

// A user version other than 1: one transaction that builds the schema on a new file (version 0)
// and sets the version to 1. A file from a newer program is only set back to 1.
DbStatus versionStep(sqlite3* db)
{
    const DbResult<qint64> version = queryInt(db, QStringLiteral("PRAGMA user_version"));
    if (!version.ok())
        return DbStatus::fail(version.failure);
    if (version.value == kSchemaVersion)
        return DbStatus::done();
    Transaction tx(db);
    if (!tx.ok())
        return tx.begun();
    DbStatus status;
    if (version.value == 0)
        status = DatabaseHelper::createTables(db);
    if (status.ok())
        status = runSql(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    return status.ok() ? tx.commit() : status;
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
    if (const DbStatus functions = sqlfunctions::install(db); !functions.ok()) {
        sqlite3_close_v2(db);
        return DbResult<sqlite3*>::fail(functions.failure);
    }
    // A page cache that holds a national catalogue (about 20 MiB at 30,000 rows) and the hot
    // indexes of a ten times larger one, instead of SQLite's 2 MiB: a keystroke then reads no file.
    runSql(db, QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB));

    DbStatus status = versionStep(db);
    if (status.ok())
        status = DatabaseHelper::createTables(db);
    if (!status.ok()) {
        sqlite3_close_v2(db);
        return DbResult<sqlite3*>::fail(status.failure);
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
    d->context = std::make_unique<Private::Context>(*this);
}

DbContext& DatabaseHelper::context() { return *d->context; }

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

void DatabaseHelper::Private::buildAheadWhenIdle(int yields)
{
    // Below every operation's priority: an operation queued meanwhile runs first. A part begins
    // once no operation came for a moment (the start-up's own operations come in a burst), and
    // one that comes while a part is built stops it at once. The moment grows each time a part
    // gave way (50 ms to 0.8 s), so that steady typing does not begin and stop the same part
    // again and again. A part left for a listing that is gone is dropped; its successor has
    // queued its own.
    constexpr int idle = -1;
    const std::chrono::milliseconds quiet{50 << std::min(yields, 4)};
    pool.start(
        [this, target = listing.get(), yields, quiet] {
            if (!db || !listing || listing.get() != target)
                return;
            if (!dbthread::quietFor(quiet)) {
                buildAheadWhenIdle(yields);
                return;
            }
            const auto giveWay = [] { return dbthread::waiting.count.load() > 0; };
            switch (listing->buildAhead(giveWay)) {
            case catalogue::CatalogueListing::Ahead::Done:
                return;
            case catalogue::CatalogueListing::Ahead::More:
                buildAheadWhenIdle(yields);
                return;
            case catalogue::CatalogueListing::Ahead::GaveWay:
                buildAheadWhenIdle(yields + 1);
                return;
            }
        },
        idle);
}

QThreadPool* DatabaseHelper::pool() { return &d->pool; }

QString DatabaseHelper::databasePath() { return schema::desktopDatabasePath(); }

const QStringList& DatabaseHelper::tableNames() { return schema::tableNames(); }

DbStatus DatabaseHelper::createTables(sqlite3* db) { return schema::createTables(db); }

DbResult<sqlite3*> DatabaseHelper::database()
{
    // Runs only on the single database thread, so no second opening can start meanwhile.
    if (d->db) {
        // Another counter's changes, read before the work; never in the middle of a write.
        if (d->shared && !d->shared->writing()) {
            if (const DbStatus refreshed = d->shared->refresh(d->db); !refreshed.ok())
                return DbResult<sqlite3*>::fail(refreshed.failure);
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
        d->buildAheadWhenIdle();
    }
    return opened;
}

DbResult<sqlite3*> DatabaseHelper::openShared()
{
    if (!shareddb::SharedStore::available())
        return DbResult<sqlite3*>::fail(shareddb::SharedStore::unavailableSentence());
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
        return DbResult<sqlite3*>::fail(filled.failure);
    }
    d->db = opened.value;
    d->shared = std::move(store);
    d->listing = std::make_unique<catalogue::CatalogueListing>(d->db);
    ++d->openCount;
    d->buildAheadWhenIdle();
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
        return DbResult<catalogue::CatalogueListing*>::fail(db.failure);
    return DbResult<catalogue::CatalogueListing*>::of(d->listing.get());
}

DbStatus DatabaseHelper::resetConnectionOnDbThread(sqlite3** db)
{
    if (d->shared) {
        // The mirror is the only copy of the tables this counter holds: keep it, start the
        // listings afresh.
        d->listing = std::make_unique<catalogue::CatalogueListing>(d->db);
        d->buildAheadWhenIdle();
        if (db)
            *db = d->db;
        return DbStatus::done();
    }
    d->closeConnection();
    DbResult<sqlite3*> reopened = database();
    if (db)
        *db = reopened.ok() ? reopened.value : nullptr;
    return reopened.ok() ? DbStatus::done() : DbStatus::fail(reopened.failure);
}

void DatabaseHelper::reopenAfterCommitOnDbThread(const char* what)
{
    const DbStatus reopened = resetConnectionOnDbThread(nullptr);
    if (!reopened.ok())
        debuglog::write(QStringLiteral("%1 committed; reopening the database failed (%2), the next use opens it again")
                            .arg(QLatin1String(what),
                                 reopened.failure.detail.isEmpty() ? reopened.sentence() : reopened.failure.detail));
}

void DatabaseHelper::close()
{
    dbthread::run(pool(), [this] { d->closeConnection(); }).waitForFinished();
    d->pool.waitForDone();
}

int DatabaseHelper::openings() const { return d->openCount.load(); }

// ---- catalogue ----

QFuture<DbResult<QList<MedicineModel>>> DatabaseHelper::searchMedicines(const QString& query)
{
    catalogue::ListingRequest request{catalogue::SearchTerms::from(query), catalogue::kSearchLimit, 0};
    if (request.terms.trimmed.isEmpty())
        return readyFuture(DbResult<QList<MedicineModel>>{});
    return dbthread::run(pool(), [this, request] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<QList<MedicineModel>>::fail(listing.failure);
        return listing.value->searchRecords(request);
    });
}

QFuture<DbResult<QuickSearchAnswer>> DatabaseHelper::quickSearch(const QString& query, bool otherLayout)
{
    using Answer = DbResult<QuickSearchAnswer>;
    catalogue::ListingRequest request{catalogue::SearchTerms::from(query), catalogue::kSearchLimit, 0};
    if (request.terms.trimmed.isEmpty())
        return readyFuture(Answer{});
    return dbthread::run(pool(), [this, request, otherLayout] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return Answer::fail(listing.failure);
        DbResult<QList<MedicineModel>> typed = listing.value->searchRecords(request);
        if (!typed.ok())
            return Answer::fail(typed.failure);
        if (!typed.value.isEmpty() || !otherLayout)
            return Answer::of({std::move(typed.value), {}});
        const QString reading = keyboardlayout::otherLayoutReading(request.terms.trimmed);
        if (reading.isEmpty())
            return Answer::of({});
        const catalogue::ListingRequest other{catalogue::SearchTerms::from(reading), catalogue::kSearchLimit, 0};
        DbResult<QList<MedicineModel>> read = listing.value->searchRecords(other);
        if (!read.ok())
            return Answer::fail(read.failure);
        return read.value.isEmpty() ? Answer::of({}) : Answer::of({std::move(read.value), reading});
    });
}

QFuture<DbResult<QList<MedicineModel>>> DatabaseHelper::getPaginatedMedicines(qint64 offset, const QString& query)
{
    catalogue::ListingRequest request{catalogue::SearchTerms::from(query), catalogue::kPageSize, offset};
    return dbthread::run(pool(), [this, request] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<QList<MedicineModel>>::fail(listing.failure);
        return listing.value->searchRecords(request);
    });
}

QFuture<DbResult<qint64>> DatabaseHelper::getFilteredMedicinesCount(const QString& query)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(query);
    return dbthread::run(pool(), [this, terms] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<qint64>::fail(listing.failure);
        // A blank text pages through the whole catalogue.
        return terms.trimmed.isEmpty() ? catalogue::totalCount(listing.value->db()) : listing.value->searchCount(terms);
    });
}

QFuture<DbResult<qint64>> DatabaseHelper::getTotalMedicinesCount()
{
    return dbthread::run(pool(), [this] {
        const DbResult<sqlite3*> db = database();
        return db.ok() ? catalogue::totalCount(db.value) : DbResult<qint64>::fail(db.failure);
    });
}

QFuture<DbResult<QList<MedicineModel>>> DatabaseHelper::getUses(const QString& term)
{
    return dbthread::run(pool(), [this, term] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<QList<MedicineModel>>::fail(listing.failure);
        return listing.value->uses(term);
    });
}

QFuture<DbResult<QList<QVariantMap>>> DatabaseHelper::getMapsCalculate(const QString& query)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(query);
    return dbthread::run(pool(), [this, terms] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<QList<QVariantMap>>::fail(listing.failure);
        return listing.value->calculatorSearchRows(terms);
    });
}

QFuture<DbResult<catalogue::CalculatorPage>> DatabaseHelper::getMedicinesWithUnreadablePrice(qint64 limit)
{
    using Answer = DbResult<catalogue::CalculatorPage>;
    return dbthread::run(pool(), [this, limit] {
        // Looking creates no file: without one there is no medicine, and a backup still finds it missing.
        if (!d->shared && !d->server && !QFileInfo::exists(databasePath()))
            return Answer::of({});
        // The shared database's copy is SQLite too: the same statement reads both stores.
        const DbResult<sqlite3*> db = database();
        return db.ok() ? catalogue::unreadablePrices(db.value, limit) : Answer::fail(db.failure);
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

QFuture<DbResult<catalogue::MedicineDetails>> DatabaseHelper::getMedicineDetails(qint64 id, qint64 originalId)
{
    return withDatabase<catalogue::MedicineDetails>(
        [id, originalId](sqlite3* db) { return catalogue::readDetails(db, id, originalId); });
}

QFuture<DbResult<catalogue::CalculatorPage>> DatabaseHelper::getAlternatives(const catalogue::AlternativesOf& of,
                                                                             catalogue::AlternativesOrder order,
                                                                             qint64 offset, qint64 limit)
{
    return withDatabase<catalogue::CalculatorPage>(
        [of, order, offset, limit](sqlite3* db) { return catalogue::readAlternatives(db, of, order, offset, limit); });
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

QFuture<DbResult<catalogue::CalculatorPage>> DatabaseHelper::getCalculatePage(const QString& query, qint64 offset,
                                                                              qint64 limit)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(query);
    return dbthread::run(pool(), [this, terms, offset, limit] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<catalogue::CalculatorPage>::fail(listing.failure);
        return listing.value->calculatorPage(terms, limit, offset);
    });
}

QFuture<DbResult<catalogue::CalculatorPage>> DatabaseHelper::getUsesPage(const QString& term, qint64 offset,
                                                                         qint64 limit)
{
    return dbthread::run(pool(), [this, term, offset, limit] {
        const DbResult<catalogue::CatalogueListing*> listing = this->listing();
        if (!listing.ok())
            return DbResult<catalogue::CalculatorPage>::fail(listing.failure);
        return listing.value->usesPage(term, limit, offset);
    });
}

QFuture<DbResult<shareddb::MoveReport>> DatabaseHelper::moveDesktopDataToServer(const shareddb::ServerSettings& server,
                                                                                bool mergeInvoices)
{
    using shareddb::MoveReport;
    const bool alreadyShared = usesSharedDatabase();
    // On the database thread with the desktop file's own connection, so no write of this counter
    // slips in between the copy and the switch.
    return withDatabase<MoveReport>([server, mergeInvoices, alreadyShared](sqlite3* db) -> DbResult<MoveReport> {
        if (alreadyShared)
            return DbResult<MoveReport>::fail(QStringLiteral("نقطة البيع تعمل على الخادم بالفعل."));
        std::unique_ptr<shareddb::SharedStore> store = shareddb::SharedStore::create(server);
        if (!store)
            return DbResult<MoveReport>::fail(shareddb::SharedStore::unavailableSentence());
        return store->adopt(db, mergeInvoices);
    });
}

QFuture<DbStatus> DatabaseHelper::checkServer()
{
    return withDatabase<bool>([](sqlite3*) { return DbResult<bool>::of(true); })
        .then([](const DbResult<bool>& reached) {
            return reached.ok() ? DbStatus::done() : DbStatus::fail(reached.failure);
        });
}

cataloguesync::StreamedUpdate DatabaseHelper::startCatalogueUpdate(int stallLimitMs)
{
    return cataloguesync::startUpdate(context(), stallLimitMs);
}

QFuture<DbResult<cataloguesync::PreparedPtr>>
DatabaseHelper::prepareStreamedCatalogue(std::shared_ptr<BodyStream> body, std::shared_ptr<QPromise<qint64>> parsedRows)
{
    return cataloguesync::prepareStreamed(context(), std::move(body), std::move(parsedRows));
}

QFuture<DbResult<cataloguesync::SyncResult>> DatabaseHelper::writePreparedCatalogue(cataloguesync::PreparedPtr prepared)
{
    return cataloguesync::writePrepared(context(), std::move(prepared));
}

QFuture<DbResult<cataloguesync::SyncResult>>
DatabaseHelper::writeStreamedCatalogue(std::shared_ptr<BodyStream> body, std::shared_ptr<QPromise<qint64>> parsedRows)
{
    return cataloguesync::writeStreamed(context(), std::move(body), std::move(parsedRows));
}

QFuture<DbResult<cataloguesync::SyncResult>> DatabaseHelper::writeCatalogue(cataloguesync::ParsedPtr parsed)
{
    return cataloguesync::writeCatalogue(context(), std::move(parsed));
}

QFuture<DbResult<cataloguesync::SyncResult>> DatabaseHelper::rebuildCatalogue(QByteArray body, QByteArray contentType)
{
    return cataloguesync::rebuildCatalogue(context(), std::move(body), std::move(contentType));
}

QFuture<DbResult<qint64>> DatabaseHelper::undoCatalogueUpdate(const cataloguesync::SyncResult& update)
{
    const QString batch = update.batch;
    return restoreTableFromBackup(QStringLiteral("druglist"), update.backupPath,
                                  [batch](sqlite3* db) { return pricehistory::forgetUpdate(db, batch); });
}

QFuture<DbResult<QString>> DatabaseHelper::importCsvData()
{
    return dbthread::run(pool(), [this] {
        DbResult<QString> done = runWriteOnDbThread<QString>([this](sqlite3* db) {
            noteTableReplacedOnDbThread(QStringLiteral("druglist"));
            return csvimport::importInto(db, context(), d->catalogueSource);
        });
        // Every failure, the opening's and the shared database's too, gets the import's words in front.
        if (!done.ok())
            done.failure.sentence = csvimport::errorPrefix() + done.failure.sentence;
        return done;
    });
}

QString DatabaseHelper::shippedCatalogue() { return QStringLiteral(":/assets/druglist.csv"); }

void DatabaseHelper::setCatalogueSource(const QString& csvPath)
{
    // Set on the database thread, in order with the work already queued there.
    dbthread::run(pool(), [this, csvPath] { d->catalogueSource = csvPath; });
}

} // namespace vantel
