/*
 * Turns a stored invoice row, a map from column name to value, into the fields a print shows, and
 * finds the day the row belongs to. The two readers share no state: the printed date is the stored
 * text passed on unparsed, while the day is parsed from up to three columns and can be invalid.
 */
#include "print/invoice_print.h"

#include "data/invoices/receipt_items.h"
#include "util/text/number_text.h"

#include <QDateTime>

namespace vantel {

namespace printing {

namespace {

QString textOrEmpty(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

} // namespace

InvoicePrint invoiceFromStored(const QVariantMap& invoice)
{
    InvoicePrint print;
    const QVariant id = invoice.value(QStringLiteral("id"));
    const QVariant uid = invoice.value(QStringLiteral("uid"));
    const QVariant user = invoice.value(QStringLiteral("user"));
    const QVariant readable = invoice.value(QStringLiteral("readable_date"));
    print.number = uid.isNull() ? textOrEmpty(id) : uid.toString();
    print.user = user.isNull() ? QStringLiteral("غير معروف") : user.toString();
    print.date = readable.isNull() ? textOrEmpty(invoice.value(QStringLiteral("date"))) : readable.toString();
    for (const receipts::ReportItem& item : receipts::decodeItems(invoice.value(QStringLiteral("items"))))
        print.lines.append({item.name, item.quantity, item.unitPrice, item.linePrice});
    // Taken from the cost column and not summed from the lines, so the total still prints when the
    // items give none.
    print.total = receipts::costValue(invoice.value(QStringLiteral("cost")));
    return print;
}

QDate invoiceDay(const QVariantMap& invoice)
{
    const QString readable = textOrEmpty(invoice.value(QStringLiteral("readable_date"))).trimmed();
    // The first ten characters leave out the time: "2024-05-03 02:15 PM" reads as 2024-05-03.
    QDate day = QDate::fromString(readable.left(10), QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return day;
    const QString uid = textOrEmpty(invoice.value(QStringLiteral("uid")));
    if (uid.startsWith(QLatin1String("REC-"))) {
        // Position 4 is just past "REC-". Zero, negative or non-numeric text falls through to the
        // date column.
        if (const std::optional<qint64> ms = numtext::parseInteger(QStringView(uid).mid(4), false); ms && *ms > 0) {
            day = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime().date();
            if (day.isValid())
                return day;
        }
    }
    const QString date = textOrEmpty(invoice.value(QStringLiteral("date"))).trimmed();
    return QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd"));
}

QString money(double value) { return numtext::fixed(value, 2); }

QString pounds(double value) { return money(value) + QStringLiteral(" جنيه"); }

} // namespace printing

} // namespace vantel
