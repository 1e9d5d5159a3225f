#include "data/search/catalogue_keys.h"

#include "data/db/statement.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sqlite3.h>
#include <unordered_set>

namespace catalogue {

namespace {

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// An integer against a real, exactly (a double cannot hold every 64-bit integer), as SQLite does.
int compareIntegerReal(qint64 i, double r)
{
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const qint64 y = qint64(r);
    if (i < y)
        return -1;
    if (i > y)
        return 1;
    const double s = double(i);
    if (s < r)
        return -1;
    if (s > r)
        return 1;
    return 0;
}

int kindRank(SortValue::Kind k)
{
    switch (k) {
    case SortValue::Null:
        return 0;
    case SortValue::Integer:
    case SortValue::Real:
        return 1;
    case SortValue::Text:
        return 2;
    case SortValue::Blob:
        return 3;
    }
    return 0;
}

struct Term
{
    const char* column;
    const char* mainIndex;
    const char* customIndex;
    QString SearchTerms::*value;
};

// Each part of the condition "name LIKE lower-case prefix OR arabic LIKE prefix OR barcode = term
// OR barcode2 = term" on its own index. INDEXED BY keeps the planner on that index; the NOCASE
// indexes carry sold_times, so those reads never touch the table.
const Term kTerms[] = {
    {"name LIKE ?1", "idx_name_nocase", "idx_cust_name_nocase", &SearchTerms::lowerPrefix},
    {"arabic LIKE ?1", "idx_arabic_nocase", "idx_cust_arabic_nocase", &SearchTerms::prefix},
    {"barcode = ?1", "idx_barcode", "idx_cust_barcode", &SearchTerms::trimmed},
    {"barcode2 = ?1", "idx_barcode2", "idx_cust_barcode2", &SearchTerms::trimmed},
};

} // namespace

SortValue SortValue::fromColumn(sqlite3_stmt* st, int column)
{
    SortValue v;
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
        v.kind = Integer;
        v.integer = sqlite3_column_int64(st, column);
        break;
    case SQLITE_FLOAT:
        v.kind = Real;
        v.real = sqlite3_column_double(st, column);
        break;
    case SQLITE_TEXT:
        v.kind = Text;
        v.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
        break;
    case SQLITE_BLOB:
        v.kind = Blob;
        v.bytes =
            QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column));
        break;
    default:
        break;
    }
    return v;
}

int compareAscending(const SortValue& a, const SortValue& b)
{
    const int ra = kindRank(a.kind), rb = kindRank(b.kind);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (a.kind) {
    case SortValue::Null:
        return 0;
    case SortValue::Integer:
        if (b.kind == SortValue::Integer)
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        return compareIntegerReal(a.integer, b.real);
    case SortValue::Real:
        if (b.kind == SortValue::Integer)
            return -compareIntegerReal(b.integer, a.real);
        return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
    case SortValue::Text:
    case SortValue::Blob:
        return compareBytes(a.bytes, b.bytes);
    }
    return 0;
}

bool listedBefore(const RowKey& a, const RowKey& b)
{
    const int c = compareAscending(a.sold, b.sold);
    if (c != 0)
        return c > 0; // highest first
    if (a.table != b.table)
        return a.table < b.table;
    return a.id < b.id;
}

DbResult<bool> collectMatches(sqlite3* db, const SearchTerms& terms, qint64 cap, std::vector<RowKey>& out)
{
    for (int table = 0; table < 2; ++table) {
        // The ids taken from this table so far, needed only once a second part of the condition
        // matches too (a Latin text rarely matches an Arabic name, and the reverse).
        const size_t tableStart = out.size();
        std::unordered_set<qint64> seen;
        bool seenBuilt = false;
        for (const Term& term : kTerms) {
            const QString sql =
                QStringLiteral("SELECT id, sold_times FROM %1 INDEXED BY %2 WHERE %3")
                    .arg(table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist"),
                         QLatin1String(table == 0 ? term.mainIndex : term.customIndex), QLatin1String(term.column));
            Statement st(db, sql, Statement::kept);
            st.bind(1, terms.*(term.value));
            // Rows of earlier parts: this part's rows must be checked against them.
            const bool dedupe = out.size() > tableStart;
            while (st.step()) {
                const qint64 id = st.int64(0);
                if (dedupe) {
                    if (!seenBuilt) {
                        for (size_t i = tableStart; i < out.size(); ++i)
                            seen.insert(out[i].id);
                        seenBuilt = true;
                    }
                    if (!seen.insert(id).second)
                        continue; // matched an earlier part of the condition already
                }
                out.push_back({table, id, SortValue::fromColumn(st.handle(), 1)});
                if (cap >= 0 && qint64(out.size()) > cap)
                    return DbResult<bool>::of(false);
            }
            if (!st.ok())
                return DbResult<bool>::fail(st.failure());
        }
    }
    return DbResult<bool>::of(true);
}

DbResult<qint64> countMatches(sqlite3* db, const SearchTerms& terms)
{
    qint64 total = 0;
    for (int table = 0; table < 2; ++table) {
        const QString tableName = table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist");
        // Each part of the condition counted from its index alone; usually only one part matches.
        std::vector<const Term*> matching;
        qint64 sum = 0;
        for (const Term& term : kTerms) {
            Statement st(db,
                         QStringLiteral("SELECT COUNT(*) FROM %1 INDEXED BY %2 WHERE %3")
                             .arg(tableName, QLatin1String(table == 0 ? term.mainIndex : term.customIndex),
                                  QLatin1String(term.column)),
                         Statement::kept);
            st.bind(1, terms.*(term.value));
            const qint64 n = st.step() ? st.int64(0) : 0;
            if (!st.ok())
                return DbResult<qint64>::fail(st.failure());
            if (n > 0)
                matching.push_back(&term);
            sum += n;
        }
        if (matching.size() <= 1) {
            total += sum;
            continue;
        }
        // Several parts match: a row may match more than one of them, so count distinct ids.
        std::unordered_set<qint64> ids;
        for (const Term* term : matching) {
            Statement st(db,
                         QStringLiteral("SELECT id FROM %1 INDEXED BY %2 WHERE %3")
                             .arg(tableName, QLatin1String(table == 0 ? term->mainIndex : term->customIndex),
                                  QLatin1String(term->column)),
                         Statement::kept);
            st.bind(1, terms.*(term->value));
            while (st.step())
                ids.insert(st.int64(0));
            if (!st.ok())
                return DbResult<qint64>::fail(st.failure());
        }
        total += qint64(ids.size());
    }
    return DbResult<qint64>::of(total);
}

QList<TableKey> pageOf(std::vector<RowKey> keys, qint64 limit, qint64 offset)
{
    const qint64 size = qint64(keys.size());
    if (offset >= size || limit <= 0)
        return {};
    const qint64 end = std::min(size, offset + limit);
    std::partial_sort(keys.begin(), keys.begin() + end, keys.end(), listedBefore);
    QList<TableKey> page;
    page.reserve(end - offset);
    for (qint64 i = offset; i < end; ++i)
        page.append({keys[size_t(i)].table, keys[size_t(i)].id});
    return page;
}

namespace {

// The search condition on the columns that the sold_times index entries carry; numbered: ?1
// lower-case prefix, ?2 prefix, ?3 trimmed term. SQLite's LIKE already ignores the case of A–Z,
// so without LOWER() it selects the rows of "LOWER(name) LIKE ?" (the listing checks that it does).
const QString kFastCondition = QStringLiteral("WHERE name LIKE ?1 OR arabic LIKE ?2 OR barcode = ?3 OR barcode2 = ?3");

DbResult<QList<TableKey>> collectKeys(sqlite3* db, const QString& sql, const QVariantList& args, bool reversed)
{
    Statement st(db, sql, Statement::kept);
    if (!st.bindAll(args))
        return DbResult<QList<TableKey>>::fail(st.failure());
    QList<TableKey> keys;
    while (st.step())
        keys.append({int(st.int64(0)), st.int64(1)});
    if (!st.ok())
        return DbResult<QList<TableKey>>::fail(st.failure());
    if (reversed)
        std::reverse(keys.begin(), keys.end());
    return DbResult<QList<TableKey>>::of(std::move(keys));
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
    Statement st(db, sql, Statement::kept);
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
DbResult<QList<TableKey>> mergedKeys(sqlite3* db, qint64 mainRows, qint64 customRows, qint64 limit, qint64 offset)
{
    using R = DbResult<QList<TableKey>>;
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
    QList<TableKey> keys;
    size_t ai = 0;
    size_t bi = size_t(j);
    while (keys.size() < limit && (ai < a.value.size() || bi < b.size())) {
        const bool takeMain = bi >= b.size() || (ai < a.value.size() && listedBefore(a.value[ai], b[bi]));
        const RowKey& k = takeMain ? a.value[ai++] : b[bi++];
        keys.append({k.table, k.id});
    }
    return R::of(std::move(keys));
}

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

} // namespace

DbResult<QList<TableKey>> wholeListingKeys(sqlite3* db, qint64 limit, qint64 offset)
{
    qint64 main = 0;
    qint64 custom = 0;
    {
        Statement st(db,
                     QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist), (SELECT COUNT(*) FROM custom_druglist)"),
                     Statement::kept);
        if (!st.step())
            return DbResult<QList<TableKey>>::fail(st.ok() ? DbFailure{QStringLiteral("no counts"), {}} : st.failure());
        main = st.int64(0);
        custom = st.int64(1);
    }
    const qint64 total = main + custom;
    if (offset >= total || limit <= 0)
        return DbResult<QList<TableKey>>::of({});
    const qint64 end = std::min(total, offset + limit);
    // Past the middle the walk starts from the other end, so no page costs more than half the
    // catalogue.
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

DbResult<QList<TableKey>> walkKeys(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset, qint64 budgetOps,
                                   bool* exhausted)
{
    static const QString sql =
        QStringLiteral("SELECT 0, id, sold_times FROM druglist INDEXED BY idx_sold_times ") + kFastCondition +
        QStringLiteral(" UNION ALL SELECT 1, id, sold_times FROM custom_druglist INDEXED BY idx_cust_sold_times ") +
        kFastCondition + QStringLiteral(" ORDER BY 3 DESC, 1, 2 LIMIT ?4 OFFSET ?5");
    std::optional<StepBudget> budget;
    if (budgetOps > 0)
        budget.emplace(db, budgetOps);
    DbResult<QList<TableKey>> keys =
        collectKeys(db, sql, {terms.lowerPrefix, terms.prefix, terms.trimmed, limit, offset}, false);
    if (exhausted)
        *exhausted = budget && budget->exhausted() && !keys.ok();
    return keys;
}

DbResult<QList<TableKey>> rangeKeys(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset)
{
    std::vector<RowKey> matches;
    const DbResult<bool> done = collectMatches(db, terms, -1, matches);
    if (!done.ok())
        return DbResult<QList<TableKey>>::fail(done.failure());
    return DbResult<QList<TableKey>>::of(pageOf(std::move(matches), limit, offset));
}

} // namespace catalogue
