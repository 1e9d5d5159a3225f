// Number ↔ text rules that every converted field goes through (CSV fields, catalogue sync
// values, invoice amounts).
//
// The input is read both as text (integer and real parsing, blanks and all) and as raw doubles
// whose text forms must read back: the shortest form exactly, the fixed form within half a unit
// of its last place.
#include "util/text/number_text.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vantel;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "number text fuzz check failed: %s %s\n", what, qPrintable(detail));
    std::abort();
}

void checkReal(double value, int places)
{
    const QString shortest = numtext::shortestReal(value);
    const auto back = numtext::parseReal(shortest);
    if (!back)
        fail("shortest form does not parse", shortest);
    if (std::isnan(value) ? !std::isnan(*back) : (*back != value || std::signbit(*back) != std::signbit(value)))
        fail("shortest form does not read back", shortest);
    if (numtext::parseInteger(shortest))
        fail("shortest form of a real reads as an integer", shortest);

    const QString fixedText = numtext::fixed(value, places);
    if (!std::isfinite(value))
        return;
    const auto fixedBack = numtext::parseReal(fixedText);
    if (!fixedBack)
        fail("fixed form does not parse", fixedText);
    const int shown =
        fixedText.contains(QLatin1Char('.')) ? int(fixedText.size() - fixedText.indexOf(QLatin1Char('.')) - 1) : 0;
    const int expectedPlaces = std::min(std::max(places, 0), 100);
    if (shown != expectedPlaces)
        fail("fixed form has the wrong number of places", fixedText);
    // Half a unit of the last place, plus the error of reading the decimal text back.
    const double half = 0.5 * std::pow(10.0, -expectedPlaces);
    const double slack = std::fabs(value) * 4e-16 + 1e-300;
    if (std::fabs(*fixedBack - value) > half + slack)
        fail("fixed form is not the rounded value", fixedText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As text: UTF-8 and UTF-16 readings of the same bytes.
    const QString utf8 = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString utf16 = QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    for (const QString& text : {utf8, utf16}) {
        const auto integer = numtext::parseInteger(text);
        const auto strict = numtext::parseInteger(text, false);
        if (strict && (!integer || *strict != *integer))
            fail("blank-free integer differs from the lenient reading", text);
        if (integer) {
            // An integer reads back from its plain decimal form.
            if (numtext::parseInteger(QString::number(*integer)) != integer)
                fail("integer does not read back", text);
        }
        if (const auto real = numtext::parseReal(text))
            checkReal(*real, int(size % 8));
    }

    // As raw doubles.
    for (size_t i = 0; i + sizeof(double) <= size; i += sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data + i, sizeof value);
        checkReal(value, int(data[i] % 12) - 1);
    }
    return 0;
}
