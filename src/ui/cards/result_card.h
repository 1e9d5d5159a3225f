#pragma once
// The quick search's result card: its texts (taken from MedicineTexts once per record, when first
// shown), its layout into painted text runs and its frame; CardListModel carries the records and
// CardDelegate paints only the cards the view asks for.
#include "data/catalogue/medicine_model.h"
#include "ui/cards/card_delegate.h"
#include "ui/cards/card_list_model.h"
#include "ui/cards/card_run.h"

#include <QList>
#include <QRectF>

namespace vantel {

struct ResultCard
{
    QString name;      // line 1, bold dark blue
    QString soldTimes; // line 1 continued: " (" + sold_times + ") ", small red bold
    QString arabic;    // line 2, right to left at the left edge
    QString active;    // line 3, bold red, may be empty
    QString company;   // line 3 continued: " (" + COMPANY + ")" or empty, dark green
    QString units;     // line 4: the unit count as stored (1 when absent)
    QString unitPrice; // line 4: two decimals
    QString price;     // right part, line 1: one decimal + " L.E."
    QString oldPrice;  // right part, line 2: oldprice + " L.E." or empty (struck through)
    QString date;      // right part, line 3: "dd/MM/yyyy" or empty

    static ResultCard from(const MedicineModel& record);
    // Everything the card shows, line by line (what screen readers announce).
    QString text() const;

    using Run = CardRun;
    // The runs of a card filling `card`, laid out left to right whatever the window's direction.
    QList<Run> layout(const QRectF& card) const;
    static int height();
    // The frame around the texts: teal outline under the mouse or with the focus.
    static CardDelegate::Look look();
};

// The quick search's answer, not paged: it comes whole.
using ResultCardModel = CardListModel<ResultCard>;

} // namespace vantel

Q_DECLARE_METATYPE(vantel::ResultCard)
