/*
 * Reads stored values out of SQLite and puts catalogue rows in order, so that sorting in memory
 * agrees with the database's ORDER BY. A column becomes a SortValue, compareAscending ranks two of
 * them by storage kind and then by content, and listedBefore turns that result round and breaks
 * ties by table and id. The functions share no state.
 */
#include "data/search/catalogue_keys.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace vantel {

namespace catalogue {

namespace {

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    // The common length decides first, then the shorter array sorts first: "ab" comes before
    // "abc". memcmp is skipped when either is empty.
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// An integer against a real, exactly (a double cannot hold every 64-bit integer), as SQLite does.
int compareIntegerReal(qint64 i, double r)
{
    // These two bounds, -2^63 and 2^63, keep the cast below defined; a real outside them is beyond
    // every qint64.
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const qint64 y = qint64(r);
    if (i < y)
        return -1;
    if (i > y)
        return 1;
    // The whole parts are equal here, so only a fraction can decide: 3 against 3.5 truncates to 3
    // and 3, then 3.0 < 3.5 gives -1.
    const double s = double(i);
    if (s < r)
        return -1;
    if (s > r)
        return 1;
    return 0;
}

// Integer and Real share a rank so that they go on to be compared by value.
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
        // The bytes are copied, so the value outlives the statement's next step.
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
        // The operands are swapped for the helper, so its sign is turned back.
        if (b.kind == SortValue::Integer)
            return -compareIntegerReal(b.integer, a.real);
        return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
    case SortValue::Text:
    case SortValue::Blob:
        return compareBytes(a.bytes, b.bytes);
    }
    return 0;
}

bool keyedBefore(const TableKey& a, const TableKey& b) { return a.table != b.table ? a.table < b.table : a.id < b.id; }

void sortKeys(std::vector<TableKey>& keys)
{
    std::sort(keys.begin(), keys.end(), keyedBefore);
    // std::unique removes only neighbours, hence the sort first.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

bool listedBefore(const RowKey& a, const RowKey& b)
{
    const int c = compareAscending(a.sold, b.sold);
    // NULL has the lowest rank, so the reversal puts it last.
    if (c != 0)
        return c > 0; // highest first
    if (a.table != b.table)
        return a.table < b.table;
    return a.id < b.id;
}

} // namespace catalogue

} // namespace vantel
