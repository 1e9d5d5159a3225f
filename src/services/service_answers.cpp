/*
 * Turns the price service's answers into plain structs. Each parser has the nesting checked first,
 * then parses without exceptions, then checks the document's shape; a refusal gives nullopt with
 * the reason in `error`, which must therefore point to a string. The message is parsed from its
 * raw bytes, while the price rows and the account name start from decoded text and share one
 * parsing helper. No state is kept between calls.
 */
#include "services/service_answers.h"

#include "util/text/json_nesting.h"
#include "util/text/json_text.h"

#include <nlohmann/json.hpp>
#include <string>

namespace vantel {

namespace serviceanswers {

namespace {

using json = nlohmann::json;

// The length is passed along, so a NUL escaped inside a JSON text does not cut the result short.
QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// One member of the message object: a text, or empty for missing/null; anything else is an error.
bool messageField(const json& object, const char* key, QString& out, QString* error)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        out.clear();
        return true;
    }
    if (!it->is_string()) {
        *error = QStringLiteral("member '%1' is %2, not a text")
                     .arg(QString::fromLatin1(key), QString::fromLatin1(it->type_name()));
        return false;
    }
    out = fromStd(it->get_ref<const std::string&>());
    return true;
}

// Parses a decoded answer as JSON; the error names what went wrong.
std::optional<json> parseJson(const QString& text, QString* error)
{
    const QByteArray utf8 = text.toUtf8();
    // A field nested without end would overflow the stack when written back out as text, and a
    // NUL byte would end the input early.
    if (const QString problem = jsonnesting::problem(utf8); !problem.isEmpty()) {
        *error = QStringLiteral("the answer ") + problem;
        return std::nullopt;
    }
    // The last argument turns exceptions off: malformed input comes back as a discarded value,
    // which has to be tested before any other use.
    json doc = json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (doc.is_discarded()) {
        *error = QStringLiteral("the answer is not valid JSON");
        return std::nullopt;
    }
    return doc;
}

// Reports no error, unlike messageField: a row of the wrong shape or without the key just leaves
// the field empty, so one odd element does not cost the whole list.
std::optional<QString> field(const json& row, const char* key)
{
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find(key);
    return it == row.end() ? std::nullopt : jsontext::textForm(*it);
}

} // namespace

std::optional<Message> parseMessage(const QByteArray& body, QString* error)
{
    if (const QString problem = jsonnesting::problem(body); !problem.isEmpty()) {
        *error = QStringLiteral("the message ") + problem;
        return std::nullopt;
    }
    // UTF-8 whatever the headers say.
    const json doc = json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded()) {
        *error = QStringLiteral("FormatException: the message is not valid JSON");
        return std::nullopt;
    }
    if (!doc.is_object()) {
        *error = QStringLiteral("the message is a JSON %1, not an object").arg(QString::fromLatin1(doc.type_name()));
        return std::nullopt;
    }
    Message message;
    // The chain stops at the first member that is not a text, so `error` names that one and the
    // partly filled message is dropped.
    if (!messageField(doc, "title", message.title, error) || !messageField(doc, "url", message.url, error) ||
        !messageField(doc, "title2", message.title2, error) || !messageField(doc, "url2", message.url2, error))
        return std::nullopt;
    return message;
}

std::optional<std::vector<PriceIncrease>> parsePriceIncreases(const QString& text, QString* error)
{
    const std::optional<json> doc = parseJson(text, error);
    if (!doc)
        return std::nullopt;
    if (!doc->is_array()) {
        *error = QStringLiteral("the price list answer is not a JSON array");
        return std::nullopt;
    }
    std::vector<PriceIncrease> rows;
    rows.reserve(doc->size());
    // Rows keep the array's order and count: [{"name":"A"}, 5] gives two rows, the second with all
    // fields empty.
    for (const json& row : *doc)
        rows.push_back({field(row, "name"), field(row, "arabic"), field(row, "price"), field(row, "oldprice"),
                        field(row, "Date_updated")});
    return rows;
}

std::optional<AccountName> parseAccountName(const QString& text, QString* error)
{
    const std::optional<json> doc = parseJson(text, error);
    if (!doc)
        return std::nullopt;
    AccountName answer;
    if (!doc->is_array() || doc->empty())
        return answer;
    const json& first = doc->front();
    if (!first.is_object()) {
        *error = QStringLiteral("the account answer's first element is not an object");
        return std::nullopt;
    }
    // Set before the name is looked up, so that [{}] means a change to an empty name, while []
    // above returns with `changes` still false.
    answer.changes = true;
    const auto it = first.find("name");
    if (it == first.end() || it->is_null())
        return answer;
    if (!it->is_string()) {
        *error = QStringLiteral("the account name is not text");
        return std::nullopt;
    }
    answer.name = fromStd(it->get_ref<const std::string&>());
    return answer;
}

} // namespace serviceanswers

} // namespace vantel
