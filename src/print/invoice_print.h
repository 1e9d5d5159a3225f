#pragma once
// What a printed invoice holds, read from a stored invoice row exactly as the report reads it:
// the stored items JSON and the stored total, never today's catalogue.
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace vantel {

namespace printing {

struct InvoiceLine
{
    QString name;
    QString quantity; // as stored ("2", "2.5")
    double unitPrice = 0;
    double lineTotal = 0;
};

struct InvoicePrint
{
    QString number; // the uid ("REC-…"), or the row id when there is none
    QString date;   // "yyyy-MM-dd hh:mm AM/PM" as stored
    QString user;
    QList<InvoiceLine> lines; // empty when the items JSON is broken
    double total = 0;         // the stored cost
};

InvoicePrint invoiceFromStored(const QVariantMap& invoice);

// The local day of an invoice: its readable date, else the moment in its uid ("REC-<ms>"), else
// its `date` column; an invalid date when none of them reads.
QDate invoiceDay(const QVariantMap& invoice);

// Money as every print shows it: two decimals, an exact half going up.
QString money(double value);
// The same followed by " جنيه".
QString pounds(double value);

} // namespace printing

} // namespace vantel
