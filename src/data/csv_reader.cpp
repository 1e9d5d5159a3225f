/*
 * Splits a CSV text into one flat list of fields plus a list of row starts, and turns single
 * fields into text or integers on request. A field holds an offset and size into the text itself,
 * or into a second buffer when its content had to be rewritten. During the parse, fields that are
 * not cleanly quoted are trimmed and tried as an integer, then as a real; what fits neither stays
 * as written. The column methods work on that classification, so a number comes back in a
 * normalised form rather than as it was typed.
 */
#include "data/csv_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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
    if (p[0] == 0xe2 && p[1] == 0x80 && ((p[2] >= 0x80 && p[2] <= 0x8a) || p[2] == 0xa8 || p[2] == 0xa9 || p[2] == 0xaf))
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
    // The returned length must equal the distance to `end`. A two-byte space at `end - 3` would
    // leave one byte after it, so it does not count as ending here.
    if (end - begin >= 3 && unicodeSpaceAt(end - 3, end) == 3)
        return 3;
    if (end - begin >= 2 && unicodeSpaceAt(end - 2, end) == 2)
        return 2;
    return 0;
}

// Returns a view into the same bytes, so nothing is copied. ASCII and Unicode white space may be
// mixed at either end; a text of nothing but white space gives an empty view.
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

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads an optional sign followed by decimal digits, or by 0x and hex digits. An empty text, a
// lone sign, a stray character or a value outside qint64 gives nullopt. A bare "0x" is too short
// for the hex branch and fails at the x in the decimal one.
std::optional<qint64> parseIntegerAscii(QByteArrayView s)
{
    const char* p = s.data();
    const char* e = p + s.size();
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == e)
        return std::nullopt;
    // The magnitude is collected unsigned; the negative side reaches one further than the
    // positive.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    if (e - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        for (p += 2; p < e; ++p) {
            const int d = hexValue(*p);
            if (d < 0 || value > (limit - quint64(d)) / 16)
                return std::nullopt;
            value = value * 16 + quint64(d);
        }
    } else {
        for (; p < e; ++p) {
            if (!isDigit(*p))
                return std::nullopt;
            const auto d = quint64(*p - '0');
            // Tested before multiplying, so `value` cannot wrap. With the positive limit
            // 9223372036854775807 and 922337203685477580 read so far, a final 7 still fits, while
            // an 8 lowers the bound to 922337203685477579 and is refused.
            if (value > (limit - d) / 10)
                return std::nullopt;
            value = value * 10 + d;
        }
    }
    // The lowest qint64 has no positive counterpart, so it is returned directly instead of being
    // negated.
    if (negative)
        return value == limit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(value);
}

// Checks the whole spelling by hand before converting, because std::from_chars takes no leading
// plus, accepts a second minus after the one removed here, and stops quietly at trailing
// characters. Forms such as "1." and ".5" pass, since one mantissa digit on either side of the
// point is enough.
std::optional<double> parseRealAscii(QByteArrayView s)
{
    const char* p = s.data();
    const char* e = p + s.size();
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const QByteArrayView rest(p, e - p);
    const double sign = negative ? -1.0 : 1.0;
    if (rest == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (rest == "Infinity")
        return sign * std::numeric_limits<double>::infinity();

    // digits [. digits] [e [sign] digits], at least one mantissa digit
    const char* q = p;
    int mantissaDigits = 0;
    int magnitude = 0; // decimal exponent of the first significant digit, to tell overflow from underflow
    bool seenSignificant = false;
    // Counts integer digits from the first non-zero one on, so "0012" gives 2.
    int intDigits = 0;
    while (q < e && isDigit(*q)) {
        if (*q != '0' || seenSignificant) {
            seenSignificant = true;
            ++intDigits;
        }
        ++q;
        ++mantissaDigits;
    }
    int leadingFractionZeros = 0;
    if (q < e && *q == '.') {
        ++q;
        while (q < e && isDigit(*q)) {
            if (*q != '0')
                seenSignificant = true;
            else if (!seenSignificant)
                ++leadingFractionZeros;
            ++q;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    long long exponent = 0;
    if (q < e && (*q == 'e' || *q == 'E')) {
        ++q;
        bool expNegative = false;
        if (q < e && (*q == '+' || *q == '-')) {
            expNegative = *q == '-';
            ++q;
        }
        if (q == e)
            return std::nullopt;
        for (; q < e; ++q) {
            if (!isDigit(*q))
                return std::nullopt;
            // Stops growing once it reaches 100000, so a very long exponent cannot overflow, while
            // the loop still checks the remaining characters.
            if (exponent < 100000)
                exponent = exponent * 10 + (*q - '0');
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (q != e)
        return std::nullopt;

    double value = 0;
    const auto result = std::from_chars(p, e, value, std::chars_format::general);
    // from_chars reports overflow and underflow with the same code and leaves `value` unset, so
    // the decimal position decides. "1e400" gives 1 + 400, above zero, hence infinity;
    // "0.001e-400" gives -2 - 400, hence zero.
    if (result.ec == std::errc::result_out_of_range) {
        magnitude = intDigits > 0 ? intDigits : -leadingFractionZeros;
        value = (magnitude + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != e) {
        return std::nullopt;
    }
    return sign * value;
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
        const bool ok = isDigit(ch) || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '+'
                        || ch == '-' || ch == '.';
        if (!ok)
            return false;
    }
    return true;
}

// Integer is tried first, so "12" becomes an Integer and "12.0" a Real; an integer too large for
// qint64 goes on to the real parser. Offset and size are left alone, so text keeps its surrounding
// white space.
void classify(CsvField& f, QByteArrayView written)
{
    const QByteArrayView t = trimmed(written);
    if (!mayBeNumber(t))
        return;
    if (const auto i = parseIntegerAscii(t)) {
        f.kind = CsvField::Kind::Integer;
        f.integer = *i;
    } else if (const auto r = parseRealAscii(t)) {
        f.kind = CsvField::Kind::Real;
        f.real = *r;
    }
}

// Writes the fewest digits that read back as the same double, laid out by the position n of the
// decimal point. 100 gives "100.0", 12.5 (digits 125, n = 2) gives "12.5", 0.05 (n = -1) gives
// "0.05", 1e21 (n = 22) gives "1e+21" and 1e-7 (n = -6) gives "1e-7".
void appendShortestReal(double value, QByteArray& out)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    // buf: [-]d[.ddd]e±xx
    const char* p = buf;
    const char* end = res.ptr;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    char digits[32];
    int k = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[k++] = *p;
    int exp10 = 0;
    // from_chars refuses a plus sign, so it is skipped together with the e; a minus is left for it
    // to read.
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exp10);
    const int n = exp10 + 1; // value = 0.d1d2..dk × 10^n
    if (k <= n && n <= 21) {
        out.append(digits, k);
        out.append(n - k, '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out.append(digits, n);
        out += '.';
        out.append(digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(-n, '0');
        out.append(digits, k);
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits + 1, k - 1);
        }
        out += 'e';
        out += (n - 1 >= 0) ? '+' : '-';
        char eb[8];
        const auto r = std::to_chars(eb, eb + sizeof eb, n - 1 >= 0 ? n - 1 : -(n - 1));
        out.append(eb, r.ptr - eb);
    }
}

} // namespace

// Each pass of the loop reads one field and then its delimiter. `_rowStart` ends with one entry
// more than there are rows, so row r spans `_rowStart[r]` up to `_rowStart[r + 1]`: "a,b\r\nc"
// gives 0, 2, 3. An empty text keeps the single 0 and has no rows. Only CR LF ends a row; a lone
// CR or LF belongs to the field.
CsvDocument CsvDocument::parse(QByteArray utf8)
{
    CsvDocument doc;
    // Fields are handed on as UTF-8 bytes, so the text must be valid UTF-8; broken sequences
    // become replacement characters here rather than reaching the database as they are.
    if (!QByteArrayView(utf8).isValidUtf8())
        utf8 = QString::fromUtf8(utf8).toUtf8();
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
        // A quote opens a quoted field only as the very first byte; after a space or other
        // character it is ordinary content.
        if (p < end && *p == kQuote) {
            const char* start = ++p;
            const char* close = nullptr;
            bool doubled = false;
            while (p < end) {
                // Jumps from quote to quote, so commas and line ends in between are content.
                // Without a closing quote the field runs to the end of the text.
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
            const bool cleanEnd = close
                                  && (p == end || *p == kComma || (*p == '\r' && p + 1 < end && p[1] == '\n'));
            // Trailing characters after the closing quote (malformed) run up to the next delimiter.
            const char* tail = p;
            if (close && !cleanEnd) {
                while (p < end && *p != kComma && !(*p == '\r' && p + 1 < end && p[1] == '\n'))
                    ++p;
            }
            // Content that is one unbroken piece of the text is referred to in place. Doubled
            // quotes or trailing characters need a rewritten copy; offsets, unlike pointers, stay
            // valid when that buffer grows.
            if (!doubled && (cleanEnd || !close)) {
                f.offset = start - base;
                f.size = qint32(contentEnd - start);
            } else {
                f.unescaped = true;
                f.offset = doc._unescaped.size();
                // Keeps the first quote of a pair and skips the second, so a""b becomes a"b.
                for (const char* c = start; c < contentEnd; ++c) {
                    doc._unescaped += *c;
                    if (*c == kQuote && c + 1 < contentEnd && c[1] == kQuote)
                        ++c;
                }
                if (close && !cleanEnd)
                    doc._unescaped.append(tail, p - tail);
                f.size = qint32(doc._unescaped.size() - f.offset);
            }
            // A cleanly quoted number stays text. A malformed field is classified like an unquoted
            // one: "12"3 is joined to 123 and becomes an Integer.
            f.quoted = cleanEnd;
            if (!f.quoted)
                classify(f, doc.bytes(f));
        } else {
            const char* start = p;
            while (p < end) {
                const char c = *p;
                if (c == kComma || (c == '\r' && p + 1 < end && p[1] == '\n'))
                    break;
                ++p;
            }
            f.offset = start - base;
            f.size = qint32(p - start);
            classify(f, QByteArrayView(start, p - start));
        }
        doc._fields.push_back(f);

        if (p == end) {
            doc._rowStart.push_back(qsizetype(doc._fields.size()));
            break;
        }
        // A comma is always followed by another field, so a trailing comma yields an empty last
        // field.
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

// For text, `out` points into the document; for numbers it points into `scratch` and holds only
// until that is changed. Numbers are written anew: 007 comes out as "7", 0x10 as "16" and 1.50 as
// "1.5". A null field returns false and leaves `out` untouched.
bool CsvDocument::textColumnUtf8(const CsvField* field, QByteArrayView* out, QByteArray& scratch) const
{
    if (!field)
        return false;
    switch (field->kind) {
    case CsvField::Kind::Text:
        *out = bytes(*field);
        return true;
    case CsvField::Kind::Integer: {
        // The longest qint64 takes 20 characters including its sign, so to_chars cannot run out of
        // room.
        scratch.resize(24);
        const auto r = std::to_chars(scratch.data(), scratch.data() + scratch.size(), field->integer);
        scratch.resize(r.ptr - scratch.data());
        break;
    }
    case CsvField::Kind::Real:
        scratch.clear();
        appendShortestReal(field->real, scratch);
        break;
    }
    *out = QByteArrayView(scratch);
    return true;
}

// Text is parsed here as well, because cleanly quoted fields were never classified: a quoted " 42
// " still gives 42.
std::optional<qint64> CsvDocument::integerColumn(const CsvField* field) const
{
    if (!field)
        return std::nullopt;
    switch (field->kind) {
    case CsvField::Kind::Integer:
        return field->integer;
    case CsvField::Kind::Real:
        // The text form of a real always carries a point, an exponent or a word: never an integer.
        return std::nullopt;
    case CsvField::Kind::Text:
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
    // Copies the bytes into the QString, which is needed because the view may point into the local
    // `scratch`.
    return QString::fromUtf8(v);
}

std::optional<qint64> CsvDocument::integerColumn(qsizetype row, qsizetype column) const
{
    return integerColumn(fieldAt(row, column));
}
