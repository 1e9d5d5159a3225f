#pragma once
// The quick search's answer: the records, and the text that found them when it is not the text
// as typed (its reading on the other keyboard layout, keyboard_layout.h).
#include "data/catalogue/medicine_model.h"

#include <QList>
#include <QString>

namespace vantel {

struct QuickSearchAnswer
{
    QList<MedicineModel> records;
    // Empty when the text as typed answered.
    QString reading;
};

} // namespace vantel
