#pragma once
// The keys (table, id) of catalogue rows and the listing order: sold_times highest first (NULL
// last), then druglist before custom_druglist, then id. Database thread only.
#include <QByteArray>
#include <QtGlobal>
#include <vector>

struct sqlite3_stmt;

namespace vantel {

namespace catalogue {

// A row of one of the catalogue tables.
struct TableKey
{
    int table = 0; // 0 druglist, 1 custom_druglist
    qint64 id = 0;
    bool operator==(const TableKey&) const = default;
};
// By table, then id.
bool keyedBefore(const TableKey& a, const TableKey& b);
// `keys` in that order, each once.
void sortKeys(std::vector<TableKey>& keys);

// One stored sold_times value with its storage kind, ordered exactly as SQLite orders the column
// (BINARY collation): NULL, then numbers (integers and reals compared by value), then text (by
// bytes), then BLOBs (by bytes).
struct SortValue
{
    enum Kind { Null, Integer, Real, Text, Blob } kind = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
    static SortValue fromColumn(sqlite3_stmt* st, int column);
};
// <0, 0, >0 as SQLite's ascending order.
int compareAscending(const SortValue& a, const SortValue& b);

struct RowKey
{
    int table = 0; // 0 druglist, 1 custom_druglist
    qint64 id = 0;
    SortValue sold;
};
// The listing order.
bool listedBefore(const RowKey& a, const RowKey& b);

} // namespace catalogue

} // namespace vantel
