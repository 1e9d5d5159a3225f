/*
 * Checks the texts that datetext makes from points in time: a launch time with milliseconds or
 * microseconds, a day/month/year date read from a text of epoch seconds, and a 12-hour stamp. Most
 * rows run in UTC, while two tests move the process five hours west to show that the first two
 * follow local time. Locale and zone are shared process state: the locale is set once, the zone
 * again before each test.
 */
#include "util/text/date_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

using namespace vantel;

using namespace datetext;

namespace {

// Changing TZ is not enough by itself: the C library has to be told to read it again. The change
// holds for the whole process and outlasts the test that made it.
void useTimeZone(const char* zone)
{
    qputenv("TZ", zone);
#ifdef Q_OS_WIN
    _tzset();
#else
    tzset();
#endif
}

} // namespace

class TestDateText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void launchTimeText_data();
    void launchTimeText();
    void launchTimeInAZoneWestOfUtc();
    void launchTimeNowHasTheForm();

    void dateFromEpoch_data();
    void dateFromEpoch();
    void dateFromEpochInAZoneWestOfUtc();

    void twelveHourStamp_data();
    void twelveHourStamp();
};

void TestDateText::initTestCase()
{
    // The application runs with the Arabic locale; the texts must still use Western digits.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates));
}

// Undoes the XST5 that the west-of-UTC tests leave behind, so that later tests do not depend on
// the order of running.
void TestDateText::init() { useTimeZone("UTC"); }

void TestDateText::launchTimeText_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("expected");

    const qint64 moment = Q_INT64_C(1718000000) * 1000000; // 2024-06-10 06:13:20 UTC
    QTest::newRow("epoch") << qint64(0) << "1970-01-01 00:00:00.000";
    QTest::newRow("whole second") << moment << "2024-06-10 06:13:20.000";
    QTest::newRow("milliseconds only") << moment + 123000 << "2024-06-10 06:13:20.123";
    QTest::newRow("with microseconds") << moment + 123456 << "2024-06-10 06:13:20.123456";
    QTest::newRow("one microsecond") << moment + 1 << "2024-06-10 06:13:20.000001";
    // The second must be rounded down, not towards zero: -1 microsecond is second -1 plus 999999
    // microseconds.
    QTest::newRow("before 1970") << qint64(-1) << "1969-12-31 23:59:59.999999";
    // Ten hours are 36000000000 microseconds, too many for 32 bits, hence the 64-bit constant.
    // Hour 6 plus 10 must show as 16, not 04.
    QTest::newRow("afternoon on the 24-hour clock")
        << moment + Q_INT64_C(10) * 3600 * 1000000 << "2024-06-10 16:13:20.000";
}

void TestDateText::launchTimeText()
{
    QFETCH(qint64, micros);
    QFETCH(QString, expected);
    QCOMPARE(launchTime(micros), expected);
}

void TestDateText::launchTimeInAZoneWestOfUtc()
{
    useTimeZone("XST5"); // five hours west of UTC, no summer time
    QCOMPARE(launchTime(0), u"1969-12-31 19:00:00.000"_qs);
    // The extra 500 microseconds leave the milliseconds at 000 but still bring out all six digits.
    QCOMPARE(launchTime(Q_INT64_C(1718000000) * 1000000 + 500), u"2024-06-10 01:13:20.000500"_qs);
}

void TestDateText::launchTimeNowHasTheForm()
{
    // The current time cannot be known beforehand, so only the layout is checked.
    const QString text = launchTimeNow();
    static const QRegularExpression form(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})?$"_qs);
    QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
    // Microsecond digits are written only when they are not all zero.
    QVERIFY2(!text.endsWith(u"000", Qt::CaseSensitive) || text.size() == 23, qPrintable(text));
}

void TestDateText::dateFromEpoch_data()
{
    QTest::addColumn<std::optional<QString>>("seconds");
    QTest::addColumn<QString>("expected");

    const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
    QTest::newRow("zero") << text("0") << "01/01/1970";
    QTest::newRow("a day") << text("86400") << "02/01/1970";
    QTest::newRow("2024") << text("1718000000") << "10/06/2024";
    QTest::newRow("blanks around") << text(" 1718000000 ") << "10/06/2024";
    QTest::newRow("before 1970") << text("-86400") << "31/12/1969";
    QTest::newRow("last second of 9999") << text("253402300799") << "31/12/9999";
    QTest::newRow("absent") << std::optional<QString>() << "";
    QTest::newRow("empty") << text("") << "";
    QTest::newRow("letters") << text("abc") << "";
    QTest::newRow("real") << text("1718000000.5") << "";
    // The number itself fits 64 bits, but times 1000 it is 9.3e18, above the qint64 limit of about
    // 9.22e18.
    QTest::newRow("beyond 64-bit milliseconds") << text("9300000000000000") << "";
    QTest::newRow("beyond 64 bits") << text("99999999999999999999") << "";
}

void TestDateText::dateFromEpoch()
{
    QFETCH(std::optional<QString>, seconds);
    QFETCH(QString, expected);
    QCOMPARE(dateFromEpochText(seconds), expected);
}

void TestDateText::dateFromEpochInAZoneWestOfUtc()
{
    useTimeZone("XST5");
    QCOMPARE(dateFromEpochText(u"0"_qs), u"31/12/1969"_qs);
    QCOMPARE(dateFromEpochText(u"1718000000"_qs), u"10/06/2024"_qs);
    // 05:00 UTC is midnight there.
    QCOMPARE(dateFromEpochText(u"1717995599"_qs), u"09/06/2024"_qs);
    // 1718000000 is 06:13:20 UTC, and 4400 seconds earlier is 05:00:00, the first second of the
    // new local day.
    QCOMPARE(dateFromEpochText(u"1717995600"_qs), u"10/06/2024"_qs);
}

void TestDateText::twelveHourStamp_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");

    const QDate day(2024, 6, 10);
    QTest::newRow("afternoon") << QDateTime(day, QTime(14, 5)) << "2024-06-10 02:05 PM";
    // The 59 seconds are cut off, not rounded up to 09:31.
    QTest::newRow("morning") << QDateTime(day, QTime(9, 30, 59)) << "2024-06-10 09:30 AM";
    // Hours 0 and 12 both show as 12, so only AM or PM tells this row from the next.
    QTest::newRow("midnight") << QDateTime(day, QTime(0, 0)) << "2024-06-10 12:00 AM";
    QTest::newRow("noon") << QDateTime(day, QTime(12, 0)) << "2024-06-10 12:00 PM";
    QTest::newRow("last minute") << QDateTime(QDate(2023, 12, 31), QTime(23, 59)) << "2023-12-31 11:59 PM";
}

void TestDateText::twelveHourStamp()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(stamp12h(moment), expected);
}

QTEST_GUILESS_MAIN(TestDateText)
#include "tst_date_text.moc"
