#include "print/invoice_document.h"

#include <QStringList>

namespace vantel {

namespace printing {

namespace {

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// A centred header line, left out when empty; `leftToRight` for lines of digits (a phone number
// would otherwise read backwards in a right-to-left paragraph).
void centred(QString& html, const QString& text, const QString& style, bool leftToRight = false)
{
    if (text.trimmed().isEmpty())
        return;
    QString body = escaped(text.trimmed());
    body.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    html += QStringLiteral("<p align=\"center\" dir=\"%1\" style=\"margin:0; %2\">%3</p>")
                .arg(leftToRight ? QStringLiteral("ltr") : QStringLiteral("rtl"), style, body);
}

// One "label: value" row of the invoice's facts; the value in a left-to-right paragraph of its
// own, so "2026-12-14 04:05 PM" never turns into "PM 04:05 2026-12-14". Table cells are laid out
// left to right whatever the text's direction, so every row is written in the order it is seen:
// the label at the right edge.
QString factRow(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td width=\"99%\"><p dir=\"ltr\" align=\"right\" style=\"margin:0\">%2</p></td>"
                          "<td width=\"1%\" align=\"right\" style=\"white-space:nowrap\">%1</td></tr>")
        .arg(escaped(label), escaped(value));
}

struct Widths
{
    int name, quantity, unit, total; // percent of the line
};

Widths widthsFor(appsettings::Paper paper)
{
    switch (paper) {
    case appsettings::Paper::Roll58:
        return {34, 16, 24, 26};
    case appsettings::Paper::Roll80:
        return {44, 12, 21, 23};
    case appsettings::Paper::A4:
        return {52, 12, 18, 18};
    }
    return {44, 12, 21, 23};
}

} // namespace

QString invoiceHtml(const InvoicePrint& invoice, const appsettings::PharmacyDetails& pharmacy, appsettings::Paper paper)
{
    const double base = paperFormat(paper).fontPoints;
    const Widths widths = widthsFor(paper);
    QString html = QStringLiteral("<html><body dir=\"rtl\">");
    centred(html, pharmacy.name, QStringLiteral("font-size:%1pt; font-weight:bold").arg(base + 3));
    centred(html, pharmacy.address, QString());
    centred(html, pharmacy.phone, QString(), true);
    html += QStringLiteral("<hr/>");

    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\">");
    html += factRow(QStringLiteral("رقم الفاتورة:"), invoice.number);
    html += factRow(QStringLiteral("التاريخ:"), invoice.date);
    html += factRow(QStringLiteral("المستخدم:"), invoice.user);
    html += QStringLiteral("</table><hr/>");

    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" border=\"0\">");
    // Seen from the right: name, quantity, unit price, line total.
    html += QStringLiteral("<thead><tr style=\"font-weight:bold\">"
                           "<th width=\"%4%\" align=\"center\" style=\"white-space:nowrap\">الإجمالي</th>"
                           "<th width=\"%3%\" align=\"center\" style=\"white-space:nowrap\">سعر الوحدة</th>"
                           "<th width=\"%2%\" align=\"center\" style=\"white-space:nowrap\">الكمية</th>"
                           "<th width=\"%1%\" align=\"right\">الصنف</th></tr></thead>")
                .arg(widths.name)
                .arg(widths.quantity)
                .arg(widths.unit)
                .arg(widths.total);
    for (const InvoiceLine& line : invoice.lines) {
        html += QStringLiteral("<tr><td align=\"center\" style=\"white-space:nowrap\">%4</td>"
                               "<td align=\"center\" style=\"white-space:nowrap\">%3</td>"
                               "<td align=\"center\" style=\"white-space:nowrap\">%2</td>"
                               "<td align=\"right\">%1</td></tr>")
                    .arg(escaped(line.name), escaped(line.quantity), money(line.unitPrice), money(line.lineTotal));
    }
    html += QStringLiteral("</table><hr/>");

    html += QStringLiteral("<p style=\"margin:0; font-size:%1pt; font-weight:bold\">الإجمالي الكلي: %2</p>")
                .arg(base + 2)
                .arg(escaped(pounds(invoice.total)));
    if (!pharmacy.footer.trimmed().isEmpty()) {
        html += QStringLiteral("<hr/>");
        centred(html, pharmacy.footer, QStringLiteral("font-size:%1pt").arg(base - 0.5));
    }
    html += QStringLiteral("</body></html>");
    return html;
}

QByteArray invoicePdf(const InvoicePrint& invoice, const appsettings::PharmacyDetails& pharmacy,
                      appsettings::Paper paper)
{
    return pdfBytes(invoiceHtml(invoice, pharmacy, paper), paperFormat(paper),
                    QStringLiteral("فاتورة ") + invoice.number);
}

QString invoiceFileName(const InvoicePrint& invoice)
{
    QString number = invoice.number;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : number) {
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    return QStringLiteral("فاتورة_") + number + QStringLiteral(".pdf");
}

} // namespace printing

} // namespace vantel
