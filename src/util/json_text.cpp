/*
 * Builds the literal in one pass over the UTF-8 bytes, which is enough because the bytes of a
 * multi-byte character are all 0x80 or above and never look like a quote, backslash or control
 * character.
 */
#include "util/json_text.h"

namespace jsontext {

QByteArray quoted(const QString& text)
{
    static const char* const hex = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        // Where char is signed, bytes from 0x80 up would be negative and fall into the c < 0x20
        // branch.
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
