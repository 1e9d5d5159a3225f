/*
 * Filters stored invoices by day and turns them into a CSV or into a sales summary as HTML and
 * PDF. The CSV and summary functions take the list as given, so a caller who wants a period runs
 * invoicesBetween first and hands its result on. The filter and the summary both take the day from
 * invoiceDay, so an invoice is counted under the same day it was kept for.
 */
#include "print/report_export.h"

#include "data/invoices/receipt_items.h"
#include "print/invoice_print.h"
#include "print/paged_html.h"

#include <QMap>

namespace vantel {

namespace printing {

namespace {

// Quotes a field only when it holds a comma, a quote or a line break. Inner quotes are doubled
// before the outer pair is added, since the other order would double the outer pair too: 5" tube,
// soft becomes "5"" tube, soft".
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void appendRow(QString& out, const QStringList& fields)
{
    QStringList cells;
    for (const QString& field : fields)
        cells.append(csvField(field));
    out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString isoDay(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// A date inside an Arabic sentence, held left to right by an explicit embedding: at the end of a
// right-to-left line "2026-12-31" would otherwise be drawn "31-12-2026".
QString embeddedDay(const QDate& day) { return QChar(0x202A) + isoDay(day) + QChar(0x202C); }

} // namespace

QList<QVariantMap> invoicesBetween(const QList<QVariantMap>& invoices, const QDate& from, const QDate& to)
{
    // With both bounds open the list goes back whole, undated invoices included; the loop below
    // would drop those.
    if (!from.isValid() && !to.isValid())
        return invoices;
    QList<QVariantMap> kept;
    for (const QVariantMap& invoice : invoices) {
        const QDate day = invoiceDay(invoice);
        // Both bounds are inclusive: from 2024-03-01 to 2024-03-31 keeps both of those days and
        // drops 2024-04-01.
        if (!day.isValid() || (from.isValid() && day < from) || (to.isValid() && day > to))
            continue;
        kept.append(invoice);
    }
    return kept;
}

QByteArray invoicesCsv(const QList<QVariantMap>& invoices)
{
    QString out;
    appendRow(out, {QStringLiteral("رقم الفاتورة"), QStringLiteral("التاريخ"), QStringLiteral("المستخدم"),
                    QStringLiteral("الصنف"), QStringLiteral("الكمية"), QStringLiteral("سعر الوحدة"),
                    QStringLiteral("إجمالي الصنف")});
    for (const QVariantMap& stored : invoices) {
        const InvoicePrint invoice = invoiceFromStored(stored);
        // Four empty cells keep this row at the header's seven columns; the loop below then adds
        // nothing for it.
        if (invoice.lines.isEmpty())
            appendRow(out, {invoice.number, invoice.date, invoice.user, {}, {}, {}, {}});
        for (const InvoiceLine& line : invoice.lines)
            appendRow(out, {invoice.number, invoice.date, invoice.user, line.name, line.quantity, money(line.unitPrice),
                            money(line.lineTotal)});
    }
    // The mark goes before the encoded text as raw bytes; it lets a spreadsheet recognise UTF-8,
    // without which Arabic text may show garbled.
    return QByteArrayLiteral("\xEF\xBB\xBF") + out.toUtf8();
}

QString summaryHtml(const QList<QVariantMap>& invoices, const appsettings::PharmacyDetails& pharmacy, const QDate& from,
                    const QDate& to)
{
    struct Day
    {
        int count = 0;
        double total = 0;
    };
    QMap<QDate, Day> days; // an invalid date sorts first; it is written last
    double grand = 0;
    for (const QVariantMap& invoice : invoices) {
        const double cost = receipts::costValue(invoice.value(QStringLiteral("cost")));
        // The lookup starts a new day at zero, and invoices with no readable day share one invalid
        // key. Costs of 10.5 and 4.25 on one day give count 2 and total 14.75.
        Day& day = days[invoiceDay(invoice)];
        ++day.count;
        day.total += cost;
        grand += cost;
    }

    QString html = QStringLiteral("<html><body dir=\"rtl\">");
    if (!pharmacy.name.trimmed().isEmpty())
        html += QStringLiteral("<p align=\"center\" style=\"margin:0; font-size:14pt; font-weight:bold\">%1</p>")
                    .arg(pharmacy.name.trimmed().toHtmlEscaped());
    html +=
        QStringLiteral("<p align=\"center\" style=\"margin:0; font-size:13pt; font-weight:bold\">ملخص المبيعات</p>");
    // Only a caption: nothing is filtered here, so the bounds must be the ones the list was
    // filtered by.
    QString period = QStringLiteral("كل الفواتير المحفوظة");
    if (from.isValid() || to.isValid())
        period = QStringLiteral("من %1 إلى %2")
                     .arg(from.isValid() ? embeddedDay(from) : QStringLiteral("البداية"),
                          to.isValid() ? embeddedDay(to) : QStringLiteral("اليوم"));
    html += QStringLiteral("<p align=\"center\" style=\"margin:0\">%1</p><hr/>").arg(period);

    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" border=\"1\" "
                           "style=\"border-collapse:collapse\">"
                           "<thead><tr style=\"font-weight:bold\"><th width=\"35%\">إجمالي اليوم</th>"
                           "<th width=\"25%\">عدد الفواتير</th><th width=\"40%\">اليوم</th></tr></thead>");
    // The markers are filled by number, not by position, so the day given first lands in the last
    // cell.
    const auto row = [&html](const QString& day, int count, double total) {
        // Cells in the order they are seen: the day at the right edge.
        html += QStringLiteral("<tr><td align=\"center\" style=\"white-space:nowrap\">%3</td>"
                               "<td align=\"center\">%2</td><td align=\"center\">%1</td></tr>")
                    .arg(day, QString::number(count), pounds(total).toHtmlEscaped());
    };
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        if (it.key().isValid())
            row(isoDay(it.key()), it->count, it->total);
    }
    // QDate() is the invalid key the loop above passed over.
    if (days.contains(QDate()))
        row(QStringLiteral("بدون تاريخ"), days.value(QDate()).count, days.value(QDate()).total);
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p style=\"margin-top:12px; font-size:12pt; font-weight:bold\">عدد الفواتير: %1</p>"
                           "<p style=\"margin:0; font-size:12pt; font-weight:bold\">الإجمالي الكلي: %2</p>")
                .arg(QString::number(invoices.size()), pounds(grand).toHtmlEscaped());
    html += QStringLiteral("</body></html>");
    return html;
}

QByteArray summaryPdf(const QList<QVariantMap>& invoices, const appsettings::PharmacyDetails& pharmacy,
                      const QDate& from, const QDate& to)
{
    // Always A4, whatever paper the pharmacy's invoices use.
    return pdfBytes(summaryHtml(invoices, pharmacy, from, to), paperFormat(appsettings::Paper::A4),
                    QStringLiteral("ملخص المبيعات"));
}

} // namespace printing

} // namespace vantel
