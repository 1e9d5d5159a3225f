/*
 * Draws prices over time as a step line with dots, price labels at the left and dates underneath.
 * setPoints() stores the points sorted by time and asks for a repaint; paintEvent() then works out
 * range, margins and scales afresh from that one list. Painting takes the first and last elements
 * as the earliest and latest, so the list has to stay sorted.
 */
#include "ui/views/price_chart.h"

#include "ui/theme/theme.h"
#include "util/text/number_text.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vantel {

PriceChart::PriceChart(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("priceChart"));
    // The axes read left to right in both layouts.
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(170);
}

void PriceChart::setPoints(QList<Point> points)
{
    _points = std::move(points);
    // A stable sort keeps points of the same instant in the order given, so the later one sets the
    // price that is carried on.
    std::stable_sort(_points.begin(), _points.end(), [](const Point& a, const Point& b) { return a.at < b.at; });
    setAccessibleDescription(_points.isEmpty() ? QString()
                                               : QStringLiteral("من %1 إلى %2")
                                                     .arg(numtext::fixed(_points.first().price, 2),
                                                          numtext::fixed(_points.last().price, 2)));
    update();
}

void PriceChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setLayoutDirection(Qt::LeftToRight);
    QFont small = theme::font(8.5);
    p.setFont(small);
    const QFontMetrics fm(small);

    double low = 0;
    double high = 0;
    if (!_points.isEmpty()) {
        const auto [lo, hi] = std::minmax_element(_points.begin(), _points.end(),
                                                  [](const Point& a, const Point& b) { return a.price < b.price; });
        low = lo->price;
        high = hi->price;
    }
    const QString highText = numtext::fixed(high, 2);
    const QString lowText = numtext::fixed(low, 2);
    const int labelWidth = std::max(fm.horizontalAdvance(highText), fm.horizontalAdvance(lowText)) + 8;
    // Room is kept at the left for the price labels and below for the dates. At a width of 420
    // with a labelWidth of 40 the plot runs from 44 to 408, leaving 12 pixels at the right.
    const QRectF plot(labelWidth + 4, 10, width() - labelWidth - 16, height() - fm.height() - 22);

    p.setPen(QPen(theme::sectionOutline, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.topLeft(), plot.bottomLeft());
    // Everything below reads the first and last point, so an empty chart stops at its axes.
    if (_points.isEmpty())
        return;

    // A flat history still shows as a line in the middle; otherwise a little room above and below.
    const double span = high - low;
    // Prices from 10 to 20 give a pad of 1 and a scale from 9 to 21; a flat 50 gives 45 to 55.
    // Even a flat 0 gets a pad of 1, which keeps yOf() from dividing by zero.
    const double pad = span > 0 ? span * 0.1 : std::max(1.0, high * 0.1);
    const double yLow = low - pad;
    const double yHigh = high + pad;
    const qint64 t0 = _points.first().at.toMSecsSinceEpoch();
    const qint64 t1 = _points.last().at.toMSecsSinceEpoch();
    const auto xOf = [&](const QDateTime& at) {
        // One point, or several at one instant, leaves no time span to divide by.
        if (t1 == t0)
            return plot.center().x();
        return plot.left() + plot.width() * double(at.toMSecsSinceEpoch() - t0) / double(t1 - t0);
    };
    const auto yOf = [&](double price) { return plot.bottom() - plot.height() * (price - yLow) / (yHigh - yLow); };

    p.setPen(theme::grey);
    p.drawText(QRectF(0, yOf(high) - fm.height() / 2.0, labelWidth, fm.height()),
               Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, highText);
    // In a flat history this label would land exactly on the highest price.
    if (span > 0)
        p.drawText(QRectF(0, yOf(low) - fm.height() / 2.0, labelWidth, fm.height()),
                   Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, lowText);
    const QString format = QStringLiteral("yyyy/MM/dd");
    const QRectF dates(plot.left(), plot.bottom() + 4, plot.width(), fm.height() + 2);
    p.drawText(dates, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop, _points.first().at.toString(format));
    if (t1 != t0)
        p.drawText(dates, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop, _points.last().at.toString(format));

    QPainterPath line;
    line.moveTo(xOf(_points.first().at), yOf(_points.first().price));
    // Each step runs level at the previous price up to the new time, then straight to the new
    // price.
    for (qsizetype i = 1; i < _points.size(); ++i) {
        const double x = xOf(_points[i].at);
        line.lineTo(x, yOf(_points[i - 1].price));
        line.lineTo(x, yOf(_points[i].price));
    }
    p.setPen(QPen(theme::teal, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.setPen(QPen(theme::surface, 1.5));
    p.setBrush(theme::darkBlue);
    // The last point is "now": no change happened there.
    for (qsizetype i = 0; i + 1 < _points.size() || (i == 0 && _points.size() == 1); ++i)
        p.drawEllipse(QPointF(xOf(_points[i].at), yOf(_points[i].price)), 4, 4);
}

} // namespace vantel
