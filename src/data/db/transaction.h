#pragma once
// One SQLite transaction on the database thread: begun when made, rolled back when left without
// a commit (a failed step, an early return), so that its steps take effect all or none.
#include "data/db/db_result.h"

#include <QString>

struct sqlite3;

namespace vantel {

class Transaction
{
public:
    // Immediate takes the write lock at once, so a write does not meet another writer half-way.
    enum class Kind { Deferred, Immediate };
    // How the transaction's own statements run; the import reports SQLite's failures in its own
    // words.
    using Runner = DbStatus (*)(sqlite3* db, const QString& sql);

    explicit Transaction(sqlite3* db, Kind kind = Kind::Deferred, Runner run = nullptr);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether the BEGIN succeeded, and why not.
    const DbStatus& begun() const { return _begun; }
    bool ok() const { return _begun.ok(); }
    // Commits; a commit that fails leaves the rollback to the destructor.
    DbStatus commit();

private:
    sqlite3* _db;
    Runner _run;
    DbStatus _begun;
    bool _committed = false;
};

} // namespace vantel
