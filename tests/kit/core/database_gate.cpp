#include "database_gate.h"

#include "util/async.h"

#include <QTest>
#include <sqlite3.h>

using namespace vantel;

DatabaseGate::DatabaseGate(Start start)
{
    if (start == Start::Closed)
        close();
}

DatabaseGate::~DatabaseGate() { open(); }

void DatabaseGate::close()
{
    if (_held)
        return;
    // Shared with the job, so a gate that is gone can never leave the thread waiting on freed memory.
    auto held = std::make_shared<Hold>();
    _held = held;
    _job = DatabaseHelper::instance().withDatabase<bool>([held](sqlite3*) {
        held->entered.release();
        held->release.acquire();
        return DbResult<bool>::of(true);
    });
    held->entered.acquire();
}

void DatabaseGate::open()
{
    if (!_held)
        return;
    _held->release.release();
    _held.reset();
    _job.waitForFinished();
}

DatabaseLock::DatabaseLock()
{
    const QByteArray path = DatabaseHelper::databasePath().toUtf8();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // The application may be in the middle of a statement: wait for it rather than fail.
        sqlite3_busy_timeout(db, 10000);
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            _db = db;
            return;
        }
    }
    _error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
}

DatabaseLock::~DatabaseLock() { release(); }

void DatabaseLock::release()
{
    if (!_db)
        return;
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(_db);
    _db = nullptr;
}

void afterQueuedDatabaseWork(QObject* context, std::function<void()> done)
{
    auto sentinel = DatabaseHelper::instance().withDatabase<bool>([](sqlite3*) { return DbResult<bool>::of(true); });
    vantel::onReady(sentinel, context, [done = std::move(done)](const DbResult<bool>&) { done(); });
}

namespace testdb {

bool settle()
{
    QObject context;
    bool done = false;
    afterQueuedDatabaseWork(&context, [&done] { done = true; });
    // The database thread's own pace decides this: a generous limit only for a thread that hangs.
    return QTest::qWaitFor([&done] { return done; }, 10000);
}

} // namespace testdb
