#pragma once
// Holds the database thread, so a test decides when queued work runs and its answers arrive
// (for example after the page that asked for them has been closed, or between a parse and its
// write). While closed, the thread waits inside one job and later operations queue up behind it.
#include "data/database_helper.h"

#include <QFuture>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <functional>
#include <memory>

using namespace vantel;

class DatabaseGate
{
public:
    enum class Start { Closed, Open };

    // Closed by default: returns once the database thread is held (everything queued before
    // has run by then).
    explicit DatabaseGate(Start start = Start::Closed);
    ~DatabaseGate(); // opens it, if not done yet
    DatabaseGate(const DatabaseGate&) = delete;
    DatabaseGate& operator=(const DatabaseGate&) = delete;

    void close(); // holds the thread again (no-op while closed)
    void open();  // lets it go on and waits until the holding job has ended (no-op while open)
    bool isClosed() const { return _held != nullptr; }

private:
    struct Hold
    {
        QSemaphore entered;
        QSemaphore release;
    };
    std::shared_ptr<Hold> _held;
    QFuture<DbResult<bool>> _job;
};

// Another program holding the database file: a connection of its own (not the application's)
// with an exclusive transaction open, so every statement of the application waits its busy
// timeout and then fails as "database is locked". Released (rolled back) when it goes.
class DatabaseLock
{
public:
    // Locks DatabaseHelper::databasePath(); the file must exist (isLocked() says whether it worked).
    DatabaseLock();
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    bool isLocked() const { return _db != nullptr; }
    QString error() const { return _error; } // why the lock could not be taken
    void release();

private:
    sqlite3* _db = nullptr;
    QString _error;
};

// Runs a no-op on the database thread behind everything queued so far and calls `done` on
// `context`'s thread after the answers of that earlier work have been delivered to their
// watchers (deliveries are queued in finishing order).
void afterQueuedDatabaseWork(QObject* context, std::function<void()> done);

namespace testdb {

// Waits until the database thread has finished everything queued before this call and every
// answer from it has reached its receiver. False if that did not happen in time.
[[nodiscard]] bool settle();

} // namespace testdb
