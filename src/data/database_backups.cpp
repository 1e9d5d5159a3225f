// DatabaseHelper: the automatic backups, the undo of an emptied table, and the restore.
#include "data/backup/backup_files.h"
#include "data/catalogue/catalogue_queries.h"
#include "data/database_helper.h"
#include "data/database_helper_private.h"
#include "data/db/catalogue_indexes.h"
#include "data/db/db_error.h"
#include "data/db/statement.h"
#include "data/db/transaction.h"
#include "util/debug_log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <optional>
#include <sqlite3.h>

namespace vantel {

namespace {

// Prefix only: backupBeforeActionOnDbThread puts the reason for the failed copy after the colon.
const QString kNoCopyFirst =
    QStringLiteral("لم يُنفَّذ الإجراء ولم يتغير شيء، لأن النسخة الاحتياطية التي تسبقه تعذر عملها: ");
const QString kSameFile = QStringLiteral("الملف المختار هو ملف قاعدة البيانات المفتوح نفسه، ولم يُغيَّر شيء.");
const QString kRestoreFailed = QStringLiteral("تعذرت الاستعادة وبقيت البيانات الحالية كما هي: ");
const QString kNoDatabase = QStringLiteral("لا توجد قاعدة بيانات بعد لعمل نسخة منها.");

// Pages copied per step of a restore: small steps keep each one short; the whole copy is still
// one write transaction on the open database.
constexpr int kRestorePagesPerStep = 1024;

// With a connection the text is that connection's latest error message, so call this before
// anything else uses it. With null it is SQLite's general text for `rc`: SQLITE_BUSY with "restore
// step" reads "restore step: database is locked".
DbFailure sqliteFailure(sqlite3* db, int rc, const char* what)
{
    return dberror::fromCode(
        rc, QStringLiteral("%1: %2").arg(QLatin1String(what), db ? QString::fromUtf8(sqlite3_errmsg(db))
                                                                 : QString::fromUtf8(sqlite3_errstr(rc))));
}

// The columns of `table` in the open database, for a copy that names them.
QStringList columnsOf(sqlite3* db, const QString& table)
{
    const DbResult<QList<QVariantMap>> rows =
        catalogue::queryMaps(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    QStringList names;
    // A failed read gives an empty list. The INSERT that restoreTableFromBackup builds from it is
    // then a syntax error, so nothing is committed.
    if (rows.ok()) {
        for (const QVariantMap& row : rows.value)
            names << QLatin1Char('"') + row.value(QStringLiteral("name")).toString() + QLatin1Char('"');
    }
    return names;
}

} // namespace

// Makes one copy in the folder of its kind, records the outcome, then thins out older copies.
// Returns the path of the new file. `spare` is passed on to the rotation; restoreDatabase gives
// the file it is about to read.
DbResult<QString> DatabaseHelper::automaticBackupOnDbThread(backups::Kind kind, const QString& spare)
{
    // With a shared database the data does not live in the local file, so a missing file says
    // nothing there.
    if (!usesSharedDatabase() && !QFileInfo::exists(databasePath()))
        return DbResult<QString>::fail(kNoDatabase);
    const QString folder = backups::folderOf(kind, backups::rootFolder());
    if (!QDir().mkpath(folder)) {
        const DbFailure failure =
            dberror::fromOpening(SQLITE_CANTOPEN, folder, QStringLiteral("mkpath %1").arg(folder));
        backups::recordFailure(failure.sentence);
        return DbResult<QString>::fail(failure);
    }
    // Taken once, so the file name and the recorded success carry the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QString fileName = backups::freeFileName(folder, now);
    QString copyKind;
    const DbStatus status = copyFileOnDbThread(folder, fileName, &copyKind);
    if (!status.ok()) {
        backups::recordFailure(status.sentence());
        debuglog::write(QStringLiteral("automatic backup failed: ") +
                        (status.failure.detail.isEmpty() ? status.sentence() : status.failure.detail));
        return DbResult<QString>::fail(status.failure);
    }
    backups::recordSuccess(now);
    // Reached only after a successful copy, so a failed attempt removes no older one.
    backups::rotate(folder, backups::keepCount(kind), spare);
    return DbResult<QString>::of(QDir(folder).filePath(fileName));
}

DbResult<QString> DatabaseHelper::backupBeforeActionOnDbThread(const QString& spare)
{
    const DbResult<QString> saved = automaticBackupOnDbThread(backups::Kind::BeforeAction, spare);
    // Only the sentence is extended; kind and detail pass through unchanged for callers that
    // examine or log them.
    if (!saved.ok())
        return DbResult<QString>::fail(
            DbFailure{saved.failure.kind, kNoCopyFirst + saved.sentence(), saved.failure.detail});
    return saved;
}

// A successful result with an empty path means that no copy was needed: today's exists already, or
// the four tables hold no rows.
QFuture<DbResult<QString>> DatabaseHelper::makeDailyBackupIfDue()
{
    return withDatabase<QString>([this](sqlite3* db) -> DbResult<QString> {
        if (backups::hasDailyCopyOf(backups::rootFolder(), QDate::currentDate()))
            return DbResult<QString>::of(QString());
        // A file with nothing in it yet (the very first start) has nothing to keep.
        const DbResult<qint64> rows = queryInt(
            db, QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist) + (SELECT COUNT(*) FROM custom_druglist) + "
                               "(SELECT COUNT(*) FROM stock) + (SELECT COUNT(*) FROM receipts)"));
        // If the count itself fails, the backup is still attempted; only a certain zero skips it.
        if (rows.ok() && rows.value == 0)
            return DbResult<QString>::of(QString());
        return automaticBackupOnDbThread(backups::Kind::Daily);
    });
}

QFuture<DbResult<QString>> DatabaseHelper::makeBackupBeforeAction()
{
    return dbthread::run(pool(), [this] { return backupBeforeActionOnDbThread(); });
}

QFuture<DbResult<QList<backups::Entry>>> DatabaseHelper::listBackups()
{
    // Needs no connection, but the pool's single thread keeps the listing from running in the
    // middle of a backup or its rotation.
    return dbthread::run(pool(), [] { return backups::list(backups::rootFolder()); });
}

QFuture<DbResult<backups::Inspection>> DatabaseHelper::inspectBackup(const QString& path)
{
    return dbthread::run(pool(), [path] { return backups::inspect(path); });
}

// Replaces the rows of one table with those of a backup, in one transaction on the open database.
// The result is the number of rows copied back.
QFuture<DbResult<qint64>> DatabaseHelper::restoreTableFromBackup(const QString& name, const QString& backupPath,
                                                                 std::function<DbStatus(sqlite3*)> alsoInTransaction)
{
    // The name is written straight into the SQL below, since a table name cannot be bound; only
    // the program's own table names may pass.
    if (!tableNames().contains(name))
        return dbthread::run(pool(),
                             [name] { return DbResult<qint64>::fail(QStringLiteral("اسم جدول غير معروف: ") + name); });
    return withDatabase<qint64>([this, name, backupPath, alsoInTransaction](sqlite3* db) {
        const DbResult<backups::Inspection> inspection = backups::inspect(backupPath);
        if (!inspection.ok())
            return DbResult<qint64>::fail(inspection.failure);
        noteTableReplacedOnDbThread(name);
        const DbResult<qint64> attached =
            catalogue::execChanges(db, QStringLiteral("ATTACH DATABASE ? AS saved"), {backupPath});
        if (!attached.ok())
            return attached;
        // Naming the columns on both sides matches them by name, so a different column order in
        // the backup does no harm.
        const QString columns = columnsOf(db, name).join(QLatin1String(", "));
        DbResult<qint64> copied;
        DbStatus status;
        {
            // Left before the detach, which a transaction still open would refuse.
            Transaction tx(db, Transaction::Kind::Immediate);
            status = tx.begun();
            // The catalogue's speed indexes are built once after the rows, as the import does.
            const bool isCatalogue = name == QLatin1String("druglist");
            if (status.ok() && isCatalogue)
                status = catalogue::dropDruglistSpeedIndexes(db);
            if (status.ok())
                status = runSql(db, QStringLiteral("DELETE FROM main.%1").arg(name));
            if (status.ok()) {
                // Kept in its own variable because it is the answer; the counter statements below
                // have separate results and do not overwrite it.
                copied = catalogue::execChanges(
                    db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM saved.%1").arg(name, columns));
                if (!copied.ok())
                    status = DbStatus::fail(copied.failure);
            }
            if (status.ok() && isCatalogue)
                status = catalogue::createSpeedIndexes(db);
            // The id counter too, so that numbers given out before the emptying are not given again.
            if (status.ok()) {
                // sqlite_sequence has no unique key on the name, so the old row must go before the
                // saved one is inserted. If the backup's highest id is 40 but its counter says 57,
                // the next automatic id is 58, not 41.
                const DbResult<qint64> forgot = catalogue::execChanges(
                    db, QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = ?"), {name});
                if (!forgot.ok())
                    status = DbStatus::fail(forgot.failure);
            }
            if (status.ok()) {
                const DbResult<qint64> sequence = catalogue::execChanges(
                    db,
                    QStringLiteral(
                        "INSERT INTO main.sqlite_sequence (name, seq) SELECT name, seq FROM saved.sqlite_sequence "
                        "WHERE name = ?"),
                    {name});
                if (!sequence.ok())
                    status = DbStatus::fail(sequence.failure);
            }
            // The caller's extra step succeeds or fails together with the rows.
            // undoCatalogueUpdate uses it to forget the price history of the undone update.
            if (status.ok() && alsoInTransaction)
                status = alsoInTransaction(db);
            if (status.ok())
                status = tx.commit();
        }
        // Runs after success and failure alike, so that the name `saved` is free for the next
        // restore on this connection.
        runSql(db, QStringLiteral("DETACH DATABASE saved"));
        if (!status.ok())
            return DbResult<qint64>::fail(status.failure);
        // The rows are committed by now, so a failed reopening is only logged and the count is
        // still returned.
        reopenAfterCommitOnDbThread("putting a table back");
        return copied;
    });
}

QFuture<DbResult<backups::Inspection>> DatabaseHelper::restoreDatabase(const QString& path)
{
    return withDatabase<backups::Inspection>([this, path](sqlite3* db) -> DbResult<backups::Inspection> {
        using Result = DbResult<backups::Inspection>;
        // Canonical paths resolve links and relative parts, so the open file is recognised under
        // another spelling too.
        if (!usesSharedDatabase() &&
            QFileInfo(path).canonicalFilePath() == QFileInfo(databasePath()).canonicalFilePath())
            return Result::fail(kSameFile);
        const Result inspection = backups::inspect(path);
        if (!inspection.ok())
            return inspection;
        // The current data is saved before anything is replaced, and without that copy the restore
        // stops.
        const DbResult<QString> saved = backupBeforeActionOnDbThread(path);
        if (!saved.ok())
            return Result::fail(saved.failure);
        // Noted beforehand because the backup interface copies pages and runs no row statements
        // that could show which tables changed.
        for (const QString& table : tableNames())
            noteTableReplacedOnDbThread(table);
        noteTableReplacedOnDbThread(QStringLiteral("price_history"));

        sqlite3* source = nullptr;
        // Read-only and without the create flag: the chosen file is not written, and a missing one
        // is an error instead of a new empty database.
        int rc = sqlite3_open_v2(path.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails; it holds the message, so
            // it is read first and closed afterwards.
            const DbFailure failure = sqliteFailure(source, rc, "open the file to restore");
            sqlite3_close_v2(source);
            return Result::fail(DbFailure{failure.kind, kRestoreFailed + failure.sentence, failure.detail});
        }
        // The destination keeps one write transaction from the first step to the last: a step
        // that fails, or a copy abandoned part-way, is rolled back by sqlite3_backup_finish.
        sqlite3_backup* backup = sqlite3_backup_init(db, "main", source, "main");
        std::optional<DbFailure> failure;
        if (!backup) {
            // sqlite3_backup_init leaves its error on the destination connection, hence `db` and
            // not `source`.
            failure = sqliteFailure(db, sqlite3_errcode(db), "restore");
        } else {
            do {
                // SQLITE_OK means pages remain. A file of 2500 pages takes steps of 1024, 1024 and
                // 452, the last returning SQLITE_DONE. Any other code, busy included, ends the
                // loop as a failure.
                rc = sqlite3_backup_step(backup, kRestorePagesPerStep);
            } while (rc == SQLITE_OK);
            if (rc != SQLITE_DONE)
                failure = sqliteFailure(nullptr, rc, "restore step");
            const int finished = sqlite3_backup_finish(backup);
            // After a failed step, finish reports that same error again, so its result counts only
            // when all steps were done.
            if (rc == SQLITE_DONE && finished != SQLITE_OK)
                failure = sqliteFailure(db, finished, "restore finish");
        }
        // Closed only after the finish above, since the backup object reads from this connection
        // until then.
        sqlite3_close_v2(source);
        if (failure)
            return Result::fail(DbFailure{failure->kind, kRestoreFailed + failure->sentence, failure->detail});
        // The restored file may lack what later versions add at opening (indexes, tables): the
        // reopening builds them, and the listings start afresh.
        reopenAfterCommitOnDbThread("restore");
        return inspection;
    });
}

} // namespace vantel
