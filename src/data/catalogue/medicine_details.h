#pragma once
// A medicine's details page in one read: the record, its price history and the alternatives
// with the same active ingredient.
#include "data/catalogue/medicine_model.h"
#include "data/catalogue/price_history.h"
#include "data/db/db_result.h"

#include <QList>
#include <optional>

struct sqlite3;

namespace vantel {

namespace catalogue {

struct MedicineDetails
{
    std::optional<MedicineModel> record;
    QList<MedicineModel> alternatives;
    QList<pricehistory::Entry> priceHistory; // oldest first
};

// Database thread. `originalId` 0 reads custom_druglist, anything else druglist; no row gives
// details without a record.
DbResult<MedicineDetails> readDetails(sqlite3* db, qint64 medicineId, qint64 originalId);
const QString& alternativesSql();

} // namespace catalogue

} // namespace vantel
