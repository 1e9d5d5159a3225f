/*
 * Handles the timestamped backup files: naming them, listing them, deleting the oldest and
 * checking a candidate before it replaces the database. A copy's age is read from its name, not
 * from the file system, so fileNameFor and madeAt must agree on one stamp format; rotation, the
 * listing and the daily check all rest on that. inspect opens the candidate read-only and holds
 * its tables against the application's own schema, built once in memory. The chosen folder and the
 * outcome of the last run are kept in QSettings, so they survive a replaced database.
 */
#include "data/backup/backup_files.h"

#include "data/catalogue/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <sqlite3.h>

namespace vantel {

namespace backups {

namespace {

// Zero-padded from year to second, so sorting the names as text sorts them by time. The pattern in
// madeAt spells out the same shape and has to change with it.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString kFolderKey = QStringLiteral("backup_folder");
const QString kLastAtKey = QStringLiteral("last_backup_at");
const QString kLastErrorKey = QStringLiteral("last_backup_error");

const QString kNoFile = QStringLiteral("الملف المختار غير موجود أو لا يمكن قراءته، ولم يُغيَّر شيء.");
const QString kNotSqlite = QStringLiteral("الملف المختار ليس قاعدة بيانات SQLite، ولم يُغيَّر شيء.");
const QString kDamaged = QStringLiteral("الملف المختار تالف (لم ينجح فحص سلامة قاعدة البيانات)، ولم يُغيَّر شيء.");
const QString kNoTable = QStringLiteral("الملف المختار لا يحوي جدول «%1»، فهو ليس نسخة من قاعدة بيانات فانتل، ولم يُغيَّر "
                                        "شيء.");
const QString kNoColumn = QStringLiteral("جدول «%1» في الملف المختار ينقصه العمود «%2»، ولم يُغيَّر شيء.");
const QString kUnreadableFolder = QStringLiteral("تعذرت قراءة مجلد النسخ الاحتياطية %1.");

// A read-only connection that closes itself.
struct ReadOnly
{
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    explicit ReadOnly(const QString& path)
    {
        // SQLite can hand back a handle even when opening fails, so the destructor closes it
        // whatever rc says; closing a null handle does nothing.
        rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~ReadOnly() { sqlite3_close_v2(db); }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;
};

// The first column of every row of `sql` as text; `rc` gets SQLite's code of the first failure.
QStringList texts(sqlite3* db, const QString& sql, int* rc)
{
    QStringList out;
    sqlite3_stmt* stmt = nullptr;
    *rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (*rc != SQLITE_OK)
        return out;
    // The loop ends on the last row or on an error. Rows read before an error are still returned,
    // so a caller must look at rc before trusting the list.
    while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // SQLITE_DONE is the normal end; turning it into SQLITE_OK lets callers test for one value.
    if (*rc == SQLITE_DONE)
        *rc = SQLITE_OK;
    sqlite3_finalize(stmt);
    return out;
}

// The columns each of the four tables must have: read from the schema itself, built in memory.
const QList<QPair<QString, QStringList>>& requiredColumns()
{
    // Built on the first call and kept for the life of the process. Taking the columns from
    // schema::createTables means a column added there is demanded of restored files without a
    // second list to maintain.
    static const QList<QPair<QString, QStringList>> columns = [] {
        QList<QPair<QString, QStringList>> out;
        sqlite3* mem = nullptr;
        if (sqlite3_open(":memory:", &mem) == SQLITE_OK && schema::createTables(mem).ok()) {
            for (const QString& table : schema::tableNames()) {
                int rc = SQLITE_OK;
                out.append(
                    {table, texts(mem, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table), &rc)});
            }
        }
        sqlite3_close(mem);
        return out;
    }();
    return columns;
}

bool isBackupName(const QString& fileName) { return madeAt(fileName).has_value(); }

QList<QFileInfo> backupFiles(const QString& folder)
{
    QList<QFileInfo> files;
    const QFileInfoList all =
        QDir(folder).entryInfoList({QStringLiteral("vantel_backup_*.db")}, QDir::Files | QDir::NoSymLinks);
    // The wildcard only narrows the listing: "vantel_backup_old.db" fits it but carries no time.
    // Such a file must be dropped here, because rotate deletes from this list and list
    // dereferences madeAt.
    for (const QFileInfo& info : all) {
        if (isBackupName(info.fileName()))
            files << info;
    }
    // Newest first; the names sort as their times do.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() > b.fileName(); });
    // Within one second "_2.db" sorts above the plain ".db", since '_' has a higher code than '.',
    // so the second copy counts as the newer.
    return files;
}

} // namespace

QString fileNameFor(const QDateTime& when)
{
    // The C locale writes plain ASCII digits whatever the user's language, which the \d groups in
    // madeAt need.
    return QStringLiteral("vantel_backup_") + QLocale::c().toString(when, kStampFormat) + QStringLiteral(".db");
}

std::optional<QDateTime> madeAt(const QString& fileName)
{
    // The optional "_2" part is matched outside the captured group, so numbered copies give the
    // same time as the plain name.
    static const QRegularExpression pattern(
        QStringLiteral("^vantel_backup_(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})(?:_\\d+)?\\.db$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern checks the shape only; a month 13 or a 30th of February passes it and is turned
    // away here as an invalid time.
    const QDateTime when = QLocale::c().toDateTime(match.captured(1), kStampFormat);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

QString defaultRootFolder()
{
    return QFileInfo(schema::desktopDatabasePath()).dir().filePath(QStringLiteral("vantel_backups"));
}

QString rootFolder()
{
    const QString chosen = QSettings().value(kFolderKey).toString();
    return chosen.isEmpty() ? defaultRootFolder() : chosen;
}

void setRootFolder(const QString& folder)
{
    // An empty choice removes the key instead of storing today's default path, so the default
    // keeps following the database's location.
    QSettings settings;
    if (folder.isEmpty())
        settings.remove(kFolderKey);
    else
        settings.setValue(kFolderKey, QDir::cleanPath(folder));
}

QString folderOf(Kind kind, const QString& root)
{
    return QDir(root).filePath(kind == Kind::Daily ? QStringLiteral("daily") : QStringLiteral("before_actions"));
}

int keepCount(Kind kind) { return kind == Kind::Daily ? kKeepDaily : kKeepBeforeAction; }

QString freeFileName(const QString& folder, const QDateTime& when)
{
    const QString base = fileNameFor(when);
    QString name = base;
    // chopped(3) takes off ".db" before the number goes in: "…08-00-00.db" becomes
    // "…08-00-00_2.db", then "_3". The name is only looked up, not reserved, so the caller has to
    // create the file before asking for another.
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)); ++n)
        name = base.chopped(3) + QStringLiteral("_%1.db").arg(n);
    return name;
}

QStringList rotate(const QString& folder, int keep, const QString& spare)
{
    QStringList removed;
    const QList<QFileInfo> files = backupFiles(folder);
    // Made absolute so that it compares equal to the listed paths even when the caller passed a
    // relative one.
    const QString spared = spare.isEmpty() ? QString() : QFileInfo(spare).absoluteFilePath();
    // The files come newest first, so index `keep` is the first one too many: with 16 files and a
    // keep of 14, indices 14 and 15 go. A negative keep counts as 0. A spared file past that point
    // stays in addition to the kept ones.
    for (qsizetype i = std::max(keep, 0); i < files.size(); ++i) {
        if (files.at(i).absoluteFilePath() == spared)
            continue;
        // A file that cannot be deleted is left out of the result and does not stop the others; it
        // is still there for the next rotation to try.
        if (QFile::remove(files.at(i).absoluteFilePath()))
            removed << files.at(i).absoluteFilePath();
    }
    return removed;
}

DbResult<QList<Entry>> list(const QString& root)
{
    QList<Entry> entries;
    for (Kind kind : {Kind::Daily, Kind::BeforeAction}) {
        const QString folder = folderOf(kind, root);
        const QFileInfo info(folder);
        // A folder that does not exist passes this test and simply lists no files. The two
        // characters around the path are Unicode's left-to-right isolate and its end, which keep
        // the path in order inside the right-to-left sentence.
        if (info.exists() && (!info.isDir() || !QDir(folder).isReadable()))
            return DbResult<QList<Entry>>::fail(
                DbFailure{DbFailureKind::Other,
                          kUnreadableFolder.arg(QChar(0x2066) + QDir::toNativeSeparators(folder) + QChar(0x2069)),
                          QStringLiteral("list %1: not a readable folder").arg(folder)});
        for (const QFileInfo& file : backupFiles(folder))
            entries.append({file.absoluteFilePath(), *madeAt(file.fileName()), file.size(), kind});
    }
    // Each folder was sorted by itself; this merges both kinds by time. Copies made in the same
    // second may come out in either order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.made > b.made; });
    return DbResult<QList<Entry>>::of(std::move(entries));
}

// Copies made before an action do not count, even on the same day, because only the daily folder
// is searched.
bool hasDailyCopyOf(const QString& root, const QDate& day)
{
    const QList<QFileInfo> files = backupFiles(folderOf(Kind::Daily, root));
    return std::any_of(files.begin(), files.end(),
                       [&day](const QFileInfo& info) { return madeAt(info.fileName())->date() == day; });
}

DbResult<Inspection> inspect(const QString& path, Depth depth)
{
    using Result = DbResult<Inspection>;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return Result::fail(kNoFile);
    // An empty file opens as an empty database; it is caught below as a file without tables.
    ReadOnly file(path);
    if (file.rc != SQLITE_OK)
        return Result::fail(kNotSqlite);
    int rc = SQLITE_OK;
    // With Counts the answer is preset to "ok", so the tests below pass without the file being
    // read.
    const QStringList check = depth == Depth::Whole ? texts(file.db, QStringLiteral("PRAGMA integrity_check"), &rc)
                                                    : QStringList{QStringLiteral("ok")};
    // SQLite reads the file's header at the first statement, not on opening, so with Whole a file
    // of another format is recognised here.
    if (rc == SQLITE_NOTADB)
        return Result::fail(kNotSqlite);
    // A sound database answers with the single row "ok"; anything else is a list of problems.
    if (rc != SQLITE_OK || check != QStringList{QStringLiteral("ok")})
        return Result::fail(kDamaged);
    for (const auto& [table, columns] : requiredColumns()) {
        const QStringList present =
            texts(file.db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table), &rc);
        if (rc != SQLITE_OK)
            return Result::fail(kDamaged);
        if (present.isEmpty())
            return Result::fail(kNoTable.arg(table));
        for (const QString& column : columns) {
            // SQLite's column names ignore case, so the comparison does too. Extra columns in the
            // file are accepted.
            if (!present.contains(column, Qt::CaseInsensitive))
                return Result::fail(kNoColumn.arg(table, column));
        }
    }
    const QStringList medicines =
        texts(file.db,
              QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist) + (SELECT COUNT(*) FROM custom_druglist)"), &rc);
    const QStringList invoices = texts(file.db, QStringLiteral("SELECT COUNT(*) FROM receipts"), &rc);
    // rc holds only the second query's code by now; a failure of the first shows in its missing
    // row, hence the size checks.
    if (rc != SQLITE_OK || medicines.size() != 1 || invoices.size() != 1)
        return Result::fail(kDamaged);
    return Result::of({medicines.first().toLongLong(), invoices.first().toLongLong()});
}

LastRun lastRun()
{
    QSettings settings;
    // With nothing stored, the empty text parses to an invalid time, which is how "no copy yet" is
    // reported.
    return {QDateTime::fromString(settings.value(kLastAtKey).toString(), Qt::ISODate),
            settings.value(kLastErrorKey).toString()};
}

void recordSuccess(const QDateTime& at)
{
    QSettings settings;
    settings.setValue(kLastAtKey, at.toString(Qt::ISODate));
    // Success clears the old error, while recordFailure leaves the time alone, so after a failure
    // lastRun gives both the error and the last good copy.
    settings.remove(kLastErrorKey);
}

void recordFailure(const QString& error) { QSettings().setValue(kLastErrorKey, error); }

} // namespace backups

} // namespace vantel
