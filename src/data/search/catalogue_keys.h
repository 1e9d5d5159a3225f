#pragma once
// Finding the keys (table, id) of the rows a listing shows, from index entries alone, in listing
// order: sold_times highest first (NULL last), then druglist before custom_druglist, then id. The
// listing (catalogue_listing.cpp) chooses which finder answers; the rows are read afterwards
// (catalogue_rows.cpp). Database thread only.
#include "data/db/db_result.h"
#include "data/search/catalogue_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace catalogue {

// A row of one of the catalogue tables.
struct TableKey
{
    int table = 0; // 0 druglist, 1 custom_druglist
    qint64 id = 0;
};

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
// The listing order: sold_times highest first (NULL last), then druglist before custom_druglist,
// then id.
bool listedBefore(const RowKey& a, const RowKey& b);

// Every row that matches the search condition, read from the index entries of the NOCASE name and
// Arabic indexes and the barcode indexes, each row once. Stops and returns false as soon as more
// than `cap` rows matched (cap < 0: no limit).
DbResult<bool> collectMatches(sqlite3* db, const SearchTerms& terms, qint64 cap, std::vector<RowKey>& out);

// The number of rows that match the search condition, from the same indexes without reading
// their entries where only one part of the condition matches.
DbResult<qint64> countMatches(sqlite3* db, const SearchTerms& terms);

// Sorts the keys into listing order far enough to yield rows offset … offset+limit-1, and returns
// those.
QList<TableKey> pageOf(std::vector<RowKey> keys, qint64 limit, qint64 offset);

// The unfiltered listing, rows offset … offset+limit-1, walking the sold_times indexes.
DbResult<QList<TableKey>> wholeListingKeys(sqlite3* db, qint64 limit, qint64 offset);
// The walk: rows in listing order from the top of the sold_times indexes, whose entries carry
// every column of the condition, stopping after offset+limit matches. `budgetOps` > 0 stops it
// after that many SQLite instructions; `exhausted` (optional) then says so.
DbResult<QList<TableKey>> walkKeys(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset,
                                   qint64 budgetOps = 0, bool* exhausted = nullptr);
// The ranges: every match from the name/Arabic/barcode indexes, sorted, the wanted ones kept.
DbResult<QList<TableKey>> rangeKeys(sqlite3* db, const SearchTerms& terms, qint64 limit, qint64 offset);

} // namespace catalogue
