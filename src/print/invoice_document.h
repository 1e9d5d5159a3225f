#pragma once
// The printed invoice: the pharmacy's header, the invoice's number, date and operator, one row per
// line and the total, then the footer note. Right to left; numbers, dates and Latin names keep
// their own order inside it.
#include "print/invoice_print.h"
#include "print/paged_html.h"
#include "services/app_settings.h"

#include <QByteArray>
#include <QString>

namespace vantel {

namespace printing {

QString invoiceHtml(const InvoicePrint& invoice, const appsettings::PharmacyDetails& pharmacy,
                    appsettings::Paper paper);

// The invoice as a PDF in memory, on `paper`.
QByteArray invoicePdf(const InvoicePrint& invoice, const appsettings::PharmacyDetails& pharmacy,
                      appsettings::Paper paper);

// What a PDF of the invoice is called by default: "فاتورة_<number>.pdf", with characters no file
// name may hold replaced.
QString invoiceFileName(const InvoicePrint& invoice);

} // namespace printing

} // namespace vantel
