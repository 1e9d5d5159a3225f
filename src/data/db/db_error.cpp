/*
 * Turns SQLite result codes into DbFailure values: kindOf reduces a code to a class, sentence
 * gives the class its Arabic text, and make logs the detail and joins the two. fromCode,
 * fromConnection and fromOpening all end in make, so a failure is logged once, where it is built.
 * The latter two also check write permission when the class is CantOpen, since SQLite gives that
 * code for a missing file and a forbidden folder alike.
 */
#include "data/db/db_error.h"

#include "util/debug_log.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace vantel {

namespace dberror {

namespace {

// An opening or a journal that SQLite could not create, because the file or its folder takes no
// writes: what the user has to fix is the permission, not a missing file.
bool lacksWritePermission(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    // A writable file in a read-only folder still counts as lacking permission, because SQLite
    // creates its journal beside the file.
    if (file.exists())
        return !file.isWritable() || !QFileInfo(file.absolutePath()).isWritable();
    // For a missing file only the folder can be at fault; if that is missing too, the answer is
    // false and the class stays CantOpen.
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && !folder.isWritable();
}

DbFailure make(Kind kind, int code, const QString& detail)
{
    // A statement the program stopped itself (a walk past its budget, idle work giving way to an
    // operation) is no error worth a line.
    if ((code & 0xff) != SQLITE_INTERRUPT)
        debuglog::write(QStringLiteral("database error %1 (%2): %3")
                            .arg(code)
                            .arg(QString::fromUtf8(sqlite3_errstr(code)), detail));
    // Kind::Other has no sentence, so the detail stands in: DbOutcome::ok() takes an empty
    // sentence for success.
    const QString text = sentence(kind);
    return {DbFailureKind::Other, text.isEmpty() ? detail : text, detail};
}

} // namespace

Kind kindOf(int sqliteCode)
{
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
    // SQLITE_BUSY.
    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Kind::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return Kind::ReadOnly;
    case SQLITE_FULL:
        return Kind::Full;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Kind::NotADatabase;
    case SQLITE_CANTOPEN:
        return Kind::CantOpen;
    default:
        return Kind::Other;
    }
}

QString sentence(Kind kind)
{
    switch (kind) {
    case Kind::Busy:
        return QStringLiteral("قاعدة البيانات مشغولة أو مقفلة من برنامج آخر، أغلق النسخة الأخرى من البرنامج "
                              "ثم حاول مرة أخرى.");
    case Kind::ReadOnly:
        return QStringLiteral("ملف قاعدة البيانات أو المجلد الذي يحويه للقراءة فقط، ولا يمكن الحفظ فيه.");
    case Kind::Full:
        return QStringLiteral("القرص ممتلئ، ولا توجد مساحة كافية لحفظ البيانات.");
    case Kind::NotADatabase:
        return QStringLiteral("ملف قاعدة البيانات تالف أو ليس ملف قاعدة بيانات.");
    case Kind::CantOpen:
        return QStringLiteral("تعذر فتح ملف قاعدة البيانات: الملف غير موجود أو لا يمكن الوصول إليه.");
    case Kind::Other:
        break;
    }
    return {};
}

DbFailure fromCode(int sqliteCode, const QString& detail) { return make(kindOf(sqliteCode), sqliteCode, detail); }

DbFailure fromConnection(sqlite3* db, const char* what)
{
    if (!db)
        return make(Kind::Other, SQLITE_NOMEM, QStringLiteral("%1: no database connection").arg(QLatin1String(what)));
    // Code and message are read first, as a later call on db could replace them.
    const int code = sqlite3_extended_errcode(db);
    const QString detail = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db)));
    if (kindOf(code) == Kind::CantOpen) {
        const char* file = sqlite3_db_filename(db, "main");
        // An in-memory or temporary database has a null or empty file name; either way the class
        // stays CantOpen.
        if (file && lacksWritePermission(QString::fromUtf8(file)))
            return make(Kind::ReadOnly, code, detail);
    }
    return make(kindOf(code), code, detail);
}

DbFailure fromOpening(int sqliteCode, const QString& path, const QString& detail)
{
    if (kindOf(sqliteCode) == Kind::CantOpen && lacksWritePermission(path))
        return make(Kind::ReadOnly, sqliteCode, detail);
    return fromCode(sqliteCode, detail);
}

} // namespace dberror

} // namespace vantel
