// Invoice lines, the items JSON written into `receipts`, the invoice row and the report's decoder.
#include "data/invoices/receipt_items.h"
#include "services/auth_storage.h"
#include "util/text/json_text.h"
#include "util/text/number_text.h"

#include <QTest>
#include <QTimeZone>

#include <limits>
#include <nlohmann/json.hpp>

using namespace vantel;

using receipts::InvoiceItem;

namespace {

// Pins down what an invoice is stored as and how the report reads it back. On the way in, a
// medicine becomes a line through itemFor(), the lines become JSON text through itemsJson(), and
// invoiceRecord() puts that text into a row with cost, customer and date. On the way out,
// decodeItems() and costValue() accept whatever the columns hold and fall back to defaults instead
// of failing. The writing cases compare exact bytes, so a change of key order, spacing or number
// format shows at once. The AuthStorage is rebuilt before each case because the row also carries a
// user.
InvoiceItem item(qint64 id, const QString& name, qint64 quantity, double price, double unitprice)
{
    InvoiceItem i;
    i.key = QStringLiteral("k") + QString::number(id);
    i.id = id;
    i.name = name;
    i.quantity = quantity;
    i.price = price;
    i.unitprice = unitprice;
    return i;
}

// Optional arguments keep a missing value apart from 0. For original_id the difference matters: 0
// marks a user-added medicine, while no value means a row without a source id.
MedicineModel medicine(std::optional<qint64> id, std::optional<qint64> originalId, OptText price = std::nullopt,
                       OptInt units = std::nullopt, OptText name = std::nullopt)
{
    MedicineModel m;
    m.id = id;
    m.original_id = originalId;
    m.price = price;
    m.units = units;
    m.name = name;
    return m;
}

} // namespace

Q_DECLARE_METATYPE(QList<InvoiceItem>)

class TestReceiptItems : public QObject
{
    Q_OBJECT

    std::optional<AuthStorage> _auth;

private slots:
    void init() { _auth.emplace(); } // a fresh application state for each test

    void itemsJsonBytes_data()
    {
        QTest::addColumn<QList<InvoiceItem>>("items");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("no lines") << QList<InvoiceItem>{} << QByteArray("[]");
        // Prices are reals and keep ".0" even when whole, while id and quantity are integers and
        // are written without it.
        QTest::newRow("integral reals keep .0")
            << QList<InvoiceItem>{item(1207, QStringLiteral("Panadol extra"), 2, 30, 10)}
            << QByteArray(
                   "[{\"id\":1207,\"name\":\"Panadol extra\",\"quantity\":2,\"price\":30.0,\"unitprice\":10.0}]");
        // The shortest digits that read back as the same double: 25 / 3 gives 8.333333333333334,
        // and 0.1 + 0.2 shows its true sum instead of a rounded 0.3.
        QTest::newRow("shortest round-trip digits")
            << QList<InvoiceItem>{item(3, QStringLiteral("a"), 1, 25, 25.0 / 3),
                                  item(0, QStringLiteral("b"), 3, 0.1, 0.1 + 0.2)}
            << QByteArray("[{\"id\":3,\"name\":\"a\",\"quantity\":1,\"price\":25.0,\"unitprice\":8.333333333333334},"
                          "{\"id\":0,\"name\":\"b\",\"quantity\":3,\"price\":0.1,\"unitprice\":0.30000000000000004}]");
        // Both edges of the plain range: 1e21 and 1e-7 take an exponent, while 0.000001 and the
        // largest double below 1e21 are written out in full.
        QTest::newRow("exponent outside [1e-6, 1e21)")
            << QList<InvoiceItem>{item(9, QString(), 1, 1e21, 1e-7),
                                  item(9, QString(), 1, 999999999999999900000.0, 1e-6)}
            << QByteArray(
                   "[{\"id\":9,\"name\":\"\",\"quantity\":1,\"price\":1e+21,\"unitprice\":1e-7},"
                   "{\"id\":9,\"name\":\"\",\"quantity\":1,\"price\":999999999999999900000.0,\"unitprice\":0.000001}]");
        QTest::newRow("Arabic written as it is")
            << QList<InvoiceItem>{item(5, QStringLiteral("بانادول ٥٠٠"), 1, 12.5, 1.25)}
            << (QByteArray("[{\"id\":5,\"name\":\"") + QStringLiteral("بانادول ٥٠٠").toUtf8() +
                QByteArray("\",\"quantity\":1,\"price\":12.5,\"unitprice\":1.25}]"));
        QTest::newRow("only quote, backslash and control characters escaped")
            << QList<InvoiceItem>{item(1,
                                       QStringLiteral("a\"b\\c/d\ne\tf") + QChar(0x01) + QChar(0x1F) + QChar(0x7F) +
                                           QStringLiteral("<é>"),
                                       1, 1, 1)}
            << (QByteArray("[{\"id\":1,\"name\":\"a\\\"b\\\\c/d\\ne\\tf\\u0001\\u001f") + QByteArray("\x7f") +
                QStringLiteral("<é>").toUtf8() + QByteArray("\",\"quantity\":1,\"price\":1.0,\"unitprice\":1.0}]"));
        // The quantity is the largest 64-bit integer. Written through a double it would end in 808
        // instead of 807.
        QTest::newRow("negative and large integers")
            << QList<InvoiceItem>{item(-4, QStringLiteral("x"), std::numeric_limits<qint64>::max(), -2.5, -0.5)}
            << QByteArray(
                   "[{\"id\":-4,\"name\":\"x\",\"quantity\":9223372036854775807,\"price\":-2.5,\"unitprice\":-0.5}]");
    }

    void itemsJsonBytes()
    {
        QFETCH(QList<InvoiceItem>, items);
        QFETCH(QByteArray, expected);
        // The result is optional because some numbers have no JSON form; the cases here must all
        // give a text.
        const std::optional<QByteArray> json = receipts::itemsJson(items);
        QVERIFY(json);
        QCOMPARE(*json, expected);
        // What we write is JSON that any reader takes back.
        QVERIFY(!nlohmann::json::parse(json->constBegin(), json->constEnd(), nullptr, false).is_discarded());
    }

    // Sends the characters below 0x20, a quote, a backslash, Arabic and an emoji through quoted()
    // and a separate JSON parser.
    void jsonStringReadsBackEveryControlCharacter()
    {
        QString text;
        // The loop starts at 0, so the text begins with a NUL character. It survives only if each
        // step works with the length and none stops at the first zero byte.
        for (ushort c = 0; c < 0x20; ++c)
            text += QChar(c);
        text += QStringLiteral("\"\\ فاتورة 😀");
        const QByteArray literal = jsontext::quoted(text);
        // With exceptions switched off, a bad literal gives a discarded value, which the
        // is_string() check below turns into a test failure.
        const auto parsed = nlohmann::json::parse(literal.constBegin(), literal.constEnd(), nullptr, false);
        QVERIFY(parsed.is_string());
        QCOMPARE(QString::fromStdString(parsed.get<std::string>()), text);
        QVERIFY(literal.contains(QStringLiteral("فاتورة 😀").toUtf8()));
        QCOMPARE(jsontext::quoted(QStringLiteral("\b\f\r")), QByteArray("\"\\b\\f\\r\""));
    }

    // JSON has no way to write NaN or an infinity, so each row puts one of them into one of the
    // two price fields.
    void realsJsonCannotHoldFailTheText_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("unitprice");
        QTest::newRow("NaN price") << std::numeric_limits<double>::quiet_NaN() << 1.0;
        QTest::newRow("infinite unit price") << 1.0 << std::numeric_limits<double>::infinity();
        QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << 1.0;
    }

    void realsJsonCannotHoldFailTheText()
    {
        QFETCH(double, price);
        QFETCH(double, unitprice);
        // The first line is valid, so the error must name the line that failed, and one bad line
        // must make the whole text fail.
        const QList<InvoiceItem> items{item(1, QStringLiteral("ok"), 1, 2, 2),
                                       item(2, QStringLiteral("bad"), 1, price, unitprice)};
        QString error;
        QVERIFY(!receipts::itemsJson(items, &error));
        QVERIFY(error.contains(QStringLiteral("bad")));
        QString recordError;
        // No row may be built without its items, so invoiceRecord() gives nothing and passes on
        // the same error text.
        QVERIFY(!receipts::invoiceRecord(items, 3, QDateTime::currentDateTime(), &recordError));
        QCOMPARE(recordError, error);
    }

    // Two medicines with equal keys share one invoice line. The rows cover where a key may and may
    // not depend on the row id.
    void lineKeysTellMedicinesApart_data()
    {
        QTest::addColumn<MedicineModel>("first");
        QTest::addColumn<MedicineModel>("second");
        QTest::addColumn<bool>("sameLine");
        QTest::newRow("same catalogue medicine") << medicine(4, 1207) << medicine(4, 1207) << true;
        // Row ids 4 and 9 differ, but the shared source id 1207 decides, so both go on one line.
        QTest::newRow("same source id in either table") << medicine(4, 1207) << medicine(9, 1207) << true;
        // Zero is not a source id to match on. These two are told apart by their row ids, 1 and 2.
        QTest::newRow("two user-added medicines") << medicine(1, 0) << medicine(2, 0) << false;
        QTest::newRow("same user-added medicine") << medicine(2, 0) << medicine(2, 0) << true;
        QTest::newRow("two rows without source id") << medicine(1, std::nullopt) << medicine(2, std::nullopt) << false;
        // The row id is 3 in both, so the key must also record whether the source id is 0 or
        // missing.
        QTest::newRow("custom row 3 and druglist row 3 without source id")
            << medicine(3, 0) << medicine(3, std::nullopt) << false;
        // The number 5 is a row id on one side and a source id on the other; a key made of the
        // bare number would merge them.
        QTest::newRow("user-added row 5 and source id 5") << medicine(5, 0) << medicine(1, 5) << false;
    }

    void lineKeysTellMedicinesApart()
    {
        QFETCH(MedicineModel, first);
        QFETCH(MedicineModel, second);
        QFETCH(bool, sameLine);
        QCOMPARE(receipts::lineKey(first) == receipts::lineKey(second), sameLine);
    }

    void itemForMedicine_data()
    {
        QTest::addColumn<MedicineModel>("source");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("unitprice");
        // Zero units would mean a division by zero, so they count as one and the unit price equals
        // the price, 25.
        QTest::newRow("units 0 count as 1") << medicine(1, 77, QStringLiteral("25"), 0, QStringLiteral("Augmentin"))
                                            << qint64(77) << QStringLiteral("Augmentin") << 25.0 << 25.0;
        // The price is for the whole pack: 30 over 3 units gives a unit price of 10.
        QTest::newRow("price 30 units 3") << medicine(1, 78, QStringLiteral("30"), 3, QStringLiteral("x")) << qint64(78)
                                          << QStringLiteral("x") << 30.0 << 10.0;
        QTest::newRow("negative units count as 1")
            << medicine(1, 79, QStringLiteral("8"), -4) << qint64(79) << QString() << 8.0 << 8.0;
        // The price is stored as text, and the blanks around it must not turn it into 0.
        QTest::newRow("missing units, blanks around price")
            << medicine(1, 80, QStringLiteral(" 12.5 ")) << qint64(80) << QString() << 12.5 << 12.5;
        // Text that is no number gives price 0, and 0 over 2 units stays 0; the medicine still
        // becomes a line.
        QTest::newRow("price not a number")
            << medicine(1, 81, QStringLiteral("abc"), 2) << qint64(81) << QString() << 0.0 << 0.0;
        QTest::newRow("no price") << medicine(1, 82) << qint64(82) << QString() << 0.0 << 0.0;
        QTest::newRow("user-added keeps id 0") << medicine(6, 0, QStringLiteral("0.1"), 1, QStringLiteral("كريم"))
                                               << qint64(0) << QStringLiteral("كريم") << 0.1 << 0.1;
        // The stored id is 0, just as for a user-added medicine, so the id alone cannot tell the
        // two apart afterwards. The unit price is 9 / 3 = 3.
        QTest::newRow("no source id stores 0")
            << medicine(6, std::nullopt, QStringLiteral("9"), 3) << qint64(0) << QString() << 9.0 << 3.0;
    }

    void itemForMedicine()
    {
        QFETCH(MedicineModel, source);
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(double, price);
        QFETCH(double, unitprice);
        const InvoiceItem line = receipts::itemFor(source);
        QCOMPARE(line.id, id);
        QCOMPARE(line.name, name);
        // A new line starts with one piece, whatever the number of units in the pack.
        QCOMPARE(line.quantity, qint64(1));
        QCOMPARE(line.price, price);
        QCOMPARE(line.unitprice, unitprice);
        QCOMPARE(line.key, receipts::lineKey(source));
    }

    void invoiceRecordColumns()
    {
        const QList<InvoiceItem> items{item(0, QStringLiteral("كريم"), 3, 0.1, 0.1)};
        // In doubles this is 0.30000000000000004 and not 0.3, which lets the cost check below show
        // that nothing was rounded on the way.
        const double total = 0.1 * 3;
        // Fixed to UTC so that the milliseconds in the expected uid do not depend on the time zone
        // of the machine.
        const QDateTime moment(QDate(2026, 12, 13), QTime(14, 5, 9, 123), QTimeZone::utc());
        QString error;
        const std::optional<QVariantMap> record = receipts::invoiceRecord(items, total, moment, &error);
        QVERIFY2(record, qPrintable(error));
        // The map sorts its keys, so this list is alphabetical. It also shows that no further
        // column is written.
        QCOMPARE(record->keys(),
                 (QStringList{"cost", "customer", "customer_id", "items", "readable_date", "uid", "user"}));
        QCOMPARE(record->value("items").toString(),
                 QStringLiteral("[{\"id\":0,\"name\":\"كريم\",\"quantity\":3,\"price\":0.1,\"unitprice\":0.1}]"));
        // The type is checked besides the value: the cost must go into the row as a real and not
        // as formatted text.
        QCOMPARE(record->value("cost").typeId(), int(QMetaType::Double));
        QCOMPARE(numtext::shortestReal(record->value("cost").toDouble()), QStringLiteral("0.30000000000000004"));
        QCOMPARE(record->value("customer_id").typeId(), int(QMetaType::LongLong));
        // The call is given no customer and no user, so the id 1 and the two names below are what
        // the row carries without them.
        QCOMPARE(record->value("customer_id").toLongLong(), 1);
        QCOMPARE(record->value("customer").toString(), QStringLiteral("عميل نقدي صيدلية"));
        QCOMPARE(record->value("user").toString(), QStringLiteral("مستعرض عام"));
        // The number is the given moment in milliseconds since 1970, with its last three digits,
        // 123, from the time's milliseconds.
        QCOMPARE(record->value("uid").toString(), QStringLiteral("REC-1797170709123"));
    }

    void readableDateOnTheTwelveHourClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        // The 59 seconds are cut off and not rounded up to 04:06.
        QTest::newRow("afternoon") << QTime(16, 5, 59) << QStringLiteral("2026-12-13 04:05 PM");
        // Hour 0 is written as 12 AM, and the hour 12 of the next row as 12 PM; a plain remainder
        // by 12 would give 00 in both.
        QTest::newRow("midnight") << QTime(0, 0) << QStringLiteral("2026-12-13 12:00 AM");
        QTest::newRow("noon") << QTime(12, 30) << QStringLiteral("2026-12-13 12:30 PM");
        QTest::newRow("morning") << QTime(9, 7) << QStringLiteral("2026-12-13 09:07 AM");
    }

    void readableDateOnTheTwelveHourClock()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        // Under an Arabic default locale the digits and AM/PM must stay Western.
        const QLocale previous;
        // The default locale belongs to the whole process, so it is changed just around the one
        // call under test.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates));
        const QDateTime moment(QDate(2026, 12, 13), time);
        const std::optional<QVariantMap> record = receipts::invoiceRecord({item(1, "a", 1, 1, 1)}, 1, moment);
        // Put back before the first check: a failing QVERIFY returns from the slot at once and
        // would leave the Arabic default to the cases that follow.
        QLocale::setDefault(previous);
        QVERIFY(record);
        QCOMPARE(record->value("readable_date").toString(), expected);
        // Both stamps come from the one moment handed in.
        QCOMPARE(record->value("uid").toString(), QStringLiteral("REC-") + QString::number(moment.toMSecsSinceEpoch()));
    }

    // The stored items may be missing, damaged or of another type. Each row lists the names,
    // quantity texts and line prices that must come out, and empty lists where nothing can be
    // read.
    void decodeItemsForTheReport_data()
    {
        QTest::addColumn<QVariant>("items");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<QStringList>("prices"); // line price with one decimal

        const QStringList none;
        QTest::newRow("null counts as []") << QVariant() << none << none << none;
        QTest::newRow("empty text") << QVariant(QString()) << none << none << none;
        QTest::newRow("not JSON") << QVariant(QStringLiteral("[{\"name\":")) << none << none << none;
        // A single object is valid JSON but no list of lines, so it gives nothing even though its
        // fields would fit.
        QTest::newRow("an object, not an array")
            << QVariant(QStringLiteral("{\"name\":\"x\",\"quantity\":1}")) << none << none << none;
        QTest::newRow("a number text") << QVariant(QStringLiteral("5")) << none << none << none;
        QTest::newRow("an integer value") << QVariant(qlonglong(5)) << none << none << none;
        // The line price is quantity times unitprice, here 2 x 10 = 20.0; the stored price of 30
        // is not used.
        QTest::newRow("written by the calculator")
            << QVariant(QStringLiteral(
                   "[{\"id\":1,\"name\":\"بانادول\",\"quantity\":2,\"price\":30.0,\"unitprice\":10.0},{\"id\":0,\"name\":\"a\\\"b\",\"quantity\":1,\"price\":1.0,\"unitprice\":1.0}]"))
            << QStringList{QStringLiteral("بانادول"), QStringLiteral("a\"b")} << QStringList{"2", "1"}
            << QStringList{"20.0", "1.0"};
        // 2 x 0.125 is exactly 0.25, which must show as 0.3; rounding halves to the even digit
        // would give 0.2.
        QTest::newRow("exact half rounds up")
            << QVariant(QStringLiteral("[{\"name\":\"h\",\"quantity\":2,\"unitprice\":0.125}]")) << QStringList{"h"}
            << QStringList{"2"} << QStringList{"0.3"};
        QTest::newRow("1.25 x 3") << QVariant(QStringLiteral("[{\"name\":\"t\",\"quantity\":3,\"unitprice\":1.25}]"))
                                  << QStringList{"t"} << QStringList{"3"} << QStringList{"3.8"};
        QTest::newRow("missing unitprice counts 0") << QVariant(QStringLiteral("[{\"name\":\"u\",\"quantity\":4}]"))
                                                    << QStringList{"u"} << QStringList{"4"} << QStringList{"0.0"};
        // Without a quantity the line counts as one piece, while without a unitprice, in the row
        // above, it counts as 0.
        QTest::newRow("missing quantity counts 1") << QVariant(QStringLiteral("[{\"name\":\"q\",\"unitprice\":7.5}]"))
                                                   << QStringList{"q"} << QStringList{"1"} << QStringList{"7.5"};
        // The shown quantity and the one used for the price differ: 2.7 is shown as stored but
        // counts as 2, and 2 x 1.5 is 3.0. A stored 2.0 likewise keeps its ".0".
        QTest::newRow("fraction cut, shown as stored")
            << QVariant(QStringLiteral(
                   "[{\"name\":\"f\",\"quantity\":2.7,\"unitprice\":1.5},{\"name\":\"g\",\"quantity\":2.0,\"unitprice\":1}]"))
            << QStringList{"f", "g"} << QStringList{"2.7", "2.0"} << QStringList{"3.0", "2.0"};
        // -1.5 counts as -1, so the price is -2.0; rounding down to -2 would give -4.0.
        QTest::newRow("negative fraction cut toward zero")
            << QVariant(QStringLiteral("[{\"name\":\"n\",\"quantity\":-1.5,\"unitprice\":2}]")) << QStringList{"n"}
            << QStringList{"-1.5"} << QStringList{"-2.0"};
        // A quantity stored as text is shown but not converted: it counts as 1, so the price is
        // 2.0 and not 6.0.
        QTest::newRow("quantity text shown, counts 1")
            << QVariant(QStringLiteral("[{\"name\":\"s\",\"quantity\":\"3\",\"unitprice\":2}]")) << QStringList{"s"}
            << QStringList{"3"} << QStringList{"2.0"};
        // A name that is missing and one that is null both read as empty text, and their lines
        // stay in the report.
        QTest::newRow("missing name") << QVariant(QStringLiteral(
                                             "[{\"quantity\":1,\"unitprice\":2},{\"name\":null,\"unitprice\":1}]"))
                                      << QStringList{"", ""} << QStringList{"1", "1"} << QStringList{"2.0", "1.0"};
        QTest::newRow("elements that are not objects skipped")
            << QVariant(QStringLiteral("[1,\"x\",null,[],{\"name\":\"k\",\"quantity\":1,\"unitprice\":1}]"))
            << QStringList{"k"} << QStringList{"1"} << QStringList{"1.0"};
        // The column may hand the text over as UTF-8 bytes instead of a string, and both must
        // decode alike.
        QTest::newRow("stored as bytes")
            << QVariant(QStringLiteral("[{\"name\":\"ب\",\"quantity\":1,\"unitprice\":3}]").toUtf8())
            << QStringList{QStringLiteral("ب")} << QStringList{"1"} << QStringList{"3.0"};
    }

    void decodeItemsForTheReport()
    {
        QFETCH(QVariant, items);
        QFETCH(QStringList, names);
        QFETCH(QStringList, quantities);
        QFETCH(QStringList, prices);
        QStringList gotNames, gotQuantities, gotPrices;
        for (const receipts::ReportItem& line : receipts::decodeItems(items)) {
            gotNames << line.name;
            gotQuantities << line.quantity;
            // Rounding to one decimal before comparing turns the prices into text, so the rows
            // above also fix how halves are rounded.
            gotPrices << numtext::fixed(line.linePrice, 1);
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotQuantities, quantities);
        QCOMPARE(gotPrices, prices);
    }

    // Joins the two directions: names with quotes, a line break and a backslash must leave the
    // decoder just as they went into the writer.
    void writtenItemsReadBack()
    {
        const QList<InvoiceItem> items{item(1, QStringLiteral("سيتال \"شراب\"\n٢"), 2, 30, 10),
                                       item(0, QStringLiteral("C:\\x"), 1, 0.1, 0.1)};
        const std::optional<QByteArray> json = receipts::itemsJson(items);
        QVERIFY(json);
        const QList<receipts::ReportItem> lines = receipts::decodeItems(QString::fromUtf8(*json));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].name, items[0].name);
        QCOMPARE(lines[0].quantity, QStringLiteral("2"));
        // An exact comparison holds here because 10 x 2 has no rounding error in doubles.
        QCOMPARE(lines[0].linePrice, 20.0);
        QCOMPARE(lines[1].name, items[1].name);
        QCOMPARE(lines[1].linePrice, 0.1);
    }

    void costValue_data()
    {
        QTest::addColumn<QVariant>("cost");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing") << QVariant() << QStringLiteral("0.00");
        // 0.125 is held exactly by a double, so this is a true half and must go up to 0.13;
        // rounding to even would give 0.12.
        QTest::newRow("exact half rounds up") << QVariant(0.125) << QStringLiteral("0.13");
        QTest::newRow("1.25 x 3 with two places") << QVariant(1.25 * 3) << QStringLiteral("3.75");
        QTest::newRow("integer") << QVariant(qlonglong(5)) << QStringLiteral("5.00");
        // A cost stored as text still counts when it is a number. Other text, as in the next row,
        // gives 0 instead of an error.
        QTest::newRow("numeric text") << QVariant(QStringLiteral("2.5")) << QStringLiteral("2.50");
        QTest::newRow("other text") << QVariant(QStringLiteral("abc")) << QStringLiteral("0.00");
    }

    void costValue()
    {
        QFETCH(QVariant, cost);
        QFETCH(QString, shown);
        // The cost is compared as text with two places, so conversion and rounding are checked
        // together.
        QCOMPARE(numtext::fixed(receipts::costValue(cost), 2), shown);
    }
};

QTEST_GUILESS_MAIN(TestReceiptItems)
#include "tst_receipt_items.moc"
