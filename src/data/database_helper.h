#pragma once
// The single database service. One SQLite connection, owned by one database thread; every
// operation runs there and answers with a QFuture, so the UI thread never waits on SQLite.
// Errors travel as values, never as exceptions across threads: every operation answers a
// DbResult<T> (db_result.h) holding one DbFailure, the sentence the user reads with its kind and
// its English detail, which went to the debug log (db_error.h).
#include "data/backup/backup_files.h"
#include "data/catalogue/calculator_page.h"
#include "data/catalogue/medicine_details.h"
#include "data/catalogue/medicine_model.h"
#include "data/db/db_context.h"
#include "data/db/db_result.h"
#include "data/invoices/invoice_draft.h"
#include "data/search/quick_search_answer.h"
#include "data/shared/server_settings.h"
#include "data/shared/shared_store.h"
#include "data/update/catalogue_sync.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
class QThreadPool;

namespace vantel {

namespace catalogue {
class CatalogueListing;
}

class DatabaseHelper
{
public:
    static DatabaseHelper& instance();

    // USERPROFILE/Desktop/vantel_database.db, or the home folder's Desktop when USERPROFILE is unset.
    static QString databasePath();
    // The four tables that the maintenance operations accept, and nothing else.
    static const QStringList& tableNames();

    // ---- catalogue reads ----
    // Searches compare folded texts (arabic_fold.h): the design's matches first, then the rows
    // found only by folding (catalogue_index.h). A blank text finds nothing, at once.
    QFuture<DbResult<QList<MedicineModel>>> searchMedicines(const QString& query);
    // searchMedicines, and when the text as typed finds nothing and `otherLayout` is set, its
    // reading on the other keyboard layout, when that finds rows.
    QFuture<DbResult<QuickSearchAnswer>> quickSearch(const QString& query, bool otherLayout);
    QFuture<DbResult<QList<MedicineModel>>> getPaginatedMedicines(qint64 offset, const QString& query);
    QFuture<DbResult<qint64>> getFilteredMedicinesCount(const QString& query);
    QFuture<DbResult<qint64>> getTotalMedicinesCount();
    QFuture<DbResult<QList<MedicineModel>>> getUses(const QString& term);
    QFuture<DbResult<QList<QVariantMap>>> getMapsCalculate(const QString& query);
    // ---- the calculator's search page by page (database_calculator.cpp) ----
    // Rows offset … offset+limit-1 of getMapsCalculate's answer, as records, with the number of
    // rows the whole answer holds; a row of a wrong kind among them, or an error, as a failure.
    QFuture<DbResult<catalogue::CalculatorPage>> getCalculatePage(const QString& query, qint64 offset, qint64 limit);
    // One page of getUses(term) and the size of the whole answer (the page of a use shows the
    // first page at once and the rest as the list scrolls).
    QFuture<DbResult<catalogue::CalculatorPage>> getUsesPage(const QString& term, qint64 offset, qint64 limit);

    // Medicines whose stored price is no amount (they would sell for 0.00), for the user to
    // correct: the first `limit`, own medicines first, and how many there are in all. Creates no
    // database file where there is none.
    QFuture<DbResult<catalogue::CalculatorPage>> getMedicinesWithUnreadablePrice(qint64 limit);

    // ---- single record and edits: errors are passed on ----
    // `originalId` 0 addresses custom_druglist, any other value druglist; a caller that knows the
    // record's table (a listed row) passes the table instead.
    QFuture<DbResult<std::optional<MedicineModel>>> getMedicineById(qint64 id, qint64 originalId);
    QFuture<DbResult<std::optional<MedicineModel>>> getMedicineById(qint64 id, CatalogueTable table);
    // The details page's record, price history and alternatives in one read.
    QFuture<DbResult<catalogue::MedicineDetails>> getMedicineDetails(qint64 id, qint64 originalId);
    // One page of a medicine's alternatives in `order` and how many there are in all (the
    // details page asks with what getMedicineDetails answered in `alternativesOf`).
    QFuture<DbResult<catalogue::CalculatorPage>> getAlternatives(const catalogue::AlternativesOf& of,
                                                                 catalogue::AlternativesOrder order, qint64 offset,
                                                                 qint64 limit);
    // The new row's id, or 0 when no row was inserted.
    QFuture<DbResult<qint64>> insertCustomMedicine(const MedicineModel& record);
    // Writes into the record's own table (MedicineModel::table()).
    QFuture<DbResult<qint64>> updateMedicine(const MedicineModel& record);
    QFuture<DbResult<qint64>> deleteMedicine(qint64 id, qint64 originalId);
    QFuture<DbResult<qint64>> deleteMedicine(qint64 id, CatalogueTable table);

    // ---- shipped catalogue import ----
    // Into an empty catalogue only; the sentence the user reads on success (also when the
    // catalogue was full already or the file empty, and nothing changed).
    QFuture<DbResult<QString>> importCsvData();
    // The catalogue the program ships (a resource), which the import reads unless told otherwise.
    static QString shippedCatalogue();
    // From the next import on, the catalogue is read from this CSV file (csv_reader.h's format);
    // shippedCatalogue() puts the shipped one back. Takes effect in order with queued work.
    void setCatalogueSource(const QString& csvPath);

    // ---- invoices and maintenance ----
    QFuture<DbResult<qint64>> insertReceipt(const QVariantMap& record);
    QFuture<DbResult<QList<QVariantMap>>> getAllReceipts();
    QFuture<DbResult<qint64>> deleteReceipt(qint64 id);
    // The invoice in progress at `counter` (invoice_draft.h): replaced by `lines` (empty: removed),
    // and read back (empty when there is none). With the shared database it stays in this
    // counter's preferences.
    QFuture<DbResult<bool>> saveInvoiceDraft(const QString& counter, const QByteArray& lines);
    QFuture<DbResult<QByteArray>> invoiceDraft(const QString& counter);
    // The invoices parked at `counter` (invoicedraft::parkedKey), newest first; each is removed
    // with saveInvoiceDraft(its key, empty).
    QFuture<DbResult<QList<invoicedraft::Parked>>> parkedInvoiceDrafts(const QString& counter);
    QFuture<DbResult<bool>> clearSpecificTable(const QString& name);
    QFuture<DbResult<bool>> clearAllTablesCompletely();
    // A copy of the database into `folder`; the sentence the user reads on success (the copy's
    // name and whether it is a consistent copy or the file's bytes).
    QFuture<DbResult<QString>> backupDatabase(const QString& folder);

    // ---- automatic backups and restore (backup_files.h: the folders, names and rotation) ----
    // The day's first copy into the daily folder; its path, or empty when today's copy exists or the
    // database holds nothing yet.
    QFuture<DbResult<QString>> makeDailyBackupIfDue();
    // A copy into the before-actions folder; its path. The destructive actions make one first
    // themselves and do nothing when it fails.
    QFuture<DbResult<QString>> makeBackupBeforeAction();
    // Database thread only; `spare` is a backup the rotation must keep (the file being restored).
    DbResult<QString> backupBeforeActionOnDbThread(const QString& spare = QString());
    // clearSpecificTable that answers with the path of the copy made just before, for an undo.
    QFuture<DbResult<QString>> clearSpecificTableWithBackup(const QString& name);
    // Puts one table back as it is in the backup at `backupPath` (its rows and its id counter), in
    // one transaction, with `alsoInTransaction` (when set) as its last step; the number of rows put back.
    QFuture<DbResult<qint64>> restoreTableFromBackup(const QString& name, const QString& backupPath,
                                                     std::function<DbStatus(sqlite3*)> alsoInTransaction = {});
    QFuture<DbResult<QList<backups::Entry>>> listBackups();
    // What the file at `path` holds, or why it cannot replace the database.
    QFuture<DbResult<backups::Inspection>> inspectBackup(const QString& path);
    // Replaces the whole database by the file at `path`: checks it, copies the current file into
    // the before-actions folder, then copies the file's pages into the open database in one write
    // transaction, so a failure at any step leaves the current data whole. Answers what the
    // restored file holds.
    QFuture<DbResult<backups::Inspection>> restoreDatabase(const QString& path);

    // ---- the shared database of several counters (shared_store.h) ----
    // From the next operation on, the data lives on this server; nothing: in the desktop file.
    // No file is created or opened while a server is chosen.
    // `password` (when valid) gives the password later (from the keyring, or asked at the
    // counter): the first opening waits for it on the database thread until it finishes; one
    // finished without a result leaves the password to libpq (~/.pgpass) or the server's refusal.
    // `pruning`: how this counter's writes keep the server's change log short.
    void useSharedDatabase(std::optional<shareddb::ServerSettings> server, QFuture<QString> password = {},
                           shareddb::ChangeLogPruning pruning = {});
    bool usesSharedDatabase() const;
    // The server chosen now, its password left out; nothing with the desktop file.
    std::optional<shareddb::ServerSettings> sharedServer() const;
    // Database thread only: the running write replaces `table` whole (rows and id counter), so
    // the shared database receives it whole. Nothing with the desktop file.
    void noteTableReplacedOnDbThread(const QString& table);
    // "نقل البيانات إلى الخادم": the desktop file's catalogue, own medicines, stock, price history
    // and invoices sent to a shared database (SharedStore::adopt says what a server with data
    // gets). The caller switches to the server when the answer says it moved.
    QFuture<DbResult<shareddb::MoveReport>> moveDesktopDataToServer(const shareddb::ServerSettings& server,
                                                                    bool mergeInvoices);
    // Whether the chosen server answers (on the database thread, with the connection it uses);
    // done at once with the desktop file.
    QFuture<DbStatus> checkServer();

    // ---- the instant update (data/update/catalogue_sync.h says how) ----
    // The request, with its body parsed as it arrives and counted against the catalogue; nothing
    // is written until writePreparedCatalogue. `stallLimitMs`: how long the transfer may receive
    // nothing before it is given up.
    cataloguesync::StreamedUpdate startCatalogueUpdate(int stallLimitMs = priceservice::catalogueStallLimitMs);
    QFuture<DbResult<cataloguesync::PreparedPtr>>
    prepareStreamedCatalogue(std::shared_ptr<BodyStream> body, std::shared_ptr<QPromise<qint64>> parsedRows = {});
    QFuture<DbResult<cataloguesync::SyncResult>> writePreparedCatalogue(cataloguesync::PreparedPtr prepared);
    QFuture<DbResult<cataloguesync::SyncResult>>
    writeStreamedCatalogue(std::shared_ptr<BodyStream> body, std::shared_ptr<QPromise<qint64>> parsedRows = {});
    QFuture<DbResult<cataloguesync::SyncResult>> writeCatalogue(cataloguesync::ParsedPtr parsed);
    QFuture<DbResult<cataloguesync::SyncResult>> rebuildCatalogue(QByteArray body, QByteArray contentType);
    // Puts the catalogue back as the copy made before an update holds it and forgets that
    // update's price history, in one transaction; the user's own medicines and the invoices stay.
    QFuture<DbResult<qint64>> undoCatalogueUpdate(const cataloguesync::SyncResult& update);

    // ---- extension point: run work with the open connection on the database thread ----
    // What the rooms below get instead of the facade: the database thread's services.
    DbContext& context();
    // Opens the file first when needed; an opening failure comes back as the result's failure.
    // Used by pages and units that run statements of their own (details page, catalogue sync).
    template <typename T>
    QFuture<DbResult<T>> withDatabase(std::function<DbResult<T>(sqlite3* db)> work);
    // The same with the open connection's catalogue listings (listing.db() is the connection):
    // for tests and benchmarks that ask for a plan and compare it with the reference statement.
    template <typename T>
    QFuture<DbResult<T>> withListing(std::function<DbResult<T>(catalogue::CatalogueListing& listing)> work);

    // Connection reset: close the held connection (if any) and open the file anew.
    // Only call from inside work that already runs on the database thread.
    DbStatus resetConnectionOnDbThread(sqlite3** db);
    // The connection reset after a committed change. The change stands whatever the reopening
    // does: a reopening that fails is only logged, and the next use opens the file again.
    // Database thread only.
    void reopenAfterCommitOnDbThread(const char* what);

    // Runs the schema statements on `db` (all IF NOT EXISTS). Database thread only.
    static DbStatus createTables(sqlite3* db);

    // Lets the queued work finish and closes the connection (and the shared database's copy);
    // the next operation opens it again. Blocks the caller until then.
    void close();
    // Successful openings of the connection since the start: concurrent callers share one, and
    // a reset after a committed change makes another.
    int openings() const;

private:
    // The online copy of the database file into `folder` under `fileName`, through a temporary
    // file renamed at the end; `kind` says whether it is a consistent copy or the file's bytes.
    DbStatus copyFileOnDbThread(const QString& folder, const QString& fileName, QString* kind);
    DbResult<QString> automaticBackupOnDbThread(backups::Kind kind, const QString& spare = QString());
    DatabaseHelper();
    ~DatabaseHelper();
    QThreadPool* pool();
    // Database thread only: the open connection, opening it first when needed.
    DbResult<sqlite3*> database();
    DbResult<sqlite3*> openShared();
    // Database thread only: the listings of the open connection, opening it first when needed.
    DbResult<catalogue::CatalogueListing*> listing();
    // Database thread only: `work` on the open connection; with a shared database, its changes
    // sent to the server afterwards, and the work run again when another counter wrote first.
    template <typename T>
    DbResult<T> runWriteOnDbThread(const std::function<DbResult<T>(sqlite3* db)>& work);
    // Database thread only. With a shared database: starts recording the mirror's changes
    // (true); with the file: nothing (false).
    bool beginSharedWriteOnDbThread();
    // Sends what the write changed; `retry` tells that another counter wrote first and the work
    // should run again on the mirror read anew. A work that failed (`succeeded` false) sends no
    // table whole: what it meant to replace was not replaced.
    DbStatus endSharedWriteOnDbThread(bool succeeded, bool* retry);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vantel

#include "data/database_helper_impl.h"
