#pragma once
// The display texts of one medicine record, worked out in one place for every card, row and
// table that shows a medicine: names, counts, prices and the update date.
#include "data/catalogue/medicine_model.h"

#include <QString>

namespace vantel {

// `text` with its first letter in upper case and the rest unchanged. The first letter is a whole
// code point (a surrogate pair stays one letter) and takes its full upper case, which may be
// longer ("ßa" → "SSa").
QString capitalizeFirst(const QString& text);

struct MedicineTexts
{
    QString name;           // as stored, "" when missing
    QString displayName;    // `name` with its first letter in upper case
    QString soldTimes;      // the count, "0" when missing
    QString arabic;         // "" when missing
    QString active;         // "" when missing
    QString company;        // as stored, "" when missing
    QString units;          // the count as stored, "1" when missing
    QString unitPrice;      // price ÷ units (missing or non-positive units count as 1), two places
    QString price;          // pack price with one place + " L.E." (0 when missing or not a number)
    QString oldPrice;       // oldprice + " L.E.", "" when there is none
    QString storedPrice;    // price as stored, "" when missing
    QString storedOldPrice; // oldprice as stored, "" when missing
    QString listedPrice;    // price as stored + " L.E" (the management table's form), "" when missing
    QString date;           // Date_updated as local "dd/MM/yyyy", "" when missing or unreadable
    QString barcode;        // "" when missing

    static MedicineTexts from(const MedicineModel& record);

    // " (" + company in capitals + ")", or "" without a company.
    QString companySuffix() const;
    // units + " units * u. price: " + unit price + " L.E."
    QString unitsLine() const;
};

} // namespace vantel

Q_DECLARE_METATYPE(vantel::MedicineTexts)
