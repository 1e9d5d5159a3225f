#pragma once
// The catalogue statements, one small function each. They run on the database thread with an
// open connection and report every failure as a value; DatabaseHelper wraps them in futures and
// decides which failures become an empty result. Keeping each statement in its own function lets
// a statement be tuned without touching the callers.
#include "data/database_helper.h"
#include "data/medicine_model.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

struct sqlite3;

namespace catalogue {

// The forms of a typed search text. Nothing is escaped: "%" and "_" stay LIKE wildcards.
struct SearchTerms
{
    QString trimmed;     // white space removed at both ends
    QString lowerPrefix; // trimmed, lower case, + "%"
    QString prefix;      // trimmed, unchanged, + "%"
    static SearchTerms from(const QString& text);
};

// original_id 0 → "custom_druglist"; anything else → "druglist".
QString tableFor(qint64 originalId);

// Runs `sql` with `args` bound in order (1-based) and collects every row.
DbResult<QList<QVariantMap>> queryMaps(sqlite3* db, const QString& sql, const QVariantList& args = {});
// As queryMaps, each row converted with MedicineModel::fromMap; one bad row fails the whole call.
DbResult<QList<MedicineModel>> queryModels(sqlite3* db, const QString& sql, const QVariantList& args = {});
// The first value of the first row as an integer (no row or NULL → 0).
DbResult<qint64> queryInt(sqlite3* db, const QString& sql, const QVariantList& args = {});
// Runs a statement without rows; yields sqlite3_changes64.
DbResult<qint64> execChanges(sqlite3* db, const QString& sql, const QVariantList& args = {});

// Converts rows with MedicineModel::fromMap; one bad row fails the whole call.
DbResult<QList<MedicineModel>> toModels(const DbResult<QList<QVariantMap>>& rows);

DbResult<QList<MedicineModel>> search(sqlite3* db, const SearchTerms& terms);
DbResult<QList<MedicineModel>> page(sqlite3* db, qint64 offset, const SearchTerms& terms);
DbResult<qint64> filteredCount(sqlite3* db, const SearchTerms& terms);
DbResult<qint64> totalCount(sqlite3* db);
DbResult<std::optional<MedicineModel>> byId(sqlite3* db, qint64 id, qint64 originalId);
DbResult<QList<MedicineModel>> uses(sqlite3* db, const QString& term);
DbResult<QList<QVariantMap>> mapsCalculate(sqlite3* db, const SearchTerms& terms);
DbResult<qint64> insertCustom(sqlite3* db, const MedicineModel& record);
DbResult<qint64> update(sqlite3* db, const MedicineModel& record);
DbResult<qint64> remove(sqlite3* db, qint64 id, qint64 originalId);

// Page size of the management table.
inline constexpr qint64 kPageSize = 15;
// Upper bound of one quick-search answer.
inline constexpr qint64 kSearchLimit = 200;

} // namespace catalogue
