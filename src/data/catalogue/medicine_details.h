#pragma once
// A medicine's details page in one read: the record, its price history and the first alternatives
// with the same active ingredient; the rest of the alternatives page by page, in the order asked.
#include "data/catalogue/calculator_page.h"
#include "data/catalogue/medicine_model.h"
#include "data/catalogue/price_history.h"
#include "data/db/db_result.h"

#include <QList>
#include <optional>

struct sqlite3;

namespace vantel {

namespace catalogue {

// How the alternatives are listed. Cheapest: by the price read as a number (rows without one
// last), then by name; byName: by name, case aside. Ties go by table (the catalogue's first) and
// row id, so a page never repeats or skips a row of the one before.
enum class AlternativesOrder { Cheapest, ByName };

// The medicines of either table whose active ingredient is exactly `active`, but for the record
// itself (row `id` of `table`).
struct AlternativesOf
{
    QString active;
    CatalogueTable table = CatalogueTable::Druglist;
    qint64 id = 0;
};

// The details page shows this many alternatives at once and asks for as many more as its list
// scrolls.
inline constexpr qint64 kAlternativesPageSize = 12;

struct MedicineDetails
{
    std::optional<MedicineModel> record;
    // The first page of the alternatives, cheapest first, how many there are in all and what the
    // next pages are asked with; none (and no `alternativesOf`) when the record has no active
    // ingredient or they could not be read.
    QList<MedicineModel> alternatives;
    qint64 alternativesTotal = 0;
    std::optional<AlternativesOf> alternativesOf;
    QString alternativesFailure;             // when they could not be read: what the user reads in their place
    QList<pricehistory::Entry> priceHistory; // oldest first
};

// Database thread. `originalId` 0 reads custom_druglist, anything else druglist; no row gives
// details without a record.
DbResult<MedicineDetails> readDetails(sqlite3* db, qint64 medicineId, qint64 originalId);

// Database thread. Rows offset … offset+limit-1 of the alternatives in `order`, each knowing its
// table, and the number of all of them. A malformed row is left out (and logged).
DbResult<CalculatorPage> readAlternatives(sqlite3* db, const AlternativesOf& of, AlternativesOrder order, qint64 offset,
                                          qint64 limit);

} // namespace catalogue

} // namespace vantel
