#pragma once
// Template part of DatabaseHelper; included by database_helper.h only.
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun> // kept for units that include it through this header
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>

namespace vantel {

// Times a write runs when other counters keep writing the same tables first.
inline constexpr int kSharedWriteAttempts = 3;

namespace dbthread {

// Operations queued by run() that have not begun: the idle work of the database thread gives way
// to them, and waits for a quiet moment before it begins.
struct Waiting
{
    std::atomic<int> count{0};
    std::mutex lock;
    std::condition_variable queued;
};
inline Waiting waiting;

// True when no operation was queued for `span`; false as soon as one is.
inline bool quietFor(std::chrono::milliseconds span)
{
    std::unique_lock<std::mutex> locked(waiting.lock);
    return !waiting.queued.wait_for(locked, span, [] { return waiting.count.load() > 0; });
}

// Queues `work` on `pool` (the single database thread) and answers through a QPromise.
// Not QtConcurrent::run: a QtConcurrent future lets a thread that waits on it take the queued task
// and run it itself, which would run statements outside the database thread, beside and ahead of
// earlier queued work. These futures can be waited on from any thread; the work stays in order.
template <typename F>
auto run(QThreadPool* pool, F&& work) -> QFuture<std::invoke_result_t<std::decay_t<F>&>>
{
    using T = std::invoke_result_t<std::decay_t<F>&>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    {
        const std::lock_guard<std::mutex> locked(waiting.lock);
        waiting.count.fetch_add(1);
    }
    waiting.queued.notify_all();
    pool->start([promise, work = std::forward<F>(work)]() mutable {
        waiting.count.fetch_sub(1);
        if constexpr (std::is_void_v<T>) {
            work();
        } else {
            promise->addResult(work());
        }
        promise->finish();
    });
    return future;
}

} // namespace dbthread

template <typename T>
DbResult<T> DatabaseHelper::runWriteOnDbThread(const std::function<DbResult<T>(sqlite3* db)>& work)
{
    // Another counter's write in between: the work runs again on the tables read anew.
    for (int attempt = 1;; ++attempt) {
        DbResult<sqlite3*> db = database();
        if (!db.ok())
            return DbResult<T>::fail(db.failure);
        const bool shared = beginSharedWriteOnDbThread();
        DbResult<T> result = work(db.value);
        if (!shared)
            return result;
        bool retry = false;
        const DbStatus sent = endSharedWriteOnDbThread(result.ok(), &retry);
        if (sent.ok())
            return result;
        if (!retry || attempt == kSharedWriteAttempts)
            return DbResult<T>::fail(sent.failure);
    }
}

template <typename T>
QFuture<DbResult<T>> DatabaseHelper::withDatabase(std::function<DbResult<T>(sqlite3* db)> work)
{
    return dbthread::run(pool(), [this, work = std::move(work)] { return runWriteOnDbThread<T>(work); });
}

template <typename T>
QFuture<DbResult<T>> DatabaseHelper::withListing(std::function<DbResult<T>(catalogue::CatalogueListing& listing)> work)
{
    return dbthread::run(pool(), [this, work = std::move(work)] {
        return runWriteOnDbThread<T>([this, &work](sqlite3*) -> DbResult<T> {
            DbResult<catalogue::CatalogueListing*> listing = this->listing();
            if (!listing.ok())
                return DbResult<T>::fail(listing.failure);
            return work(*listing.value);
        });
    });
}

} // namespace vantel
