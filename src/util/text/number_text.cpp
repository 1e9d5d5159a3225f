#include "util/text/number_text.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace vantel {

namespace numtext {

namespace {

QString nonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// Adds one unit in the last place to a run of decimal digits; returns true on carry out of the
// first digit ("99" → "00" + carry).
bool incrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

bool isBlank(QChar c) { return c.isSpace(); }

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Only plain ASCII survives, so the standard parsers never see locale digits or odd characters.
bool toAscii(QStringView text, std::string& out)
{
    out.clear();
    out.reserve(size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
        out.push_back(char(c.unicode()));
    }
    return true;
}

// A digit of any of the three sets as its value, or -1.
int typedDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0x0660 && u <= 0x0669) // Arabic-Indic
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9) // Eastern Arabic-Indic (Persian, Urdu keyboards)
        return u - 0x06F0;
    return -1;
}

bool isDecimalSeparator(QChar c) { return c == u'.' || c == u',' || c == QChar(0x066B); }

// Marks that keyboards and pasted texts bring along around Arabic digits and that no one sees.
bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The typed text's digits as ASCII, split at its one separator (`fraction` empty and `separated`
// false without one); false when anything else is in it.
bool typedParts(QStringView text, std::string& integral, std::string& fraction, bool& separated)
{
    integral.clear();
    fraction.clear();
    separated = false;
    QString visible;
    visible.reserve(text.size());
    for (QChar c : text) {
        if (!isDirectionMark(c))
            visible.append(c);
    }
    for (QChar c : trimmed(visible)) {
        if (const int digit = typedDigit(c); digit >= 0) {
            (separated ? fraction : integral).push_back(char('0' + digit));
        } else if (isDecimalSeparator(c) && !separated) {
            separated = true;
        } else {
            return false;
        }
    }
    return !integral.empty() || !fraction.empty();
}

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

} // namespace

QString fixed(double value, int places)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    places = std::clamp(places, 0, 100);

    // A double m·2^e (53-bit m) has at most 53 - exp fractional decimal digits, so printing that
    // many is its exact expansion; the rounding below then works on the true binary value.
    int exponent = 0;
    std::frexp(value, &exponent);
    const int exactPlaces = std::max({0, 53 - exponent, places + 1});

    std::string buffer(size_t(exactPlaces) + 330, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::fixed, exactPlaces);
    buffer.resize(size_t(result.ptr - buffer.data()));

    const size_t point = buffer.find('.');
    std::string integral = buffer.substr(0, point);
    std::string fraction = buffer.substr(point + 1);
    const bool roundUp = fraction[size_t(places)] >= '5'; // an exact half goes up (away from zero)
    fraction.resize(size_t(places));
    if (roundUp) {
        std::string digits = integral + fraction;
        if (incrementDigits(digits))
            digits.insert(digits.begin(), '1');
        integral = digits.substr(0, digits.size() - size_t(places));
        fraction = digits.substr(digits.size() - size_t(places));
    }

    std::string text = integral;
    if (places > 0)
        text += '.' + fraction;
    // "-0.00" means nothing to a reader: a value that rounds to zero is shown without a sign.
    const bool isZero = std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.'; });
    if (std::signbit(value) && !isZero)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString shortestReal(double value)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form "d.ddde±XX", then laid out by magnitude.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string sci(buffer, result.ptr);
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exp10 = std::stoi(sci.substr(e + 1)); // value = d.ddd × 10^exp10
    const int k = int(digits.size());
    const int n = exp10 + 1; // value = 0.ddd × 10^n

    std::string text;
    if (n >= 22 || n <= -6) {
        text = digits.substr(0, 1);
        if (k > 1)
            text += '.' + digits.substr(1);
        text += 'e';
        text += exp10 < 0 ? '-' : '+';
        text += std::to_string(std::abs(exp10));
    } else if (k <= n) {
        text = digits + std::string(size_t(n - k), '0') + ".0";
    } else if (n > 0) {
        text = digits.substr(0, size_t(n)) + '.' + digits.substr(size_t(n));
    } else {
        text = "0." + std::string(size_t(-n), '0') + digits;
    }
    if (value < 0)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

std::optional<qint64> parseInteger(QStringView text, bool allowBlanks)
{
    if (allowBlanks)
        text = trimmed(text);
    std::string s;
    if (!toAscii(text, s) || s.empty())
        return std::nullopt;

    size_t pos = 0;
    bool negative = false;
    if (s[pos] == '+' || s[pos] == '-') {
        negative = s[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (s.size() - pos > 2 && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos == s.size())
        return std::nullopt;

    // Accumulate as a negative number so that the minimum of qint64 is reachable.
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 accumulated = 0;
    for (; pos < s.size(); ++pos) {
        const int digit = base == 16 ? hexValue(s[pos]) : (s[pos] >= '0' && s[pos] <= '9' ? s[pos] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        if (accumulated < (minimum + digit) / base)
            return std::nullopt;
        accumulated = accumulated * base - digit;
    }
    if (negative)
        return accumulated;
    if (accumulated == minimum)
        return std::nullopt;
    return -accumulated;
}

std::optional<double> parseReal(QStringView text)
{
    text = trimmed(text);
    std::string s;
    if (!toAscii(text, s) || s.empty())
        return std::nullopt;

    size_t pos = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        pos = 1;
    }
    const std::string_view body(s.data() + pos, s.size() - pos);
    if (body == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (body == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // Only digits, one point and an exponent: from_chars alone would also take "inf", "nan" and hex.
    size_t i = 0;
    size_t mantissaDigits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9')
        ++i, ++mantissaDigits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9')
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9')
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != body.size())
        return std::nullopt;

    double value = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large becomes infinity, too small zero, as the nearest double would be.
        const auto mantissaEnd = body.find_first_of("eE");
        const std::string_view mantissa = body.substr(0, mantissaEnd);
        long long exponent = 0;
        if (mantissaEnd != std::string_view::npos) {
            std::string_view ex = body.substr(mantissaEnd + 1);
            const bool exNegative = !ex.empty() && ex[0] == '-';
            if (!ex.empty() && (ex[0] == '+' || ex[0] == '-'))
                ex.remove_prefix(1);
            for (char c : ex)
                exponent = std::min(exponent * 10 + (c - '0'), 100000000LL);
            if (exNegative)
                exponent = -exponent;
        }
        // Position of the first significant digit relative to the point.
        const size_t point = mantissa.find('.');
        const size_t integerLength = point == std::string_view::npos ? mantissa.size() : point;
        const size_t firstNonZero = mantissa.find_first_not_of("0.");
        long long magnitude = 0;
        if (firstNonZero != std::string_view::npos)
            magnitude = firstNonZero < integerLength ? (long long)(integerLength - firstNonZero)
                                                     : -(long long)(firstNonZero - integerLength - 1);
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<QString> typedDecimal(QStringView text)
{
    std::string integral, fraction;
    bool separated = false;
    if (!typedParts(text, integral, fraction, separated))
        return std::nullopt;
    const size_t firstSignificant = integral.find_first_not_of('0');
    integral = firstSignificant == std::string::npos ? std::string("0") : integral.substr(firstSignificant);
    std::string out = integral;
    if (!fraction.empty())
        out += '.' + fraction;
    const QString normalised = QString::fromLatin1(out.data(), qsizetype(out.size()));
    // What the program could not read back as an amount is no price either.
    const std::optional<double> value = parseReal(normalised);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return normalised;
}

std::optional<qint64> typedWholeNumber(QStringView text)
{
    std::string integral, fraction;
    bool separated = false;
    if (!typedParts(text, integral, fraction, separated) || separated)
        return std::nullopt;
    return parseInteger(QString::fromLatin1(integral.data(), qsizetype(integral.size())), false);
}

double priceValue(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    const auto value = parseReal(*text);
    // "NaN" or "Infinity" in a price column is not an amount anyone can pay.
    if (!value || !std::isfinite(*value))
        return 0;
    return *value;
}

double unitPrice(double price, std::optional<qint64> units)
{
    if (!units || *units <= 0)
        return price;
    return price / double(*units);
}

} // namespace numtext

} // namespace vantel
