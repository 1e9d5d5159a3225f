#include "data/db/transaction.h"

#include "data/db/statement.h"

#include <sqlite3.h>

namespace vantel {

Transaction::Transaction(sqlite3* db, Kind kind, Runner run)
    : _db(db)
    , _run(run ? run : &runSql)
{
    _begun = _run(_db, kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    // A failed commit may have ended the transaction already (SQLite rolls back on some errors).
    if (_begun.ok() && !_committed && !sqlite3_get_autocommit(_db))
        _run(_db, QStringLiteral("ROLLBACK"));
}

DbStatus Transaction::commit()
{
    if (!_begun.ok())
        return _begun;
    const DbStatus committed = _run(_db, QStringLiteral("COMMIT"));
    _committed = committed.ok();
    return committed;
}

} // namespace vantel
