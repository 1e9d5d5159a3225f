/*
 * Turns a medicine record into display texts, lays them out as positioned runs in two columns, and
 * describes the frame around them. The height comes from the fonts alone, so it is the same for
 * all cards; the layout steps down by the same line heights and gaps, and a line added to one must
 * be added to the other. The right column is measured first, and the left one elides its longer
 * texts to fit what remains.
 */
#include "ui/cards/result_card.h"

#include "ui/text/medicine_texts.h"
#include "ui/theme/theme.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace vantel {

namespace {

constexpr qreal padding = 12;
constexpr qreal lineGap = 2;
constexpr qreal columnGap = 12;
constexpr int cardMargin = 3; // between neighbouring cards

struct Fonts
{
    QFont name = theme::font(11, true);
    QFont sold = theme::font(8, true);
    QFont arabic = theme::font(10);
    QFont active = theme::font(9, true);
    QFont company = theme::font(9);
    QFont detail = theme::font(9);
    QFont detailBold = theme::font(9, true);
    QFont price = theme::font(14, true);
    QFont oldPrice = [] {
        QFont f = theme::font(9);
        f.setStrikeOut(true);
        return f;
    }();
    QFont date = theme::font(8);
};

const Fonts& fonts()
{
    // Built on the first call and not at program load, because fonts need the application object
    // to exist. Later calls share the same set.
    static const Fonts f;
    return f;
}

qreal lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

qreal advance(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

QString elided(const QFont& font, const QString& text, qreal width)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, qMax<qreal>(0, width));
}

// Appends runs that share one line, left to right, aligned on a common baseline.
class LineBuilder
{
public:
    // Keeps a reference to `runs`, so the list must outlive the builder. `maxAscent` has to be the
    // largest ascent of the fonts used on the line, or a run would start above `top`.
    LineBuilder(QList<ResultCard::Run>& runs, qreal left, qreal top, qreal maxAscent)
        : _runs(runs)
        , _x(left)
        , _top(top)
        , _maxAscent(maxAscent)
    {
    }

    void add(const QString& text, const QFont& font, const QColor& color, qreal maxWidth = -1)
    {
        if (text.isEmpty())
            return;
        const QString shown = maxWidth >= 0 ? elided(font, text, maxWidth) : text;
        const QFontMetricsF fm(font);
        // Measured after eliding, so the next run starts where the visible text ends.
        const qreal width = fm.horizontalAdvance(shown);
        // Moves a smaller font down until the baselines meet: with a line ascent of 12 and a font
        // ascent of 9, the run starts 3 below the top.
        _runs.append({shown, font, color, QRectF(_x, _top + _maxAscent - fm.ascent(), width, fm.height())});
        _x += width;
    }
    qreal x() const { return _x; }

private:
    QList<ResultCard::Run>& _runs;
    qreal _x;
    qreal _top;
    qreal _maxAscent;
};

qreal ascent(const QFont& font) { return QFontMetricsF(font).ascent(); }

} // namespace

ResultCard ResultCard::from(const MedicineModel& record)
{
    const MedicineTexts t = MedicineTexts::from(record);
    ResultCard card;
    card.name = t.name;
    // The outer spaces are part of the text because runs on a line are placed edge to edge.
    card.soldTimes = QStringLiteral(" (") + t.soldTimes + QStringLiteral(") ");
    card.arabic = t.arabic;
    card.active = t.active;
    card.company = t.companySuffix();
    card.units = t.units;
    card.unitPrice = t.unitPrice;
    card.price = t.price;
    card.oldPrice = t.oldPrice;
    card.date = t.date;
    return card;
}

QString ResultCard::text() const
{
    QStringList lines{
        name + soldTimes,
        arabic,
        active + company,
        units + QStringLiteral(" units * u. price: ") + unitPrice + QStringLiteral(" L.E."),
        price,
    };
    if (!oldPrice.isEmpty())
        lines.append(oldPrice);
    if (!date.isEmpty())
        lines.append(date);
    return lines.join(QLatin1Char('\n'));
}

int ResultCard::height()
{
    const Fonts& f = fonts();
    const qreal left =
        lineHeight(f.name) + lineHeight(f.arabic) + lineHeight(f.active) + lineHeight(f.detail) + 3 * lineGap;
    const qreal right = lineHeight(f.price) + lineHeight(f.oldPrice) + lineHeight(f.date) + 2 * lineGap;
    // The taller column decides: 70.4 on the left and 60 on the right give 70.4 + 24 = 94.4,
    // rounded up to 95.
    return int(std::ceil(qMax(left, right) + 2 * padding));
}

QList<ResultCard::Run> ResultCard::layout(const QRectF& card) const
{
    const Fonts& f = fonts();
    QList<Run> runs;
    const QRectF inner = card.adjusted(padding, padding, -padding, -padding);

    // Right part first: its width decides how much the left part may use.
    const qreal rightWidth = qMin(
        inner.width() / 2, std::max({advance(f.price, price), advance(f.oldPrice, oldPrice), advance(f.date, date)}));
    qreal y = inner.top();
    const auto addRight = [&](const QString& text, const QFont& font, const QColor& color) {
        const QString shown = elided(font, text, rightWidth);
        const qreal width = advance(font, shown);
        // Placed back from the right edge by the width of the elided text, so the lines of this
        // column end flush.
        runs.append({shown, font, color, QRectF(inner.right() - width, y, width, lineHeight(font))});
        y += lineHeight(font) + lineGap;
    };
    // An empty old price still takes up its line, which keeps the date at the same height on each
    // card. The date is last and needs no such place.
    addRight(price, f.price, theme::red);
    if (!oldPrice.isEmpty())
        addRight(oldPrice, f.oldPrice, theme::grey);
    else
        y += lineHeight(f.oldPrice) + lineGap;
    if (!date.isEmpty())
        addRight(date, f.date, theme::grey);

    const qreal left = inner.left();
    // With an inner width of 300 and a right column of 80, 208 remain. A very narrow card gives 0
    // instead of a negative width.
    const qreal leftWidth = qMax<qreal>(0, inner.width() - rightWidth - columnGap);
    // Back to the top, since the right column has moved `y` down.
    y = inner.top();

    { // 1: name (sold times)
        const qreal top = qMax(ascent(f.name), ascent(f.sold));
        LineBuilder line(runs, left, y, top);
        // The sold count's width is set aside first, so a long name is shortened before the count:
        // with 208 available and 40 for the count, the name gets at most 168.
        const qreal soldWidth = advance(f.sold, soldTimes);
        line.add(name, f.name, theme::darkBlue, qMax<qreal>(0, leftWidth - soldWidth));
        line.add(soldTimes, f.sold, theme::red, qMax<qreal>(0, left + leftWidth - line.x()));
        y += lineHeight(f.name) + lineGap;
    }
    { // 2: Arabic name, right to left but at the left edge
        const QString shown = elided(f.arabic, arabic, leftWidth);
        if (!shown.isEmpty()) {
            runs.append({shown, f.arabic, theme::inkSoft,
                         QRectF(left, y, qMin(leftWidth, advance(f.arabic, shown)), lineHeight(f.arabic)), true});
        }
        // Moves on even without an Arabic name, so the lines below keep their places.
        y += lineHeight(f.arabic) + lineGap;
    }
    { // 3: active ingredient (company)
        LineBuilder line(runs, left, y, qMax(ascent(f.active), ascent(f.company)));
        // The company reserves at most half the line: of 208, a company 150 wide reserves 104 and
        // leaves 104 to the ingredient. A short ingredient gives its unused room back, as the
        // company's limit is taken from where the ingredient ended.
        const qreal companyWidth = qMin(advance(f.company, company), leftWidth / 2);
        line.add(active, f.active, theme::red, qMax<qreal>(0, leftWidth - (company.isEmpty() ? 0 : companyWidth)));
        line.add(company, f.company, theme::darkGreen, qMax<qreal>(0, left + leftWidth - line.x()));
        y += lineHeight(f.active) + lineGap;
    }
    { // 4: units * unit price
        LineBuilder line(runs, left, y, qMax(ascent(f.detail), ascent(f.detailBold)));
        line.add(units, f.detailBold, theme::red);
        line.add(QStringLiteral(" units * u. price: "), f.detail, theme::inkSoft);
        line.add(unitPrice, f.detailBold, theme::red);
        line.add(QStringLiteral(" L.E."), f.detail, theme::inkSoft);
    }
    return runs;
}

CardDelegate::Look ResultCard::look()
{
    CardDelegate::Look look;
    look.margins = QMarginsF(1, cardMargin, 1, cardMargin);
    look.fill = theme::lightCyan;
    look.highlightPen = QPen(theme::teal, 1.2);
    // Either state is enough, and the empty second set adds no condition. `hovered` stays at its
    // default, which is never met, so the fill does not change under the mouse.
    look.highlighted = {QStyle::State_MouseOver | QStyle::State_HasFocus, {}};
    look.minWidth = 200;
    return look;
}

} // namespace vantel
