/*
 * Answers catalogue searches, counts and pages from an index where it can, and from SQL reference
 * statements otherwise. An indexed query opens a savepoint, refreshes the index, asks whether it
 * can answer the terms, takes the matching positions, turns them into (table, id) keys and reads
 * those rows, all within the savepoint. In most queries a failure on the way falls through to a
 * reference statement, which then supplies either the answer or the error. Where a caller passes
 * `used`, it learns which way was taken. The functions at the end build the statements and their
 * arguments, whose order must match the placeholders.
 */
#include "data/search/catalogue_listing.h"

#include "data/catalogue/catalogue_queries.h"
#include "data/db/statement.h"
#include "data/search/catalogue_rows.h"

#include <algorithm>
#include <sqlite3.h>

namespace vantel {

namespace catalogue {

namespace {

// The search condition of the reference statements.
const QString kReferenceCondition =
    QStringLiteral("WHERE LOWER(name) LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ?");
// Extra column of the reference statements: which table a row comes from (0 druglist, 1 custom).
const QString kTableColumn = QStringLiteral("listing_table");
// Listing order of the reference statements.
const QString kOrder = QStringLiteral(" ORDER BY sold_times DESC, listing_table, id");

constexpr int kCatalogueColumns = 24;

// A savepoint keeps the key query and the reads of the rows on one snapshot, even when another
// program writes to the file in between; it nests inside a transaction that is already open.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(sqlite3* db)
        : _db(db)
    {
        // Outside a transaction a SAVEPOINT acts as a deferred BEGIN, so the snapshot is fixed by
        // the first read made inside the scope. If it fails, isOpen() is false and the callers
        // leave the index aside.
        Statement begin(db, QStringLiteral("SAVEPOINT catalogue_listing"), Statement::kept);
        _open = begin.exec();
    }
    ~ReadSnapshot()
    {
        // RELEASE acts on the most recent savepoint of that name, so it must run only when this
        // object made one; otherwise it could end an enclosing one.
        if (_open) {
            Statement release(_db, QStringLiteral("RELEASE catalogue_listing"), Statement::kept);
            release.exec();
        }
    }
    bool isOpen() const { return _open; }

private:
    sqlite3* _db;
    bool _open = false;
};

} // namespace

CatalogueListing::CatalogueListing(sqlite3* db)
    : _db(db)
    , _statements(db)
    , _own(db)
{
}

// True when this SQLite's LOWER() changes only A–Z and its LIKE folds only A–Z (no ICU or other
// replacement, case_sensitive_like off): the index compares as such a SQLite does.
bool CatalogueListing::_foldsOnlyAsciiLetters()
{
    // Asked once and kept for the life of the object, so LOWER() and LIKE must be set up before
    // the first query. A failed query is kept as a "no", which sends later calls to the reference
    // statements.
    if (!_foldsOnlyAscii) {
        const DbResult<qint64> r =
            queryInt(_db,
                     QStringLiteral("SELECT lower('AZaz') = 'azaz' AND lower('ÄÉİΣЖÀ') = 'ÄÉİΣЖÀ' AND 'AZ' LIKE 'az' "
                                    "AND 'az' LIKE 'AZ' AND NOT ('ä' LIKE 'Ä') AND NOT ('Ä' LIKE 'ä')"),
                     Statement::kept);
        _foldsOnlyAscii = r.ok() && r.value == 1;
    }
    return *_foldsOnlyAscii;
}

// A "%" or "_" typed by the user stays with the reference statement: it is rare and keeps its
// wildcard meaning. A failure to read the index (a table missing) leaves the answer to the
// reference statement, which reports it.
bool CatalogueListing::_indexReady() { return _foldsOnlyAsciiLetters() && _index.refresh(_db, _own).ok(); }

bool CatalogueListing::_indexAnswers(const SearchTerms& terms, CatalogueIndex::NameForm form)
{
    // The order matters: the index is refreshed first, and only then asked about the terms.
    return _indexReady() && _index.answers(terms, form);
}

bool CatalogueListing::_indexAnswersUses(const QString& term) { return _indexReady() && _index.answersUses(term); }

namespace {

// The reference statement of one listing of the design's condition, with its arguments.
std::pair<QString, QVariantList> referenceOf(const ListingRequest& request)
{
    const SearchTerms& terms = request.terms;
    // An empty text lists everything, so the statement has no search condition and takes the page
    // bounds alone.
    if (terms.trimmed.isEmpty())
        return {referencePageAllSql(), {request.limit, request.offset}};
    // This statement has LIMIT 200 written in its text and takes no page arguments, so
    // kSearchLimit has to be that same number.
    if (request.limit == kSearchLimit && request.offset == 0)
        return {referenceSearchSql(), conditionArgs(terms)};
    // The two page values come last because LIMIT ? OFFSET ? follows both halves of the union.
    return {referencePageSql(), conditionArgs(terms) + QVariantList{request.limit, request.offset}};
}

} // namespace

// No value means "run the reference statement", while an empty list is a real answer of no rows.
// The caller must hold an open ReadSnapshot until it has read the rows of these keys.
std::optional<QList<TableKey>> CatalogueListing::_designKeys(const ListingRequest& request)
{
    if (request.plan == ListingPlan::Reference)
        return std::nullopt;
    // Without a text there is nothing to find: the page is cut straight from the index's own
    // listing.
    if (request.terms.trimmed.isEmpty())
        return _indexReady() ? std::optional(_index.listing(request.limit, request.offset)) : std::nullopt;
    if (!_indexAnswers(request.terms, CatalogueIndex::NameForm::Lowered))
        return std::nullopt;
    // Matches past the end of the page are not needed: limit 50 at offset 100 asks for 150.
    const DbResult<CatalogueIndex::Found> found =
        _index.find(_db, request.terms, CatalogueIndex::NameForm::Lowered, false, request.offset + request.limit);
    if (!found.ok())
        return std::nullopt;
    return _index.keysAt(found.value.design, request.limit, request.offset);
}

// The index is tried inside its own block, so the savepoint is released before the reference
// statement runs. `used` may be null.
DbResult<QList<MedicineModel>> CatalogueListing::records(const ListingRequest& request, ListingPlan* used)
{
    {
        ReadSnapshot snapshot(_db);
        if (const std::optional<QList<TableKey>> keys = snapshot.isOpen() ? _designKeys(request) : std::nullopt) {
            DbResult<QList<MedicineModel>> records = recordsOf(_db, *keys);
            // A value of the wrong kind in a row: the reference statement fails the same way.
            if (records.ok()) {
                // Set only once the rows have been read, since a failed read still ends at the
                // reference statement.
                if (used)
                    *used = ListingPlan::Index;
                return records;
            }
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    const auto [sql, args] = referenceOf(request);
    return recordsOf(_db, sql, args);
}

// Takes the same two ways as records(), so both list the same rows in the same order, here as
// maps.
DbResult<QList<QVariantMap>> CatalogueListing::rows(const ListingRequest& request, ListingPlan* used)
{
    {
        ReadSnapshot snapshot(_db);
        if (const std::optional<QList<TableKey>> keys = snapshot.isOpen() ? _designKeys(request) : std::nullopt) {
            DbResult<QList<QVariantMap>> rows = rowMapsOf(_db, *keys);
            if (rows.ok()) {
                if (used)
                    *used = ListingPlan::Index;
                return rows;
            }
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    const auto [sql, args] = referenceOf(request);
    return collectRows(_db, sql, args, kCatalogueColumns);
}

DbResult<qint64> CatalogueListing::count(const SearchTerms& terms, ListingPlan plan, ListingPlan* used)
{
    {
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen() && plan != ListingPlan::Reference &&
            _indexAnswers(terms, CatalogueIndex::NameForm::Lowered)) {
            // No end is passed, unlike in _designKeys: the number of matches is itself the answer.
            const DbResult<CatalogueIndex::Found> found =
                _index.find(_db, terms, CatalogueIndex::NameForm::Lowered, false);
            if (found.ok()) {
                if (used)
                    *used = ListingPlan::Index;
                return DbResult<qint64>::of(qint64(found.value.design.size()));
            }
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    Statement st(_db, referenceCountSql(), Statement::kept);
    st.bindAll(conditionArgs(terms));
    qint64 value = 0;
    // A failed step leaves 0 here, so ok() is checked before the value is trusted as a count.
    if (st.step())
        value = st.int64(0);
    return st.ok() ? DbResult<qint64>::of(value) : DbResult<qint64>::fail(st.failure());
}

namespace {

// Eight values, four for each half of the union. The name gets `prefix` where conditionArgs gives
// `lowerPrefix`, because this statement compares the name without LOWER().
QVariantList calculatorArgs(const SearchTerms& terms)
{
    const QVariantList one{terms.prefix, terms.prefix, terms.trimmed, terms.trimmed};
    return one + one;
}

// The fold-only matches go after all design matches, so they never move a design match to another
// position. The argument is taken by value to let its first list be moved out.
std::vector<quint32> joined(CatalogueIndex::Found found)
{
    std::vector<quint32> all = std::move(found.design);
    all.insert(all.end(), found.foldOnly.begin(), found.foldOnly.end());
    return all;
}

} // namespace

DbResult<QList<QVariantMap>> CatalogueListing::calculatorRows(const SearchTerms& terms, ListingPlan* used)
{
    // The calculator's condition matches the trade name with the unchanged prefix and without
    // LOWER(); an empty text keeps its statement (it matches nothing but empty barcodes).
    if (!terms.trimmed.isEmpty()) {
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen() && _indexAnswers(terms, CatalogueIndex::NameForm::AsTyped)) {
            const DbResult<CatalogueIndex::Found> found =
                _index.find(_db, terms, CatalogueIndex::NameForm::AsTyped, false);
            if (found.ok()) {
                const std::vector<quint32>& design = found.value.design;
                // The whole list is wanted, so the limit is its own size and the offset 0.
                DbResult<QList<QVariantMap>> rows = rowMapsOf(_db, _index.keysAt(design, qint64(design.size()), 0));
                if (rows.ok()) {
                    if (used)
                        *used = ListingPlan::Index;
                    return rows;
                }
            }
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    return collectRows(_db, referenceMapsCalculateSql(), calculatorArgs(terms), kCatalogueColumns);
}

// Lists the design's matches and then those found only by folding. When the index cannot serve
// this, records() tries it again without folding before it turns to SQL.
DbResult<QList<MedicineModel>> CatalogueListing::searchRecords(const ListingRequest& request)
{
    if (!request.terms.trimmed.isEmpty()) {
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen() && _indexAnswers(request.terms, CatalogueIndex::NameForm::Lowered)) {
            // The end counts over the joined list. With 3 design and 2 fold-only matches, limit 4
            // at offset 2 covers the third design match and both fold-only ones.
            const qint64 end = request.offset + request.limit;
            DbResult<CatalogueIndex::Found> found =
                _index.find(_db, request.terms, CatalogueIndex::NameForm::Lowered, true, end);
            if (found.ok()) {
                const std::vector<quint32> listed = joined(std::move(found.value));
                // The page is cut after joining, so one page can hold the end of the first list
                // and the start of the second.
                DbResult<QList<MedicineModel>> records =
                    recordsOf(_db, _index.keysAt(listed, request.limit, request.offset));
                if (records.ok())
                    return records;
            }
        }
    }
    return records(request);
}

// Counts what searchRecords pages through, so both must ask for the same name form and folding. A
// row has to be in only one of the two lists, or it would count twice.
DbResult<qint64> CatalogueListing::searchCount(const SearchTerms& terms)
{
    if (!terms.trimmed.isEmpty()) {
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen() && _indexAnswers(terms, CatalogueIndex::NameForm::Lowered)) {
            const DbResult<CatalogueIndex::Found> found =
                _index.find(_db, terms, CatalogueIndex::NameForm::Lowered, true);
            if (found.ok())
                return DbResult<qint64>::of(qint64(found.value.design.size() + found.value.foldOnly.size()));
        }
    }
    return count(terms);
}

// Opens no savepoint itself: the caller holds one across this call and the reading of the rows.
// The search has no end, so the size of the list is the full total.
std::optional<std::vector<quint32>> CatalogueListing::_calculatorListed(const SearchTerms& terms)
{
    if (!_indexAnswers(terms, CatalogueIndex::NameForm::AsTyped))
        return std::nullopt;
    DbResult<CatalogueIndex::Found> found = _index.find(_db, terms, CatalogueIndex::NameForm::AsTyped, true);
    if (!found.ok())
        return std::nullopt;
    return joined(std::move(found.value));
}

// Returns every match, with the fold-only ones last. The fallback, calculatorRows, finds no
// fold-only matches.
DbResult<QList<QVariantMap>> CatalogueListing::calculatorSearchRows(const SearchTerms& terms)
{
    if (!terms.trimmed.isEmpty()) {
        ReadSnapshot snapshot(_db);
        if (const std::optional<std::vector<quint32>> listed =
                snapshot.isOpen() ? _calculatorListed(terms) : std::nullopt) {
            DbResult<QList<QVariantMap>> rows = rowMapsOf(_db, _index.keysAt(*listed, qint64(listed->size()), 0));
            if (rows.ok())
                return rows;
        }
    }
    return calculatorRows(terms);
}

DbResult<CalculatorPage> CatalogueListing::calculatorPage(const SearchTerms& terms, qint64 limit, qint64 offset)
{
    using R = DbResult<CalculatorPage>;
    if (!terms.trimmed.isEmpty()) {
        ReadSnapshot snapshot(_db);
        if (const std::optional<std::vector<quint32>> listed =
                snapshot.isOpen() ? _calculatorListed(terms) : std::nullopt) {
            // Only the page's rows are read, while the total comes from the list of positions. A
            // failed read is returned at once; the way below serves only when there was no list.
            DbResult<QList<MedicineModel>> records = recordsOf(_db, _index.keysAt(*listed, limit, offset));
            if (!records.ok())
                return R::fail(records.failure);
            return R::of({std::move(records.value), qint64(listed->size())});
        }
    }
    // A wildcard typed by the user, or the index could not answer: the whole answer, then the page.
    const DbResult<QList<QVariantMap>> rows = calculatorSearchRows(terms);
    if (!rows.ok())
        return R::fail(rows.failure);
    const qint64 total = qint64(rows.value.size());
    // The offset is held to the total and a negative limit becomes 0, since mid() takes a negative
    // length as "all the rest". With 12 rows, offset 20 gives an empty page and still the total
    // 12.
    const DbResult<QList<MedicineModel>> records =
        toModels(DbResult<QList<QVariantMap>>::of(rows.value.mid(std::min(offset, total), std::max<qint64>(0, limit))));
    if (!records.ok())
        return R::fail(records.failure);
    return R::of({records.value, total});
}

DbResult<QList<MedicineModel>> CatalogueListing::uses(const QString& term, ListingPlan* used)
{
    {
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen() && _indexAnswersUses(term)) {
            // The index gives all matches at once, so they are read as one page of that size.
            const std::vector<quint32> found = _index.uses(term);
            DbResult<QList<MedicineModel>> records = recordsOf(_db, _index.keysAt(found, qint64(found.size()), 0));
            // A value of the wrong kind in a row: the reference statement fails the same way.
            if (records.ok()) {
                if (used)
                    *used = ListingPlan::Index;
                return records;
            }
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    // The term goes in as typed, so a "%" or "_" in it works as a wildcard. The pattern is bound
    // twice, once for each table.
    const QString pattern = QLatin1Char('%') + term + QLatin1Char('%');
    return recordsOf(_db, referenceUsesSql(), {pattern, pattern});
}

// Has no reference statement to fall back on: no value means the index could not answer. The
// savepoint ends on return, so a caller that reads the rows later sees the same state only inside
// a transaction of its own.
std::optional<QList<TableKey>> CatalogueListing::useKeys(const QString& term)
{
    ReadSnapshot snapshot(_db);
    if (!snapshot.isOpen() || !_indexAnswersUses(term))
        return std::nullopt;
    const std::vector<quint32> found = _index.uses(term);
    return _index.keysAt(found, qint64(found.size()), 0);
}

DbResult<CalculatorPage> CatalogueListing::usesPage(const QString& term, qint64 limit, qint64 offset)
{
    using R = DbResult<CalculatorPage>;
    {
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen() && _indexAnswersUses(term)) {
            const std::vector<quint32> found = _index.uses(term);
            // Reads the page's rows alone; a failure here goes on to uses(), which reads all the
            // matches.
            DbResult<QList<MedicineModel>> records = recordsOf(_db, _index.keysAt(found, limit, offset));
            if (records.ok())
                return R::of({std::move(records.value), qint64(found.size())});
        }
    }
    // The design's statement whole, then the page.
    const DbResult<QList<MedicineModel>> all = uses(term);
    if (!all.ok())
        return R::fail(all.failure);
    const qint64 total = qint64(all.value.size());
    // Bounded as in calculatorPage, so an offset past the end gives an empty page with the right
    // total.
    return R::of({all.value.mid(std::min(offset, total), std::max<qint64>(0, limit)), total});
}

// The result takes its column names from the first SELECT, so the bare 1 of the second also lands
// in listing_table, and the order and limit apply to the whole union. SELECT * needs both tables
// to have the same number of columns in the same order.
QString referenceSearchSql()
{
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn + QStringLiteral(" FROM druglist ") +
                               kReferenceCondition + QStringLiteral(" UNION ALL SELECT *, 1 FROM custom_druglist ") +
                               kReferenceCondition + kOrder + QStringLiteral(" LIMIT 200");
    return sql;
}

// Takes ten arguments: the eight of conditionArgs, then limit and offset.
QString referencePageSql()
{
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn + QStringLiteral(" FROM druglist ") +
                               kReferenceCondition + QStringLiteral(" UNION ALL SELECT *, 1 FROM custom_druglist ") +
                               kReferenceCondition + kOrder + QStringLiteral(" LIMIT ? OFFSET ?");
    return sql;
}

QString referencePageAllSql()
{
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn +
                               QStringLiteral(" FROM druglist UNION ALL SELECT *, 1 FROM custom_druglist") + kOrder +
                               QStringLiteral(" LIMIT ? OFFSET ?");
    return sql;
}

// Adds two subqueries, so there is one row even when nothing matches. It takes the same eight
// arguments as the search, which keeps the count in step with the pages.
QString referenceCountSql()
{
    static const QString sql = QStringLiteral("SELECT ( (SELECT COUNT(*) FROM druglist ") + kReferenceCondition +
                               QStringLiteral(") + (SELECT COUNT(*) FROM custom_druglist ") + kReferenceCondition +
                               QStringLiteral(") ) as total_count");
    return sql;
}

// Has no LIMIT, so the calculator gets every match.
QString referenceMapsCalculateSql()
{
    static const QString condition =
        QStringLiteral("WHERE name LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ?");
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn + QStringLiteral(" FROM druglist ") +
                               condition + QStringLiteral(" UNION ALL SELECT *, 1 FROM custom_druglist ") + condition +
                               kOrder;
    return sql;
}

QString referenceUsesSql()
{
    // No index can find a text inside the description; NOT INDEXED keeps the planner from walking
    // the popularity index (it would read every row in index order, a table seek each, several
    // times slower than scanning and sorting the matches).
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn +
                               QStringLiteral(" FROM druglist NOT INDEXED WHERE description LIKE ? UNION ALL "
                                              "SELECT *, 1 FROM custom_druglist NOT INDEXED WHERE description LIKE ?") +
                               kOrder;
    return sql;
}

// Follows the placeholders of kReferenceCondition: name, arabic, barcode, barcode2. The list is
// doubled because the condition stands once for each table; a change to one needs the same change
// to the other.
QVariantList conditionArgs(const SearchTerms& terms)
{
    const QVariantList one{terms.lowerPrefix, terms.prefix, terms.trimmed, terms.trimmed};
    return one + one;
}

} // namespace catalogue

} // namespace vantel
