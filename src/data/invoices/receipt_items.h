#pragma once
// Invoice lines and the invoice row: what the calculator writes into `receipts` and what the
// report reads back. No widgets here, so the writer and the decoder can be exercised alone.
#include "data/catalogue/medicine_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace vantel {

namespace receipts {

// One line of the invoice in progress.
struct InvoiceItem
{
    // Identity of the line inside the page only (never stored): see lineKey().
    QString key;
    // What is stored in the items JSON.
    qint64 id = 0;       // the medicine's original_id, 0 when it has none
    QString name;        // as stored in the catalogue, not capitalised
    qint64 quantity = 1; // in units, whether the line is sold by the pack or by the unit
    double price = 0;
    double unitprice = 0;
    // Kept with the line in progress (its draft), never in the items JSON.
    qint64 units = 1;    // units in one pack, never below 1
    bool byPack = false; // counted in packs: shown as packs and units, +/− and typed numbers are packs
};

// Tells lines apart. A medicine with a source id (original_id other than 0) is that id, so the
// same catalogue medicine found in either table raises one line. A user-added medicine
// (original_id 0) and a catalogue row without a source id all share the stored id 0; they are
// told apart by their own row instead: "c" + row id (custom_druglist), "d" + row id (druglist).
QString lineKey(const MedicineModel& medicine);

// A new line (quantity 1) for `medicine`: price read from its text (0 when it is not a number),
// unit price = price ÷ units with missing or non-positive units counting 1.
InvoiceItem itemFor(const MedicineModel& medicine);
// The same line holding one whole pack (`units` units), counted in packs when a pack is more than
// one unit.
InvoiceItem packFor(const MedicineModel& medicine);

// The items column: a compact JSON array, keys id, name, quantity, price, unitprice in that
// order. Integers as integers, reals in shortest round-trip form. Reals that JSON cannot hold
// (NaN, infinities) make the whole text fail: nullopt and a readable reason in `error`.
std::optional<QByteArray> itemsJson(const QList<InvoiceItem>& items, QString* error = nullptr);

// The invoice row for `insertReceipt`: items, cost (unrounded), customer_id 1, the cash customer,
// the operator's display name, uid "REC-" + milliseconds and readable_date, both from `moment`.
// `date` is not written. Fails like itemsJson, and for a total that is not a finite number.
std::optional<QVariantMap> invoiceRecord(const QList<InvoiceItem>& items, double total, const QDateTime& moment,
                                         QString* error = nullptr);

// One decoded line as the report shows it.
struct ReportItem
{
    QString name;         // "" when missing
    QString quantity;     // as stored: 2 → "2", 2.5 → "2.5", "3" → "3"; "1" when missing
    double unitPrice = 0; // the stored unitprice, 0 when missing
    double linePrice;     // unitprice × quantity (missing unitprice 0, missing quantity 1,
                          // a fractional quantity cut to its whole part)
};

// The items of one invoice from its `items` value. A null value counts as "[]"; text that is not
// JSON, JSON that is not an array, and values of other kinds give no items. Elements that are not
// objects are skipped.
QList<ReportItem> decodeItems(const QVariant& items);

// An invoice's cost as a number: null or not a number counts 0.
double costValue(const QVariant& cost);

} // namespace receipts

} // namespace vantel
