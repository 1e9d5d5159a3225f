/*
 * Builds invoice lines from medicines, writes them as the items JSON and the invoice row, and
 * reads stored items and costs back for the report. On the way in, itemFor() or packFor() makes a
 * line, itemsJson() turns the list into text and invoiceRecord() wraps that text with the total,
 * the user and the time. On the way out, decodeItems() and costValue() take the stored values.
 * Writing is strict: one number that is not finite fails the whole record. Reading is lenient: a
 * bad value falls back to a default, and only elements that are not objects are skipped.
 */
#include "data/invoices/receipt_items.h"

#include "services/auth_storage.h"
#include "util/text/date_text.h"
#include "util/text/json_nesting.h"
#include "util/text/json_text.h"
#include "util/text/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace vantel {

namespace receipts {

namespace {

const QString kCashCustomer = QStringLiteral("عميل نقدي صيدلية");

// Appends nothing when it fails; the caller then drops the text built so far. `error` may be null.
bool appendReal(QByteArray& out, double value, const InvoiceItem& item, QString* error)
{
    if (!std::isfinite(value)) {
        if (error)
            *error = QStringLiteral("سعر غير صالح للصنف \"%1\"").arg(item.name);
        return false;
    }
    out += numtext::shortestReal(value).toLatin1();
    return true;
}

// Strings come back without the quotes dump() would add. A null would come out as the word "null",
// so callers check for it first.
QString jsonText(const nlohmann::json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_float())
        return numtext::shortestReal(value.get<double>());
    // Integers, booleans, arrays and objects: their JSON text.
    return QString::fromStdString(value.dump());
}

} // namespace

// original_id 57 gives "o57" whatever the row; on row 12, original_id 0 gives "c12" and none gives
// "d12".
QString lineKey(const MedicineModel& medicine)
{
    const QString row = medicine.id ? QString::number(*medicine.id) : QString();
    if (!medicine.original_id)
        return QStringLiteral("d") + row;
    if (*medicine.original_id == 0)
        return QStringLiteral("c") + row;
    return QStringLiteral("o") + QString::number(*medicine.original_id);
}

InvoiceItem itemFor(const MedicineModel& medicine)
{
    InvoiceItem item;
    item.key = lineKey(medicine);
    item.id = medicine.original_id.value_or(0);
    item.name = medicine.name.value_or(QString());
    item.quantity = 1;
    item.price = numtext::priceValue(medicine.price);
    item.unitprice = numtext::unitPrice(item.price, medicine.units);
    // Never below 1, as InvoiceItem requires; packFor() uses it directly as the quantity.
    item.units = medicine.units && *medicine.units > 0 ? *medicine.units : 1;
    return item;
}

InvoiceItem packFor(const MedicineModel& medicine)
{
    InvoiceItem item = itemFor(medicine);
    // The quantity stays in units: a pack of 20 at 50 has unit price 2.5 and quantity 20, so the
    // line comes to 50 again.
    item.quantity = item.units;
    item.byPack = item.units > 1;
    return item;
}

std::optional<QByteArray> itemsJson(const QList<InvoiceItem>& items, QString* error)
{
    // Written by hand to keep the order of the keys: nlohmann's default object sorts them by name,
    // which would put price before quantity.
    QByteArray out;
    out += '[';
    bool first = true;
    for (const InvoiceItem& item : items) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"id\":" + QByteArray::number(item.id);
        out += ",\"name\":" + jsontext::quoted(item.name);
        out += ",\"quantity\":" + QByteArray::number(item.quantity);
        out += ",\"price\":";
        if (!appendReal(out, item.price, item, error))
            return std::nullopt;
        out += ",\"unitprice\":";
        if (!appendReal(out, item.unitprice, item, error))
            return std::nullopt;
        out += '}';
    }
    out += ']';
    return out;
}

std::optional<QVariantMap> invoiceRecord(const QList<InvoiceItem>& items, double total, const QDateTime& moment,
                                         QString* error)
{
    // Checked before the total, so a bad line is reported by its item's name even when it has
    // spoiled the total as well.
    const std::optional<QByteArray> json = itemsJson(items, error);
    if (!json)
        return std::nullopt;
    if (!std::isfinite(total)) {
        if (error)
            *error = QStringLiteral("إجمالي الفاتورة ليس رقماً صالحاً");
        return std::nullopt;
    }
    QVariantMap record;
    record.insert(QStringLiteral("items"), QString::fromUtf8(*json));
    record.insert(QStringLiteral("cost"), total);
    record.insert(QStringLiteral("customer_id"), qlonglong(1));
    record.insert(QStringLiteral("customer"), kCashCustomer);
    // The user at the time of this call, whatever `moment` says.
    record.insert(QStringLiteral("user"), AuthStorage::instance().currentUserName());
    // Milliseconds since the epoch do not depend on the time zone, while the readable date below
    // is turned to local time.
    record.insert(QStringLiteral("uid"), QStringLiteral("REC-") + QString::number(moment.toMSecsSinceEpoch()));
    record.insert(QStringLiteral("readable_date"), datetext::stamp12h(moment.toLocalTime()));
    return record;
}

QList<ReportItem> decodeItems(const QVariant& items)
{
    QByteArray text;
    if (items.isNull())
        text = QByteArrayLiteral("[]");
    else if (items.typeId() == QMetaType::QString)
        text = items.toString().toUtf8();
    else if (items.typeId() == QMetaType::QByteArray)
        text = items.toByteArray();
    else
        return {};

    // Items nested without end (which would overflow the stack when a name is written back out
    // as text), or cut short by a NUL byte, are no invoice's items.
    if (!jsonnesting::problem(text).isEmpty())
        return {};
    const nlohmann::json doc = nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    // Parsing without exceptions marks broken text as discarded; it gives no lines, like JSON of
    // another shape.
    if (doc.is_discarded() || !doc.is_array())
        return {};

    QList<ReportItem> lines;
    for (const nlohmann::json& element : doc) {
        if (!element.is_object())
            continue;
        ReportItem line;
        const auto name = element.find("name");
        // A name that is not a string is shown as its JSON text: 12 becomes "12".
        if (name != element.end() && !name->is_null())
            line.name = jsonText(*name);

        // The quantity is kept twice: as text for display and as a number for the line price. With
        // quantity 2.5 and unit price 4, the report shows "2.5" and the line price is 2 × 4 = 8.
        double quantity = 1;
        line.quantity = QStringLiteral("1");
        const auto q = element.find("quantity");
        if (q != element.end() && !q->is_null()) {
            line.quantity = jsonText(*q);
            if (q->is_number())
                quantity = std::trunc(q->get<double>());
        }

        // Only a JSON number counts; any other kind leaves 0, and so a line price of 0.
        double unitprice = 0;
        const auto u = element.find("unitprice");
        if (u != element.end() && u->is_number())
            unitprice = u->get<double>();

        line.unitPrice = unitprice;
        line.linePrice = unitprice * quantity;
        lines.append(line);
    }
    return lines;
}

double costValue(const QVariant& cost)
{
    if (cost.isNull())
        return 0;
    // Statement::columnValue() yields qlonglong, double or QString for numbers and text, which are
    // all covered here; a kind not listed, such as a byte array, counts 0.
    switch (cost.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return cost.toDouble();
    case QMetaType::QString:
        // Text that does not parse as a number counts 0, the same as a null cost.
        return numtext::parseReal(cost.toString()).value_or(0);
    default:
        return 0;
    }
}

} // namespace receipts

} // namespace vantel
