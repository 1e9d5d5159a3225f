#pragma once
// What work on the database thread may ask of the connection's owner. A room gets it as an
// argument instead of calling the facade back, so no room depends on DatabaseHelper.
#include "data/db/db_result.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>

struct sqlite3;

namespace vantel {

class DbContext
{
public:
    virtual ~DbContext() = default;
    // Database thread: the running write replaces `table` whole (rows and id counter), so the
    // shared database receives it whole. Nothing with the desktop file.
    virtual void noteTableReplaced(const QString& table) = 0;
    // Database thread: the copy an action that empties or replaces data makes first; the action
    // does nothing without it.
    virtual DbResult<QString> backupBeforeAction() = 0;
    // Database thread: after a commit that replaced a table, later work gets a freshly opened file.
    virtual void reopenAfterCommit(const char* reason) = 0;
    virtual bool usesSharedDatabase() const = 0;
    // Any thread: `work` queued on the database thread as a write on the open connection (run
    // again, on the tables read anew, when another counter wrote first); `done` gets the outcome
    // there, the failure to open or to send included.
    virtual void queueWrite(std::function<DbStatus(sqlite3* db)> work, std::function<void(const DbStatus&)> done) = 0;
};

// queueWrite for work with a value: the future answers with the work's own result, or with the
// failure that kept it from running or from reaching the shared database.
template <typename T>
QFuture<DbResult<T>> writeOn(DbContext& context, std::function<DbResult<T>(sqlite3* db)> work)
{
    auto promise = std::make_shared<QPromise<DbResult<T>>>();
    QFuture<DbResult<T>> future = promise->future();
    promise->start();
    auto result = std::make_shared<DbResult<T>>();
    context.queueWrite(
        [work = std::move(work), result](sqlite3* db) {
            *result = work(db);
            return result->ok() ? DbStatus::done() : DbStatus::fail(result->failure);
        },
        [promise, result](const DbStatus& outcome) {
            promise->addResult(outcome.ok() || !result->ok() ? std::move(*result) : DbResult<T>::fail(outcome.failure));
            promise->finish();
        });
    return future;
}

} // namespace vantel
