#pragma once
// The indexes behind the fast catalogue listings. Created after the schema statements at every
// opening (all IF NOT EXISTS), so a file made by an earlier version gains them and nothing else
// changes.
#include "data/db/db_result.h"

#include <QStringList>

struct sqlite3;

namespace catalogue {

const QStringList& extraIndexStatements();

// A bulk fill of an empty druglist drops the table's own speed indexes first and builds them once
// at the end (sorting once is several times cheaper than keeping four more B-trees up to date row
// by row). Both run inside the caller's transaction, so a rollback brings the indexes back.
DbStatus dropDruglistSpeedIndexes(sqlite3* db);
DbStatus createSpeedIndexes(sqlite3* db);

} // namespace catalogue
