#include "pages/calculator/calculate_results.h"

#include "ui/text/medicine_texts.h"
#include "ui/theme/theme.h"

#include <QFontMetricsF>

namespace vantel {

namespace {

constexpr int kCardHeight = 112;
constexpr int kGap = 5;          // space around a card inside its row
constexpr int kPad = 12;         // inner padding
constexpr int kPriceWidth = 130; // the price column at the card's end

} // namespace

CalculateCard CalculateCard::from(const MedicineModel& medicine)
{
    const MedicineTexts t = MedicineTexts::from(medicine);
    CalculateCard card;
    card.name = t.displayName;
    card.soldTimes = QStringLiteral(" (") + t.soldTimes + QStringLiteral(") ");
    card.arabic = t.arabic;
    card.activeLine = t.active + t.companySuffix();
    card.unitsLine = t.unitsLine();
    card.price = t.price;
    card.oldPrice = t.oldPrice;
    return card;
}

QString CalculateCard::text() const
{
    QStringList lines{name + soldTimes, arabic, activeLine, unitsLine, price};
    if (!oldPrice.isEmpty())
        lines << oldPrice;
    return lines.join(QLatin1Char('\n'));
}

int CalculateCard::height() { return kCardHeight - 2 * kGap; }

CardDelegate::Look CalculateCard::look()
{
    CardDelegate::Look look;
    look.margins = QMarginsF(kGap, kGap, kGap, kGap);
    look.fill = theme::lightCyan;
    // The result chosen with Up/Down looks like the one under the mouse.
    look.hoverFill = theme::lightCyan.darker(104);
    look.hovered = {QStyle::State_MouseOver | QStyle::State_Selected, {}};
    look.pen = QPen(theme::paleCyanOutline, 1);
    look.fallbackWidth = 200;
    look.minWidth = 200;
    return look;
}

QList<CardRun> CalculateCard::layout(const QRectF& card) const
{
    QList<CardRun> runs;
    const QRectF inner = card.adjusted(kPad, 8, -kPad, -8);
    const QRectF text(inner.left(), inner.top(), inner.width() - kPriceWidth, inner.height());
    const QRectF prices(inner.right() - kPriceWidth + 8, inner.top(), kPriceWidth - 8, inner.height());
    const qreal lineHeight = inner.height() / 4.0;
    auto line = [&](int i) { return QRectF(text.left(), text.top() + i * lineHeight, text.width(), lineHeight); };

    // Line 1: name, then the sales count in small red type.
    const QFont nameFont = theme::font(11, true);
    const QFontMetricsF nameMetrics(nameFont);
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, text.width() * 0.8);
    runs.append({shownName, nameFont, theme::darkBlue, line(0)});
    QRectF sold = line(0);
    sold.setLeft(sold.left() + nameMetrics.horizontalAdvance(shownName));
    runs.append({soldTimes, theme::font(8, true), theme::red, sold});

    // Line 2: the Arabic name, right to left.
    const QFont arabicFont = theme::font(10);
    runs.append({QFontMetricsF(arabicFont).elidedText(arabic, Qt::ElideRight, text.width()), arabicFont, theme::ink,
                 line(1), true});

    // Line 3: active ingredient and company, red, one line with an ellipsis.
    const QFont activeFont = theme::font(9, true);
    runs.append({QFontMetricsF(activeFont).elidedText(activeLine, Qt::ElideRight, text.width()), activeFont, theme::red,
                 line(2)});

    // Line 4: units and unit price.
    const QFont unitsFont = theme::font(9);
    runs.append({QFontMetricsF(unitsFont).elidedText(unitsLine, Qt::ElideRight, text.width()), unitsFont,
                 theme::inkMuted, line(3)});

    // The card's end: pack price and the struck-through old price.
    const QRectF priceRect(prices.left(), prices.top() + lineHeight * 0.5, prices.width(), lineHeight * 1.4);
    runs.append({price, theme::font(12, true), theme::darkGreen, priceRect, false, Qt::AlignRight});
    if (!oldPrice.isEmpty()) {
        QFont oldFont = theme::font(9);
        oldFont.setStrikeOut(true);
        const QRectF oldRect(prices.left(), priceRect.bottom(), prices.width(), lineHeight);
        runs.append({QFontMetricsF(oldFont).elidedText(oldPrice, Qt::ElideLeft, oldRect.width()), oldFont, theme::grey,
                     oldRect, false, Qt::AlignRight});
    }
    return runs;
}

} // namespace vantel
