// The price service's small answers: the dashboard message, the day's price increases and the
// account name, each decoded by the charset its Content-Type names.
//
// Input: one byte choosing the answer, a Content-Type line, then the body. Each decoder must
// agree with a plain reading of the same JSON: success exactly for the shapes it accepts, the
// texts as sent, and a reason whenever it refuses.
#include "data/update/catalogue_sync.h"
#include "services/price_service.h"
#include "services/service_answers.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

using namespace vantel;

namespace {

using json = nlohmann::json;

// Aborting is what makes the fuzzer keep the input as a failure. Because this never returns,
// callers can use a result right after the check that it exists. At most 400 bytes of the body are
// printed, and %s stops earlier at a NUL byte.
[[noreturn]] void fail(const char* what, const QByteArray& body)
{
    std::fprintf(stderr, "service answer fuzz check failed: %s\n%s\n", what, body.left(400).constData());
    std::abort();
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Levels of arrays and objects, counted without recursion.
int depthOf(const json& root)
{
    int deepest = 0;
    std::vector<std::pair<const json*, int>> todo{{&root, 0}};
    while (!todo.empty()) {
        // The pair is copied, not referenced, because pop_back destroys the stored one and the
        // pushes below may move the vector's memory.
        const auto [v, d] = todo.back();
        todo.pop_back();
        if (!v->is_structured())
            continue;
        // A plain value counts 0, [] counts 1 and [[1]] counts 2.
        deepest = std::max(deepest, d + 1);
        for (const json& child : *v)
            todo.push_back({&child, d + 1});
    }
    return deepest;
}

void message(const QByteArray& body)
{
    QString error;
    const auto decoded = serviceanswers::parseMessage(body, &error);
    // With exceptions turned off, malformed input comes back as a discarded value, so is_discarded
    // must be asked before the document is used.
    const json doc = json::parse(body.begin(), body.end(), nullptr, false);
    // (The parser takes a NUL byte for the end of the input; the program refuses such answers.)
    bool acceptable = !doc.is_discarded() && doc.is_object() && !body.contains('\0');
    QString expected[4];
    const char* keys[4] = {"title", "url", "title2", "url2"};
    // A missing or null key leaves its expected text empty and the message still acceptable. A
    // value of another type, such as {"url": 5}, makes the whole message unacceptable and ends the
    // loop.
    for (int i = 0; acceptable && i < 4; ++i) {
        const auto it = doc.find(keys[i]);
        if (it == doc.end() || it->is_null())
            continue;
        if (!it->is_string())
            acceptable = false;
        else
            expected[i] = fromStd(it->get<std::string>());
    }
    // Checked in both directions: refusing a good message fails just as taking a bad one does.
    if (bool(decoded) != acceptable)
        fail(acceptable ? "a good message was refused" : "a bad message was taken", body);
    if (!decoded) {
        if (error.isEmpty())
            fail("a refusal without a reason", body);
        return;
    }
    if (decoded->title != expected[0] || decoded->url != expected[1] || decoded->title2 != expected[2] ||
        decoded->url2 != expected[3])
        fail("message texts differ", body);
}

// The text is already decoded by charset and is encoded again as UTF-8 for the reference parse;
// the body serves only for failure reports.
void increases(const QString& text, const QByteArray& body)
{
    QString error;
    const auto rows = serviceanswers::parsePriceIncreases(text, &error);
    const QByteArray utf8 = text.toUtf8();
    const json doc = json::parse(utf8.begin(), utf8.end(), nullptr, false);
    // The outer array is itself one level, so elements may nest 63 levels further. The order
    // matters: depth is measured only on a document that parsed.
    const bool acceptable = !doc.is_discarded() && doc.is_array() && depthOf(doc) <= 64 && !utf8.contains('\0');
    if (bool(rows) != acceptable)
        fail(acceptable ? "a good price list was refused" : "a bad price list was taken", body);
    if (!rows) {
        if (error.isEmpty())
            fail("a refusal without a reason", body);
        return;
    }
    if (rows->size() != doc.size())
        fail("one row per element", body);
    for (size_t i = 0; i < rows->size(); ++i) {
        const json& element = doc[i];
        const serviceanswers::PriceIncrease& row = (*rows)[i];
        const std::pair<const char*, const OptText*> fields[] = {{"name", &row.name},
                                                                 {"arabic", &row.arabic},
                                                                 {"price", &row.price},
                                                                 {"oldprice", &row.oldprice},
                                                                 {"Date_updated", &row.dateUpdated}};
        for (const auto& [key, value] : fields) {
            // An element that is no object, as in [5], still needs its row, with all five fields
            // absent. The contains test must come before element[key], since reading a missing key
            // of a const object is undefined.
            const bool present = element.is_object() && element.contains(key) && !element[key].is_null();
            if (present != value->has_value())
                fail("a field came or went", body);
            // Numbers and other non-string values are checked for presence only; their text form
            // is not compared.
            if (present && element[key].is_string() && **value != fromStd(element[key].get<std::string>()))
                fail("a text field changed", body);
        }
    }
}

void account(const QString& text, const QByteArray& body)
{
    QString error;
    const auto name = serviceanswers::parseAccountName(text, &error);
    const QByteArray utf8 = text.toUtf8();
    const json doc = json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (doc.is_discarded() || depthOf(doc) > 64 || utf8.contains('\0')) {
        if (name || error.isEmpty())
            fail("not JSON (or nested without end), yet taken", body);
        return;
    }
    // Valid JSON such as {} or [] is a success that leaves the name as it is, unlike the refusal
    // above.
    if (!doc.is_array() || doc.empty()) {
        if (!name || name->changes)
            fail("an answer without a name changed it", body);
        return;
    }
    const json& first = doc.front();
    // Only the first element counts: [{}] and [{"name": null}] are good, [3] and [{"name": 5}] are
    // not.
    const bool good =
        first.is_object() && (!first.contains("name") || first["name"].is_null() || first["name"].is_string());
    if (bool(name) != good)
        fail(good ? "a good account answer was refused" : "a bad account answer was taken", body);
    if (!name) {
        if (error.isEmpty())
            fail("a refusal without a reason", body);
        return;
    }
    // A missing or null name is still a change, to an empty name.
    const QString expected =
        first.contains("name") && first["name"].is_string() ? fromStd(first["name"].get<std::string>()) : QString();
    if (!name->changes || name->name != expected)
        fail("account name differs", body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The remainder picks the decoder: 0 message, 1 increases, 2 account; a first byte of 7 gives
    // 1.
    const int which = data[0] % 3;
    QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // The message is read as UTF-8 whatever the headers say; the others by their charset.
    if (which == 0) {
        message(rest);
        return 0;
    }
    const qsizetype newline = rest.indexOf('\n');
    // Without a newline the whole rest is the body and the content type stays empty.
    const QByteArray contentType = newline < 0 ? QByteArray() : rest.left(newline);
    const QByteArray body = newline < 0 ? rest : rest.mid(newline + 1);
    const QString text = priceservice::decodeText(body, contentType);
    if (which == 1)
        increases(text, body);
    else
        account(text, body);
    return 0;
}
