#pragma once
// The shipped catalogue (or another CSV file of its format) imported into an empty druglist, in
// one write transaction: a file that yields nothing, or a failure part-way, leaves it empty.
#include "data/db/db_context.h"

#include <QString>

struct sqlite3;

namespace vantel {

namespace csvimport {

// The words every failure of the import begins with, put before the failure's sentence by the
// caller (DatabaseHelper::importCsvData), which also words a failure to open the database so.
QString errorPrefix();
// Database thread, inside the caller's write: the sentence the user reads on success. An existing
// catalogue or an empty file is no failure: the sentence says so and nothing changes.
DbResult<QString> importInto(sqlite3* db, DbContext& context, const QString& csvPath);

} // namespace csvimport

} // namespace vantel
