#pragma once
// The design's tables: the twelve statements, the four table names, and what every opening adds
// after them (the speed indexes, the price history).
#include "data/db/db_result.h"

#include <QString>
#include <QStringList>

struct sqlite3;

namespace vantel {

namespace schema {

// The design's schema statements, in order; they never change.
const QStringList& statements();
// druglist, custom_druglist, stock, receipts.
const QStringList& tableNames();
// The statements and then the program's own indexes and tables, all IF NOT EXISTS.
DbStatus createTables(sqlite3* db);
// The desktop file: on the user's Desktop, whatever folder the program was started from.
QString desktopDatabasePath();

} // namespace schema

} // namespace vantel
