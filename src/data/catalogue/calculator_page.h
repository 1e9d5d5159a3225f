#pragma once
// One page of the calculator's search: the records shown and how many the whole answer holds.
#include "data/catalogue/medicine_model.h"

#include <QList>

namespace vantel {

namespace catalogue {

struct CalculatorPage
{
    QList<MedicineModel> records;
    qint64 total = 0;
};

// The calculator shows this many results at once and asks for as many more as the list scrolls.
inline constexpr qint64 kCalculatorPageSize = 60;

} // namespace catalogue

} // namespace vantel
