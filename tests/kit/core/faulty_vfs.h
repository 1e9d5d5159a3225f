#pragma once
// The file system failing under the program: a SQLite VFS that wraps the default one and makes
// one chosen operation on one file fail with the code a failing disk gives (SQLITE_IOERR_READ,
// _WRITE, _FSYNC, SQLITE_FULL, SQLITE_CANTOPEN), once. The program's own code runs unchanged: the
// fault comes out of sqlite3_step as it would from a real disk, so a write that meets it goes
// down its real failure path, and the file is afterwards what SQLite makes of it (a hot journal
// rolled back at the next reading).
//
// A test profile installs it (test_profile.h), so it sits below every connection opened in the
// tests. A test arms a fault just before the operation and clears it afterwards:
//
//     FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Write, 3);
//     const DbResult<bool> r = await(db.clearSpecificTable("stock"));
//     const bool hit = FaultyVfs::clear();
//
// It cannot reach an in-memory database (the shared database's copy): SQLite keeps those off the
// file system altogether.
#include <QString>

class FaultyVfs
{
public:
    enum class Op {
        Open,  // opening the file (the database, its journal)
        Read,  // xRead
        Write, // xWrite
        Sync,  // xSync
    };

    // Registers the VFS as SQLite's default, once per program. Without a fault armed it only
    // passes every call on.
    static void install();

    // From now on, the `nth` (1-based) operation `op` on a file whose path starts with `file` (so
    // the database and its journal) fails with `code`, once; 0 takes the operation's own code
    // (SQLITE_CANTOPEN, SQLITE_IOERR_READ, SQLITE_IOERR_WRITE, SQLITE_IOERR_FSYNC). Operations on
    // files opened before `skipOpenings` further openings of such a file do not count: a fault
    // for the second reader of a file passes over the first one. Replaces a fault armed before.
    static void failNth(const QString& file, Op op, int nth, int code = 0, int skipOpenings = 0);
    // Takes the fault away; whether it was hit.
    static bool clear();
    // Whether the armed fault has been hit.
    static bool fired();
};
