// MedicationPage's price history: a chart of the price over time and the list of its changes.
#include "pages/search/medication_page.h"

#include "ui/parts/page_parts.h"
#include "ui/theme/theme.h"
#include "ui/views/price_chart.h"
#include "util/text/number_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vantel {

namespace {

// Serves as the visible heading and as the chart's accessible name.
const QString kHeading = QStringLiteral("تاريخ السعر");
const QString kNoChanges = QStringLiteral("لم يتغير سعر هذا الصنف منذ بدأ البرنامج يسجل تغييرات الأسعار.");

// A missing and an empty price both become "-". The section parses this same text for the chart
// and the colours, and leaves a price out wherever parsing gives no number.
QString priceText(const OptText& price) { return price && !price->isEmpty() ? *price : QStringLiteral("-"); }

// The object name tells the parts of a row apart but repeats from row to row; the row widget
// carries the number.
QLabel* rowLabel(const QString& objectName, const QString& text, const QColor& colour, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(theme::font(9.5, bold));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

} // namespace

// Expects _details.priceHistory with the oldest change first: the chart points are appended in
// that order and the rows are made by walking it backwards. _details.record must be set once there
// is any history, as its price closes the chart.
QWidget* MedicationPage::_buildPriceHistorySection()
{
    QFrame* card = ui::panel(QStringLiteral("priceHistorySection"), this, "section");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addWidget(ui::heading(kHeading, QStringLiteral("priceHistoryHeading"), card));

    const QList<pricehistory::Entry>& history = _details.priceHistory;
    // Without changes the card ends here with a sentence, and no chart is made.
    if (history.isEmpty()) {
        auto* none = new QLabel(kNoChanges, card);
        none->setObjectName(QStringLiteral("noPriceChanges"));
        none->setWordWrap(true);
        ui::setTone(none, "muted");
        column->addWidget(none);
        return card;
    }

    // The price before the first change, then each new price, then today's price to the present.
    QList<PriceChart::Point> points;
    // The starting price has no date of its own, so it is placed at the moment of the first
    // change, and that change then shows as a vertical step. Prices going from 10 to 12 and later
    // to 15 give 10 and 12 at the first date, 15 at the second, and today's price at the current
    // time.
    if (const std::optional<double> first = numtext::parseReal(priceText(history.first().oldPrice)))
        points.append({history.first().changedAt, *first});
    for (const pricehistory::Entry& e : history) {
        if (const std::optional<double> price = numtext::parseReal(priceText(e.newPrice)))
            points.append({e.changedAt, *price});
    }
    // Taken from the record rather than from the last entry, so the chart ends at the price the
    // main card shows.
    if (const std::optional<double> now = numtext::parseReal(priceText(_details.record->price)))
        points.append({QDateTime::currentDateTime(), *now});
    auto* chart = new PriceChart(card);
    chart->setAccessibleName(kHeading);
    chart->setPoints(points);
    column->addWidget(chart);

    // Newest first: the change a pharmacist asks about is usually the last one.
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        const pricehistory::Entry& e = history[i];
        auto* row = new QWidget(card);
        // Numbered from the newest: with three entries, index 2 becomes priceChange0 and index 0
        // becomes priceChange2.
        row->setObjectName(QStringLiteral("priceChange%1").arg(history.size() - 1 - i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(rowLabel(QStringLiteral("changeDate"), e.changedAt.toString(QStringLiteral("yyyy/MM/dd hh:mm")),
                                 theme::grey, false, row));
        // Both prices must parse before a direction is claimed. From 12 to 15 is a rise and turns
        // red, from 15 to 12 is a fall and turns green; equal or unreadable prices keep the ink
        // colour.
        const std::optional<double> was = numtext::parseReal(priceText(e.oldPrice));
        const std::optional<double> now = numtext::parseReal(priceText(e.newPrice));
        const bool up = was && now && *now > *was;
        const bool down = was && now && *now < *was;
        // The new price fills the first place and the old one the second. Passing both to one
        // arg() call replaces them in a single pass, so a percent sign inside a stored price is
        // not taken for a placeholder.
        line->addWidget(rowLabel(QStringLiteral("changePrices"),
                                 QStringLiteral("%1 ← %2").arg(priceText(e.newPrice), priceText(e.oldPrice)),
                                 up     ? theme::red
                                 : down ? theme::darkGreen
                                        : theme::ink,
                                 true, row));
        line->addStretch(1);
        // Any source other than Edit gets the second caption, so a new kind of source would need
        // its own case here.
        line->addWidget(rowLabel(QStringLiteral("changeSource"),
                                 e.source == pricehistory::Source::Edit ? QStringLiteral("تعديل يدوي")
                                                                        : QStringLiteral("تحديث فوري"),
                                 theme::blueGrey, false, row));
        column->addWidget(row);
    }
    return card;
}

} // namespace vantel
