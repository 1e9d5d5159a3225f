// Invoice items: the report's decoding of any `items` text, and the calculator's writer.
//
// The first byte picks the half. Decoding takes the rest as the stored text (as text and as a
// blob). Writing builds invoice lines from the bytes (names with any characters, any integers and
// reals) and checks that the written JSON is strict JSON that reads back to the same lines.
#include "data/invoices/receipt_items.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>
#include <string>

using namespace vantel;

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& detail = {})
{
    std::fprintf(stderr, "receipt items fuzz check failed: %s %s\n", what, detail.constData());
    std::abort();
}

bool sameReal(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

void decode(const QByteArray& stored)
{
    const QList<receipts::ReportItem> asText = receipts::decodeItems(QVariant(QString::fromUtf8(stored)));
    const QList<receipts::ReportItem> asBlob = receipts::decodeItems(QVariant(stored));
    if (QByteArrayView(stored).isValidUtf8() && asText.size() != asBlob.size())
        fail("text and blob readings differ", stored);
    // Never more lines than the array has elements, and never a line from something else.
    const nlohmann::json doc = nlohmann::json::parse(stored.constBegin(), stored.constEnd(), nullptr, false);
    const size_t elements = (!doc.is_discarded() && doc.is_array()) ? doc.size() : 0;
    if (size_t(asBlob.size()) > elements)
        fail("more lines than elements", stored);
}

void writeAndReadBack(FuzzedDataProvider& in)
{
    QList<receipts::InvoiceItem> items;
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        receipts::InvoiceItem item;
        item.id = in.ConsumeIntegral<qint64>();
        const std::string raw = in.ConsumeRandomLengthString(64);
        // Any UTF-16 units, lone surrogates included.
        item.name = QString(reinterpret_cast<const QChar*>(raw.data()), qsizetype(raw.size() / 2));
        item.quantity = in.ConsumeIntegral<qint64>();
        item.price = in.ConsumeFloatingPoint<double>();
        item.unitprice = in.ConsumeFloatingPoint<double>();
        items << item;
    }

    QString error;
    const std::optional<QByteArray> json = receipts::itemsJson(items, &error);
    bool allFinite = true;
    for (const receipts::InvoiceItem& item : items)
        allFinite = allFinite && std::isfinite(item.price) && std::isfinite(item.unitprice);
    if (!json) {
        if (allFinite || error.isEmpty())
            fail("finite lines were refused");
        return;
    }
    if (!allFinite)
        fail("a line that JSON cannot hold was written", *json);

    // Strict JSON, exact keys in order, values that read back.
    nlohmann::ordered_json doc;
    try {
        doc = nlohmann::ordered_json::parse(json->constBegin(), json->constEnd());
    } catch (const std::exception& e) {
        fail("written items are not JSON", *json);
    }
    if (!doc.is_array() || doc.size() != size_t(items.size()))
        fail("written items are not one array element per line", *json);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto& element = doc[size_t(i)];
        std::string keys;
        for (auto it = element.begin(); it != element.end(); ++it)
            keys += it.key() + ",";
        if (keys != "id,name,quantity,price,unitprice,")
            fail("keys differ", *json);
        const receipts::InvoiceItem& item = items[i];
        if (element["id"].get<qint64>() != item.id || element["quantity"].get<qint64>() != item.quantity)
            fail("integers do not read back", *json);
        if (QString::fromStdString(element["name"].get<std::string>()) != QString::fromUtf8(item.name.toUtf8()))
            fail("name does not read back", *json);
        if (!sameReal(element["price"].get<double>(), item.price) ||
            !sameReal(element["unitprice"].get<double>(), item.unitprice))
            fail("reals do not read back", *json);
        if (!element["price"].is_number_float() || !element["unitprice"].is_number_float())
            fail("a real was written as an integer", *json);
    }

    // And the report shows what was written.
    const QList<receipts::ReportItem> lines = receipts::decodeItems(QVariant(QString::fromUtf8(*json)));
    if (lines.size() != items.size())
        fail("report lines differ from the written lines", *json);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (lines[i].name != QString::fromUtf8(items[i].name.toUtf8()))
            fail("report name differs", *json);
        if (lines[i].quantity != QString::number(items[i].quantity))
            fail("report quantity differs", *json);
        const double expected = items[i].unitprice * std::trunc(double(items[i].quantity));
        if (!(sameReal(lines[i].linePrice, expected) || (std::isnan(expected) && std::isnan(lines[i].linePrice))))
            fail("report line price differs", *json);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        decode(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    } else {
        FuzzedDataProvider in(data + 1, size - 1);
        writeAndReadBack(in);
    }
    return 0;
}
