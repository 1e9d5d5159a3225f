#pragma once
// Listings of both catalogue tables in listing order (sold_times highest first, NULL last; equal
// values druglist before custom_druglist, then by id).
//
// A listing goes one way: request → the catalogue index (catalogue_index.h) → the keys of its
// rows → the rows read by key (catalogue_rows.h) → records, inside one read snapshot. Every
// listing has one reference statement (the design's SQL with a fixed tie-break added): the
// yardstick of the equivalence tests, and the answer wherever the index cannot be shown to match
// it (wildcards typed by the user, a name stored as a BLOB or as bytes that are not UTF-8, a
// SQLite whose LOWER or LIKE folds more than A–Z).
#include "data/catalogue/calculator_page.h"
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"
#include "data/db/statement.h"
#include "data/search/catalogue_index.h"
#include "data/search/catalogue_request.h"
#include "data/search/own_row_changes.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

struct sqlite3;

namespace vantel {

namespace catalogue {

struct TableKey;

// The listings of one open connection, with its index. Made when the connection opens and dropped
// when it closes or is reset (DatabaseHelper keeps both), so nothing it learnt outlives the
// connection. Database thread only.
class CatalogueListing
{
public:
    explicit CatalogueListing(sqlite3* db);
    sqlite3* db() const { return _db; }

    // The records of one listing of the design's condition (the management table's pages); a
    // value of the wrong kind in any row fails the call, as MedicineModel::fromMap does. `used`
    // (optional) tells whether the index or the reference statement answered.
    DbResult<QList<MedicineModel>> records(const ListingRequest& request, ListingPlan* used = nullptr);
    // The same rows as column → value maps (24 columns each, as SELECT * names them).
    DbResult<QList<QVariantMap>> rows(const ListingRequest& request, ListingPlan* used = nullptr);
    // Number of rows that the design's condition matches for `terms`.
    DbResult<qint64> count(const SearchTerms& terms, ListingPlan plan = ListingPlan::Automatic,
                           ListingPlan* used = nullptr);
    // The calculator's unlimited search (`name LIKE prefix OR arabic LIKE prefix OR barcode = term
    // OR barcode2 = term`), every matching row in listing order.
    DbResult<QList<QVariantMap>> calculatorRows(const SearchTerms& terms, ListingPlan* used = nullptr);
    // The searches the application runs. First the rows of the design's condition in listing
    // order (exactly records/count/calculatorRows above), then the rows that only the folded
    // comparison finds (arabic_fold.h), in listing order; limit and offset apply to the whole
    // list, and the count counts both. Folding stays off wherever the reference statement answers.
    DbResult<QList<MedicineModel>> searchRecords(const ListingRequest& request);
    DbResult<qint64> searchCount(const SearchTerms& terms);
    DbResult<QList<QVariantMap>> calculatorSearchRows(const SearchTerms& terms);
    // Rows offset … offset+limit-1 of calculatorSearchRows, as records, and how many it holds:
    // only the page's rows are read.
    DbResult<CalculatorPage> calculatorPage(const SearchTerms& terms, qint64 limit, qint64 offset);

    // Medicines whose description contains `term` (`description LIKE '%term%'`), in listing
    // order. `used` (optional): Index or Reference.
    DbResult<QList<MedicineModel>> uses(const QString& term, ListingPlan* used = nullptr);
    // One page of uses(term): `limit` records from `offset` and the number of the whole answer.
    DbResult<CalculatorPage> usesPage(const QString& term, qint64 limit, qint64 offset);
    // The keys of uses(term)'s rows as the index finds them, in listing order, without reading the
    // rows; nothing where the index cannot answer exactly.
    std::optional<QList<TableKey>> useKeys(const QString& term);

    // Builds ahead what the first search would otherwise build: the index. One part per call. A
    // part stops as soon as `giveWay` holds (an operation waits) and is built again at the next
    // call. A catalogue too small for the wait to show is left to its first search. Idle work of
    // the database thread.
    enum class Ahead {
        Done,    // nothing left to build
        More,    // a part built, another follows
        GaveWay, // the part stopped for an operation
    };
    Ahead buildAhead(const std::function<bool()>& giveWay);

    // How the index followed the tables, for the debug log, the tests and the benchmarks.
    MemoryStatistics memory() const { return _index.statistics(); }

private:
    // The index brought up to date, and whether it can answer for `terms`.
    bool _indexReady();
    bool _indexAnswers(const SearchTerms& terms, CatalogueIndex::NameForm form);
    bool _indexAnswersUses(const QString& term);
    bool _foldsOnlyAsciiLetters();
    // The keys of one listing of the design's condition from the index, or nothing where the
    // reference statement answers. Runs inside the caller's read snapshot.
    std::optional<QList<TableKey>> _designKeys(const ListingRequest& request);
    // The positions of calculatorSearchRows' rows from the index, or nothing where it cannot
    // answer. Runs inside the caller's read snapshot.
    std::optional<std::vector<quint32>> _calculatorListed(const SearchTerms& terms);

    sqlite3* _db;
    // Compiled once per connection: the listings' statements (dropped before the connection closes).
    StatementCache _statements;
    // Whether this SQLite's LOWER and LIKE fold only A–Z; asked once.
    std::optional<bool> _foldsOnlyAscii;
    // Before the index that follows it, so that it is made first and dropped last.
    OwnRowChanges _own;
    CatalogueIndex _index;
    // The next part buildAhead() builds.
    int _aheadPart = 0;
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

} // namespace vantel
