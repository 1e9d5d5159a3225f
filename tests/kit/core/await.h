#pragma once
// The answer of an operation, waited for here: a test asks and reads in one line.
//
//     const DbResult<bool> r = await(db.clearSpecificTable("receipts"));
#include <QFuture>

template <typename T>
T await(QFuture<T> future)
{
    return future.result();
}
