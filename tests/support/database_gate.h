#pragma once
// Holds the database thread until released, so a test can decide when queued answers arrive
// (for example after the page that asked for them has been closed).
#include "data/database_helper.h"

#include <QFuture>
#include <QSemaphore>
#include <memory>

class DatabaseGate
{
public:
    DatabaseGate();  // queues a job that waits on the database thread
    ~DatabaseGate(); // releases it, if not done yet
    DatabaseGate(const DatabaseGate&) = delete;
    DatabaseGate& operator=(const DatabaseGate&) = delete;

    void release();

private:
    std::shared_ptr<QSemaphore> _open;
    QFuture<DbResult<bool>> _job;
    bool _released = false;
};

// Runs a no-op on the database thread behind everything queued so far and calls `done` on
// `context`'s thread after the answers of that earlier work have been delivered to their
// watchers (deliveries are queued in finishing order).
void afterQueuedDatabaseWork(QObject* context, std::function<void()> done);
