/*
 * Turns a record's optional fields into ready strings in a single pass, replacing missing values
 * with defaults, so that views need no null checks. from() fills the struct, and the two line
 * builders combine fields already set there.
 */
#include "ui/text/medicine_texts.h"

#include "util/text/date_text.h"
#include "util/text/number_text.h"

namespace vantel {

QString capitalizeFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A surrogate pair takes two QChars; cutting after one would split the letter before toUpper()
    // sees it.
    const qsizetype firstLength =
        (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()) ? 2 : 1;
    return text.left(firstLength).toUpper() + text.mid(firstLength);
}

MedicineTexts MedicineTexts::from(const MedicineModel& record)
{
    MedicineTexts t;
    t.name = record.name.value_or(QString());
    t.displayName = capitalizeFirst(t.name);
    t.soldTimes = QString::number(record.sold_times.value_or(0));
    t.arabic = record.arabic.value_or(QString());
    t.active = record.active.value_or(QString());
    t.company = record.company.value_or(QString());
    t.units = QString::number(record.units.value_or(1));
    const double price = numtext::priceValue(record.price);
    // The raw count is passed on, not the text in `units`: with 0 units the text reads "0" while
    // the unit price divides by 1. A price of 45.5 for 2 units gives "22.75".
    t.unitPrice = numtext::fixed(numtext::unitPrice(price, record.units), 2);
    t.price = numtext::fixed(price, 1) + QStringLiteral(" L.E.");
    t.storedPrice = record.price.value_or(QString());
    t.storedOldPrice = record.oldprice.value_or(QString());
    if (record.price)
        t.listedPrice = *record.price + QStringLiteral(" L.E");
    if (!t.storedOldPrice.isEmpty())
        t.oldPrice = t.storedOldPrice + QStringLiteral(" L.E.");
    t.date = datetext::dateFromEpochText(record.Date_updated);
    t.barcode = record.barcode.value_or(QString());
    return t;
}

QString MedicineTexts::companySuffix() const
{
    return company.isEmpty() ? QString() : QStringLiteral(" (") + company.toUpper() + QStringLiteral(")");
}

QString MedicineTexts::unitsLine() const
{
    return units + QStringLiteral(" units * u. price: ") + unitPrice + QStringLiteral(" L.E.");
}

} // namespace vantel
