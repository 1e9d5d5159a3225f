#pragma once
// SQLite's failures in the words of the pharmacy: each class a pharmacy meets (another program
// holding the file, a read-only file or folder, a full disk, a file that is no database or is
// damaged, a file that cannot be opened) has one Arabic sentence; any other failure keeps SQLite's
// text. The English detail goes to the debug log where the failure is made.
#include "data/db/db_result.h"

#include <QString>

struct sqlite3;

namespace vantel {

namespace dberror {

enum class Kind {
    Busy,         // SQLITE_BUSY, SQLITE_LOCKED
    ReadOnly,     // SQLITE_READONLY, and an opening refused for want of permission
    Full,         // SQLITE_FULL
    NotADatabase, // SQLITE_NOTADB, SQLITE_CORRUPT
    CantOpen,     // SQLITE_CANTOPEN: missing or unreachable
    Other,
};

// The class of a (primary or extended) result code.
Kind kindOf(int sqliteCode);
// The sentence the user reads for a class; empty for Kind::Other.
QString sentence(Kind kind);

// The failure for a result code and its English text: the class's sentence (the text itself for
// an unknown class) with the text as detail. Writes the text to the debug log.
DbFailure fromCode(int sqliteCode, const QString& detail);
// The failure of the last call on `db` (sqlite3_extended_errcode, sqlite3_errmsg), `what` naming
// the call ("open", "backup"). A null `db` (no memory to open one) is an unknown failure.
DbFailure fromConnection(sqlite3* db, const char* what);
// An opening of `path` that failed with `sqliteCode`: a file or folder without write permission
// is the read-only class, whatever code SQLite chose for it.
DbFailure fromOpening(int sqliteCode, const QString& path, const QString& detail);

} // namespace dberror

} // namespace vantel
