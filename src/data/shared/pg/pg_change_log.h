#pragma once
// The server's record of which rows each version of a mirrored table changed, so that a counter
// whose copy is a few versions behind reads only those rows again (pg_table_reader.h).
//
// vantel_changes holds (table, version, row id) for every row a write of this program sends by
// changeset, inserted, updated or deleted, in the transaction that moves the table's version. Two
// columns of vantel_tables say how far the record reaches: log_version is the last version whose
// rows were recorded, log_from the version up to which it is not complete (the table replaced
// whole, entries pruned, or a version moved by something that records nothing: a program from
// before the record, a statement typed on the server). A copy read at version v may catch up with
// the server's version V by key when log_version = V and log_from <= v <= V; else it reads the
// table whole. Every statement runs on the caller's connection, inside the caller's transaction.
#include "data/db/db_result.h"
#include "data/shared/server_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vantel {

namespace shareddb {

class PgConnection;

class ChangeLog
{
public:
    // The record's table and columns, made on a new server and added to an existing one alike
    // (IF NOT EXISTS), under the caller's schema lock.
    static QStringList schemaStatements();
    // A write's claim on `table` ($1): moves its version on from $2 and sets its id counter to
    // $3; no row when another counter moved the version first. `recorded`: the write sends rows
    // by changeset and records their keys; otherwise it replaces the table whole and the record
    // starts again after it.
    static QString claimSql(bool recorded);
    // After the claim: records `keys` as changed by `version` of `table` (replaced whole: drops
    // what the record held for it) and, as `pruning` says, prunes the oldest entries.
    static DbStatus record(PgConnection& pg, const QString& table, qint64 version, const QList<qint64>& keys,
                           bool replaced, const ChangeLogPruning& pruning);
};

} // namespace shareddb

} // namespace vantel
