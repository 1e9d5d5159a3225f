#pragma once
// The shipped catalogue (or another CSV file of its format) imported into an empty druglist, in
// one write transaction: a file that yields nothing, or a failure part-way, leaves it empty.
#include "data/db/db_context.h"

#include <QString>

struct sqlite3;

namespace csvimport {

struct Outcome
{
    QString message; // what the user reads
    bool failed = false;
};

// The words every failure of the import begins with.
QString errorPrefix();
// Database thread, inside the caller's write. An existing catalogue or an empty file is no
// failure: the message says so and nothing changes.
Outcome importInto(sqlite3* db, DbContext& context, const QString& csvPath);

} // namespace csvimport
