#include "data/catalogue/medicine_details.h"

#include "data/db/statement.h"
#include "util/debug_log.h"

namespace vantel {

namespace catalogue {

namespace {

// Reads every row of a prepared statement; false on a statement error.
bool readRows(Statement& statement, QList<QVariantMap>& rows)
{
    while (statement.step())
        rows.append(statement.rowMap());
    return statement.ok();
}

} // namespace

const QString& alternativesSql()
{
    static const QString sql =
        QStringList{
            QStringLiteral("SELECT * FROM druglist WHERE active = ? AND (original_id != ? OR original_id IS NULL)"),
            QStringLiteral("UNION ALL"),
            QStringLiteral("SELECT * FROM custom_druglist WHERE active = ? AND id != ?"),
            QStringLiteral("LIMIT 12"),
        }
            .join(QLatin1Char('\n'));
    return sql;
}

DbResult<MedicineDetails> readDetails(sqlite3* db, qint64 medicineId, qint64 originalId)
{
    MedicineDetails details;
    // The table comes from a fixed pair of names, never from outside text.
    const QString table = originalId != 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist");
    QList<QVariantMap> rows;
    {
        Statement select(db, QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table));
        if (!select.ok())
            return DbResult<MedicineDetails>::fail(select.failure());
        select.bind(1, medicineId);
        if (!readRows(select, rows))
            return DbResult<MedicineDetails>::fail(select.failure());
    }
    if (rows.isEmpty())
        return DbResult<MedicineDetails>::of(details);

    QString error;
    details.record = MedicineModel::fromMap(rows.first(), &error);
    if (!details.record)
        return DbResult<MedicineDetails>::fail(error);

    // The table the record was read from decides under which key its price changes are filed.
    MedicineModel filed = *details.record;
    filed.source = originalId != 0 ? CatalogueTable::Druglist : CatalogueTable::Custom;
    DbResult<QList<pricehistory::Entry>> history = pricehistory::forMedicine(db, filed);
    if (history.ok())
        details.priceHistory = std::move(history.value);
    else // the medicine matters more than its past prices
        debuglog::write(QStringLiteral("Price history not read: ") + history.sentence());

    const OptText& active = details.record->active;
    if (!active || active->isEmpty())
        return DbResult<MedicineDetails>::of(details);

    Statement alternatives(db, alternativesSql());
    if (!alternatives.ok())
        return DbResult<MedicineDetails>::fail(alternatives.failure());
    alternatives.bind(1, *active);
    alternatives.bind(2, originalId != 0 ? originalId : qint64(-1));
    alternatives.bind(3, *active);
    alternatives.bind(4, medicineId);
    rows.clear();
    if (!readRows(alternatives, rows))
        return DbResult<MedicineDetails>::fail(alternatives.failure());
    for (const QVariantMap& row : rows) {
        // One malformed neighbour must not hide the medicine itself.
        if (std::optional<MedicineModel> alternative = MedicineModel::fromMap(row, &error))
            details.alternatives.append(*alternative);
        else
            debuglog::write(QStringLiteral("Skipped an alternative: ") + error);
    }
    return DbResult<MedicineDetails>::of(details);
}

} // namespace catalogue

} // namespace vantel
