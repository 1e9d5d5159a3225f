// DatabaseHelper: invoices, emptying tables, and the backup copy.
#include "data/backup/backup_files.h"
#include "data/catalogue/catalogue_queries.h"
#include "data/database_helper.h"

#include "data/database_helper_private.h"
#include "data/db/db_error.h"
#include "data/db/statement.h"
#include "data/db/transaction.h"
#include "data/invoices/invoice_draft.h"
#include "data/search/catalogue_listing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

namespace vantel {

namespace {

const QStringList& receiptColumns()
{
    static const QStringList columns{
        QStringLiteral("id"),          QStringLiteral("items"),    QStringLiteral("cost"),
        QStringLiteral("customer_id"), QStringLiteral("customer"), QStringLiteral("user"),
        QStringLiteral("date"),        QStringLiteral("uid"),      QStringLiteral("readable_date")};
    return columns;
}

const QString kBackupMissing = QStringLiteral("خطأ: ملف قاعدة البيانات الأصلي غير موجود على سطح المكتب!");
const QString kBackupDone = QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح باسم:\n");
const QString kBackupFailed = QStringLiteral("فشل عمل النسخة الاحتياطية: ");

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

const QString kOnlineCopy = QStringLiteral("نوع النسخة: نسخة متسقة من قاعدة البيانات.");
const QString kPlainCopy = QStringLiteral("نوع النسخة: نسخة طبق الأصل من الملف كما هو على القرص، لأن قاعدة "
                                          "البيانات تعذرت قراءتها: ");

// Failures of the source that a plain copy of its bytes gets around: another program holding the
// file beyond the wait, or a file SQLite cannot read as a database (damaged: exactly when a copy
// matters most).
bool sourceRefused(int sqliteCode)
{
    const dberror::Kind kind = dberror::kindOf(sqliteCode);
    return kind == dberror::Kind::Busy || kind == dberror::Kind::NotADatabase;
}

// Copies every page of `source` into a new database file at `target` with SQLite's online
// backup, which reads one consistent snapshot even while the source connection stays open.
// `refusedBySource` tells whether the failure lies with the source (see sourceRefused).
DbStatus copyDatabase(sqlite3* source, const QString& target, bool* refusedBySource)
{
    sqlite3* dest = nullptr;
    const int opened =
        sqlite3_open_v2(target.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        const DbFailure failure = dberror::fromOpening(
            opened, target,
            QStringLiteral("open %1: %2")
                .arg(target, dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QStringLiteral("out of memory")));
        sqlite3_close_v2(dest);
        return DbStatus::fail(failure);
    }
    DbStatus status;
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup) {
        status = DbStatus::fail(dberror::fromConnection(dest, "backup"));
    } else {
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            *refusedBySource = sourceRefused(rc);
            status = DbStatus::fail(
                dberror::fromCode(rc, QStringLiteral("backup: %1").arg(QString::fromUtf8(sqlite3_errstr(rc)))));
        }
    }
    if (sqlite3_close(dest) != SQLITE_OK && status.ok())
        status = DbStatus::fail(dberror::fromConnection(dest, "close"));
    return status;
}

// The file's bytes as they are on disk, into `target` (replaced).
DbStatus copyBytes(const QString& source, const QString& target)
{
    QFile from(source);
    QFile to(target);
    const auto failed = [&](const QFile& file, const char* what) {
        return DbStatus::fail(dberror::fromOpening(
            SQLITE_CANTOPEN, file.fileName(),
            QStringLiteral("%1 %2: %3").arg(QLatin1String(what), file.fileName(), file.errorString())));
    };
    if (!from.open(QIODevice::ReadOnly))
        return failed(from, "read");
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failed(to, "write");
    QByteArray chunk;
    while (!(chunk = from.read(1 << 20)).isEmpty()) {
        if (to.write(chunk) != chunk.size())
            return to.error() == QFileDevice::ResourceError
                       ? DbStatus::fail(dberror::fromCode(SQLITE_FULL,
                                                          QStringLiteral("write %1: %2").arg(target, to.errorString())))
                       : failed(to, "write");
    }
    if (from.error() != QFileDevice::NoError)
        return failed(from, "read");
    if (!to.flush())
        return failed(to, "write");
    return DbStatus::done();
}

// Runs `steps` inside one write transaction, so that they all take effect or none does: a
// failure (or a crash) part-way through emptying tables leaves every table as it was.
template <typename Steps>
DbStatus inTransaction(sqlite3* db, Steps steps)
{
    Transaction tx(db, Transaction::Kind::Immediate);
    if (!tx.ok())
        return tx.begun();
    const DbStatus status = steps();
    return status.ok() ? tx.commit() : status;
}

} // namespace

// ---- invoices ----

QFuture<DbResult<qint64>> DatabaseHelper::insertReceipt(const QVariantMap& record)
{
    // Column names go into the statement text, so only the table's own nine are accepted.
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (!receiptColumns().contains(it.key()))
            return dbthread::run(pool(), [key = it.key()] {
                return DbResult<qint64>::fail(QStringLiteral("عمود غير معروف في جدول الفواتير: ") + key);
            });
    }
    return withListing<qint64>([this, record](catalogue::CatalogueListing& listing) {
        if (d->shared)
            return d->shared->insertReceipt(record);
        sqlite3* db = listing.db();
        QString sql;
        QVariantList args;
        if (record.isEmpty()) {
            sql = QStringLiteral("INSERT INTO receipts DEFAULT VALUES");
        } else {
            QStringList marks;
            for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
                marks << QStringLiteral("?");
                args << it.value();
            }
            sql = QStringLiteral("INSERT INTO receipts (%1) VALUES (%2)")
                      .arg(record.keys().join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        const DbResult<qint64> done = catalogue::execChanges(db, sql, args);
        if (!done.ok())
            return done;
        return DbResult<qint64>::of(sqlite3_last_insert_rowid(db));
    });
}

QFuture<DbResult<QList<QVariantMap>>> DatabaseHelper::getAllReceipts()
{
    return withDatabase<QList<QVariantMap>>([this](sqlite3* db) {
        if (d->shared)
            return d->shared->allReceipts();
        return catalogue::queryMaps(db, QStringLiteral("SELECT * FROM receipts ORDER BY id DESC"));
    });
}

QFuture<DbResult<qint64>> DatabaseHelper::deleteReceipt(qint64 id)
{
    return withDatabase<qint64>([this, id](sqlite3* db) {
        if (d->shared)
            return d->shared->deleteReceipt(id);
        return catalogue::execChanges(db, QStringLiteral("DELETE FROM receipts WHERE id = ?"), {id});
    });
}

QFuture<DbResult<bool>> DatabaseHelper::saveInvoiceDraft(const QString& counter, const QByteArray& lines)
{
    const auto answer = [](const DbStatus& written) {
        return written.ok() ? DbResult<bool>::of(true) : DbResult<bool>::fail(written.failure);
    };
    // The mirror of the shared database is not kept: the draft stays with the counter.
    if (usesSharedDatabase())
        return dbthread::run(
            pool(), [counter, lines, answer] { return answer(invoicedraft::writeToPreferences(counter, lines)); });
    return withDatabase<bool>(
        [counter, lines, answer](sqlite3* db) { return answer(invoicedraft::write(db, counter, lines)); });
}

QFuture<DbResult<QByteArray>> DatabaseHelper::invoiceDraft(const QString& counter)
{
    if (usesSharedDatabase())
        return dbthread::run(pool(), [counter] { return invoicedraft::readFromPreferences(counter); });
    return withDatabase<QByteArray>([counter](sqlite3* db) { return invoicedraft::read(db, counter); });
}

QFuture<DbResult<QList<invoicedraft::Parked>>> DatabaseHelper::parkedInvoiceDrafts(const QString& counter)
{
    if (usesSharedDatabase())
        return dbthread::run(pool(), [counter] { return invoicedraft::parkedFromPreferences(counter); });
    return withDatabase<QList<invoicedraft::Parked>>(
        [counter](sqlite3* db) { return invoicedraft::parked(db, counter); });
}

// ---- emptying tables ----

QFuture<DbResult<bool>> DatabaseHelper::clearSpecificTable(const QString& name)
{
    return clearSpecificTableWithBackup(name).then([](const DbResult<QString>& emptied) {
        return emptied.ok() ? DbResult<bool>::of(true) : DbResult<bool>::fail(emptied.failure);
    });
}

QFuture<DbResult<QString>> DatabaseHelper::clearSpecificTableWithBackup(const QString& name)
{
    // The name becomes part of the statement text: anything but the four tables is refused here.
    if (!tableNames().contains(name))
        return dbthread::run(pool(),
                             [name] { return DbResult<QString>::fail(QStringLiteral("اسم جدول غير معروف: ") + name); });
    return withDatabase<QString>([this, name](sqlite3* db) {
        const DbResult<QString> saved = backupBeforeActionOnDbThread();
        if (!saved.ok())
            return saved;
        noteTableReplacedOnDbThread(name);
        DbStatus status = inTransaction(db, [db, &name] {
            const DbStatus dropped = runSql(db, QStringLiteral("DROP TABLE IF EXISTS %1;").arg(name));
            return dropped.ok() ? createTables(db) : dropped;
        });
        if (status.ok())
            reopenAfterCommitOnDbThread("emptying tables");
        return status.ok() ? saved : DbResult<QString>::fail(status.failure);
    });
}

QFuture<DbResult<bool>> DatabaseHelper::clearAllTablesCompletely()
{
    return withDatabase<bool>([this](sqlite3* db) {
        const DbResult<QString> saved = backupBeforeActionOnDbThread();
        if (!saved.ok())
            return DbResult<bool>::fail(saved.failure);
        for (const QString& table : tableNames())
            noteTableReplacedOnDbThread(table);
        DbStatus status = inTransaction(db, [db] {
            for (const QString& table : tableNames()) {
                const DbStatus dropped = runSql(db, QStringLiteral("DROP TABLE IF EXISTS %1;").arg(table));
                if (!dropped.ok())
                    return dropped;
            }
            return createTables(db);
        });
        if (status.ok())
            reopenAfterCommitOnDbThread("emptying tables");
        return status.ok() ? DbResult<bool>::of(true) : DbResult<bool>::fail(status.failure);
    });
}

// ---- backup ----

namespace {

// Runs `work` on its own connection to the file at `path`.
DbStatus withFile(const QString& path, const std::function<DbStatus(sqlite3*)>& work)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) {
        const DbFailure failure = dberror::fromConnection(db, "open backup");
        sqlite3_close_v2(db);
        return DbStatus::fail(failure);
    }
    DbStatus status;
    {
        Transaction tx(db);
        status = tx.begun();
        if (status.ok())
            status = work(db);
        if (status.ok())
            status = tx.commit();
    }
    sqlite3_close_v2(db);
    return status;
}

} // namespace

QFuture<DbResult<QString>> DatabaseHelper::backupDatabase(const QString& folder)
{
    // On the database thread: no write of ours can be half done while the pages are copied.
    return dbthread::run(pool(), [this, folder] {
        using Result = DbResult<QString>;
        const auto failed = [](DbFailure failure) {
            failure.sentence = kBackupFailed + failure.sentence;
            return Result::fail(std::move(failure));
        };
        if (!d->shared && !d->server && !QFileInfo::exists(databasePath()))
            return Result::fail(kBackupMissing);
        if (d->server && !d->db) {
            if (const DbResult<sqlite3*> opened = database(); !opened.ok())
                return failed(opened.failure);
        }
        const QString fileName = backups::fileNameFor(QDateTime::currentDateTime());
        QString kind;
        const DbStatus status = copyFileOnDbThread(folder, fileName, &kind);
        if (!status.ok())
            return failed(status.failure);
        return Result::of(kBackupDone + fileName + QLatin1Char('\n') + kind);
    });
}

DbStatus DatabaseHelper::copyFileOnDbThread(const QString& folder, const QString& fileName, QString* kind)
{
    const QString sourcePath = databasePath();
    const QString target = QDir(folder).filePath(fileName);

    // Written next to the final name and renamed over it, so a failed copy never leaves a
    // broken file under the backup name and an older copy of the same second is replaced whole.
    QString partPath;
    {
        QTemporaryFile part(QDir(folder).filePath(QStringLiteral("vantel_backup_XXXXXX.part")));
        // Only the name is taken here: QTemporaryFile keeps its file open until it goes, and
        // Windows neither renames nor replaces an open file.
        part.setAutoRemove(false);
        if (!part.open()) {
            // No file can be made in the chosen folder: the same classes as an opening there.
            return DbStatus::fail(
                dberror::fromOpening(SQLITE_CANTOPEN, part.fileTemplate(),
                                     QStringLiteral("create %1: %2").arg(part.fileTemplate(), part.errorString())));
        }
        partPath = part.fileName();
    }

    // The held connection when there is one; otherwise a read-only one, so that a backup
    // never builds tables or changes the version of the file it copies.
    sqlite3* source = d->db;
    sqlite3* own = nullptr;
    DbStatus status;
    bool refusedBySource = false;
    if (!source) {
        const int opened = sqlite3_open_v2(sourcePath.toUtf8().constData(), &own, SQLITE_OPEN_READONLY, nullptr);
        if (opened != SQLITE_OK) {
            status = DbStatus::fail(dberror::fromCode(
                opened,
                QStringLiteral("open %1: %2")
                    .arg(sourcePath, own ? QString::fromUtf8(sqlite3_errmsg(own)) : QStringLiteral("out of memory"))));
            refusedBySource = true;
            sqlite3_close_v2(own);
            own = nullptr;
        } else {
            sqlite3_busy_timeout(own, 5000);
            source = own;
        }
    }
    if (source)
        status = copyDatabase(source, partPath, &refusedBySource);
    // From a shared database the copy is the mirror's tables and the server's invoices: a file
    // of the same form as the desktop's, which a restore reads alike.
    if (status.ok() && d->shared)
        status = withFile(partPath, [this](sqlite3* copy) { return d->shared->copyReceiptsInto(copy); });
    if (own)
        sqlite3_close_v2(own);
    *kind = kOnlineCopy;
    if (!status.ok() && refusedBySource) {
        // SQLite cannot read the file (damaged, or locked beyond the wait): the file's bytes
        // as they are still make a copy worth having, and the status says which it is.
        const QString why = status.sentence();
        status = copyBytes(sourcePath, partPath);
        *kind = kPlainCopy + why;
    }
    if (QFileInfo::exists(sourcePath) && !d->shared)
        QFile::setPermissions(partPath, QFileInfo(sourcePath).permissions());
    if (status.ok()) {
        std::error_code ec;
        std::filesystem::rename(fsPath(partPath), fsPath(target), ec);
        if (ec)
            status = DbStatus::fail(dberror::fromOpening(
                SQLITE_CANTOPEN, target,
                QStringLiteral("rename to %1: %2").arg(target, QString::fromStdString(ec.message()))));
    }
    if (!status.ok())
        QFile::remove(partPath);
    return status;
}

} // namespace vantel
