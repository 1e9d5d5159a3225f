#include "data/search/catalogue_listing.h"

#include "data/catalogue/catalogue_queries.h"
#include "data/db/statement.h"
#include "data/search/catalogue_keys.h"
#include "data/search/catalogue_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <unordered_set>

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

// Measured costs (µs, 300,000 rows): a step of the walk down the sold_times index (an index
// entry, the condition on its columns) against a match read from the name/Arabic indexes (an
// index entry, kept, sorted).
constexpr double kWalkStepCost = 0.22;
constexpr double kMatchCost = 0.18;
// SQLite virtual machine instructions per entry of the walk, for its budget.
constexpr qint64 kWalkOpsPerEntry = 12;

// A savepoint keeps the key query and the reads of the rows on one snapshot, even when another
// program writes to the file in between; it nests inside a transaction that is already open.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(sqlite3* db)
        : _db(db)
    {
        Statement begin(db, QStringLiteral("SAVEPOINT catalogue_listing"), Statement::kept);
        _open = begin.exec();
    }
    ~ReadSnapshot()
    {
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

// A trade name stored as a BLOB matches LOWER(name) LIKE … (LOWER turns it into text) but never
// name LIKE … (this SQLite's LIKE skips BLOBs). BLOBs sort after every text in the plain name
// index, so one index seek per table finds them.
bool hasBlobNames(sqlite3* db)
{
    const DbResult<qint64> r = queryInt(db,
                                        QStringLiteral("SELECT EXISTS (SELECT 1 FROM druglist WHERE name >= x'') "
                                                       "OR EXISTS (SELECT 1 FROM custom_druglist WHERE name >= x'')"),
                                        Statement::kept);
    return !r.ok() || r.value != 0;
}

bool hasWildcard(const SearchTerms& terms)
{
    return terms.trimmed.contains(QLatin1Char('%')) || terms.trimmed.contains(QLatin1Char('_'));
}

} // namespace

// What answers one listing: the keys of its rows, or the reference statement with its arguments.
struct CatalogueListing::Plan
{
    ListingPlan used = ListingPlan::Reference;
    std::optional<QList<TableKey>> keys;
    QString sql;
    QVariantList args;
};

CatalogueListing::CatalogueListing(sqlite3* db, ListingTuning tuning)
    : _db(db)
    , _statements(db)
    , _own(db)
    , _tuning(tuning)
{
}

// True when this SQLite's LOWER() changes only A–Z and its LIKE folds only A–Z (no ICU or other
// replacement, case_sensitive_like off): then `name LIKE p` and `LOWER(name) LIKE p` agree on
// every text.
bool CatalogueListing::_foldsOnlyAsciiLetters()
{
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

// Whether the fast condition selects exactly the rows of the reference one for these terms. A
// "%" or "_" typed by the user stays with the reference statement: it is rare and keeps its
// wildcard meaning.
bool CatalogueListing::_fastConditionHolds(const SearchTerms& terms)
{
    return !hasWildcard(terms) && _foldsOnlyAsciiLetters() && !hasBlobNames(_db);
}

// Rows in both tables, read exactly but only when something changed since the last time: the
// count walks a whole index, and the plan choice wants it at every keystroke. data_version moves
// when another connection commits, total_changes when this one writes rows, schema_version when a
// table is dropped and made anew. Only the plan choice relies on this number, never the rows.
DbResult<qint64> CatalogueListing::_catalogueRows()
{
    const DbResult<qint64> version = queryInt(_db, QStringLiteral("PRAGMA data_version"), Statement::kept);
    if (!version.ok())
        return version;
    const DbResult<qint64> schema = queryInt(_db, QStringLiteral("PRAGMA schema_version"), Statement::kept);
    if (!schema.ok())
        return schema;
    const qint64 changes = sqlite3_total_changes64(_db);
    if (_rowCount.changes == changes && _rowCount.dataVersion == version.value &&
        _rowCount.schemaVersion == schema.value)
        return DbResult<qint64>::of(_rowCount.rows);
    const DbResult<qint64> rows =
        queryInt(_db, QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist) + (SELECT COUNT(*) FROM custom_druglist)"),
                 Statement::kept);
    if (!rows.ok())
        return rows;
    _rowCount = {changes, version.value, schema.value, rows.value};
    return rows;
}

// Chooses by the number of matches M among N rows: the walk visits about (offset+limit)·N/M
// entries before it has what it needs, the ranges read all M. So: collect matches up to the
// point where the walk becomes cheaper; if they run out first, the ranges are done already.
// Otherwise walk, with a budget of a few times its expected length, in case the matches sit
// lower in the sold_times order than their number promised; past it, the ranges after all.
DbResult<QList<TableKey>> CatalogueListing::_automaticKeys(const ListingRequest& request, ListingPlan& chosen)
{
    using R = DbResult<QList<TableKey>>;
    const DbResult<qint64> rows = _catalogueRows();
    if (!rows.ok())
        return R::fail(rows.failure());
    const double need = double(request.offset) + double(request.limit);
    const double n = double(std::max<qint64>(rows.value, 1));
    const qint64 cap = qint64(_tuning.capScale * std::sqrt(need * n * kWalkStepCost / kMatchCost)) + 1;
    std::vector<RowKey> matches;
    const DbResult<bool> complete = collectMatches(_db, request.terms, cap, matches);
    if (!complete.ok())
        return R::fail(complete.failure());
    if (complete.value) {
        chosen = ListingPlan::Ranges;
        return R::of(pageOf(std::move(matches), request.limit, request.offset));
    }
    const double expectedEntries = need * n / double(cap);
    const qint64 budgetOps =
        _tuning.walkBudgetOps > 0 ? _tuning.walkBudgetOps : qint64((4 * expectedEntries + 2000) * kWalkOpsPerEntry);
    bool exhausted = false;
    R walked = walkKeys(_db, request.terms, request.limit, request.offset, budgetOps, &exhausted);
    if (!exhausted) {
        chosen = ListingPlan::Walk;
        return walked;
    }
    chosen = ListingPlan::Ranges;
    return rangeKeys(_db, request.terms, request.limit, request.offset);
}

// The keys of one listing, or nothing when the reference statement must answer (`used` says
// which). Runs inside the caller's read snapshot.
std::optional<QList<TableKey>> CatalogueListing::_keys(const ListingRequest& request, ListingPlan& used)
{
    used = ListingPlan::Reference;
    const bool all = request.terms.trimmed.isEmpty();
    if (request.plan == ListingPlan::Reference || (!all && !_fastConditionHolds(request.terms)))
        return std::nullopt;
    DbResult<QList<TableKey>> keys;
    ListingPlan chosen = ListingPlan::Walk;
    if (all) {
        keys = wholeListingKeys(_db, request.limit, request.offset);
    } else if (request.plan == ListingPlan::Walk) {
        keys = walkKeys(_db, request.terms, request.limit, request.offset);
    } else if (request.plan == ListingPlan::Ranges) {
        chosen = ListingPlan::Ranges;
        keys = rangeKeys(_db, request.terms, request.limit, request.offset);
    } else {
        keys = _automaticKeys(request, chosen);
    }
    // A missing index (dropped by hand) or any other failure of the fast form: the reference
    // statement.
    if (!keys.ok())
        return std::nullopt;
    used = chosen;
    return std::move(keys.value);
}

CatalogueListing::Plan CatalogueListing::_plan(const ListingRequest& request)
{
    Plan plan;
    plan.keys = _keys(request, plan.used);
    if (plan.keys)
        return plan;
    const SearchTerms& terms = request.terms;
    if (terms.trimmed.isEmpty()) {
        plan.sql = referencePageAllSql();
        plan.args = {request.limit, request.offset};
    } else if (request.limit == kSearchLimit && request.offset == 0) {
        plan.sql = referenceSearchSql();
        plan.args = conditionArgs(terms);
    } else {
        plan.sql = referencePageSql();
        plan.args = conditionArgs(terms) + QVariantList{request.limit, request.offset};
    }
    return plan;
}

DbResult<QList<MedicineModel>> CatalogueListing::records(const ListingRequest& request, ListingPlan* used)
{
    Plan plan;
    {
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen()) {
            plan = _plan(request);
            if (plan.keys) {
                DbResult<QList<MedicineModel>> records = recordsOf(_db, *plan.keys);
                if (records.ok()) {
                    if (used)
                        *used = plan.used;
                    return records;
                }
                plan = _plan({request.terms, request.limit, request.offset, ListingPlan::Reference});
            }
        } else {
            plan = _plan({request.terms, request.limit, request.offset, ListingPlan::Reference});
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    return recordsOf(_db, plan.sql, plan.args);
}

DbResult<QList<QVariantMap>> CatalogueListing::rows(const ListingRequest& request, ListingPlan* used)
{
    Plan plan;
    {
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen()) {
            plan = _plan(request);
            if (plan.keys) {
                DbResult<QList<QVariantMap>> rows = rowMapsOf(_db, *plan.keys);
                if (rows.ok()) {
                    if (used)
                        *used = plan.used;
                    return rows;
                }
                plan = _plan({request.terms, request.limit, request.offset, ListingPlan::Reference});
            }
        } else {
            plan = _plan({request.terms, request.limit, request.offset, ListingPlan::Reference});
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    return collectRows(_db, plan.sql, plan.args, kCatalogueColumns);
}

DbResult<qint64> CatalogueListing::count(const SearchTerms& terms, ListingPlan plan, ListingPlan* used)
{
    if (plan != ListingPlan::Reference && _fastConditionHolds(terms)) {
        const DbResult<qint64> count = countMatches(_db, terms);
        if (count.ok()) {
            if (used)
                *used = ListingPlan::Ranges;
            return count;
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    Statement st(_db, referenceCountSql(), Statement::kept);
    st.bindAll(conditionArgs(terms));
    qint64 value = 0;
    if (st.step())
        value = st.int64(0);
    return st.ok() ? DbResult<qint64>::of(value) : DbResult<qint64>::fail(st.failure());
}

DbResult<QList<QVariantMap>> CatalogueListing::calculatorRows(const SearchTerms& terms, ListingPlan* used)
{
    // The calculator's condition matches the trade name with the unchanged prefix and without
    // LOWER(): the fast condition with that prefix in the place of the lower-case one.
    if (!terms.trimmed.isEmpty() && !hasWildcard(terms)) {
        SearchTerms asTyped = terms;
        asTyped.lowerPrefix = terms.prefix;
        ReadSnapshot snapshot(_db);
        if (snapshot.isOpen()) {
            std::vector<RowKey> matches;
            if (collectMatches(_db, asTyped, -1, matches).ok()) {
                const qint64 all = qint64(matches.size());
                DbResult<QList<QVariantMap>> rows = rowMapsOf(_db, pageOf(std::move(matches), all, 0));
                if (rows.ok()) {
                    if (used)
                        *used = ListingPlan::Ranges;
                    return rows;
                }
            }
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    const QVariantList one{terms.prefix, terms.prefix, terms.trimmed, terms.trimmed};
    return collectRows(_db, referenceMapsCalculateSql(), one + one, kCatalogueColumns);
}

DbResult<std::vector<RowKey>> CatalogueListing::_foldOnlyKeys(const SearchTerms& design, const FoldedTerms& folded)
{
    using R = DbResult<std::vector<RowKey>>;
    const DbStatus refreshed = _folded.refresh(_db, _own);
    if (!refreshed.ok())
        return R::fail(refreshed.failure());
    DbResult<std::vector<RowKey>> only = _folded.foldOnlyMatches(_db, folded);
    if (!only.ok())
        return only;
    std::vector<RowKey> keys = std::move(only.value);
    if (!folded.sameAsTyped) {
        // The folded text differs from the typed one (a hamza, an Arabic-Indic digit typed): its
        // own LIKE matches are folded matches too, except those the design's condition has.
        std::vector<RowKey> designKeys;
        DbResult<bool> done = collectMatches(_db, design, -1, designKeys);
        if (!done.ok())
            return R::fail(done.failure());
        std::unordered_set<qint64> inDesign[2];
        for (const RowKey& k : designKeys)
            inDesign[k.table].insert(k.id);
        std::vector<RowKey> likeKeys;
        done = collectMatches(_db, folded.like, -1, likeKeys);
        if (!done.ok())
            return R::fail(done.failure());
        // foldOnlyMatches left out every row these find: the two lists share no row.
        keys.insert(keys.end(), likeKeys.begin(), likeKeys.end());
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [&](const RowKey& k) { return inDesign[k.table].count(k.id) != 0; }),
                   keys.end());
    }
    std::sort(keys.begin(), keys.end(), listedBefore);
    return R::of(std::move(keys));
}

DbResult<QList<MedicineModel>> CatalogueListing::searchRecords(const ListingRequest& request)
{
    ReadSnapshot snapshot(_db);
    DbResult<QList<MedicineModel>> design = records(request);
    const qint64 shown = design.ok() ? qint64(design.value.size()) : 0;
    if (!design.ok() || shown >= request.limit || request.terms.trimmed.isEmpty() || !snapshot.isOpen())
        return design;
    const FoldedTerms folded = FoldedTerms::from(request.terms);
    if (!folded.active || !_fastConditionHolds(request.terms))
        return design;
    // A page that holds some of the design's rows but not a full page holds their last one.
    qint64 designRows = request.offset + shown;
    if (shown == 0) {
        const DbResult<qint64> counted = count(request.terms);
        if (!counted.ok())
            return design;
        designRows = counted.value;
    }
    DbResult<std::vector<RowKey>> extra = _foldOnlyKeys(request.terms, folded);
    if (!extra.ok())
        return design;
    const QList<TableKey> page =
        pageOf(std::move(extra.value), request.limit - shown, std::max<qint64>(0, request.offset - designRows));
    const DbResult<QList<MedicineModel>> more = recordsOf(_db, page);
    if (!more.ok())
        return more;
    design.value += more.value;
    return design;
}

DbResult<qint64> CatalogueListing::searchCount(const SearchTerms& terms)
{
    ReadSnapshot snapshot(_db);
    const DbResult<qint64> design = count(terms);
    if (!design.ok() || terms.trimmed.isEmpty() || !snapshot.isOpen())
        return design;
    const FoldedTerms folded = FoldedTerms::from(terms);
    if (!folded.active || !_fastConditionHolds(terms))
        return design;
    const DbStatus refreshed = _folded.refresh(_db, _own);
    if (!refreshed.ok())
        return design;
    const DbResult<std::vector<RowKey>> onlyKeys = _folded.foldOnlyMatches(_db, folded);
    if (!onlyKeys.ok())
        return design;
    const qint64 only = qint64(onlyKeys.value.size());
    if (folded.sameAsTyped)
        return DbResult<qint64>::of(design.value + only);
    // Every design match is a folded match: the folded terms' own matches and the rows only the
    // folded comparison finds are all of them.
    const DbResult<qint64> like = countMatches(_db, folded.like);
    if (!like.ok())
        return design;
    return DbResult<qint64>::of(like.value + only);
}

DbResult<QList<QVariantMap>> CatalogueListing::calculatorSearchRows(const SearchTerms& terms)
{
    ReadSnapshot snapshot(_db);
    DbResult<QList<QVariantMap>> design = calculatorRows(terms);
    if (!design.ok() || terms.trimmed.isEmpty() || !snapshot.isOpen())
        return design;
    const FoldedTerms folded = FoldedTerms::from(terms);
    if (!folded.active || !_fastConditionHolds(terms))
        return design;
    SearchTerms asTyped = terms;
    asTyped.lowerPrefix = terms.prefix;
    DbResult<std::vector<RowKey>> extra = _foldOnlyKeys(asTyped, folded);
    if (!extra.ok())
        return design;
    const qint64 all = qint64(extra.value.size());
    const DbResult<QList<QVariantMap>> more = rowMapsOf(_db, pageOf(std::move(extra.value), all, 0));
    if (!more.ok())
        return more;
    design.value += more.value;
    return design;
}

DbResult<CalculatorPage> CatalogueListing::calculatorPage(const SearchTerms& terms, qint64 limit, qint64 offset)
{
    using R = DbResult<CalculatorPage>;
    if (!terms.trimmed.isEmpty() && !hasWildcard(terms)) {
        ReadSnapshot snapshot(_db);
        SearchTerms asTyped = terms;
        asTyped.lowerPrefix = terms.prefix;
        std::vector<RowKey> design;
        if (snapshot.isOpen() && collectMatches(_db, asTyped, -1, design).ok()) {
            // The design's rows, then those only folding finds, as calculatorSearchRows lists them.
            std::vector<RowKey> extra;
            const FoldedTerms folded = FoldedTerms::from(terms);
            if (folded.active && _fastConditionHolds(terms)) {
                // As in calculatorSearchRows, a failure there leaves the design's rows alone.
                DbResult<std::vector<RowKey>> only = _foldOnlyKeys(asTyped, folded);
                if (only.ok())
                    extra = std::move(only.value);
            }
            const qint64 designRows = qint64(design.size());
            CalculatorPage page;
            page.total = designRows + qint64(extra.size());
            QList<TableKey> keys = pageOf(std::move(design), limit, offset);
            const qint64 fromExtra = std::max<qint64>(0, offset - designRows);
            keys += pageOf(std::move(extra), limit - qint64(keys.size()), fromExtra);
            DbResult<QList<MedicineModel>> records = recordsOf(_db, keys);
            if (!records.ok())
                return R::fail(records.failure());
            page.records = std::move(records.value);
            return R::of(std::move(page));
        }
    }
    // A wildcard typed by the user, or the fast form failed: the whole answer, then the page.
    const DbResult<QList<QVariantMap>> rows = calculatorSearchRows(terms);
    if (!rows.ok())
        return R::fail(rows.failure());
    const qint64 total = qint64(rows.value.size());
    const DbResult<QList<MedicineModel>> records =
        toModels(DbResult<QList<QVariantMap>>::of(rows.value.mid(std::min(offset, total), std::max<qint64>(0, limit))));
    if (!records.ok())
        return R::fail(records.failure());
    return R::of({records.value, total});
}

std::optional<QList<TableKey>> CatalogueListing::_useKeys(const QString& term)
{
    if (!_foldsOnlyAsciiLetters() || !_uses.refresh(_db, _own).ok() || !_uses.answers(term))
        return std::nullopt;
    return _uses.keys(term);
}

std::optional<QList<TableKey>> CatalogueListing::useKeys(const QString& term)
{
    ReadSnapshot snapshot(_db);
    return snapshot.isOpen() ? _useKeys(term) : std::nullopt;
}

DbResult<QList<MedicineModel>> CatalogueListing::uses(const QString& term, ListingPlan* used)
{
    if (_foldsOnlyAsciiLetters()) {
        ReadSnapshot snapshot(_db);
        if (const std::optional<QList<TableKey>> keys = snapshot.isOpen() ? _useKeys(term) : std::nullopt) {
            DbResult<QList<MedicineModel>> records = recordsOf(_db, *keys);
            if (records.ok()) {
                if (used)
                    *used = ListingPlan::Ranges;
                return records;
            }
            // A value of the wrong kind in a row: the reference statement fails the same way.
        }
    }
    if (used)
        *used = ListingPlan::Reference;
    const QString pattern = QLatin1Char('%') + term + QLatin1Char('%');
    return recordsOf(_db, referenceUsesSql(), {pattern, pattern});
}

DbResult<CalculatorPage> CatalogueListing::usesPage(const QString& term, qint64 limit, qint64 offset)
{
    using R = DbResult<CalculatorPage>;
    if (_foldsOnlyAsciiLetters()) {
        ReadSnapshot snapshot(_db);
        if (const std::optional<QList<TableKey>> keys = snapshot.isOpen() ? _useKeys(term) : std::nullopt) {
            const qint64 total = qint64(keys->size());
            DbResult<QList<MedicineModel>> records =
                recordsOf(_db, keys->mid(std::min(offset, total), std::max<qint64>(0, limit)));
            if (records.ok())
                return R::of({std::move(records.value), total});
        }
    }
    // The design's statement whole, then the page.
    const DbResult<QList<MedicineModel>> all = uses(term);
    if (!all.ok())
        return R::fail(all.failure());
    const qint64 total = qint64(all.value.size());
    return R::of({all.value.mid(std::min(offset, total), std::max<qint64>(0, limit)), total});
}

QString referenceSearchSql()
{
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn + QStringLiteral(" FROM druglist ") +
                               kReferenceCondition + QStringLiteral(" UNION ALL SELECT *, 1 FROM custom_druglist ") +
                               kReferenceCondition + kOrder + QStringLiteral(" LIMIT 200");
    return sql;
}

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

QString referenceCountSql()
{
    static const QString sql = QStringLiteral("SELECT ( (SELECT COUNT(*) FROM druglist ") + kReferenceCondition +
                               QStringLiteral(") + (SELECT COUNT(*) FROM custom_druglist ") + kReferenceCondition +
                               QStringLiteral(") ) as total_count");
    return sql;
}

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

QVariantList conditionArgs(const SearchTerms& terms)
{
    const QVariantList one{terms.lowerPrefix, terms.prefix, terms.trimmed, terms.trimmed};
    return one + one;
}

} // namespace catalogue
