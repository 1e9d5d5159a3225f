#pragma once
// Test helpers for the invoice pages: hold the database thread so answers arrive exactly when a
// test wants them, and wait until every answer queued so far has been delivered.
#include "data/database_helper.h"
#include "util/async.h"

#include <QObject>
#include <QSemaphore>
#include <QTest>

namespace invoicestest {

// While closed, the database thread waits inside one job: later operations queue up behind it.
class DbGate
{
public:
    DbGate() = default;
    DbGate(const DbGate&) = delete;
    DbGate& operator=(const DbGate&) = delete;
    ~DbGate() { open(); }

    void close()
    {
        if (_closed)
            return;
        _closed = true;
        DatabaseHelper::instance().withDatabase<bool>([this](sqlite3*) {
            _entered.release();
            _release.acquire();
            return DbResult<bool>::of(true);
        });
        _entered.acquire(); // the database thread is now held
    }

    void open()
    {
        if (!_closed)
            return;
        _closed = false;
        _release.release();
    }

private:
    QSemaphore _entered;
    QSemaphore _release;
    bool _closed = false;
};

// Waits until the database thread has finished everything queued before this call and every
// answer from it has reached its receiver (answers are delivered in the order they finish).
[[nodiscard]] inline bool settle()
{
    QObject context;
    bool done = false;
    vantel::onReady(DatabaseHelper::instance().getTotalMedicinesCount(), &context, [&done](qint64) { done = true; });
    return QTest::qWaitFor([&done] { return done; }, 10000);
}

} // namespace invoicestest
