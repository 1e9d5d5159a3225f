#pragma once
// The record of every price change: each instant update and each edit of a price adds one row per
// medicine whose price moved. Kept in its own table beside the catalogue, created after the
// schema with IF NOT EXISTS, so older files gain it at their next opening.
//
// A medicine of the main catalogue is known by its vendor id (original_id), which survives the
// rebuilds that renumber druglist; one without a vendor id by its name. A user's own medicine is
// known by its row id.
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <vector>

struct sqlite3;

namespace vantel {

namespace pricehistory {

enum class Source { Update, Edit };

struct Change
{
    CatalogueTable table = CatalogueTable::Druglist;
    OptInt key; // original_id (main catalogue) or id (own medicines); absent: known by name
    OptText name;
    OptText oldPrice;
    OptText newPrice;
};

struct Entry
{
    QDateTime changedAt; // local time
    OptText oldPrice;
    OptText newPrice;
    Source source = Source::Update;
};

// Database thread: the table and its index (IF NOT EXISTS).
DbStatus createTable(sqlite3* db);

// The key a record is filed under.
Change changeFor(const MedicineModel& record, OptText oldPrice, OptText newPrice);

// Adds the changes with one prepared statement; the caller holds the transaction. `batch` is the
// time stamp (ISO 8601, local time) that every row of one update shares.
DbStatus record(sqlite3* db, const std::vector<Change>& changes, Source source, const QString& batch);

// Removes the rows of one update (its undo puts the old prices back).
DbStatus forgetUpdate(sqlite3* db, const QString& batch);

// The medicine's changes, oldest first.
DbResult<QList<Entry>> forMedicine(sqlite3* db, const MedicineModel& record);

// updateMedicine's statement and, when the price text changed, its history row, in one
// transaction. Yields the number of rows changed.
DbResult<qint64> updateRecordingPrice(sqlite3* db, const MedicineModel& record);

// The batch stamp for a change made now.
QString stampNow();

} // namespace pricehistory

} // namespace vantel
