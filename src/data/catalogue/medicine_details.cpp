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

// Both tables' candidates, each row marked with its table (`own` 1: custom_druglist). Parameters:
// ?1 the active ingredient, ?2 and ?3 the row left out of druglist and of custom_druglist (NULL
// leaves none out), ?4 the limit, ?5 the offset. price_value is the program's own (sql_functions.h).
const QString& alternativesSql(AlternativesOrder order)
{
    static const auto build = [](const char* orderBy) {
        return QStringList{
            QStringLiteral("SELECT * FROM ("),
            QStringLiteral("SELECT *, 0 AS own FROM druglist WHERE active = ?1 AND id IS NOT ?2"),
            QStringLiteral("UNION ALL"),
            QStringLiteral("SELECT *, 1 AS own FROM custom_druglist WHERE active = ?1 AND id IS NOT ?3)"),
            QStringLiteral("ORDER BY ") + QLatin1String(orderBy),
            QStringLiteral("LIMIT ?4 OFFSET ?5"),
        }
            .join(QLatin1Char('\n'));
    };
    static const QString cheapest = build("price_value(price) IS NULL, price_value(price), name IS NULL, "
                                          "name COLLATE NOCASE, name, own, id");
    static const QString byName = build("name IS NULL, name COLLATE NOCASE, name, price_value(price) IS NULL, "
                                        "price_value(price), own, id");
    return order == AlternativesOrder::Cheapest ? cheapest : byName;
}

const QString& alternativesCountSql()
{
    static const QString sql =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist WHERE active = ?1 AND id IS NOT ?2) + "
                       "(SELECT COUNT(*) FROM custom_druglist WHERE active = ?1 AND id IS NOT ?3)");
    return sql;
}

QVariant leftOut(const AlternativesOf& of, CatalogueTable table)
{
    return of.table == table ? QVariant(of.id) : QVariant();
}

} // namespace

DbResult<CalculatorPage> readAlternatives(sqlite3* db, const AlternativesOf& of, AlternativesOrder order, qint64 offset,
                                          qint64 limit)
{
    const QVariant druglistOut = leftOut(of, CatalogueTable::Druglist);
    const QVariant customOut = leftOut(of, CatalogueTable::Custom);
    const DbResult<qint64> total = queryInt(db, alternativesCountSql(), {of.active, druglistOut, customOut});
    if (!total.ok())
        return DbResult<CalculatorPage>::fail(total.failure);

    Statement select(db, alternativesSql(order));
    if (!select.bindAll({of.active, druglistOut, customOut, limit, offset}))
        return DbResult<CalculatorPage>::fail(select.failure());
    QList<QVariantMap> rows;
    if (!readRows(select, rows))
        return DbResult<CalculatorPage>::fail(select.failure());

    CalculatorPage page;
    page.total = total.value;
    for (const QVariantMap& row : rows) {
        QString error;
        std::optional<MedicineModel> alternative = MedicineModel::fromMap(row, &error);
        // Left out, the rows after it would shift between pages: the page fails instead.
        if (!alternative) {
            debuglog::write(QStringLiteral("Alternative not read: ") + error);
            return DbResult<CalculatorPage>::fail(DbFailure{
                DbFailureKind::Other,
                QStringLiteral("تعذّر قراءة البدائل: أحدها مسجل ببيانات غير سليمة في قاعدة البيانات."), error});
        }
        alternative->source =
            row.value(QStringLiteral("own")).toLongLong() == 1 ? CatalogueTable::Custom : CatalogueTable::Druglist;
        page.records.append(std::move(*alternative));
    }
    return DbResult<CalculatorPage>::of(page);
}

DbResult<MedicineDetails> readDetails(sqlite3* db, qint64 medicineId, qint64 originalId)
{
    MedicineDetails details;
    const CatalogueTable source = originalId != 0 ? CatalogueTable::Druglist : CatalogueTable::Custom;
    // The table comes from a fixed pair of names, never from outside text.
    const QString table =
        source == CatalogueTable::Druglist ? QStringLiteral("druglist") : QStringLiteral("custom_druglist");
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
    filed.source = source;
    DbResult<QList<pricehistory::Entry>> history = pricehistory::forMedicine(db, filed);
    if (history.ok())
        details.priceHistory = std::move(history.value);
    else // the medicine matters more than its past prices
        debuglog::write(QStringLiteral("Price history not read: ") + history.sentence());

    const OptText& active = details.record->active;
    if (!active || active->isEmpty())
        return DbResult<MedicineDetails>::of(details);

    const AlternativesOf of{*active, source, medicineId};
    DbResult<CalculatorPage> first = readAlternatives(db, of, AlternativesOrder::Cheapest, 0, kAlternativesPageSize);
    // The medicine matters more than its alternatives: their failure is shown in their place.
    if (!first.ok()) {
        details.alternativesFailure = first.sentence();
        return DbResult<MedicineDetails>::of(details);
    }
    details.alternatives = std::move(first.value.records);
    details.alternativesTotal = first.value.total;
    details.alternativesOf = of;
    return DbResult<MedicineDetails>::of(details);
}

} // namespace catalogue

} // namespace vantel
