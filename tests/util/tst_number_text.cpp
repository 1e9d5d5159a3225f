/*
 * Pins down how numtext turns numbers into text and text into numbers, mostly with tables of
 * inputs and expected results. Two families of readers are kept apart: parseInteger and parseReal
 * take plain Western notation with signs, while typedDecimal and typedWholeNumber take what a
 * person types, with Arabic digits and separators but no sign. The functions also build on each
 * other here: a typed amount becomes stored text, priceValue reads it back and fixed shows it.
 * shortestReal and parseReal have to be exact inverses for finite values, and the parseReal table
 * uses shortestReal to state its results.
 */
#include "util/text/number_text.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace vantel;

using namespace numtext;

namespace {
// Named once because the tables for both number writers need it, and no ordinary literal gives it.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
} // namespace

// Each test with a _data partner runs once per row of that table, and the row's name appears in a
// failure. The other tests loop or compare directly.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void fixedRoundsTheExactBinaryValue_data();
    void fixedRoundsTheExactBinaryValue();
    void shortestRealText_data();
    void shortestRealText();
    void shortestRealRoundTrips();
    void parseIntegerText_data();
    void parseIntegerText();
    void parseIntegerWithoutBlanks();
    void parseRealText_data();
    void parseRealText();
    void typedDecimalText_data();
    void typedDecimalText();
    void typedDecimalIsReadBackAsTyped_data();
    void typedDecimalIsReadBackAsTyped();
    void typedWholeNumberText_data();
    void typedWholeNumberText();
    void priceValueOfStoredText_data();
    void priceValueOfStoredText();
    void unitPriceCountsMissingUnitsAsOne_data();
    void unitPriceCountsMissingUnitsAsOne();
};

// The rule under test is to round the exact value the double holds, with halves going away from
// zero. The decimal literal in a row is therefore not always the number being rounded.
void TestNumberText::fixedRoundsTheExactBinaryValue_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");

    // Exact halves go up.
    QTest::newRow("0.125") << 0.125 << 2 << "0.13";
    // The product is exactly 3.75 in binary, so this is a true half and not a rounding accident.
    QTest::newRow("1.25*3") << 1.25 * 3 << 1 << "3.8";
    // Rounding halves to the even digit would give 2.2 here, and 0 and 2 in the next two rows.
    QTest::newRow("2.25") << 2.25 << 1 << "2.3";
    QTest::newRow("0.5 whole") << 0.5 << 0 << "1";
    QTest::newRow("2.5 whole") << 2.5 << 0 << "3";
    QTest::newRow("6.25 exact") << 6.25 << 2 << "6.25";
    // Values whose binary form lies just below the half go down, as printf's callers forget.
    QTest::newRow("1.005 is below half") << 1.005 << 2 << "1.00";
    // The double is about 2.6749999999999998. Multiplying by 100 first would round the product to
    // exactly 267.5 and give 2.68, so scaling and then rounding is not good enough.
    QTest::newRow("2.675 is below half") << 2.675 << 2 << "2.67";
    QTest::newRow("1.45 is below half") << 1.45 << 1 << "1.4";
    QTest::newRow("0.045 is below half") << 0.045 << 2 << "0.04";
    QTest::newRow("9.995 is below half") << 9.995 << 2 << "9.99";
    // Padding and carries.
    QTest::newRow("0.3 padded") << 0.3 << 2 << "0.30";
    QTest::newRow("zero") << 0.0 << 2 << "0.00";
    QTest::newRow("integer padded") << 25.0 << 2 << "25.00";
    // Just above the half, unlike 9.995 before it: the carry runs through both nines of the
    // fraction into the integer part and makes it one digit longer.
    QTest::newRow("carry into integer") << 9.9951 << 2 << "10.00";
    QTest::newRow("carry adds a digit") << 99.5 << 0 << "100";
    QTest::newRow("8.333333333333334") << 25.0 / 3 << 2 << "8.33";
    // The fraction .125 is held exactly even at this size, so the half still goes up.
    QTest::newRow("large value") << 123456789.125 << 2 << "123456789.13";
    // All 22 integer digits are written out. shortestReal changes to an exponent at this same
    // value, but fixed must not.
    QTest::newRow("no thousands separator") << 1e21 << 1 << "1000000000000000000000.0";
    // The smallest positive double must come out as a plain zero, with no exponent and no stray
    // digit.
    QTest::newRow("smallest subnormal") << 5e-324 << 2 << "0.00";
    // Negative values round away from zero; a zero result carries no sign.
    QTest::newRow("negative half") << -0.125 << 2 << "-0.13";
    QTest::newRow("negative") << -12.5 << 2 << "-12.50";
    // The sign has to be decided after rounding: -0.001 is negative, but its rounded digits are
    // all zero, and "-0.00" would be wrong.
    QTest::newRow("negative rounding to zero") << -0.001 << 2 << "0.00";
    QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
    // Not numbers.
    QTest::newRow("NaN") << notANumber << 2 << "NaN";
    QTest::newRow("Infinity") << inf << 2 << "Infinity";
    // The number of places has no effect on these three values; they are written as words.
    QTest::newRow("-Infinity") << -inf << 2 << "-Infinity";
}

void TestNumberText::fixedRoundsTheExactBinaryValue()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(QString, expected);
    QCOMPARE(fixed(value, places), expected);
}

// The text uses the fewest digits that still lead back to the same double. Magnitudes from 1e-6 up
// to but not including 1e21 are written plainly, with at least one fraction digit; those outside
// use an exponent. Zero is plain too.
void TestNumberText::shortestRealText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integral gets .0") << 36.0 << "36.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    // Unlike fixed, this keeps the sign of zero, because the bitwise round trip below would
    // otherwise lose it.
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    // The sum is not the double nearest to 0.3, so the shorter "0.3" would read back as another
    // value and 17 digits are needed.
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("25/3") << 25.0 / 3 << "8.333333333333334";
    QTest::newRow("12.5") << 12.5 << "12.5";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("1e20 still plain") << 1e20 << "100000000000000000000.0";
    // With an exponent no ".0" is added, and a positive exponent carries its plus sign.
    QTest::newRow("1e21 exponent") << 1e21 << "1e+21";
    QTest::newRow("1.23e22") << 1.23e22 << "1.23e+22";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    QTest::newRow("1e-6 still plain") << 1e-6 << "0.000001";
    QTest::newRow("1.2345e-5 plain") << 1.2345e-5 << "0.000012345";
    // The exponent is not padded: printf would write 1e-07.
    QTest::newRow("1e-7 exponent") << 1e-7 << "1e-7";
    QTest::newRow("1.5e-7") << 1.5e-7 << "1.5e-7";
    QTest::newRow("negative small") << -1.5e-7 << "-1.5e-7";
    // One digit is enough, since the neighbouring doubles are 0 and about 1e-323.
    QTest::newRow("subnormal") << 5e-324 << "5e-324";
    QTest::newRow("NaN") << notANumber << "NaN";
    QTest::newRow("Infinity") << inf << "Infinity";
    QTest::newRow("-Infinity") << -inf << "-Infinity";
}

void TestNumberText::shortestRealText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(shortestReal(value), expected);
}

// The tables only cover chosen values. This covers the rule behind them, that shortestReal loses
// nothing and parseReal picks exactly the same double again.
void TestNumberText::shortestRealRoundTrips()
{
    // Any finite double written and read back is the same double, in all magnitudes.
    QRandomGenerator random(20240611);
    // The seed is fixed, so a failing value comes up again on the next run. Random bit patterns,
    // unlike random numbers from a range, spread over all exponents and both signs.
    for (int i = 0; i < 20000; ++i) {
        quint64 bits = random.generate64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // A pattern with all exponent bits set is an infinity or a NaN. NaN has many bit patterns
        // but one text, so it could not come back bit for bit.
        if (!std::isfinite(value))
            continue;
        const QString text = shortestReal(value);
        const auto back = parseReal(text);
        // A failure returns from the test here, before the empty optional would be dereferenced
        // below.
        QVERIFY2(back.has_value(), qPrintable(text));
        // Comparing bytes is stricter than comparing doubles: 0.0 == -0.0 holds, and QCOMPARE
        // allows doubles a small relative difference.
        QCOMPARE(std::memcmp(&*back, &value, sizeof value), 0);
    }
}

// Refused texts have 0 in the last column, matching the fallback used by the test function. The
// valid column is what tells a refusal from a real zero.
void TestNumberText::parseIntegerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("decimal") << "42" << true << qint64(42);
    QTest::newRow("leading zeros") << "007" << true << qint64(7);
    QTest::newRow("negative") << "-42" << true << qint64(-42);
    QTest::newRow("plus sign") << "+7" << true << qint64(7);
    QTest::newRow("blanks around") << "  12 " << true << qint64(12);
    QTest::newRow("tab and newline") << "\t5\n" << true << qint64(5);
    QTest::newRow("hex") << "0x1F" << true << qint64(31);
    QTest::newRow("hex upper X, lower digits") << "0X1f" << true << qint64(31);
    QTest::newRow("negative hex") << "-0x10" << true << qint64(-16);
    QTest::newRow("largest") << "9223372036854775807" << true << int64Max;
    QTest::newRow("smallest") << "-9223372036854775808" << true << int64Min;
    QTest::newRow("largest hex") << "0x7FFFFFFFFFFFFFFF" << true << int64Max;
    // The magnitude 2^63 is allowed only with a minus sign, so it must not be refused before the
    // sign is taken into account.
    QTest::newRow("smallest hex") << "-0x8000000000000000" << true << int64Min;
    QTest::newRow("overflow") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("negative overflow") << "-9223372036854775809" << false << qint64(0);
    // Taken as raw bits this would be the smallest qint64. It has to count as 2^63, one more than
    // the largest, and be refused.
    QTest::newRow("hex overflow") << "0x8000000000000000" << false << qint64(0);
    QTest::newRow("huge") << "123456789012345678901234567890" << false << qint64(0);
    // No text with a point is an integer, even when its value is whole.
    QTest::newRow("real with zero fraction") << "2.0" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("only blanks") << "   " << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("hex prefix only") << "0x" << false << qint64(0);
    QTest::newRow("sign after hex prefix") << "0x-1" << false << qint64(0);
    QTest::newRow("two signs") << "--1" << false << qint64(0);
    QTest::newRow("inner blank") << "1 2" << false << qint64(0);
    QTest::newRow("digit separator") << "1_000" << false << qint64(0);
    QTest::newRow("trailing letter") << "12a" << false << qint64(0);
    // Other digit sets belong to typedWholeNumber; this reader must refuse them although Unicode
    // classes them as digits.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢") << false << qint64(0);
}

void TestNumberText::parseIntegerText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, expected);
    const auto result = parseInteger(text);
    QCOMPARE(result.has_value(), valid);
    QCOMPARE(result.value_or(0), expected);
}

// With false as the second argument, a blank on either side makes the text invalid instead of
// being skipped. The sign is still accepted.
void TestNumberText::parseIntegerWithoutBlanks()
{
    QCOMPARE(parseInteger(u" 12", false), std::nullopt);
    QCOMPARE(parseInteger(u"12 ", false), std::nullopt);
    QCOMPARE(parseInteger(u"-12", false), std::optional<qint64>(-12));
}

void TestNumberText::parseRealText_data()
{
    // The expected value is given as shortestReal's text, so NaN compares too.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: not a number

    QTest::newRow("decimal") << "1.5"
                             << "1.5";
    QTest::newRow("negative") << "-2.25"
                              << "-2.25";
    QTest::newRow("plus sign") << "+3"
                               << "3.0";
    QTest::newRow("integer") << "25"
                             << "25.0";
    QTest::newRow("leading point") << ".5"
                                   << "0.5";
    QTest::newRow("trailing point") << "5."
                                    << "5.0";
    QTest::newRow("exponent") << "1e3"
                              << "1000.0";
    QTest::newRow("negative exponent") << "1E-2"
                                       << "0.01";
    QTest::newRow("signed exponent") << "2.5e+2"
                                     << "250.0";
    QTest::newRow("blanks around") << "  2.5\t"
                                   << "2.5";
    // Holds only if the nearest double is chosen: the next one up would be written as
    // 0.10000000000000002.
    QTest::newRow("0.1 exactly as written") << "0.1"
                                            << "0.1";
    QTest::newRow("NaN") << "NaN"
                         << "NaN";
    QTest::newRow("Infinity") << "Infinity"
                              << "Infinity";
    QTest::newRow("+Infinity") << "+Infinity"
                               << "Infinity";
    QTest::newRow("-Infinity") << "-Infinity"
                               << "-Infinity";
    // A number beyond the range of double is not refused but becomes an infinity, so callers that
    // need a finite amount have to check for it.
    QTest::newRow("too large") << "1e400"
                               << "Infinity";
    QTest::newRow("too large negative") << "-1.5e400"
                                        << "-Infinity";
    QTest::newRow("too small") << "1e-400"
                               << "0.0";
    // Underflow gives zero and still keeps the sign.
    QTest::newRow("too small negative") << "-0.001e-400"
                                        << "-0.0";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only blanks") << "  "
                                 << "";
    QTest::newRow("letters") << "abc"
                             << "";
    QTest::newRow("trailing garbage") << "1.5x"
                                      << "";
    QTest::newRow("two points") << "1.2.3"
                                << "";
    QTest::newRow("point only") << "."
                                << "";
    QTest::newRow("exponent without digits") << "1e"
                                             << "";
    QTest::newRow("exponent only") << "e5"
                                   << "";
    // The special values are accepted only in the spelling that shortestReal writes, so this and
    // the next row are refused.
    QTest::newRow("lower-case inf") << "inf"
                                    << "";
    QTest::newRow("lower-case nan") << "nan"
                                    << "";
    QTest::newRow("hex") << "0x10"
                         << "";
    QTest::newRow("comma decimal") << "1,5"
                                   << "";
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٫٥") << "";
}

void TestNumberText::parseRealText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const auto result = parseReal(text);
    // An empty expected text can stand for a refusal because shortestReal has a non-empty text for
    // each value, NaN included.
    QCOMPARE(result.has_value(), !expected.isEmpty());
    QCOMPARE(result ? shortestReal(*result) : QString(), expected);
}

// The stored column is the normalised form: Western digits, a point as separator and no surplus
// leading zeros. It stays a text throughout, so the digits are kept as typed.
void TestNumberText::typedDecimalText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused

    // Accepted digits and separators, each on its own and mixed.
    QTest::newRow("Western, point") << "12.5"
                                    << "12.5";
    QTest::newRow("decimal comma") << "12,5"
                                   << "12.5";
    QTest::newRow("Arabic-Indic, Arabic separator") << QStringLiteral("١٢٫٥") << "12.5";
    QTest::newRow("Arabic-Indic, point") << QStringLiteral("١٢.٥") << "12.5";
    QTest::newRow("Arabic-Indic, comma") << QStringLiteral("١٢,٥") << "12.5";
    QTest::newRow("Eastern Arabic-Indic") << QStringLiteral("۱۲٫۵") << "12.5";
    // The leading zero is recognised and then dropped, so nine digits remain. The next row ends in
    // zero and keeps all ten.
    QTest::newRow("every digit, Arabic-Indic") << QStringLiteral("٠١٢٣٤٥٦٧٨٩") << "123456789";
    QTest::newRow("every digit, Eastern") << QStringLiteral("۹۸۷۶۵۴۳۲۱۰") << "9876543210";
    // One number may mix sets: a Western 1, an Arabic-Indic 2 and an Eastern 3.
    QTest::newRow("digits of two sets") << QStringLiteral("1٢.۳") << "12.3";
    QTest::newRow("Western separator after Arabic digits") << QStringLiteral("٣٥.٧٥") << "35.75";
    QTest::newRow("whole") << "35"
                           << "35";
    QTest::newRow("zero") << "0"
                          << "0";
    // Layout of the stored text.
    QTest::newRow("fraction zeros kept") << QStringLiteral("١٢٫٥٠") << "12.50";
    QTest::newRow("leading zeros dropped") << "007.5"
                                           << "7.5";
    // Dropping leading zeros must stop at the last digit, or nothing would be left.
    QTest::newRow("all zeros") << "000"
                               << "0";
    QTest::newRow("leading separator") << ",5"
                                       << "0.5";
    // A separator with no digits after it is dropped from the stored text, not kept as "7.".
    QTest::newRow("trailing separator") << QStringLiteral("٧٫") << "7";
    QTest::newRow("blanks around") << "  35.75 "
                                   << "35.75";
    QTest::newRow("tab and no-break space around") << QStringLiteral("\t12\u00A0") << "12";
    // Such invisible marks can surround a number in right-to-left text. They are skipped at the
    // ends like blanks.
    QTest::newRow("direction marks") << QStringLiteral("\u200F١٢٫٥\u200E") << "12.5";
    QTest::newRow("isolates around") << QStringLiteral("\u2067١٢\u2069") << "12";
    // More digits than a double can hold are kept, which shows that the stored text is not written
    // from a parsed value.
    QTest::newRow("long but finite") << "123456789012345678901234567890.5"
                                     << "123456789012345678901234567890.5";
    // Refused.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("separator only") << QStringLiteral("٫") << "";
    QTest::newRow("letters after digits") << "12ab"
                                          << "";
    QTest::newRow("letters") << "abc"
                             << "";
    QTest::newRow("Arabic letters") << QStringLiteral("١٢ج") << "";
    QTest::newRow("currency") << "12 LE"
                              << "";
    // The comma counts as a decimal separator, so the point is a second one. The text is refused
    // instead of guessing which one groups thousands.
    QTest::newRow("two separators") << "1,250.50"
                                    << "";
    QTest::newRow("two points") << "1.2.3"
                                << "";
    QTest::newRow("Arabic thousands separator") << QStringLiteral("١٬٢٥٠") << "";
    QTest::newRow("inner blank") << "12 5"
                                 << "";
    QTest::newRow("minus") << "-5"
                           << "";
    QTest::newRow("plus") << "+5"
                          << "";
    // parseReal accepts this and reads 1000, as it does the signs, NaN and Infinity near this row;
    // none of them is allowed in typed input.
    QTest::newRow("exponent") << "1e3"
                              << "";
    QTest::newRow("NaN") << "NaN"
                         << "";
    QTest::newRow("Infinity") << "Infinity"
                              << "";
    QTest::newRow("hex") << "0x10"
                         << "";
    // These are digits to Unicode as well, so a general digit test would let them in. Only the
    // three sets above count.
    QTest::newRow("fullwidth digits") << QStringLiteral("１２") << "";
    // 400 nines exceed the largest double, about 1.8e308. Read back, the text would be Infinity,
    // which priceValue counts as 0.
    QTest::newRow("too large for a double") << QString(400, QLatin1Char('9')) << "";
}

void TestNumberText::typedDecimalText()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    const std::optional<QString> result = typedDecimal(typed);
    // An empty stored text is free to mean refusal, since an accepted number always has at least
    // one digit.
    QCOMPARE(result.has_value(), !stored.isEmpty());
    QCOMPARE(result.value_or(QString()), stored);
}

void TestNumberText::typedDecimalIsReadBackAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("amount");
    QTest::newRow("Arabic") << QStringLiteral("١٢٫٥") << 12.5;
    QTest::newRow("comma") << "12,5" << 12.5;
    // The stored text is "35.75". Amounts in this table are sums of powers of two, so a double
    // holds them exactly.
    QTest::newRow("Eastern with zeros") << QStringLiteral("۰۳۵٫۷۵") << 35.75;
    QTest::newRow("leading separator") << ",25" << 0.25;
}

// What the form stores is what the cards and the calculator read: the amount typed, 12.50 and not 0.
void TestNumberText::typedDecimalIsReadBackAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(double, amount);
    const std::optional<QString> stored = typedDecimal(typed);
    // Without this check a refused input would go on as an absent text, which priceValue turns
    // into 0, and the failure would look like a wrong amount.
    QVERIFY(stored);
    QCOMPARE(priceValue(stored), amount);
    QCOMPARE(fixed(priceValue(stored), 2), fixed(amount, 2));
}

void TestNumberText::typedWholeNumberText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("Western") << "20" << true << qint64(20);
    QTest::newRow("Arabic-Indic") << QStringLiteral("٢٠") << true << qint64(20);
    QTest::newRow("Eastern Arabic-Indic") << QStringLiteral("۲۰") << true << qint64(20);
    QTest::newRow("blanks and marks around") << QStringLiteral(" \u200F١٠٠ ") << true << qint64(100);
    QTest::newRow("leading zeros") << "007" << true << qint64(7);
    QTest::newRow("zero") << QStringLiteral("٠") << true << qint64(0);
    QTest::newRow("largest") << "9223372036854775807" << true << int64Max;
    // One above the limit is refused; it neither wraps round nor stops at the largest value.
    QTest::newRow("too large") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("blanks only") << "  " << false << qint64(0);
    QTest::newRow("decimal point") << "2.5" << false << qint64(0);
    QTest::newRow("Arabic separator") << QStringLiteral("٢٫٠") << false << qint64(0);
    // typedDecimal forgives a trailing separator, but here any separator is refused, even if the
    // value would be whole.
    QTest::newRow("trailing separator") << "20," << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    // parseInteger takes a sign, so this refusal has to come from the stricter rule for typed
    // text.
    QTest::newRow("sign") << "+3" << false << qint64(0);
    QTest::newRow("negative") << "-3" << false << qint64(0);
    QTest::newRow("inner blank") << "2 0" << false << qint64(0);
}

void TestNumberText::typedWholeNumberText()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(qint64, expected);
    const std::optional<qint64> result = typedWholeNumber(typed);
    QCOMPARE(result.has_value(), valid);
    QCOMPARE(result.value_or(0), expected);
}

// priceValue has no way to report a bad text: whatever is not a finite number counts as 0.0.
void TestNumberText::priceValueOfStoredText_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("absent") << std::optional<QString>() << 0.0;
    QTest::newRow("empty") << std::optional<QString>(u""_qs) << 0.0;
    QTest::newRow("decimal") << std::optional<QString>(u"12.5"_qs) << 12.5;
    QTest::newRow("integer with blanks") << std::optional<QString>(u" 7 "_qs) << 7.0;
    QTest::newRow("letters") << std::optional<QString>(u"abc"_qs) << 0.0;
    // parseReal accepts this text and the next, so the finite check is a separate step. One NaN
    // would otherwise make each sum it enters NaN.
    QTest::newRow("NaN is no amount") << std::optional<QString>(u"NaN"_qs) << 0.0;
    QTest::newRow("Infinity is no amount") << std::optional<QString>(u"Infinity"_qs) << 0.0;
}

void TestNumberText::priceValueOfStoredText()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(double, expected);
    QCOMPARE(priceValue(text), expected);
}

// The price is divided only when the unit count is present and above zero, as in 25 / 4 = 6.25. In
// the other cases the pack price is returned unchanged.
void TestNumberText::unitPriceCountsMissingUnitsAsOne_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<std::optional<qint64>>("units");
    QTest::addColumn<double>("expected");

    QTest::newRow("divided") << 25.0 << std::optional<qint64>(4) << 6.25;
    QTest::newRow("one unit") << 9.5 << std::optional<qint64>(1) << 9.5;
    QTest::newRow("missing units") << 25.0 << std::optional<qint64>() << 25.0;
    // Dividing by this zero would give infinity, and by the -3 of the next row a negative price.
    QTest::newRow("zero units") << 9.5 << std::optional<qint64>(0) << 9.5;
    QTest::newRow("negative units") << 25.0 << std::optional<qint64>(-3) << 25.0;
}

void TestNumberText::unitPriceCountsMissingUnitsAsOne()
{
    QFETCH(double, price);
    QFETCH(std::optional<qint64>, units);
    QFETCH(double, expected);
    QCOMPARE(unitPrice(price, units), expected);
}

// Runs without an application object, as these tests need neither an event loop nor application
// settings.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
