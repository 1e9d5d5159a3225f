#pragma once
// Reading catalogue rows: whole statements into column → value maps, and single rows by key,
// either as maps or straight into MedicineModel records (the quick search and the management
// table read up to 200 rows per keystroke; a map per row costs more than the row itself).
// Database thread only.
#include "data/database_helper.h"
#include "data/medicine_model.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;

namespace catalogue {

// A row of one of the catalogue tables.
struct TableKey
{
    int table = 0; // 0 druglist, 1 custom_druglist
    qint64 id = 0;
};

// Runs a statement and keeps the first `columns` columns of every row (all when < 0).
DbResult<QList<QVariantMap>> collectRows(sqlite3* db, const QString& sql, const QVariantList& args, int columns = -1);

// The full rows (SELECT *) of `keys`, in the order of `keys`; a key without a row is an error.
DbResult<QList<QVariantMap>> rowMapsOf(sqlite3* db, const QList<TableKey>& keys);
// The same rows as records, with exactly the rules of MedicineModel::fromMap: an integer column
// holding anything but an integer or NULL, or a text column holding anything but text or NULL,
// fails the whole call.
DbResult<QList<MedicineModel>> recordsOf(sqlite3* db, const QList<TableKey>& keys);

} // namespace catalogue
