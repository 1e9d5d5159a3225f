#pragma once
// Brings a mirrored table of the copy up to the server's version, from one snapshot of the server:
// only the rows changed since the copy's version when the change log reaches back that far
// (pg_change_log.h) and they are few beside the table, else the whole table, as at the start.
// Either way the copy ends as a whole read would leave it: the same rows and values, id counter
// and indexes. The catalogue index (catalogue_index.h) sees the copy's change count move and
// reads itself again.
#include "data/db/db_result.h"
#include "data/shared/shared_store.h"

#include <QString>

struct sqlite3;

namespace vantel {

namespace shareddb {

class PgConnection;

class TableReader
{
public:
    explicit TableReader(PgConnection& pg)
        : _pg(pg)
    {
    }
    // Reads `table` into `mirror`; `known` is the version the copy holds (-1: none, or one not to
    // be trusted). Answers the version read.
    DbResult<qint64> read(sqlite3* mirror, const QString& table, qint64 known);
    const ReadCounts& counts() const { return _counts; }

private:
    // Inside the snapshot and the copy's transaction.
    DbStatus readWhole(sqlite3* mirror, const QString& table);
    DbStatus readChanged(sqlite3* mirror, const QString& table, qint64 known);

    PgConnection& _pg;
    ReadCounts _counts;
};

} // namespace shareddb

} // namespace vantel
