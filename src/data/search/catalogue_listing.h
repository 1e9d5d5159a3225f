#pragma once
// Listings of both catalogue tables in listing order (sold_times highest first, NULL last; equal
// values druglist before custom_druglist, then by id), answered by indexes instead of a full scan.
//
// A listing goes one way: request → plan → keys → rows → records. Every listing has one reference
// statement (plain SQL with a fixed tie-break added); it is the yardstick and the
// fallback. The faster plans return exactly its rows:
//   Walk   — walks the sold_times indexes from the top and stops after the rows it needs; for terms
//            that match many rows (one or two letters) and for the unfiltered listing.
//   Ranges — finds the matching rows through the name/arabic/barcode indexes (SQLite's LIKE
//            prefix ranges over the NOCASE indexes), then sorts only those; for selective terms.
// The automatic choice collects matches from the indexes until there are so many that walking is
// cheaper, then walks, with a budget; a walk that runs out of budget (the matches sit lower in the
// order than their number promised) hands over to the ranges. Every plan first picks the keys
// (table, id) of the wanted rows (catalogue_keys) and then reads those rows in full
// (catalogue_rows), inside one read snapshot. Whenever the fast form cannot be shown to match the
// reference statement (wildcards typed by the user, a name stored as a BLOB, a SQLite whose LOWER
// or LIKE folds more than A–Z), the reference statement answers.
#include "data/catalogue/calculator_page.h"
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"
#include "data/db/statement.h"
#include "data/search/catalogue_folding.h"
#include "data/search/catalogue_request.h"
#include "data/search/own_row_changes.h"
#include "data/search/uses_index.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

struct sqlite3;

namespace catalogue {

struct TableKey;

// The listings of one open connection, with what the plan choice remembers about it. Made when
// the connection opens and dropped when it closes or is reset (DatabaseHelper keeps both), so
// nothing it learnt outlives the connection. Database thread only.
// The automatic plan's turn from the ranges to the walk. `capScale` scales the number of matches
// past which it walks (0: walk whenever a row matches); `walkBudgetOps` fixes the walk's budget in
// SQLite instructions (0: the one computed from the catalogue's size).
struct ListingTuning
{
    double capScale = 1.0;
    qint64 walkBudgetOps = 0;
};

class CatalogueListing
{
public:
    explicit CatalogueListing(sqlite3* db, ListingTuning tuning = {});
    sqlite3* db() const { return _db; }

    // The records of one listing (the quick search and the management table); a value of the
    // wrong kind in any row fails the call, as MedicineModel::fromMap does. `used` (optional) tells
    // which plan answered.
    DbResult<QList<MedicineModel>> records(const ListingRequest& request, ListingPlan* used = nullptr);
    // The same rows as column → value maps (24 columns each, as SELECT * names them).
    DbResult<QList<QVariantMap>> rows(const ListingRequest& request, ListingPlan* used = nullptr);
    // Number of rows that the listing pages through for `terms` (the search condition's count; a
    // blank text counts what the condition matches). Plans: Automatic, Reference or Ranges.
    DbResult<qint64> count(const SearchTerms& terms, ListingPlan plan = ListingPlan::Automatic,
                           ListingPlan* used = nullptr);
    // The calculator's unlimited search (`name LIKE prefix OR arabic LIKE prefix OR barcode = term
    // OR barcode2 = term`), every matching row in listing order, read from the indexes; a term with
    // a wildcard, or empty, takes the reference statement.
    DbResult<QList<QVariantMap>> calculatorRows(const SearchTerms& terms, ListingPlan* used = nullptr);
    // The searches the application runs. First the rows of the design's condition in listing
    // order (exactly records/count/calculatorRows above), then the rows that only the folded
    // comparison finds (catalogue_folding.h), in listing order; limit and offset apply to the
    // whole list, and the count counts both.
    DbResult<QList<MedicineModel>> searchRecords(const ListingRequest& request);
    DbResult<qint64> searchCount(const SearchTerms& terms);
    DbResult<QList<QVariantMap>> calculatorSearchRows(const SearchTerms& terms);
    // Rows offset … offset+limit-1 of calculatorSearchRows, as records, and how many it holds:
    // only the keys of the whole answer are found, and only the page's rows read.
    DbResult<CalculatorPage> calculatorPage(const SearchTerms& terms, qint64 limit, qint64 offset);

    // Medicines whose description contains `term` (`description LIKE '%term%'`), in listing
    // order: from the descriptions kept in memory (uses_index.h), or the reference statement
    // where those cannot answer exactly. `used` (optional): Ranges for the memory, or Reference.
    DbResult<QList<MedicineModel>> uses(const QString& term, ListingPlan* used = nullptr);
    // One page of uses(term): `limit` records from `offset` and the number of the whole answer.
    DbResult<CalculatorPage> usesPage(const QString& term, qint64 limit, qint64 offset);
    // The keys of uses(term)'s rows as the descriptions kept in memory find them, in listing
    // order, without reading the rows; nothing where the memory cannot answer exactly.
    std::optional<QList<TableKey>> useKeys(const QString& term);

    // Builds ahead what the first searches would otherwise build: the facts the plans ask for, the
    // folded rows, the descriptions of the uses listing. One part per call. A part stops as soon
    // as `giveWay` holds (an operation waits) and is built again at the next call. A catalogue
    // too small for the wait to show is left to its first search. Idle work of the database
    // thread.
    enum class Ahead {
        Done,    // nothing left to build
        More,    // a part built, another follows
        GaveWay, // the part stopped for an operation
    };
    Ahead buildAhead(const std::function<bool()>& giveWay);

    // What the listings keep in memory (the folded rows, the descriptions of the uses) and how
    // they followed the tables, for the debug log and the benchmarks.
    struct Memory
    {
        MemoryStatistics folded;
        MemoryStatistics uses;
    };
    Memory memory() const { return {_folded.statistics(), _uses.statistics()}; }

private:
    struct Plan;
    Plan _plan(const ListingRequest& request);
    std::optional<QList<TableKey>> _keys(const ListingRequest& request, ListingPlan& used);
    DbResult<QList<TableKey>> _automaticKeys(const ListingRequest& request, ListingPlan& chosen);
    bool _fastConditionHolds(const SearchTerms& terms);
    bool _foldsOnlyAsciiLetters();
    DbResult<qint64> _catalogueRows();
    // useKeys inside a read snapshot the caller holds.
    std::optional<QList<TableKey>> _useKeys(const QString& term);
    // The rows found only by folding for `terms`, in listing order; `design` is the design's
    // condition (the calculator's compares the name as typed).
    DbResult<std::vector<RowKey>> _foldOnlyKeys(const SearchTerms& design, const FoldedTerms& folded);

    sqlite3* _db;
    // Compiled once per connection: the listings' statements (dropped before the connection closes).
    StatementCache _statements;
    // Whether this SQLite's LOWER and LIKE fold only A–Z; asked once.
    std::optional<bool> _foldsOnlyAscii;
    // Rows in both tables, with what tells when they may have changed.
    struct RowCount
    {
        qint64 changes = -1;
        qint64 dataVersion = -1;
        qint64 schemaVersion = -1;
        qint64 rows = 0;
    } _rowCount;
    // Before the memory that follows it, so that it is made first and dropped last.
    OwnRowChanges _own;
    FoldedRows _folded;
    UsesIndex _uses;
    // The next part buildAhead() builds.
    int _aheadPart = 0;
    ListingTuning _tuning;
};

// The reference statements, with the tie-break "sold_times DESC, table, id". Their result rows
// carry a 25th column (the table) after the 24 catalogue columns; readers take the first 24.
QString referenceSearchSql();        // 8 condition arguments
QString referencePageSql();          // 8 condition arguments, limit, offset
QString referencePageAllSql();       // limit, offset
QString referenceCountSql();         // 8 condition arguments; one row, column total_count
QString referenceMapsCalculateSql(); // 8 arguments (name pattern unchanged, no LOWER)
QString referenceUsesSql();          // the description pattern twice; always a scan of both tables
// The eight arguments of the search condition (lower-case prefix, prefix, term, term; twice).
QVariantList conditionArgs(const SearchTerms& terms);

} // namespace catalogue
