#pragma once
// The calculator's search results: the texts of one card, their layout and the card's frame;
// CardListModel holds the loaded medicines and CardDelegate paints the cards the view asks for.
#include "data/catalogue/medicine_model.h"
#include "ui/cards/card_delegate.h"
#include "ui/cards/card_list_model.h"
#include "ui/cards/card_run.h"

#include <QList>
#include <QRectF>

namespace vantel {

// The lines of one card, composed from MedicineTexts.
struct CalculateCard
{
    QString name;       // capitalised, "" when missing
    QString soldTimes;  // " (" + sold_times + ") ", 0 when missing
    QString arabic;     // "" when missing
    QString activeLine; // active + " (" + COMPANY + ")" when the company is not empty
    QString unitsLine;  // units + " units * u. price: " + unit price (2 places) + " L.E."
    QString price;      // pack price (1 place) + " L.E."
    QString oldPrice;   // oldprice + " L.E." (struck through), or "" when there is none

    static CalculateCard from(const MedicineModel& medicine);
    // Everything the card shows, line by line (what screen readers announce).
    QString text() const;
    // The runs of a card filling `card`: English name first, price at the end, whatever the
    // window's direction.
    QList<CardRun> layout(const QRectF& card) const;
    static int height();
    // The frame: darker under the mouse or when chosen with Up/Down.
    static CardDelegate::Look look();
};

// The calculator's results: the first page of an answer, the rest as the list scrolls.
using CalculateResultsModel = CardListModel<CalculateCard>;

} // namespace vantel

Q_DECLARE_METATYPE(vantel::CalculateCard)
