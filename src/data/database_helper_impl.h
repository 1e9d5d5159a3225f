#pragma once
// Template part of DatabaseHelper; included by database_helper.h only.
#include <QtConcurrent/QtConcurrentRun>

template <typename T>
QFuture<DbResult<T>> DatabaseHelper::withDatabase(std::function<DbResult<T>(sqlite3* db)> work)
{
    return QtConcurrent::run(pool(), [this, work = std::move(work)]() -> DbResult<T> {
        DbResult<sqlite3*> db = database();
        if (!db.ok())
            return DbResult<T>::fail(db.error);
        return work(db.value);
    });
}
