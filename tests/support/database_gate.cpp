#include "database_gate.h"

#include "util/async.h"

#include <QTest>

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
