/*
 * Converts between JSON and text in two independent directions. textForm() turns a parsed value
 * into the plain text to store, choosing by the value's JSON type, while quoted() builds a string
 * literal byte by byte from the UTF-8 form of a text.
 */
#include "util/text/json_text.h"

#include "util/text/number_text.h"

#include <nlohmann/json.hpp>

namespace vantel {

namespace jsontext {

namespace {

using json = nlohmann::json;

// Passing the size keeps text after an embedded NUL.
QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

std::optional<QString> textForm(const json& v)
{
    switch (v.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
        return std::nullopt;
    case json::value_t::string:
        return fromStd(v.get_ref<const std::string&>());
    case json::value_t::boolean:
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case json::value_t::number_integer:
        return QString::number(v.get<std::int64_t>());
    // Unsigned values have their own case because those above the signed maximum, such as
    // 18446744073709551615, would turn negative if read as int64.
    case json::value_t::number_unsigned:
        return QString::number(v.get<std::uint64_t>());
    case json::value_t::number_float:
        return numtext::shortestReal(v.get<double>());
    case json::value_t::object:
    case json::value_t::array:
    case json::value_t::binary:
        // Not expected in a catalogue column; kept readable as compact JSON rather than lost.
        return fromStd(v.dump());
    }
    return std::nullopt;
}

QByteArray quoted(const QString& text)
{
    static const char* const hex = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        // Where char is signed, the bytes of an Arabic letter are negative and would pass the
        // control-character test below; as unsigned they are 0x80 or more and are copied
        // unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

} // namespace jsontext

} // namespace vantel
