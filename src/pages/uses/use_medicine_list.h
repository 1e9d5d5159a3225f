#pragma once
// The medicines of one use category as a list: the card texts (worked out once per record), their
// layout and the card's frame; CardListModel carries them and CardDelegate paints only the cards
// the view asks for.
#include "data/catalogue/medicine_model.h"
#include "ui/cards/card_delegate.h"
#include "ui/cards/card_list_model.h"
#include "ui/cards/card_run.h"

#include <QList>
#include <QRectF>

namespace vantel {

// The lines of one card, composed from MedicineTexts.
struct UseMedicineCard
{
    QString name;   // trade name with its first letter in upper case
    QString sold;   // " (" + sold_times + ")", 0 when missing
    QString arabic; // Arabic name, empty when missing
    QString price;  // one decimal, exact halves up, + " L.E."

    static UseMedicineCard from(const MedicineModel& record);
    // Everything the card shows, line by line (what screen readers announce).
    QString text() const;
    // The runs of a card filling `card`: the name block first, the price last, whatever the
    // window's direction.
    QList<CardRun> layout(const QRectF& card) const;
    static int height();
    // The frame: darker under the mouse, a teal outline with the focus.
    static CardDelegate::Look look();
};

// The category's medicines: the first page at once, the rest as the list scrolls.
using UseMedicineListModel = CardListModel<UseMedicineCard>;

} // namespace vantel

Q_DECLARE_METATYPE(vantel::UseMedicineCard)
