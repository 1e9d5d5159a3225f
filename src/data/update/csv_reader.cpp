#include "data/update/csv_reader.h"

#include "util/text/number_text.h"

#include <charconv>
#include <cstring>

namespace vantel {

namespace {

constexpr char kQuote = '"';
constexpr char kComma = ',';

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); }

// Length of a non-ASCII white-space character (as QChar::isSpace sees it) starting at p, or 0.
int unicodeSpaceAt(const unsigned char* p, const unsigned char* end)
{
    const auto left = end - p;
    if (left >= 2 && p[0] == 0xc2 && (p[1] == 0x85 || p[1] == 0xa0))
        return 2; // U+0085, U+00A0
    if (left < 3)
        return 0;
    if (p[0] == 0xe1 && p[1] == 0x9a && p[2] == 0x80)
        return 3; // U+1680
    if (p[0] == 0xe2 && p[1] == 0x80 &&
        ((p[2] >= 0x80 && p[2] <= 0x8a) || p[2] == 0xa8 || p[2] == 0xa9 || p[2] == 0xaf))
        return 3; // U+2000..U+200A, U+2028, U+2029, U+202F
    if (p[0] == 0xe2 && p[1] == 0x81 && p[2] == 0x9f)
        return 3; // U+205F
    if (p[0] == 0xe3 && p[1] == 0x80 && p[2] == 0x80)
        return 3; // U+3000
    return 0;
}

// Length of a white-space character that ends just before `end`, or 0.
int unicodeSpaceBefore(const unsigned char* begin, const unsigned char* end)
{
    if (end - begin >= 3 && unicodeSpaceAt(end - 3, end) == 3)
        return 3;
    if (end - begin >= 2 && unicodeSpaceAt(end - 2, end) == 2)
        return 2;
    return 0;
}

QByteArrayView trimmed(QByteArrayView v)
{
    auto* b = reinterpret_cast<const unsigned char*>(v.data());
    auto* e = b + v.size();
    for (;;) {
        if (b < e && isAsciiSpace(*b)) {
            ++b;
        } else if (b < e && *b >= 0x80) {
            const int n = unicodeSpaceAt(b, e);
            if (n == 0)
                break;
            b += n;
        } else {
            break;
        }
    }
    for (;;) {
        if (e > b && isAsciiSpace(e[-1])) {
            --e;
        } else if (e > b && e[-1] >= 0x80) {
            const int n = unicodeSpaceBefore(b, e);
            if (n == 0)
                break;
            e -= n;
        } else {
            break;
        }
    }
    return QByteArrayView(reinterpret_cast<const char*>(b), e - b);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The shared number rules take UTF-16; a candidate field is short ASCII, widened on the stack.
template <typename F>
auto withWide(QByteArrayView ascii, F&& parse)
{
    char16_t small[64];
    if (ascii.size() <= qsizetype(std::size(small))) {
        for (qsizetype i = 0; i < ascii.size(); ++i)
            small[i] = char16_t(uchar(ascii[i]));
        return parse(QStringView(small, ascii.size()));
    }
    return parse(QStringView(QString::fromLatin1(ascii)));
}

std::optional<qint64> parseIntegerAscii(QByteArrayView ascii)
{
    return withWide(ascii, [](QStringView v) { return numtext::parseInteger(v, false); });
}

std::optional<double> parseRealAscii(QByteArrayView ascii)
{
    return withWide(ascii, [](QStringView v) { return numtext::parseReal(v); });
}

// A trimmed unquoted field can only be a number when it starts like one and holds nothing but
// ASCII letters, digits, signs and points; everything else is text without trying the parsers.
bool mayBeNumber(QByteArrayView s)
{
    if (s.isEmpty())
        return false;
    const char c = s.front();
    if (!(isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'N' || c == 'I'))
        return false;
    for (const char ch : s) {
        const bool ok =
            isDigit(ch) || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '+' || ch == '-' || ch == '.';
        if (!ok)
            return false;
    }
    return true;
}

CsvValue classify(QByteArrayView written)
{
    CsvValue v;
    const QByteArrayView t = trimmed(written);
    if (!mayBeNumber(t))
        return v;
    if (const auto i = parseIntegerAscii(t)) {
        v.kind = CsvValue::Kind::Integer;
        v.integer = *i;
    } else if (const auto r = parseRealAscii(t)) {
        v.kind = CsvValue::Kind::Real;
        v.real = *r;
    }
    return v;
}

// Index of the first ',' or CR LF at or after p (or end): eight bytes at a time while none of
// them is a comma or a CR.
const char* unquotedEnd(const char* p, const char* end)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        const quint64 comma = w ^ (ones * quint64(kComma));
        const quint64 cr = w ^ (ones * quint64('\r'));
        if (((comma - ones) & ~comma & highs) | ((cr - ones) & ~cr & highs))
            break;
        p += 8;
    }
    while (p < end) {
        const char c = *p;
        if (c == kComma || (c == '\r' && p + 1 < end && p[1] == '\n'))
            break;
        ++p;
    }
    return p;
}

} // namespace

CsvDocument CsvDocument::parse(QByteArray utf8)
{
    CsvDocument doc;
    // Fields are handed on as UTF-8 bytes, so the text must be valid UTF-8; broken sequences
    // become replacement characters here rather than reaching the database as they are.
    if (!QByteArrayView(utf8).isValidUtf8()) {
        utf8 = QString::fromUtf8(utf8).toUtf8();
        doc._invalidUtf8 = true;
    }
    doc._text = std::move(utf8);
    doc._rowStart.push_back(0);
    const qsizetype n = doc._text.size();
    if (n == 0)
        return doc;

    const char* const base = doc._text.constData();
    const char* const end = base + n;
    // A catalogue row has some 23 fields of ~20 bytes; a rough guess saves most regrowth.
    doc._fields.reserve(size_t(n / 16 + 16));
    doc._rowStart.reserve(size_t(n / 400 + 16));
    doc._unescaped.reserve(64);

    const char* p = base;
    for (;;) {
        CsvField f;
        if (p < end && *p == kQuote) {
            const char* start = ++p;
            const char* close = nullptr;
            bool doubled = false;
            while (p < end) {
                const auto* q = static_cast<const char*>(std::memchr(p, kQuote, size_t(end - p)));
                if (!q) {
                    p = end;
                    break;
                }
                if (q + 1 < end && q[1] == kQuote) {
                    doubled = true;
                    p = q + 2;
                    continue;
                }
                close = q;
                p = q + 1;
                break;
            }
            const char* contentEnd = close ? close : end;
            const bool cleanEnd = close && (p == end || *p == kComma || (*p == '\r' && p + 1 < end && p[1] == '\n'));
            // Trailing characters after the closing quote (malformed) run up to the next delimiter.
            const char* tail = p;
            if (close && !cleanEnd) {
                while (p < end && *p != kComma && !(*p == '\r' && p + 1 < end && p[1] == '\n'))
                    ++p;
            }
            if (!doubled && (cleanEnd || !close)) {
                f.offset = start - base;
                f.size = qint32(contentEnd - start);
            } else {
                f.unescaped = true;
                f.offset = doc._unescaped.size();
                for (const char* c = start; c < contentEnd; ++c) {
                    doc._unescaped += *c;
                    if (*c == kQuote && c + 1 < contentEnd && c[1] == kQuote)
                        ++c;
                }
                if (close && !cleanEnd)
                    doc._unescaped.append(tail, p - tail);
                f.size = qint32(doc._unescaped.size() - f.offset);
            }
            f.quoted = cleanEnd;
        } else {
            const char* start = p;
            p = unquotedEnd(p, end);
            f.offset = start - base;
            f.size = qint32(p - start);
        }
        doc._fields.push_back(f);

        if (p == end) {
            doc._rowStart.push_back(qsizetype(doc._fields.size()));
            break;
        }
        if (*p == kComma) {
            ++p;
            continue;
        }
        // CR LF: the row ends; a line end at the very end of the text opens no further row.
        p += 2;
        doc._rowStart.push_back(qsizetype(doc._fields.size()));
        if (p == end)
            break;
    }
    return doc;
}

CsvValue CsvDocument::value(const CsvField& field) const { return field.quoted ? CsvValue{} : classify(bytes(field)); }

bool CsvDocument::textColumnUtf8(const CsvField* field, QByteArrayView* out, QByteArray& scratch) const
{
    if (!field)
        return false;
    const CsvValue v = value(*field);
    switch (v.kind) {
    case CsvValue::Kind::Text:
        *out = bytes(*field);
        return true;
    case CsvValue::Kind::Integer: {
        scratch.resize(24);
        const auto r = std::to_chars(scratch.data(), scratch.data() + scratch.size(), v.integer);
        scratch.resize(r.ptr - scratch.data());
        break;
    }
    case CsvValue::Kind::Real:
        scratch = numtext::shortestReal(v.real).toLatin1();
        break;
    }
    *out = QByteArrayView(scratch);
    return true;
}

std::optional<qint64> CsvDocument::integerColumn(const CsvField* field) const
{
    if (!field)
        return std::nullopt;
    const CsvValue v = value(*field);
    switch (v.kind) {
    case CsvValue::Kind::Integer:
        return v.integer;
    case CsvValue::Kind::Real:
        // The text form of a real always carries a point, an exponent or a word: never an integer.
        return std::nullopt;
    case CsvValue::Kind::Text:
        break;
    }
    return parseIntegerAscii(trimmed(bytes(*field)));
}

std::optional<QString> CsvDocument::textColumn(qsizetype row, qsizetype column) const
{
    QByteArrayView v;
    QByteArray scratch;
    if (!textColumnUtf8(fieldAt(row, column), &v, scratch))
        return std::nullopt;
    return QString::fromUtf8(v);
}

std::optional<qint64> CsvDocument::integerColumn(qsizetype row, qsizetype column) const
{
    return integerColumn(fieldAt(row, column));
}

} // namespace vantel
