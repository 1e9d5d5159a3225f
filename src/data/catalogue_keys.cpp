#include "data/catalogue_keys.h"

#include "data/catalogue_queries.h"
#include "data/statement.h"

#include <algorithm>
#include <cstring>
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
            Statement st(db, sql);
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
            Statement st(db, QStringLiteral("SELECT COUNT(*) FROM %1 INDEXED BY %2 WHERE %3")
                                 .arg(tableName, QLatin1String(table == 0 ? term.mainIndex : term.customIndex),
                                      QLatin1String(term.column)));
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
            Statement st(db, QStringLiteral("SELECT id FROM %1 INDEXED BY %2 WHERE %3")
                                 .arg(tableName, QLatin1String(table == 0 ? term->mainIndex : term->customIndex),
                                      QLatin1String(term->column)));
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

std::vector<RowKey> pageOf(std::vector<RowKey> keys, qint64 limit, qint64 offset)
{
    const qint64 size = qint64(keys.size());
    if (offset >= size || limit <= 0)
        return {};
    const qint64 end = std::min(size, offset + limit);
    std::partial_sort(keys.begin(), keys.begin() + end, keys.end(), listedBefore);
    return std::vector<RowKey>(std::make_move_iterator(keys.begin() + offset),
                               std::make_move_iterator(keys.begin() + end));
}

} // namespace catalogue
