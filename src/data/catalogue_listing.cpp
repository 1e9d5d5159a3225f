#include "data/catalogue_listing.h"

#include "data/catalogue_keys.h"
#include "data/catalogue_queries.h"
#include "data/catalogue_rows.h"
#include "data/statement.h"

#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace catalogue {

namespace {

// The search condition as first written, and the same without LOWER() around the trade name.
// SQLite's LOWER() changes only A–Z and its LIKE already ignores the case of A–Z (and only of
// A–Z), so both select the same rows; only the second lets LIKE use the NOCASE name index.
const QString kOriginalCondition =
    QStringLiteral("WHERE LOWER(name) LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ?");
// Numbered: ?1 lower-case prefix, ?2 prefix, ?3 trimmed term.
const QString kFastCondition = QStringLiteral("WHERE name LIKE ?1 OR arabic LIKE ?2 OR barcode = ?3 OR barcode2 = ?3");

// Extra column of the plain statements: which table a row comes from (0 druglist, 1 custom).
const QString kTableColumn = QStringLiteral("listing_table");
// Listing order of the plain statements.
const QString kOrder = QStringLiteral(" ORDER BY sold_times DESC, listing_table, id");

constexpr int kCatalogueColumns = 24;

using Key = TableKey;

// A savepoint keeps the key query and the reads of the rows on one snapshot, even when another
// program writes to the file in between; it nests inside a transaction that is already open.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(sqlite3* db)
        : _db(db)
    {
        _open = runSql(db, QStringLiteral("SAVEPOINT catalogue_listing")).ok();
    }
    ~ReadSnapshot()
    {
        if (_open)
            runSql(_db, QStringLiteral("RELEASE catalogue_listing"));
    }
    bool isOpen() const { return _open; }

private:
    sqlite3* _db;
    bool _open = false;
};

// True when this SQLite's LOWER() changes only A–Z and its LIKE folds only A–Z (no ICU or other
// replacement, case_sensitive_like off): then `name LIKE p` and `LOWER(name) LIKE p` agree on
// every text. Asked once per connection.
bool foldsOnlyAsciiLetters(sqlite3* db)
{
    thread_local sqlite3* probed = nullptr;
    thread_local bool answer = false;
    if (probed == db)
        return answer;
    const DbResult<qint64> r =
        queryInt(db, QStringLiteral("SELECT lower('AZaz') = 'azaz' AND lower('ÄÉİΣЖÀ') = 'ÄÉİΣЖÀ' AND 'AZ' LIKE 'az' "
                                    "AND 'az' LIKE 'AZ' AND NOT ('ä' LIKE 'Ä') AND NOT ('Ä' LIKE 'ä')"));
    probed = db;
    answer = r.ok() && r.value == 1;
    return answer;
}

// A trade name stored as a BLOB matches LOWER(name) LIKE … (LOWER turns it into text) but never
// name LIKE … (this SQLite's LIKE skips BLOBs). BLOBs sort after every text in the plain name
// index, so one index seek per table finds them.
bool hasBlobNames(sqlite3* db)
{
    const DbResult<qint64> r =
        queryInt(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM druglist WHERE name >= x'') "
                                    "OR EXISTS (SELECT 1 FROM custom_druglist WHERE name >= x'')"));
    return !r.ok() || r.value != 0;
}

// Whether the fast condition selects exactly the rows of the plain one for these terms. A "%" or
// "_" typed by the user stays with the plain statement: it is rare and keeps its wildcard meaning.
bool fastConditionHolds(sqlite3* db, const SearchTerms& terms)
{
    if (terms.trimmed.contains(QLatin1Char('%')) || terms.trimmed.contains(QLatin1Char('_')))
        return false;
    return foldsOnlyAsciiLetters(db) && !hasBlobNames(db);
}

QVariantList fastArgs(const SearchTerms& terms) { return {terms.lowerPrefix, terms.prefix, terms.trimmed}; }

DbResult<QList<QVariantMap>> originalListing(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset)
{
    if (terms.trimmed.isEmpty())
        return collectRows(db, originalPageAllSql(), {limit, offset}, kCatalogueColumns);
    if (limit == kSearchLimit && offset == 0)
        return collectRows(db, originalSearchSql(), conditionArgs(terms), kCatalogueColumns);
    return collectRows(db, originalPageSql(), conditionArgs(terms) + QVariantList{limit, offset}, kCatalogueColumns);
}

DbResult<QList<Key>> collectKeys(sqlite3* db, const QString& sql, const QVariantList& args, bool reversed)
{
    Statement st(db, sql);
    if (!st.bindAll(args))
        return DbResult<QList<Key>>::fail(st.failure());
    QList<Key> keys;
    while (st.step())
        keys.append({int(st.int64(0)), st.int64(1)});
    if (!st.ok())
        return DbResult<QList<Key>>::fail(st.failure());
    if (reversed)
        std::reverse(keys.begin(), keys.end());
    return DbResult<QList<Key>>::of(std::move(keys));
}

// Keys of positions first … first+count-1 of one table in listing order, with their sold_times,
// walking its popularity index from the nearer end (skipping index entries costs little; a walk
// of half the table is the most any call pays).
DbResult<std::vector<RowKey>> tableSlice(sqlite3* db, int table, qint64 rows, qint64 first, qint64 count)
{
    using R = DbResult<std::vector<RowKey>>;
    const qint64 end = std::min(rows, first + count);
    if (first >= end)
        return R::of({});
    const bool reversed = first > rows - end;
    const QString sql =
        QStringLiteral("SELECT id, sold_times FROM %1 INDEXED BY %2 ORDER BY %3 LIMIT ?1 OFFSET ?2")
            .arg(table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist"),
                 table == 0 ? QStringLiteral("idx_sold_times") : QStringLiteral("idx_cust_sold_times"),
                 reversed ? QStringLiteral("sold_times, id DESC") : QStringLiteral("sold_times DESC, id"));
    Statement st(db, sql);
    st.bind(1, end - first);
    st.bind(2, reversed ? rows - end : first);
    std::vector<RowKey> keys;
    while (st.step())
        keys.push_back({table, st.int64(0), SortValue::fromColumn(st.handle(), 1)});
    if (!st.ok())
        return R::fail(st.failure());
    if (reversed)
        std::reverse(keys.begin(), keys.end());
    return R::of(std::move(keys));
}

// Rows offset … offset+limit-1 of both tables together. Merging the two index walks in SQL pays
// for every row skipped; instead: the user's own medicines are few, so read all their keys, find
// by binary search how many of them lie before `offset` (each step looks at one druglist row by
// its position), then merge the page from both.
DbResult<QList<Key>> mergedKeys(sqlite3* db, qint64 mainRows, qint64 customRows, qint64 limit, qint64 offset)
{
    using R = DbResult<QList<Key>>;
    const DbResult<std::vector<RowKey>> custom = tableSlice(db, 1, customRows, 0, customRows);
    if (!custom.ok())
        return R::fail(custom.failure());
    const std::vector<RowKey>& b = custom.value;
    const qint64 bRows = qint64(b.size());
    // The largest j (custom rows before `offset`) such that custom row j-1 lies before druglist row
    // offset-j; that condition holds for every smaller j and for none larger.
    qint64 lo = std::max<qint64>(0, offset - mainRows);
    qint64 hi = std::min(offset, bRows);
    while (lo < hi) {
        const qint64 mid = (lo + hi + 1) / 2;
        const qint64 i = offset - mid;
        bool before = true; // past the last druglist row
        if (i < mainRows) {
            const DbResult<std::vector<RowKey>> a = tableSlice(db, 0, mainRows, i, 1);
            if (!a.ok() || a.value.empty())
                return R::fail(a.ok() ? DbFailure{QStringLiteral("druglist row %1 vanished").arg(i), {}} : a.failure());
            before = listedBefore(b[size_t(mid - 1)], a.value.front());
        }
        if (before)
            lo = mid;
        else
            hi = mid - 1;
    }
    const qint64 j = lo;
    const DbResult<std::vector<RowKey>> a = tableSlice(db, 0, mainRows, offset - j, limit);
    if (!a.ok())
        return R::fail(a.failure());
    QList<Key> keys;
    size_t ai = 0;
    size_t bi = size_t(j);
    while (keys.size() < limit && (ai < a.value.size() || bi < b.size())) {
        const bool takeMain = bi >= b.size() || (ai < a.value.size() && listedBefore(a.value[ai], b[bi]));
        const RowKey& k = takeMain ? a.value[ai++] : b[bi++];
        keys.append({k.table, k.id});
    }
    return R::of(std::move(keys));
}

// The keys of rows offset … offset+limit-1 of the unfiltered listing, walking the sold_times
// indexes. Past the middle the walk starts from the other end, so no page costs more than half
// the catalogue.
DbResult<QList<Key>> allKeys(sqlite3* db, qint64 limit, qint64 offset)
{
    qint64 main = 0;
    qint64 custom = 0;
    {
        Statement st(db,
                     QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist), (SELECT COUNT(*) FROM custom_druglist)"));
        if (!st.step())
            return DbResult<QList<Key>>::fail(st.ok() ? QStringLiteral("no counts") : st.error());
        main = st.int64(0);
        custom = st.int64(1);
    }
    const qint64 total = main + custom;
    if (offset >= total || limit <= 0)
        return DbResult<QList<Key>>::of({});
    const qint64 end = std::min(total, offset + limit);
    const bool reversed = offset > total - end;
    const qint64 skip = reversed ? total - end : offset;
    const qint64 take = end - offset;

    if (custom != 0 && main != 0)
        return mergedKeys(db, main, custom, limit, offset);
    const bool onlyCustom = main == 0;
    const QString sql =
        QStringLiteral("SELECT %1, id FROM %2 INDEXED BY %3 ORDER BY %4 LIMIT ?1 OFFSET ?2")
            .arg(onlyCustom ? QStringLiteral("1") : QStringLiteral("0"),
                 onlyCustom ? QStringLiteral("custom_druglist") : QStringLiteral("druglist"),
                 onlyCustom ? QStringLiteral("idx_cust_sold_times") : QStringLiteral("idx_sold_times"),
                 reversed ? QStringLiteral("sold_times, id DESC") : QStringLiteral("sold_times DESC, id"));
    return collectKeys(db, sql, {take, skip}, reversed);
}

// Rows in both tables, read exactly but only when something changed since the last time: the
// count walks a whole index, and the plan choice wants it at every keystroke.
DbResult<qint64> tableRows(sqlite3* db)
{
    thread_local sqlite3* cachedDb = nullptr;
    thread_local qint64 cachedChanges = -1;
    thread_local qint64 cachedVersion = -1;
    thread_local qint64 cachedSchema = -1;
    thread_local qint64 cachedRows = 0;
    // data_version moves when another connection commits, total_changes when this one writes rows,
    // schema_version when a table is dropped and made anew. Only the plan choice relies on this
    // number, never the rows of a listing.
    const DbResult<qint64> version = queryInt(db, QStringLiteral("PRAGMA data_version"));
    if (!version.ok())
        return version;
    const DbResult<qint64> schema = queryInt(db, QStringLiteral("PRAGMA schema_version"));
    if (!schema.ok())
        return schema;
    const qint64 changes = sqlite3_total_changes64(db);
    if (cachedDb == db && cachedChanges == changes && cachedVersion == version.value && cachedSchema == schema.value)
        return DbResult<qint64>::of(cachedRows);
    const DbResult<qint64> rows =
        queryInt(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist) + (SELECT COUNT(*) FROM custom_druglist)"));
    if (!rows.ok())
        return rows;
    cachedDb = db;
    cachedChanges = changes;
    cachedVersion = version.value;
    cachedSchema = schema.value;
    cachedRows = rows.value;
    return rows;
}

// Measured costs (µs, 300,000 rows): a step of the walk down the sold_times index (an index
// entry, the condition on its columns) against a match read from the name/Arabic indexes (an
// index entry, kept, sorted).
constexpr double kWalkStepCost = 0.22;
constexpr double kMatchCost = 0.18;
// SQLite virtual machine instructions per entry of the walk, for its budget.
constexpr qint64 kWalkOpsPerEntry = 12;

// Test seam (setListingTuningForTests): scale of the match cap, fixed walk budget.
double g_capScale = 1.0;
qint64 g_walkBudgetOps = 0;

// Stops a statement once it has run `budget` virtual machine instructions.
class StepBudget
{
public:
    StepBudget(sqlite3* db, qint64 budgetOps)
        : _db(db)
        , _left(budgetOps / kOpsPerCall + 1)
    {
        sqlite3_progress_handler(db, kOpsPerCall, &StepBudget::onProgress, this);
    }
    ~StepBudget() { sqlite3_progress_handler(_db, 0, nullptr, nullptr); }
    bool exhausted() const { return _left <= 0; }

private:
    static constexpr int kOpsPerCall = 1000;
    static int onProgress(void* self)
    {
        auto* budget = static_cast<StepBudget*>(self);
        return --budget->_left <= 0 ? 1 : 0;
    }
    sqlite3* _db;
    qint64 _left;
};

// The walk: rows in listing order from the top of the sold_times indexes, whose entries carry
// every column of the condition, stopping after offset+limit matches. `budgetOps` > 0 stops it
// early (when the matches turn out to lie deeper than their number promised); `exhausted` says so.
DbResult<QList<Key>> walkKeys(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset, qint64 budgetOps,
                              bool* exhausted)
{
    static const QString sql =
        QStringLiteral("SELECT 0, id, sold_times FROM druglist INDEXED BY idx_sold_times ") + kFastCondition +
        QStringLiteral(" UNION ALL SELECT 1, id, sold_times FROM custom_druglist INDEXED BY idx_cust_sold_times ") +
        kFastCondition + QStringLiteral(" ORDER BY 3 DESC, 1, 2 LIMIT ?4 OFFSET ?5");
    std::optional<StepBudget> budget;
    if (budgetOps > 0)
        budget.emplace(db, budgetOps);
    DbResult<QList<Key>> keys = collectKeys(db, sql, fastArgs(terms) + QVariantList{limit, offset}, false);
    if (exhausted)
        *exhausted = budget && budget->exhausted() && !keys.ok();
    return keys;
}

// The ranges: every match from the name/Arabic/barcode indexes, sorted, the wanted ones kept.
DbResult<QList<Key>> rangeKeys(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset)
{
    std::vector<RowKey> matches;
    const DbResult<bool> done = collectMatches(db, terms, -1, matches);
    if (!done.ok())
        return DbResult<QList<Key>>::fail(done.failure());
    QList<Key> keys;
    for (const RowKey& k : pageOf(std::move(matches), limit, offset))
        keys.append({k.table, k.id});
    return DbResult<QList<Key>>::of(std::move(keys));
}

// Chooses by the number of matches M among N rows: the walk visits about (offset+limit)·N/M
// entries before it has what it needs, the ranges read all M. So: collect matches up to the
// point where the walk becomes cheaper; if they run out first, the ranges are done already.
// Otherwise walk, with a budget of a few times its expected length, in case the matches sit
// lower in the sold_times order than their number promised; past it, the ranges after all.
DbResult<QList<Key>> automaticKeys(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset,
                                   ListingPlan* chosen)
{
    const DbResult<qint64> rows = tableRows(db);
    if (!rows.ok())
        return DbResult<QList<Key>>::fail(rows.failure());
    const double need = double(offset) + double(limit);
    const double n = double(std::max<qint64>(rows.value, 1));
    const qint64 cap = qint64(g_capScale * std::sqrt(need * n * kWalkStepCost / kMatchCost)) + 1;
    std::vector<RowKey> matches;
    const DbResult<bool> complete = collectMatches(db, terms, cap, matches);
    if (!complete.ok())
        return DbResult<QList<Key>>::fail(complete.failure());
    if (complete.value) {
        *chosen = ListingPlan::Ranges;
        QList<Key> keys;
        for (const RowKey& k : pageOf(std::move(matches), limit, offset))
            keys.append({k.table, k.id});
        return DbResult<QList<Key>>::of(std::move(keys));
    }
    const double expectedEntries = need * n / double(cap);
    const qint64 budgetOps =
        g_walkBudgetOps > 0 ? g_walkBudgetOps : qint64((4 * expectedEntries + 2000) * kWalkOpsPerEntry);
    bool exhausted = false;
    DbResult<QList<Key>> walked = walkKeys(db, terms, limit, offset, budgetOps, &exhausted);
    if (!exhausted) {
        *chosen = ListingPlan::Walk;
        return walked;
    }
    *chosen = ListingPlan::Ranges;
    return rangeKeys(db, terms, limit, offset);
}

} // namespace

const QStringList& extraIndexStatements()
{
    static const QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_name_nocase ON druglist (name COLLATE NOCASE, sold_times);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_arabic_nocase ON druglist (arabic COLLATE NOCASE, sold_times);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_barcode2 ON druglist (barcode2);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sold_times ON druglist "
                       "(sold_times DESC, id, name, arabic, barcode, barcode2);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_cust_name_nocase ON custom_druglist (name COLLATE NOCASE, sold_times);"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_cust_arabic_nocase ON custom_druglist (arabic COLLATE NOCASE, sold_times);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_barcode2 ON custom_druglist (barcode2);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cust_sold_times ON custom_druglist "
                       "(sold_times DESC, id, name, arabic, barcode, barcode2);"),
    };
    return statements;
}

DbStatus dropDruglistSpeedIndexes(sqlite3* db)
{
    static const char* const names[] = {"idx_name_nocase", "idx_arabic_nocase", "idx_barcode2", "idx_sold_times"};
    for (const char* name : names) {
        const DbStatus status = runSql(db, QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QLatin1String(name)));
        if (!status.ok())
            return status;
    }
    return DbStatus::done();
}

DbStatus createSpeedIndexes(sqlite3* db)
{
    for (const QString& sql : extraIndexStatements()) {
        const DbStatus status = runSql(db, sql);
        if (!status.ok())
            return status;
    }
    return DbStatus::done();
}

QString originalSearchSql()
{
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn + QStringLiteral(" FROM druglist ") +
                               kOriginalCondition + QStringLiteral(" UNION ALL SELECT *, 1 FROM custom_druglist ") +
                               kOriginalCondition + kOrder + QStringLiteral(" LIMIT 200");
    return sql;
}

QString originalPageSql()
{
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn + QStringLiteral(" FROM druglist ") +
                               kOriginalCondition + QStringLiteral(" UNION ALL SELECT *, 1 FROM custom_druglist ") +
                               kOriginalCondition + kOrder + QStringLiteral(" LIMIT ? OFFSET ?");
    return sql;
}

QString originalPageAllSql()
{
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn +
                               QStringLiteral(" FROM druglist UNION ALL SELECT *, 1 FROM custom_druglist") + kOrder +
                               QStringLiteral(" LIMIT ? OFFSET ?");
    return sql;
}

QString originalCountSql()
{
    static const QString sql = QStringLiteral("SELECT ( (SELECT COUNT(*) FROM druglist ") + kOriginalCondition +
                               QStringLiteral(") + (SELECT COUNT(*) FROM custom_druglist ") + kOriginalCondition +
                               QStringLiteral(") ) as total_count");
    return sql;
}

QString originalMapsCalculateSql()
{
    static const QString condition =
        QStringLiteral("WHERE name LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ?");
    static const QString sql = QStringLiteral("SELECT *, 0 AS ") + kTableColumn + QStringLiteral(" FROM druglist ") +
                               condition + QStringLiteral(" UNION ALL SELECT *, 1 FROM custom_druglist ") + condition +
                               kOrder;
    return sql;
}

QString originalUsesSql()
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

namespace {

// The keys of one listing, or nothing when the plain statement must answer (`used` says which).
// Runs inside the caller's read snapshot.
std::optional<QList<Key>> listingKeys(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset,
                                      ListingPlan plan, ListingPlan& used)
{
    used = ListingPlan::Original;
    const bool all = terms.trimmed.isEmpty();
    if (plan == ListingPlan::Original || (!all && !fastConditionHolds(db, terms)))
        return std::nullopt;
    DbResult<QList<Key>> keys;
    ListingPlan chosen = ListingPlan::Walk;
    if (all) {
        keys = allKeys(db, limit, offset);
    } else if (plan == ListingPlan::Walk) {
        keys = walkKeys(db, terms, limit, offset, 0, nullptr);
    } else if (plan == ListingPlan::Ranges) {
        chosen = ListingPlan::Ranges;
        keys = rangeKeys(db, terms, limit, offset);
    } else {
        keys = automaticKeys(db, terms, limit, offset, &chosen);
    }
    // A missing index (dropped by hand) or any other failure of the fast form: the plain statement.
    if (!keys.ok())
        return std::nullopt;
    used = chosen;
    return keys.value;
}

// One listing read by `readKeys` (fast plans) or `readOriginal` (the plain statement).
template <typename T, typename ReadKeys, typename ReadOriginal>
DbResult<T> listing(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset, ListingPlan plan,
                    ListingPlan* used, ReadKeys readKeys, ReadOriginal readOriginal)
{
    ListingPlan chosen = ListingPlan::Original;
    {
        ReadSnapshot snapshot(db);
        if (snapshot.isOpen()) {
            if (const std::optional<QList<Key>> keys = listingKeys(db, terms, limit, offset, plan, chosen)) {
                DbResult<T> rows = readKeys(*keys);
                if (rows.ok()) {
                    if (used)
                        *used = chosen;
                    return rows;
                }
            }
        }
    }
    if (used)
        *used = ListingPlan::Original;
    return readOriginal();
}

} // namespace

DbResult<QList<QVariantMap>> listRows(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset,
                                      ListingPlan plan, ListingPlan* used)
{
    return listing<QList<QVariantMap>>(
        db, terms, limit, offset, plan, used, [db](const QList<Key>& keys) { return rowMapsOf(db, keys); },
        [&] { return originalListing(db, terms, limit, offset); });
}

DbResult<QList<MedicineModel>> listRecords(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset,
                                           ListingPlan plan, ListingPlan* used)
{
    return listing<QList<MedicineModel>>(
        db, terms, limit, offset, plan, used, [db](const QList<Key>& keys) { return recordsOf(db, keys); },
        [&] { return toModels(originalListing(db, terms, limit, offset)); });
}

DbResult<QList<QVariantMap>> calculatorRows(sqlite3* db, const SearchTerms& terms, ListingPlan* used)
{
    // The calculator's condition matches the trade name with the unchanged prefix and without
    // LOWER(): the fast condition with that prefix in the place of the lower-case one.
    SearchTerms asTyped = terms;
    asTyped.lowerPrefix = terms.prefix;
    const bool fast = !terms.trimmed.isEmpty() && !terms.trimmed.contains(QLatin1Char('%')) &&
                      !terms.trimmed.contains(QLatin1Char('_'));
    if (fast) {
        ReadSnapshot snapshot(db);
        if (snapshot.isOpen()) {
            std::vector<RowKey> matches;
            if (collectMatches(db, asTyped, -1, matches).ok()) {
                QList<Key> keys;
                keys.reserve(qsizetype(matches.size()));
                for (const RowKey& k : pageOf(std::move(matches), std::numeric_limits<qint64>::max() / 2, 0))
                    keys.append({k.table, k.id});
                DbResult<QList<QVariantMap>> rows = rowMapsOf(db, keys);
                if (rows.ok()) {
                    if (used)
                        *used = ListingPlan::Ranges;
                    return rows;
                }
            }
        }
    }
    if (used)
        *used = ListingPlan::Original;
    const QVariantList one{terms.prefix, terms.prefix, terms.trimmed, terms.trimmed};
    return collectRows(db, originalMapsCalculateSql(), one + one, kCatalogueColumns);
}

void setListingTuningForTests(double capScale, qint64 walkBudgetOps)
{
    g_capScale = capScale;
    g_walkBudgetOps = walkBudgetOps;
}

DbResult<qint64> countRows(sqlite3* db, const SearchTerms& terms, ListingPlan plan, ListingPlan* used)
{
    if (plan != ListingPlan::Original && fastConditionHolds(db, terms)) {
        const DbResult<qint64> count = countMatches(db, terms);
        if (count.ok()) {
            if (used)
                *used = ListingPlan::Ranges;
            return count;
        }
    }
    if (used)
        *used = ListingPlan::Original;
    return queryInt(db, originalCountSql(), conditionArgs(terms));
}

} // namespace catalogue
