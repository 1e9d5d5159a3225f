#include "database_gate.h"

#include "util/async.h"

DatabaseGate::DatabaseGate()
    : _open(std::make_shared<QSemaphore>(0))
{
    auto open = _open;
    _job = DatabaseHelper::instance().withDatabase<bool>([open](sqlite3*) {
        open->acquire();
        return DbResult<bool>::of(true);
    });
}

DatabaseGate::~DatabaseGate() { release(); }

void DatabaseGate::release()
{
    if (_released)
        return;
    _released = true;
    _open->release();
}

void afterQueuedDatabaseWork(QObject* context, std::function<void()> done)
{
    auto sentinel = DatabaseHelper::instance().withDatabase<bool>([](sqlite3*) { return DbResult<bool>::of(true); });
    vantel::onReady(sentinel, context, [done = std::move(done)](const DbResult<bool>&) { done(); });
}
