// The daily price increases page against a local stand-in of the price service: paging rules,
// row texts, the account name, errors kept to the debug log, leaving mid-fetch.
#include "kit/fake_service/fake_price_service.h"
#include "kit/gui/page_fixture.h"
#include "pages/update/price_list.h"
#include "pages/update/price_list_rows.h"
#include "services/auth_storage.h"
#include "test_profile.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/parts/spinner.h"
#include "ui/theme/theme.h"
#include "util/debug_log.h"
#include "widget_finder.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <optional>

using namespace vantel;

namespace {

// Expected where no account name is known: the default "[]" account answer never sets one, and a
// missing, null or empty name clears an earlier one. These four texts are written out again here
// rather than taken from the page, so a change of wording in the page has to be repeated here.
const QString kGuest = QStringLiteral("مستعرض عام");
const QString kNoRows = QStringLiteral("لا توجد تعديلات أسعار جديدة مسجلة حالياً.");
const QString kEndOfList = QStringLiteral("وصلت إلى نهاية قائمة الجداول المحدثة!");
// Second half of every failure message checked below. The empty list joins it to the reason with a
// line break, the notification bar with a space.
const QString kTryAgain = QStringLiteral("لم تُعرض زيادات الأسعار. اضغط «تحديث» للمحاولة مرة أخرى.");

// Wraps the given JSON in one array, so a single element makes a one-row list. The element need
// not be an object: "stray" in quotes becomes ["stray"].
FakeAnswer rowsOf(const QByteArray& objects) { return jsonAnswer("[" + objects + "]"); }

} // namespace

// Drives a real page in a window against a fake service and checks both what is shown and which
// requests were sent. Qt Test runs init() and cleanup() around each test function and each data
// row, so answers, log and profile start anew. A test sets its answers first, then calls open(),
// then waits until loading ends before it reads the page. QObject has to stay the first base,
// because moc requires that when a class has several.
class TestPriceList : public QObject, PageFixture<PricesList>
{
    Q_OBJECT

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _auth.emplace();
        debuglog::startCapture();
        // The service has to be started before its address is exported, and the address exported
        // before a page fetches, as the page finds the service through this environment variable.
        _service.emplace();
        QVERIFY(_service->start() != 0);
        qputenv("VANTEL_PRICE_SERVICE_URL", _service->baseUrl().toUtf8());
        // No increases and no account name unless a test serves them.
        _service->setIncreaseCount(0);
        // An empty array leaves the name as it is, so a test that sets nothing here sees the guest
        // text.
        _service->setAccountAnswer(jsonAnswer("[]"));
        openWindow();
        QVERIFY(showWindow());
    }

    void cleanup()
    {
        closeWindow();
        _service.reset();
        qunsetenv("VANTEL_PRICE_SERVICE_URL");
        _profile.reset();
        // Taking the lines also empties the capture, so errors from this test are not counted in
        // the next one.
        debuglog::take();
    }

    void showsTitleHeaderAndColumns()
    {
        // Replaces the empty list from init(). The callback gets the requested offset, and
        // rowsJson() takes the first number and the count, so offset 0 gives Drug1 to Drug3.
        _service->setIncreasesAnswer(
            [](qint64 offset) { return jsonAnswer(FakePriceService::rowsJson(int(offset) + 1, 3)); });
        open(7);
        // rowCount() is -1 while the page loads, so this waits for the end of loading as well as
        // for the rows. The account request checked below has been sent by then.
        QTRY_COMPARE(rowCount(), 3);
        for (const QString& text :
             {QStringLiteral("القائمة اليومية لزيادات الأسعار"), QStringLiteral("م"), QStringLiteral("اسم الصنف"),
              QStringLiteral("السعر الجديد"), QStringLiteral("السعر القديم"), QStringLiteral("تاريخ تحديث السعر"),
              QStringLiteral("صفحة "), QStringLiteral("تحديث"), QStringLiteral("1"), kGuest})
            QVERIFY2(testing::showsText(_window, text), qPrintable(text));
        // The body keeps its left-to-right column order although the texts are Arabic.
        QCOMPARE(_window->findChild<QWidget*>(QStringLiteral("pricesBody"))->layoutDirection(), Qt::LeftToRight);
        // Both requests went out: the offset, then the account number.
        QCOMPARE(_service->sent(QStringLiteral("lastpricesForFlutter")), QStringList{QStringLiteral("0")});
        // The 7 given to open() is what the account request carries.
        QCOMPARE(_service->sent(QStringLiteral("responseUserForFlutter")), QStringList{QStringLiteral("7")});
        QCOMPARE(_service->requests().first().form().hasQueryItem(QStringLiteral("lastpricesForFlutter")), true);
        // The row is exposed to screen readers with all its texts.
        QCOMPARE(model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
                 model()->index(0, 0).data(Qt::DisplayRole).toString());
        QVERIFY(model()->index(0, 0).data(Qt::DisplayRole).toString().contains(QStringLiteral("Drug1")));
    }

    void nextIsEnabledOnlyForAFullPage_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("40 rows") << 40 << false;
        QTest::newRow("exactly 100") << 100 << true;
        // The rule is equality with 100, not "at least 100": 120 rows are all shown and numbered,
        // yet there is no next page.
        QTest::newRow("120 rows") << 120 << false;
        QTest::newRow("99 rows") << 99 << false;
    }

    void nextIsEnabledOnlyForAFullPage()
    {
        QFETCH(int, rows);
        QFETCH(bool, nextEnabled);
        _service->setIncreasesAnswer([rows](qint64) { return jsonAnswer(FakePriceService::rowsJson(1, rows)); });
        open();
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(rowCount(), rows);
        QCOMPARE(button("nextButton")->isEnabled(), nextEnabled);
        // The first page has nothing before it, however many rows arrive.
        QVERIFY(!button("previousButton")->isEnabled());
        QCOMPARE(number(0), QStringLiteral("1"));
        // Row numbers start at 1, so the last of 120 rows, at index 119, shows 120.
        QCOMPARE(number(rows - 1), QString::number(rows));
    }

    void pagingSendsOffsetsAndNumbersRowsOn()
    {
        // Offsets 0 and 100 get full pages and offset 200 gets 30 rows, which makes page 3 the
        // last one.
        _service->setIncreasesAnswer([](qint64 offset) {
            return jsonAnswer(FakePriceService::rowsJson(int(offset) + 1, offset < 200 ? 100 : 30));
        });
        open();
        QTRY_VERIFY(button("nextButton")->isEnabled());

        QTest::mouseClick(button("nextButton"), Qt::LeftButton);
        // The page number moves on as soon as the button is clicked, before the answer arrives.
        QCOMPARE(_page->page(), 2);
        QVERIFY(!button("nextButton")->isEnabled()); // loading
        QVERIFY(!button("previousButton")->isEnabled());
        QVERIFY(button("refreshChip")->isEnabled());
        // This wait works only because the click has already started the load. If the load began
        // later, the condition would hold at once and the checks below would read the old rows.
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(pageNumber(), QStringLiteral("2"));
        // Numbers run on across pages: offset 100 plus index 0 plus 1 gives 101, and index 99
        // gives 200.
        QCOMPARE(number(0), QStringLiteral("101"));
        QCOMPARE(number(99), QStringLiteral("200"));
        QCOMPARE(name(0), QStringLiteral("Drug101"));
        QVERIFY(button("previousButton")->isEnabled());

        QTest::mouseClick(button("nextButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(pageNumber(), QStringLiteral("3"));
        QCOMPARE(number(0), QStringLiteral("201"));
        // Page 3 has 30 rows, so it counts as the end of the list.
        QVERIFY(!button("nextButton")->isEnabled());

        QTest::mouseClick(button("previousButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(pageNumber(), QStringLiteral("2"));

        // Refresh fetches the current page again and does not go back to page 1.
        QTest::mouseClick(button("refreshChip"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(pageNumber(), QStringLiteral("2"));
        // One offset for each step: open, next, next, previous, refresh. Going back to page 2 asks
        // for offset 100 again, so pages already seen are not served from memory.
        QCOMPARE(_service->sent(QStringLiteral("lastpricesForFlutter")),
                 (QStringList{"0", "100", "200", "100", "100"}));
    }

    void nextWithoutAFullPageShowsTheEndOfTheList()
    {
        _service->setIncreasesAnswer([](qint64) { return jsonAnswer(FakePriceService::rowsJson(1, 40)); });
        open();
        QTRY_VERIFY(!_page->isLoading());
        const int requests = int(_service->requests().size());
        _page->nextPage(); // the disabled button cannot be clicked; the rule still holds
        NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), kEndOfList);
        QCOMPARE(bar->durationMs(), 4000);
        // The refused step leaves page and offset untouched and sends nothing, so a later refresh
        // still asks for the first page.
        QCOMPARE(_page->page(), 1);
        QCOMPARE(_page->offset(), 0);
        QCOMPARE(int(_service->requests().size()), requests);
    }

    void rowTexts_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("arabic");
        QTest::addColumn<QString>("newPrice");
        QTest::addColumn<QString>("oldPrice");
        QTest::addColumn<QString>("date");

        // The expected dates are formatted in local time, as the page shows them. A fixed text
        // would fail in time zones where the same second falls on another day.
        const QString epoch = QDateTime::fromSecsSinceEpoch(0).toString(QStringLiteral("dd/MM/yyyy"));
        const QString recent = QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("dd/MM/yyyy"));
        // The first letter of the name is raised to a capital. Prices and dates are accepted as
        // JSON text here and as numbers in later rows.
        QTest::newRow("all fields")
            << QByteArray(
                   R"({"name":"panadol","arabic":"بانادول","price":"30","oldprice":"25","Date_updated":"1700000000"})")
            << "Panadol"
            << "بانادول"
            << "30"
            << "25" << recent;
        QTest::newRow("empty oldprice repeats the price")
            << QByteArray(R"({"name":"a","price":"30","oldprice":"","Date_updated":1700000000})") << "A"
            << ""
            << "30"
            << "30" << recent;
        QTest::newRow("missing oldprice repeats the price") << QByteArray(R"({"name":"b","price":12.5})") << "B"
                                                            << ""
                                                            << "12.5"
                                                            << "12.5"
                                                            << "-";
        // Zero counts as a real date and not as a missing one, which would show "-".
        QTest::newRow("date 0 is the epoch") << QByteArray(R"({"name":"c","price":"1","Date_updated":0})") << "C"
                                             << ""
                                             << "1"
                                             << "1" << epoch;
        // With no price either, the old price repeats an empty text, so both columns stay blank.
        QTest::newRow("non-numeric date") << QByteArray(R"({"name":"d","Date_updated":"yesterday"})") << "D"
                                          << ""
                                          << ""
                                          << ""
                                          << "-";
        // A fraction is refused, not rounded down to the second.
        QTest::newRow("real date") << QByteArray(R"({"Date_updated":1700000000.5})") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "-";
        // This is the largest signed 64-bit number. It can be read as seconds, but the same moment
        // in milliseconds no longer fits in 64 bits, so the row shows "-".
        QTest::newRow("out of range date") << QByteArray(R"({"Date_updated":"9223372036854775807"})") << ""
                                           << ""
                                           << ""
                                           << ""
                                           << "-";
        // An element that is no object still takes up a row, with blank texts, so the numbering of
        // the rows after it does not shift.
        QTest::newRow("not an object") << QByteArray(R"("stray")") << ""
                                       << ""
                                       << ""
                                       << ""
                                       << "-";
    }

    void rowTexts()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, name);
        QFETCH(QString, arabic);
        QFETCH(QString, newPrice);
        QFETCH(QString, oldPrice);
        QFETCH(QString, date);
        _service->setIncreasesAnswer([row](qint64) { return rowsOf(row); });
        open();
        QTRY_COMPARE(rowCount(), 1);
        const QModelIndex index = model()->index(0, 0);
        QCOMPARE(index.data(PriceRowsModel::NameRole).toString(), name);
        QCOMPARE(index.data(PriceRowsModel::ArabicRole).toString(), arabic);
        QCOMPARE(index.data(PriceRowsModel::NewPriceRole).toString(), newPrice);
        QCOMPARE(index.data(PriceRowsModel::OldPriceRole).toString(), oldPrice);
        QCOMPARE(index.data(PriceRowsModel::DateRole).toString(), date);
    }

    void accountAnswerDecidesTheName_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("logged");
        // Each row is the second account answer, given after a first one that set a name. Only an
        // array with a first element can change that name; an empty array or a bare object leaves
        // it alone without an error.
        QTest::newRow("[] keeps the name") << QByteArray("[]") << "صيدلية النور" << false;
        QTest::newRow("no name empties it") << QByteArray(R"([{"id":3}])") << kGuest << false;
        QTest::newRow("null name empties it") << QByteArray(R"([{"name":null}])") << kGuest << false;
        QTest::newRow("empty name") << QByteArray(R"([{"name":""}])") << kGuest << false;
        // The first element decides and the second is ignored.
        QTest::newRow("new name") << QByteArray(R"([{"name":"د. سمير"},{"name":"x"}])") << "د. سمير" << false;
        QTest::newRow("object keeps the name") << QByteArray(R"({"name":"x"})") << "صيدلية النور" << false;
        // A name of the wrong type is an error: the old name stays and one line is logged. A null
        // name, by contrast, counts as no name.
        QTest::newRow("name not text") << QByteArray(R"([{"name":5}])") << "صيدلية النور" << true;
        QTest::newRow("not JSON") << QByteArray("oops") << "صيدلية النور" << true;
    }

    void accountAnswerDecidesTheName()
    {
        QFETCH(QByteArray, second);
        QFETCH(QString, shown);
        QFETCH(bool, logged);
        _service->setIncreasesAnswer([](qint64) { return jsonAnswer(FakePriceService::rowsJson(1, 2)); });
        _service->setAccountAnswer(jsonAnswer(QStringLiteral(R"([{"name":"صيدلية النور"}])").toUtf8()));
        open();
        // Loading covers the account request too, so the name is final once this holds.
        QTRY_VERIFY(!_page->isLoading());
        QVERIFY(testing::showsText(_window, QStringLiteral("صيدلية النور")));
        // Drops whatever the first load logged, so that the count below belongs to the refresh
        // alone.
        debuglog::take();

        _service->setAccountAnswer(jsonAnswer(second));
        QTest::mouseClick(button("refreshChip"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(_window->findChild<QLabel*>(QStringLiteral("accountName"))->text(), shown);
        QCOMPARE(errorLines().size(), logged ? 1 : 0);
    }

    void errorsKeepTheRowsAndGoToTheLog_data()
    {
        QTest::addColumn<FakeAnswer>("second");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("askedForName");
        // An error status and an unreadable body take different paths. After a 500 the page still
        // asks for the account name and logs no error line; after a body it cannot read, it logs
        // one and skips the name request.
        QTest::newRow("500 keeps the rows") << FakeAnswer{500, "text/plain", "down"} << false << true;
        QTest::newRow("not JSON") << jsonAnswer("<html>") << true << false;
        QTest::newRow("not an array") << jsonAnswer(R"({"rows":[]})") << true << false;
    }

    void errorsKeepTheRowsAndGoToTheLog()
    {
        QFETCH(FakeAnswer, second);
        QFETCH(bool, logged);
        QFETCH(bool, askedForName);
        int calls = 0;
        // The first call fills the page with five rows, and each later call gives the failing
        // answer.
        _service->setIncreasesAnswer(
            [&calls, second](qint64) { return ++calls == 1 ? jsonAnswer(FakePriceService::rowsJson(1, 5)) : second; });
        open();
        QTRY_COMPARE(rowCount(), 5);
        debuglog::take();
        // Counted before the refresh, because the first load has already asked for the name once.
        const int nameRequests = int(_service->sent(QStringLiteral("responseUserForFlutter")).size());

        QTest::mouseClick(button("refreshChip"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(rowCount(), 5);
        QCOMPARE(name(4), QStringLiteral("Drug5"));
        // Kept in a variable because errorLines() empties the log; a second call would not return
        // these lines again.
        const QStringList lines = errorLines();
        QCOMPARE(lines.size(), logged ? 1 : 0);
        QCOMPARE(int(_service->sent(QStringLiteral("responseUserForFlutter")).size()),
                 nameRequests + (askedForName ? 1 : 0));
    }

    void loadingShowsTheSpinnerThenTheEmptyText()
    {
        // The held request keeps the page in its loading state for as long as the checks need.
        // Without it the answer could arrive before they run.
        _service->hold(FakePriceService::increasesPath);
        open();
        QTRY_COMPARE(_service->waitingCount(), 1);
        QVERIFY(_page->isLoading());
        QVERIFY(testing::visibleChild<Spinner>(_window, QStringLiteral("pricesSpinner")));
        QVERIFY(!button("nextButton")->isEnabled());
        QVERIFY(!button("previousButton")->isEnabled());
        // Refresh stays available during a load, unlike the two paging buttons.
        QVERIFY(button("refreshChip")->isEnabled());
        QVERIFY(testing::showsText(_window, kGuest));

        _service->release();
        QTRY_VERIFY(!_page->isLoading());
        QVERIFY(!testing::visibleChild<Spinner>(_window, QStringLiteral("pricesSpinner")));
        // init() serves zero increases, so the released answer is an empty list: the text takes
        // the place of the rows and the list view is hidden.
        QVERIFY(testing::showsText(_window, kNoRows));
        QVERIFY(!testing::visibleChild<QListView>(_window, QStringLiteral("pricesRows")));
    }

    // A list that could not be fetched says why, never that there are no new increases; the
    // network's English words go to the log only.
    void unreachableServiceIsSaidSo_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("sentence");
        // The answer column is unused in this row, as no connection is made.
        QTest::newRow("connection refused")
            << true << FakeAnswer{}
            << QStringLiteral("رفض خادم الأسعار الاتصال؛ قد يكون متوقفاً الآن. حاول مرة أخرى بعد قليل.");
        QTest::newRow("closed without an answer") << false << FakeAnswer::rawBytes(QByteArray(), true)
                                                  << QStringLiteral("انقطع الاتصال بخادم الأسعار قبل أن يكتمل الرد.");
        QTest::newRow("error status") << false << FakeAnswer{503, "text/plain", "down"}
                                      << QStringLiteral("رد خادم الأسعار برمز خطأ (503) بدلاً من البيانات.");
        QTest::newRow("garbage") << false << jsonAnswer("<html>") << QStringLiteral("رد خادم الأسعار غير مفهوم.");
    }

    void unreachableServiceIsSaidSo()
    {
        QFETCH(bool, refused);
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, sentence);
        // Overrides the address set by init() and has to come before open(), which starts the
        // first fetch.
        if (refused)
            qputenv("VANTEL_PRICE_SERVICE_URL",
                    QByteArray("http://127.0.0.1:") + QByteArray::number(closedLocalPort()));
        else
            _service->setIncreasesAnswer([answer](qint64) { return answer; });
        open();
        QTRY_VERIFY(!_page->isLoading());
        const QString shown = sentence + QLatin1Char('\n') + kTryAgain;
        QVERIFY2(testing::showsText(_window, shown), qPrintable(testing::visibleTexts(_window).join(QLatin1Char('|'))));
        QVERIFY(!testing::showsText(_window, kNoRows));
        // Red marks a failure in the same label that is used for an empty list.
        QCOMPARE(_window->findChild<QLabel*>(QStringLiteral("pricesEmpty"))->palette().color(QPalette::WindowText),
                 theme::red);

        // Heard again: the list is what the service says.
        qputenv("VANTEL_PRICE_SERVICE_URL", _service->baseUrl().toUtf8());
        // After a refused connection, this refresh reaches the service only if the page reads the
        // address anew for each fetch. An address kept from open() would fail here.
        _service->setIncreasesAnswer([](qint64) { return jsonAnswer("[]"); });
        QTest::mouseClick(button("refreshChip"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isLoading());
        QVERIFY(testing::showsText(_window, kNoRows));
    }

    // Rows of an earlier page stay when a refresh fails, and a bar says they are not new.
    void failedRefreshKeepsTheRowsAndSaysSo()
    {
        int calls = 0;
        _service->setIncreasesAnswer([&calls](qint64) {
            return ++calls == 1 ? jsonAnswer(FakePriceService::rowsJson(1, 5)) : FakeAnswer{503, "text/plain", "down"};
        });
        open();
        QTRY_COMPARE(rowCount(), 5);
        QTest::mouseClick(button("refreshChip"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(rowCount(), 5);
        NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        // With rows on screen the reason goes to the bar and not to the empty-list label, which
        // would need the rows gone.
        QCOMPARE(bar->text(), QStringLiteral("رد خادم الأسعار برمز خطأ (503) بدلاً من البيانات. ") + kTryAgain);
    }

    void leavingMidFetchDropsTheAnswer()
    {
        _service->hold(FakePriceService::increasesPath);
        open();
        QTRY_COMPARE(_service->waitingCount(), 1);
        // Becomes null when the page is deleted, which lets the test wait for that without
        // touching the dead object.
        QPointer<PricesList> page(_page);
        _stack->setRoot(new QLabel(QStringLiteral("another page")));
        QTRY_VERIFY(page.isNull());
        // The fixture's plain pointer would otherwise still point to the deleted page.
        _page = nullptr;
        // Counted while the answer is still held, so any request sent because of it would show up
        // as a difference.
        const int requests = int(_service->requests().size());
        _service->release();
        QCoreApplication::processEvents();
        // No second request for the account name, no log line: the answer found no page.
        QCOMPARE(int(_service->requests().size()), requests);
        QVERIFY(errorLines().isEmpty());
    }

private:
    // The window and the service address from init() must be in place, since a new page starts
    // fetching by itself.
    void open(qint64 account = 0) { setRootPage(new PricesList(account)); }

    // Found by object name, so renaming the list in the page breaks every helper that uses it.
    // Hidden children are found too, which is why visibility is tested separately.
    QAbstractItemModel* model() const { return _window->findChild<QListView*>(QStringLiteral("pricesRows"))->model(); }
    // The -1 keeps rows left from an earlier load from being taken for the new result, and also
    // covers a page that is gone.
    int rowCount() const { return _page && !_page->isLoading() ? model()->rowCount() : -1; }
    QString number(int row) const { return model()->index(row, 0).data(PriceRowsModel::NumberRole).toString(); }
    QString name(int row) const { return model()->index(row, 0).data(PriceRowsModel::NameRole).toString(); }
    QString pageNumber() const { return _window->findChild<QLabel*>(QStringLiteral("pageNumber"))->text(); }
    // Searches by the common base class, so it works for push buttons and tool buttons alike.
    QAbstractButton* button(const char* objectName) const
    {
        return _window->findChild<QAbstractButton*>(QString::fromLatin1(objectName));
    }
    // Returns only the fetch errors but removes every captured line, so call it once for each step
    // under test.
    static QStringList errorLines() { return debuglog::take().filter(QStringLiteral("Error fetching data: ")); }

    std::optional<AuthStorage> _auth; // a fresh application state for each test
    std::optional<TestProfile> _profile;
    std::optional<FakePriceService> _service;
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestPriceList)
#include "tst_price_list.moc"
