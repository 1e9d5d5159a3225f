#pragma once
// Number ↔ text rules shared by every page and by the data layer.
#include <QString>
#include <QStringView>
#include <optional>

namespace vantel {

namespace numtext {

// Fixed decimals: the exact binary value rounded to `places`, an exact half going up
// (0.125 → "0.13", 3.75 → "3.8", 2.25 → "2.3", 0.3 → "0.30"). No thousands separators.
QString fixed(double value, int places);

// Shortest round-trip text of a real, always with ".0" for integral values, exponent form from
// 1e21 up and below 1e-6: "36.0", "0.30000000000000004", "8.333333333333334", "1e+21", "1e-7".
// NaN → "NaN", infinities → "Infinity" / "-Infinity".
QString shortestReal(double value);

// Signed 64-bit integer: optional sign, decimal or 0x hex. Blanks around are allowed only when
// `allowBlanks`. "2.0", "", "abc" and overflow are not integers.
std::optional<qint64> parseInteger(QStringView text, bool allowBlanks = true);

// Real: decimal point and exponent, NaN and Infinity (with sign); blanks around allowed.
std::optional<double> parseReal(QStringView text);

// A number as a person types it into a form: Western or Arabic-Indic digits (٠–٩ and ۰–۹), at
// most one decimal separator (".", the Arabic "٫" or a comma), blanks around and invisible
// direction marks anywhere. Answers it as the program stores and reads numbers (parseReal):
// Western digits, "." as the point, one leading zero at most, no point without digits after it
// ("٠١٢٫٥٠" → "12.50", ",5" → "0.5", "7." → "7"). Nothing for anything else: an empty text, a
// sign, an exponent, a thousands separator, letters, a value too large for a double.
std::optional<QString> typedDecimal(QStringView text);

// A whole number typed the same way, without a separator: "٢٠" → 20, " 007 " → 7. Nothing for
// anything else, a value beyond qint64 included.
std::optional<qint64> typedWholeNumber(QStringView text);

// A stored price text read as a number: absent or not a number → 0.
double priceValue(const std::optional<QString>& text);

// Unit price: price ÷ units, where missing or non-positive units count as 1.
double unitPrice(double price, std::optional<qint64> units);

} // namespace numtext

} // namespace vantel
