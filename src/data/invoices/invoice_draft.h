#pragma once
// The invoice in progress at a counter, kept as it changes so that neither a change of page nor
// a restart loses it: one row of `invoice_drafts` per counter, its lines as JSON (with what the
// items JSON leaves out: the line's key, the units in a pack, whether it counts packs).
#include "data/db/db_result.h"
#include "data/invoices/receipt_items.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

struct sqlite3;

namespace vantel {

namespace invoicedraft {

// The lines as the draft keeps them; prices as entered (a restored draft keeps the prices the
// customer was told, whatever an update did meanwhile).
QByteArray linesJson(const QList<receipts::InvoiceItem>& lines);
// The lines of a draft; a text that is not a draft's gives none. A line with no key, a quantity
// below 1 or a price that is not a number is left out.
QList<receipts::InvoiceItem> linesFrom(const QByteArray& json);

// The draft of `counter` replaced by `lines`; empty lines remove it.
DbStatus write(sqlite3* db, const QString& counter, const QByteArray& lines);
// The draft of `counter`, empty when it has none.
DbResult<QByteArray> read(sqlite3* db, const QString& counter);

// Invoices put aside at `counter` for a customer who comes back ("تعليق الفاتورة"): each a
// draft of its own under parkedKey(), newest first.
struct Parked
{
    QString key; // what write() and writeToPreferences() take to remove it
    QByteArray lines;
};
QString parkedKey(const QString& counter, qint64 msecsSinceEpoch);
DbResult<QList<Parked>> parked(sqlite3* db, const QString& counter);
// When it was parked, from its key (invalid for a key that is not a parked one's).
QDateTime parkedAt(const QString& key);

// With the shared database the draft stays with the counter, in its preferences: it is the
// counter's own work, which no other counter reads.
DbStatus writeToPreferences(const QString& counter, const QByteArray& lines);
DbResult<QByteArray> readFromPreferences(const QString& counter);
DbResult<QList<Parked>> parkedFromPreferences(const QString& counter);

} // namespace invoicedraft

} // namespace vantel
