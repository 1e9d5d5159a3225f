#pragma once
// Reading catalogue rows, the last step of a listing: the rows of the keys a plan found, or the
// rows of a whole statement (the reference statement), either as column → value maps or straight
// into MedicineModel records (the quick search and the management table read up to 200 rows per
// keystroke; a map per row costs more than the row itself). Database thread only.
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"
#include "data/search/catalogue_keys.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;

namespace vantel {

namespace catalogue {

// Runs a statement and keeps the first `columns` columns of every row (all when < 0).
DbResult<QList<QVariantMap>> collectRows(sqlite3* db, const QString& sql, const QVariantList& args, int columns = -1);

// The full rows (SELECT *) of `keys`, in the order of `keys`; a key without a row is an error.
DbResult<QList<QVariantMap>> rowMapsOf(sqlite3* db, const QList<TableKey>& keys);
// The same rows as records, with exactly the rules of MedicineModel::fromMap: an integer column
// holding anything but an integer or NULL, or a text column holding anything but text or NULL,
// fails the whole call.
DbResult<QList<MedicineModel>> recordsOf(sqlite3* db, const QList<TableKey>& keys);
// The rows of a statement as records, by the same rules; columns that are not catalogue columns
// (the reference statements' listing_table) are left out.
DbResult<QList<MedicineModel>> recordsOf(sqlite3* db, const QString& sql, const QVariantList& args);

} // namespace catalogue

} // namespace vantel
