#pragma once
// Listings of both catalogue tables in listing order (sold_times highest first, NULL last; equal
// values druglist before custom_druglist, then by id), answered by indexes instead of a full scan.
//
// Every listing has one plain statement, the way it was first written plus the fixed tie-break;
// it is the yardstick and the fallback. The faster plans return exactly its rows:
//   Walk   — walks the sold_times indexes from the top and stops after the rows it needs; for terms
//            that match many rows (one or two letters) and for the unfiltered listing.
//   Ranges — finds the matching rows through the name/arabic/barcode indexes (SQLite's LIKE
//            prefix ranges over the NOCASE indexes), then sorts only those; for selective terms.
// The automatic choice collects matches from the indexes until there are so many that walking is
// cheaper, then walks, with a budget; a walk that runs out of budget (the matches sit lower in the
// order than their number promised) hands over to the ranges. Every plan first picks the keys
// (table, id) of the wanted rows and then reads those rows in full, inside one read transaction. Whenever the fast form cannot be shown to match the plain statement
// (wildcards typed by the user, a name stored as a BLOB, a SQLite whose LOWER or LIKE folds more
// than A–Z), the plain statement answers.
#include "data/database_helper.h"
#include "data/medicine_model.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;

namespace catalogue {

struct SearchTerms;

enum class ListingPlan {
    Automatic, // choose (the application always asks for this)
    Original,  // the plain statement
    Walk,
    Ranges,
};

// The indexes the fast plans rely on. Created after the schema statements at every opening (all
// IF NOT EXISTS), so a file made by an earlier version gains them and nothing else changes.
const QStringList& extraIndexStatements();

// A bulk fill of an empty druglist drops the table's own speed indexes first and builds them once
// at the end (sorting once is several times cheaper than keeping four more B-trees up to date row
// by row). Both run inside the caller's transaction, so a rollback brings the indexes back.
DbStatus dropDruglistSpeedIndexes(sqlite3* db);
DbStatus createSpeedIndexes(sqlite3* db);

// The plain statements, with the tie-break "sold_times DESC, table, id". Their result rows carry a
// 25th column (the table) after the 24 catalogue columns; readers take the first 24.
QString originalSearchSql();        // 8 condition arguments
QString originalPageSql();          // 8 condition arguments, limit, offset
QString originalPageAllSql();       // limit, offset
QString originalCountSql();         // 8 condition arguments; one row, column total_count
QString originalMapsCalculateSql(); // 8 arguments (name pattern unchanged, no LOWER)
QString originalUsesSql();          // the description pattern twice; always a scan of both tables
// The eight arguments of the search condition (lower-case prefix, prefix, term, term; twice).
QVariantList conditionArgs(const SearchTerms& terms);

// Rows (24 columns each, as SELECT * names them) of one listing. `terms` empty: every row.
// `used` (optional) tells which plan answered.
DbResult<QList<QVariantMap>> listRows(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset,
                                      ListingPlan plan = ListingPlan::Automatic, ListingPlan* used = nullptr);
// The same listing as records (what the quick search and the management table show); a value of
// the wrong kind in any row fails the call, as MedicineModel::fromMap does.
DbResult<QList<MedicineModel>> listRecords(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset,
                                           ListingPlan plan = ListingPlan::Automatic, ListingPlan* used = nullptr);
// The calculator's unlimited search (`name LIKE prefix OR arabic LIKE prefix OR barcode = term OR
// barcode2 = term`), every matching row in listing order, read from the indexes; a term with a
// wildcard, or empty, takes the plain statement.
DbResult<QList<QVariantMap>> calculatorRows(sqlite3* db, const SearchTerms& terms, ListingPlan* used = nullptr);

// Number of rows that listRows pages through for `terms` (not empty). Plans: Automatic, Original,
// or Ranges (the fast count).
DbResult<qint64> countRows(sqlite3* db, const SearchTerms& terms, ListingPlan plan = ListingPlan::Automatic,
                           ListingPlan* used = nullptr);

// Tests: scales the number of matches past which the automatic plan walks (0: walk whenever a
// row matches), and fixes the walk's budget in SQLite instructions (0: the computed one), so both
// turns of the automatic plan can be forced. Database thread only; (1, 0) restores the defaults.
void setListingTuningForTests(double capScale, qint64 walkBudgetOps);

} // namespace catalogue
