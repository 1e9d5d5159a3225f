#pragma once
// The indexes the program adds to the catalogue tables, besides the design's: the listing order
// (sold_times highest first, then id), from which the catalogue index is read at every opening,
// and barcode2, which the searches compare exactly. Created after the schema statements at every
// opening (all IF NOT EXISTS), so a file made by an earlier version gains them; the indexes
// earlier versions added for their search plans are dropped there, which lightens the file.
#include "data/db/db_result.h"

#include <QStringList>

struct sqlite3;

namespace vantel {

namespace catalogue {

const QStringList& extraIndexStatements();

// A bulk fill of an empty druglist drops the table's own speed indexes first and builds them once
// at the end (sorting once is cheaper than keeping more B-trees up to date row by row). Both run
// inside the caller's transaction, so a rollback brings the indexes back.
DbStatus dropDruglistSpeedIndexes(sqlite3* db);
DbStatus createSpeedIndexes(sqlite3* db);

} // namespace catalogue

} // namespace vantel
