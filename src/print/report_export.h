#pragma once
// The invoice report taken away: the invoices shown, as CSV for a spreadsheet (one row per line)
// and as a one-page-per-screen summary PDF of each day's total and the grand total.
#include "services/app_settings.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace vantel {

namespace printing {

// The invoices whose day (invoiceDay) lies in [from, to]; an invalid bound is open. With a bound
// set, an invoice whose day cannot be read is left out.
QList<QVariantMap> invoicesBetween(const QList<QVariantMap>& invoices, const QDate& from, const QDate& to);

// UTF-8 with a byte order mark, CRLF rows, a header row, then one row per invoice line: invoice
// number, date, operator, name, quantity, unit price, line total. An invoice with no readable
// lines keeps one row with its number, date and operator.
QByteArray invoicesCsv(const QList<QVariantMap>& invoices);

// The summary: per day (oldest first, undated last) the number of invoices and their total, and
// the grand total in " جنيه". `from`/`to` name the period shown (invalid: open).
QString summaryHtml(const QList<QVariantMap>& invoices, const appsettings::PharmacyDetails& pharmacy, const QDate& from,
                    const QDate& to);
QByteArray summaryPdf(const QList<QVariantMap>& invoices, const appsettings::PharmacyDetails& pharmacy,
                      const QDate& from, const QDate& to);

} // namespace printing

} // namespace vantel
