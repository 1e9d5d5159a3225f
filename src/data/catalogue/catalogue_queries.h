#pragma once
// The catalogue's single-record statements and the small readers behind them, one function each.
// They run on the database thread with an open connection and report every failure as a value;
// DatabaseHelper wraps them in futures and decides which failures become an empty result. The
// listings (search, pages, counts, calculator, uses) are CatalogueListing's (catalogue_listing.h).
#include "data/catalogue/calculator_page.h"
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

struct sqlite3;

namespace vantel {

namespace catalogue {

// original_id 0 → "custom_druglist"; anything else → "druglist".
QString tableFor(qint64 originalId);
QString tableName(CatalogueTable table);
CatalogueTable tableOf(qint64 originalId);

// Runs `sql` with `args` bound in order (1-based) and collects every row.
DbResult<QList<QVariantMap>> queryMaps(sqlite3* db, const QString& sql, const QVariantList& args = {});
// As queryMaps, each row converted with MedicineModel::fromMap; one bad row fails the whole call.
DbResult<QList<MedicineModel>> queryModels(sqlite3* db, const QString& sql, const QVariantList& args = {});
// Runs a statement without rows; yields sqlite3_changes64.
DbResult<qint64> execChanges(sqlite3* db, const QString& sql, const QVariantList& args = {});

// Converts rows with MedicineModel::fromMap; one bad row fails the whole call.
DbResult<QList<MedicineModel>> toModels(const DbResult<QList<QVariantMap>>& rows);

// Rows of both catalogue tables.
DbResult<qint64> totalCount(sqlite3* db);
// The record comes back with its source set to `table`.
DbResult<std::optional<MedicineModel>> byId(sqlite3* db, qint64 id, CatalogueTable table);
DbResult<std::optional<MedicineModel>> byId(sqlite3* db, qint64 id, qint64 originalId);
// The new row's id; 0 when the statement inserted no row (a trigger may drop it).
DbResult<qint64> insertCustom(sqlite3* db, const MedicineModel& record);
// Writes into the record's table (MedicineModel::table()); yields the number of rows changed.
DbResult<qint64> update(sqlite3* db, const MedicineModel& record);
DbResult<qint64> remove(sqlite3* db, qint64 id, CatalogueTable table);
DbResult<qint64> remove(sqlite3* db, qint64 id, qint64 originalId);

// The medicines whose stored price is no amount (numtext::priceValue reads it as 0: absent,
// empty, "١٢٫٥", "12ab", "NaN"): how many in both tables, and the first `limit` of them with their
// table set, own medicines first, each table by name.
DbResult<CalculatorPage> unreadablePrices(sqlite3* db, qint64 limit);

} // namespace catalogue

} // namespace vantel
