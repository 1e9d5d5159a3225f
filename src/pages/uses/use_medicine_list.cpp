/*
 * Turns a medicine record into the texts of a card and works out where each text goes. from()
 * composes the strings once, layout() measures and places them for a given rectangle, and height()
 * and look() give the row height and the frame. The font helpers are shared by measuring and
 * layout, so a font changed there changes both together.
 */
#include "pages/uses/use_medicine_list.h"

#include "ui/text/medicine_texts.h"
#include "ui/theme/theme.h"

#include <QFontMetrics>
#include <QFontMetricsF>

namespace vantel {

namespace {

constexpr int kGap = 8; // between two cards
constexpr int kPadX = 16;
constexpr int kPadY = 10;
constexpr int kLineGap = 4;
constexpr qreal kRadius = 10;

QFont nameFont() { return theme::font(11, true); }
QFont soldFont() { return theme::font(8, true); }
QFont arabicFont() { return theme::font(10); }
QFont priceFont() { return theme::font(12, true); }

// Adds up the same lines and gaps that layout() places, so a change to the line structure there
// has to be repeated here or texts will not fit the card.
int cardHeight()
{
    const int line1 = qMax(QFontMetrics(nameFont()).height(), QFontMetrics(soldFont()).height());
    const int line2 = QFontMetrics(arabicFont()).height();
    return kPadY + line1 + kLineGap + line2 + kPadY;
}

// The place of a run of `font` whose baseline is at `baseline`: a run is centred in its place,
// so the place is exactly one line of the font high.
QRectF onBaseline(const QFont& font, int left, int baseline, int width)
{
    const QFontMetricsF metrics(font);
    // The top lies one ascent above the baseline: with a baseline of 30 and an ascent of 12, the
    // place starts at 18.
    return {qreal(left), baseline - metrics.ascent(), qreal(width), metrics.height()};
}

} // namespace

UseMedicineCard UseMedicineCard::from(const MedicineModel& record)
{
    const MedicineTexts t = MedicineTexts::from(record);
    UseMedicineCard card;
    card.name = t.displayName;
    card.sold = QStringLiteral(" (") + t.soldTimes + QStringLiteral(")");
    card.arabic = t.arabic;
    card.price = t.price;
    return card;
}

QString UseMedicineCard::text() const { return name + sold + QLatin1Char('\n') + arabic + QLatin1Char('\n') + price; }

int UseMedicineCard::height() { return cardHeight(); }

CardDelegate::Look UseMedicineCard::look()
{
    CardDelegate::Look look;
    // Half the gap goes above and half below each card, so two neighbours add up to the full 8
    // pixels.
    look.margins = QMarginsF(0, kGap / 2, 0, kGap / 2);
    look.edgeInset = 0.5;
    look.radius = kRadius;
    look.fill = theme::lightCyan;
    look.hoverFill = theme::lightCyan.darker(104);
    look.hovered = {QStyle::State_MouseOver, {}};
    look.pen = QPen(theme::cyanOutline, 1);
    look.highlightPen = QPen(theme::teal, 2);
    look.highlighted = {QStyle::State_HasFocus, QStyle::State_Active};
    look.fallbackWidth = 500;
    return look;
}

QList<CardRun> UseMedicineCard::layout(const QRectF& card) const
{
    // Whole pixels, as the list's rows are.
    const QRect inner = card.toRect().adjusted(kPadX, kPadY, -kPadX, -kPadY);
    QList<CardRun> runs;
    const QFontMetrics priceMetrics(priceFont());
    const int priceWidth = priceMetrics.horizontalAdvance(price);
    // QRect::right() is the last pixel inside, hence the + 1. With inner spanning 16 to 115 and a
    // price 40 wide, the run starts at 76 and ends exactly at 115.
    runs.append({price, priceFont(), theme::red,
                 QRect(inner.right() - priceWidth + 1, inner.top(), priceWidth, inner.height())});

    // The price is measured first and keeps its full width; the texts get the rest less a gap of
    // 16, and never a negative width on a very narrow card.
    const int blockWidth = qMax(0, inner.width() - priceWidth - 16);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics soldMetrics(soldFont());
    const QFontMetrics arabicMetrics(arabicFont());
    const int line1 = qMax(nameMetrics.height(), soldMetrics.height());

    // Name and sold times share one baseline, so the small red number reads as part of the line.
    const int soldWidth = soldMetrics.horizontalAdvance(sold);
    // The full width of the sold text is set aside first, so a long name is shortened while the
    // number stays whole.
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, qMax(0, blockWidth - soldWidth));
    const int nameWidth = nameMetrics.horizontalAdvance(shownName);
    // Centres the name font in the line. With a line of 20, an ascent of 14 and a descent of 4,
    // the baseline is 15 below the top, and the text covers 1 to 19.
    const int baseline = inner.top() + (line1 + nameMetrics.ascent() - nameMetrics.descent()) / 2;
    runs.append({shownName, nameFont(), theme::darkBlue, onBaseline(nameFont(), inner.left(), baseline, nameWidth)});
    // Starts where the shortened name ends, so the number follows the text directly.
    runs.append({sold, soldFont(), theme::red, onBaseline(soldFont(), inner.left() + nameWidth, baseline, soldWidth)});

    const QRect arabicBox(inner.left(), inner.top() + line1 + kLineGap, blockWidth, arabicMetrics.height());
    runs.append({arabicMetrics.elidedText(arabic, Qt::ElideRight, blockWidth), arabicFont(), theme::inkListRow,
                 arabicBox, true});
    return runs;
}

} // namespace vantel
