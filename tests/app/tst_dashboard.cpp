// The main dashboard driven through its real widgets, with a local price service that also
// collects the analytics events: first start with the automatic import, sidebar selection and
// page views, fresh pages per selection, the service's message buttons and their links, the
// instant update's completion callback, and the file chooser and printers it hands its pages.
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "kit/core/database_gate.h"
#include "kit/fake_service/fake_price_service.h"
#include "kit/gui/dashboard_fixture.h"
#include "kit/gui/scripted_file_chooser.h"
#include "pages/calculator/calculate_page.h"
#include "pages/calculator/invoice_print_bar.h"
#include "pages/report/receipts_report_page.h"
#include "pages/search/quick_search_page.h"
#include "services/app_settings.h"
#include "services/auth_storage.h"
#include "services/price_service.h"
#include "ui/parts/page_stack.h"
#include "util/debug_log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>

using namespace vantel;

namespace {

using PageView = QPair<QString, QString>; // title, location

// Names 23 columns, so a data row needs 22 commas, with empty fields still written. In the Panadol
// row below, 25 lands in price, 4 in units, 10 in sold_times, and the closing 0,0 in custom and
// shortage.
const char* const csvHeader = "original_id,name,arabic,oldprice,price,active,img,description,company,dosage_form,"
                              "units,barcode,route,pharmacology,sold_times,Date_updated,cosmo,barcode2,qrcode,uses,"
                              "dose,custom,shortage\r\n";

} // namespace

// Receives what the program hands to the system's link handler.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to stay a slot with this exact name and a QUrl argument: QDesktopServices looks it up by
    // the string "open" given in initTestCase and calls it through the meta-object.
    void open(const QUrl& url) { opened.append(url); }
};

// QObject has to come first among the bases for moc. The fixture, inherited privately, supplies
// the price service, the application and the dashboard pointer. QtTest runs init and cleanup
// around each data row as well as each plain test, so the rows share no service or window state.
class TestDashboard : public QObject, DashboardFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void firstStartImportsTheCatalogueAndShowsTheCount();
    void filledCatalogueIsNotImportedAgain();
    void sidebarFrame();
    void selectionSendsPageView_data();
    void selectionSendsPageView();
    void pagesAreCreatedAfreshAndDiscarded();
    void pageWithoutFactoryShowsPlaceholder();
    void messageButtons_data();
    void messageButtons();
    void messageTimeLimit_data();
    void messageTimeLimit();
    void linksOpenOnlyOnTheWeb_data();
    void linksOpenOnlyOnTheWeb();
    void instantUpdateCompletion();
    void pagesSaveAndPrintThroughTheDashboardsChooserAndPrinters();

private:
    // Opens the window with the message limit already set; without an argument it is the service's
    // own limit, while messageTimeLimit passes 300 ms to keep the wait short.
    void showDashboard(int messageTimeLimitMs = priceservice::messageTimeoutMs);
    QAbstractButton* entry(int index) const;
    QList<PageView> pageViews() const;
    bool logged(const QString& line);
    bool anyLogStartsWith(const QString& prefix);
    void waitForMessageAnswer();

    // Filled by showDashboard and empty in a test that opens the application by itself.
    std::unique_ptr<QSignalSpy> _counts; // every count the dashboard stored, from its creation
    LinkRecorder _links;
    // Log lines fetched so far in the running test. They are kept here so that a line picked up by
    // one check is still found by a later one.
    QStringList _log;
    QString _measurementId;
};

void TestDashboard::initTestCase()
{
    startup::configureApplication(*qApp);
    // Covers the schemes that must be refused as well as the web ones. A link let through by
    // mistake then ends up in _links, where the test sees it, instead of starting a program on the
    // machine.
    for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &_links, "open");
}

void TestDashboard::init()
{
    // A measurement id of this test's own: events that earlier tests left under way may still
    // reach a server that happens to get the same port.
    static int run = 0;
    // Grows with each data row too, giving G-TEST1, G-TEST2 and so on. The services start with
    // this id and pageViews filters by it, so both have to use the same value.
    _measurementId = QStringLiteral("G-TEST%1").arg(++run);
    QVERIFY(startServices(_measurementId));
    _links.opened.clear();
    _log.clear();
    debuglog::startCapture();
}

void TestDashboard::cleanupTestCase()
{
    // Qt keeps a pointer to the handler object, and _links goes away with this test object, so the
    // same list of schemes as in initTestCase has to be unregistered.
    for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestDashboard::cleanup()
{
    // The spy watches the dashboard, so it is dropped before closeAll takes the application down.
    _counts.reset();
    closeAll();
}

void TestDashboard::showDashboard(int messageTimeLimitMs)
{
    // The callable runs once _dashboard is set but before the window shows. A spy created after
    // showing could miss the first count, and the tests below count signals from the very first
    // one.
    QVERIFY(openDashboard([this, messageTimeLimitMs] {
        _dashboard->setMessageTimeLimit(messageTimeLimitMs);
        // Before the window shows: the first count is loaded when it does.
        _counts = std::make_unique<QSignalSpy>(_dashboard, &MainDashboard::totalCountLoaded);
    }));
}

QAbstractButton* TestDashboard::entry(int index) const
{
    // Finds the entry by its object name, sidebarEntry0 for the first page; an index without an
    // entry gives null.
    return _dashboard->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry%1").arg(index));
}

// Rebuilds the list from all recorded requests at each call, in the order the service received
// them, so tests can poll it with QTRY_COMPARE until a view arrives.
QList<PageView> TestDashboard::pageViews() const
{
    QList<PageView> views;
    for (const FakePriceService::Request& r : _service->requestsTo("/mp/collect")) {
        // Compares whole query parts rather than searching for a substring: with the id G-TEST1,
        // an event for G-TEST12 is left out.
        if (!r.query.split('&').contains(QStringLiteral("measurement_id=") + _measurementId))
            continue;
        // Reads the first event of the body. A body that is not JSON or has no events gives an
        // empty object, whose name differs from page_view, and is skipped.
        const QJsonObject event = QJsonDocument::fromJson(r.body).object()["events"].toArray().first().toObject();
        if (event["name"].toString() != QLatin1String("page_view"))
            continue;
        // A page view with a third parameter or with the two in reverse order is not dropped but
        // listed as <malformed> with its raw body, so comparisons with an expected title fail and
        // show why.
        const QJsonObject params = event["params"].toObject();
        // Exactly the two parameters, title first.
        if (params.size() != 2 || r.body.indexOf("\"page_title\"") > r.body.indexOf("\"page_location\""))
            views.append({QStringLiteral("<malformed>"), QString::fromUtf8(r.body)});
        else
            views.append({params["page_title"].toString(), params["page_location"].toString()});
    }
    return views;
}

// Looks for the complete line, not a part of it. New lines are appended to _log before searching,
// so the answer covers the whole test up to now.
bool TestDashboard::logged(const QString& line)
{
    _log += debuglog::take();
    return _log.contains(line);
}

bool TestDashboard::anyLogStartsWith(const QString& prefix)
{
    _log += debuglog::take();
    return std::any_of(_log.begin(), _log.end(), [&](const QString& l) { return l.startsWith(prefix); });
}

// Lets a test check that something did not appear: hidden buttons mean nothing until the answer
// has been handled. It expects exactly one message request so far, so call it once, soon after
// showDashboard, because it adds a request of its own.
void TestDashboard::waitForMessageAnswer()
{
    // The dashboard's request first, then one of our own on the same connection manager: when
    // ours is answered, the dashboard's answer has been handled too.
    QTRY_COMPARE(_service->requestsTo("/revu_desktop/api.php").size(), 1);
    bool answered = false;
    QObject context;
    priceservice::getMessage(&context, [&answered](const ServiceAnswer&) { answered = true; });
    QTRY_VERIFY(answered);
}

void TestDashboard::firstStartImportsTheCatalogueAndShowsTheCount()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath("druglist.csv");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(csvHeader);
    file.write("1,Panadol,بنادول,20,25,paracetamol,,,gsk,tab,4,111,,,10,0,0,,,,,0,0\r\n");
    file.write("2,Brufen,بروفين,,30,ibuprofen,,,abbott,tab,2,222,,,5,0,0,,,,,0,0\r\n");
    file.write("3,Augmentin,أوجمنتين,,80,amoxicillin,,,gsk,tab,14,333,,,7,0,0,,,,,0,0\r\n");
    // Closing flushes the rows to disk, which has to happen before the import opens the file.
    file.close();
    // Must come before showDashboard, since the import starts by itself when the window finds an
    // empty catalogue.
    DatabaseHelper::instance().setCatalogueSource(csv);

    showDashboard();
    QSignalSpy& counts = *_counts;
    auto* total = _dashboard->quickSearchPage()->findChild<QLabel*>("totalCountLabel");
    QTRY_COMPARE(total->text(), QStringLiteral("إجمالي الدليل: 3 صنف"));
    // The first count reports the catalogue as found, empty, and the last one the result of the
    // import, so the label passes from 0 to 3 without any click.
    QCOMPARE(counts.first().first().toLongLong(), 0);
    QCOMPARE(counts.last().first().toLongLong(), 3);
    QVERIFY(logged(QStringLiteral("تنبيه: الدليل فارغ، جاري استيراد الأدوية تلقائياً لأول مرة...")));
    QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 3);

    const QString title = QStringLiteral("فانتل (دليل الأدوية والبدائل)");
    QTRY_COMPARE(pageViews(), (QList<PageView>{{title, QStringLiteral("app://vantel/") + title}}));
}

void TestDashboard::filledCatalogueIsNotImportedAgain()
{
    // The one medicine goes into the custom table and druglist stays empty. The count of 1 shows
    // that custom entries are included, and the zero rows at the end show that they alone are
    // enough to prevent the import.
    QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Mine")}), QString());
    showDashboard();
    QSignalSpy& counts = *_counts;
    QTRY_COMPARE(counts.size(), 1);
    QCOMPARE(counts.first().first().toLongLong(), 1);
    QVERIFY(!logged(QStringLiteral("تنبيه: الدليل فارغ، جاري استيراد الأدوية تلقائياً لأول مرة...")));
    QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 0);
}

void TestDashboard::sidebarFrame()
{
    // One row keeps the catalogue from being empty, which would start the automatic import and add
    // further counts. The tests below insert a medicine for the same reason.
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("One")}), QString());
    showDashboard();
    auto* sidebar = _dashboard->findChild<QWidget*>("sidebar");
    QCOMPARE(sidebar->width(), 250);
    // Right to left: the sidebar stands at the right edge.
    QCOMPARE(sidebar->mapTo(_dashboard, QPoint(sidebar->width(), 0)).x(), _dashboard->width());
    QCOMPARE(_dashboard->findChild<QLabel*>("appTitleLabel")->text(), QStringLiteral("Vantel Desktop"));
    QCOMPARE(_dashboard->findChild<QLabel*>("versionLabel")->text(), QStringLiteral("  v") + appsettings::appVersion());
    // The one version number of the project (CMake's project(VERSION)), which the package carries too.
    QCOMPARE(appsettings::appVersion(), QStringLiteral(VANTEL_PROJECT_VERSION));
    QCOMPARE(_dashboard->quickSearchPage()->width(), 500);

    for (int i = 0; i < MainDashboard::pageCount; ++i) {
        QCOMPARE(entry(i)->text(), MainDashboard::sidebarTexts().at(i));
        QCOMPARE(entry(i)->accessibleName(), MainDashboard::sidebarTexts().at(i));
        QCOMPARE(entry(i)->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(entry(i)->isChecked(), i == 0);
    }
    // The loop compares the entries with the dashboard's own list, so it would accept a wrong
    // list. This literal, leading space included, pins one text independently.
    QCOMPARE(entry(1)->text(), QStringLiteral(" إدارة الأدوية/إضافة/تعديل"));
    QTest::mouseClick(entry(7), Qt::LeftButton);
    QVERIFY(entry(7)->isChecked());
    QVERIFY(!entry(0)->isChecked());
    QCOMPARE(_dashboard->selectedIndex(), 7);
}

void TestDashboard::selectionSendsPageView_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    // One row per page, named by its index, so a page added to the dashboard is covered without a
    // change here.
    for (int i = 0; i < MainDashboard::pageCount; ++i)
        QTest::addRow("%d", i) << i << MainDashboard::pageTitles().at(i);
}

void TestDashboard::selectionSendsPageView()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("One")}), QString());
    showDashboard();
    // Waiting for the start view first makes the next one surely the click's. For index 0 the
    // click hits the entry already selected, and a second view is still expected.
    QTRY_COMPARE(pageViews().size(), 1); // page 0 at start

    QTest::mouseClick(entry(index), Qt::LeftButton);
    QCOMPARE(_dashboard->selectedIndex(), index);
    QTRY_COMPARE(pageViews().size(), 2);
    QCOMPARE(pageViews().last(), PageView(title, QStringLiteral("app://vantel/") + title));
}

void TestDashboard::pagesAreCreatedAfreshAndDiscarded()
{
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("One")}), QString());
    int made = 0;
    showDashboard();
    // Replacing the factory after the window shows is early enough, because page 2 is not built
    // until its entry is selected.
    _dashboard->setPageFactory(2, [&made] {
        ++made;
        auto* page = new QLineEdit;
        page->setObjectName("standIn");
        return page;
    });
    QSignalSpy& counts = *_counts;
    QTRY_COMPARE(counts.size(), 1);

    QTest::mouseClick(entry(2), Qt::LeftButton);
    QCOMPARE(made, 1);
    // A QPointer turns null when the widget is deleted, which is how the discard is detected
    // further down; a plain pointer would dangle there.
    QPointer<QWidget> first = _dashboard->currentPage();
    QCOMPARE(first->objectName(), QStringLiteral("standIn"));
    QVERIFY(first->isVisible());
    // The typed text marks this instance: the page made on the next visit must come up empty,
    // which a reused widget would not.
    static_cast<QLineEdit*>(first.data())->setText("typed");

    // The entry that is already selected keeps its page, but counts and reports again.
    QTest::mouseClick(entry(2), Qt::LeftButton);
    QCOMPARE(made, 1);
    QCOMPARE(_dashboard->currentPage(), first.data());
    // One count from the start and one from each of the two clicks on entry 2 make three. The page
    // views add up the same way.
    QTRY_COMPARE(counts.size(), 3);
    QTRY_COMPARE(pageViews().size(), 3);

    QTest::mouseClick(entry(5), Qt::LeftButton);
    // Polled rather than checked at once, so the old page may be deleted later from the event
    // loop.
    QTRY_VERIFY(first.isNull());
    QTest::mouseClick(entry(2), Qt::LeftButton);
    QCOMPARE(made, 2);
    QCOMPARE(static_cast<QLineEdit*>(_dashboard->currentPage())->text(), QString());

    // The quick search page is kept with its state.
    QuickSearchPage* quick = _dashboard->quickSearchPage();
    QTest::mouseClick(entry(0), Qt::LeftButton);
    QCOMPARE(_dashboard->currentPage(), quick);
    QVERIFY(quick->isVisible());
}

void TestDashboard::pageWithoutFactoryShowsPlaceholder()
{
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("One")}), QString());
    showDashboard();
    // An empty function takes the factory away, and the dashboard must then show a label with the
    // page's title instead of failing or showing nothing.
    _dashboard->setPageFactory(6, {});
    QTest::mouseClick(entry(6), Qt::LeftButton);
    auto* placeholder = qobject_cast<QLabel*>(_dashboard->currentPage());
    QVERIFY(placeholder);
    QVERIFY(placeholder->isVisible());
    QCOMPARE(placeholder->text(), QStringLiteral("تقرير الفواتير والمبيعات"));
}

void TestDashboard::messageButtons_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("first");  // "" = hidden
    QTest::addColumn<QString>("second"); // "" = hidden
    // Whether a line starting with "API Error: " must be logged. An answer of the wrong shape or
    // broken JSON logs one, while a 500 status just leaves both buttons hidden without that line.
    QTest::addColumn<bool>("apiError");

    QTest::newRow("title only") << QByteArray(R"({"title":"عرض خاص","url":"https://example.com"})") << 200
                                << QStringLiteral("عرض خاص") << "" << false;
    QTest::newRow("both") << QByteArray(
                                 R"({"title":"A","url":"https://a.example","title2":"B","url2":"https://b.example"})")
                          << 200 << "A"
                          << "B" << false;
    // The two titles are judged separately: a first title of nothing but spaces hides its button,
    // and the second still shows.
    QTest::newRow("blank first title") << QByteArray(R"({"title":"   ","title2":"B"})") << 200 << ""
                                       << "B" << false;
    QTest::newRow("null members") << QByteArray(R"({"title":null,"url":null,"title2":"B","url2":null})") << 200 << ""
                                  << "B" << false;
    QTest::newRow("not an object") << QByteArray(R"(["title"])") << 200 << ""
                                   << "" << true;
    QTest::newRow("member not a text") << QByteArray(R"({"title":5})") << 200 << ""
                                       << "" << true;
    QTest::newRow("malformed") << QByteArray(R"({"title": "cut)") << 200 << ""
                               << "" << true;
    QTest::newRow("error status") << QByteArray(R"({"title":"A"})") << 500 << ""
                                  << "" << false;
}

void TestDashboard::messageButtons()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, apiError);
    // Body and status have to be in place before the dashboard opens, since it asks for the
    // message on its own at start.
    _service->setRawMessage(body);
    FakePriceService::Behaviour behaviour;
    behaviour.status = status;
    _service->setBehaviour(FakePriceService::Endpoint::Message, behaviour);
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol")}), QString());
    showDashboard();
    // In the rows that expect no button, the checks below would pass before any answer came; this
    // wait gives them their meaning.
    waitForMessageAnswer();

    QuickSearchPage* page = _dashboard->quickSearchPage();
    auto* button1 = page->findChild<QAbstractButton*>("messageButton");
    auto* button2 = page->findChild<QAbstractButton*>("secondMessageButton");
    QTRY_COMPARE(button1->isVisible(), !first.isEmpty());
    QTRY_COMPARE(button2->isVisible(), !second.isEmpty());
    // A hidden button counts as an empty text, matching the "" in the data rows, so one comparison
    // serves both cases.
    QCOMPARE(button1->isVisible() ? button1->findChild<QLabel*>("messageButtonText")->text() : QString(), first);
    QCOMPARE(button2->isVisible() ? button2->findChild<QLabel*>("secondMessageButtonText")->text() : QString(), second);
    QCOMPARE(button1->isVisible() ? button1->accessibleName() : QString(), first);
    QCOMPARE(anyLogStartsWith(QStringLiteral("API Error: ")), apiError);

    // While text is typed, neither button shows.
    QTest::keyClicks(page->searchField(), "p");
    QVERIFY(!button1->isVisible());
    QVERIFY(!button2->isVisible());
}

void TestDashboard::messageTimeLimit_data()
{
    QTest::addColumn<bool>("trickling");
    QTest::newRow("silent") << false;
    QTest::newRow("a byte every 20 ms") << true;
}

void TestDashboard::messageTimeLimit()
{
    QFETCH(bool, trickling);
    if (trickling) {
        // Never silent for long, and 40 s for the whole message: the limit is on the whole request.
        FakeAnswer slow =
            FakeAnswer::json(R"({"title":"عرض خاص","url":"https://example.com"})" + QByteArray(2000, ' '));
        // At one byte every 20 ms, about 15 bytes are out after 300 ms. The padding is legal JSON
        // whitespace, so the message would be valid if it were allowed to finish, and a limit on
        // silence alone would never fire.
        slow.trickleBytes = 1;
        slow.trickleIntervalMs = 20;
        _service->setAnswer(FakePriceService::Endpoint::Message, slow);
    } else {
        FakePriceService::Behaviour silent;
        silent.neverAnswer = true;
        _service->setBehaviour(FakePriceService::Endpoint::Message, silent);
    }
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol")}), QString());
    showDashboard(300);
    QTRY_VERIFY(anyLogStartsWith(QStringLiteral("API Error: ")));
    // Searches _log directly because the check above has already fetched the line into it. The
    // text must name the 300 ms passed to showDashboard.
    QVERIFY(std::any_of(_log.begin(), _log.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("API Error: no answer within 300 ms"));
    }));
    QVERIFY(!_dashboard->quickSearchPage()->findChild<QAbstractButton*>("messageButton")->isVisible());
}

void TestDashboard::linksOpenOnlyOnTheWeb_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.com/offers" << true;
    QTest::newRow("http with query") << "http://example.com/a?b=1" << true;
    QTest::newRow("Arabic path") << QStringLiteral("https://example.com/عروض") << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("mailto") << "mailto:someone@example.com" << false;
    QTest::newRow("not an address") << "not a link at all" << false;
    // The scheme is allowed but the host between the slashes is empty, so a check of the scheme
    // alone would let it through.
    QTest::newRow("no host") << "https:///offers" << false;
    QTest::newRow("missing") << "" << false;
}

void TestDashboard::linksOpenOnlyOnTheWeb()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    QJsonObject message{{"title", "افتح"}};
    // The "missing" row leaves the member out altogether instead of sending an empty text. The
    // title is still there, so the button shows and can be clicked.
    if (!link.isEmpty())
        message.insert("url", link);
    _service->setMessage(message);
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol")}), QString());
    showDashboard();
    auto* button = _dashboard->quickSearchPage()->findChild<QAbstractButton*>("messageButton");
    QTRY_VERIFY(button->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(_links.opened, opened ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    // Each link must end in exactly one of two ways: opened, or logged as refused. For the missing
    // link the logged line ends right after "launch" and its space.
    QCOMPARE(logged(QStringLiteral("Could not launch ") + link), !opened);
}

void TestDashboard::instantUpdateCompletion()
{
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("One")}), QString());
    showDashboard();
    QSignalSpy& counts = *_counts;
    QTRY_COMPARE(counts.size(), 1);
    // Each view is a request of its own, and two sent close together may reach the stand-in in either
    // order: the home page's view (sent after the first frame) is in before the next page opens.
    QTRY_COMPARE(pageViews().size(), 1);
    // Holds the callback outside the page that asked for it, so the test can call it while the
    // page lives and again after the dashboard is gone.
    std::function<void()> done;
    QPointer<QWidget> updatePage;
    _dashboard->setPageFactory(3, [this, &done] {
        done = _dashboard->instantUpdateCallback();
        return new QWidget;
    });
    QTest::mouseClick(entry(3), Qt::LeftButton);
    updatePage = _dashboard->currentPage();
    QVERIFY(done);
    QTRY_COMPARE(counts.size(), 2);

    // The update rewrote the catalogue and stored its time; the callback comes from the page.
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Two")}), QString());
    QVERIFY(AuthStorage::instance().saveLastUpdateDate(QStringLiteral("2025-05-05 10:30 AM")));
    done();
    QCOMPARE(_dashboard->selectedIndex(), 0);
    QVERIFY(entry(0)->isChecked());
    QVERIFY(_dashboard->quickSearchPage()->isVisible());
    QTRY_VERIFY(updatePage.isNull());
    QTRY_COMPARE(counts.size(), 3);
    // The medicine inserted at the start and the one added since make 2. This third count comes
    // from the callback, after the one at start and the one for opening page 3.
    QCOMPARE(counts.last().first().toLongLong(), 2);
    auto* quick = _dashboard->quickSearchPage();
    QCOMPARE(quick->findChild<QLabel*>("totalCountLabel")->text(), QStringLiteral("إجمالي الدليل: 2 صنف"));
    QCOMPARE(quick->findChild<QLabel*>("lastUpdateLabel")->text(), QStringLiteral("2025-05-05 10:30 AM"));

    // No page view for that switch: the next one reported follows the one of page 3 directly.
    QTRY_COMPARE(pageViews().size(), 2);
    // Makes the missing view provable: had the callback reported the home page, that view would be
    // counted too and the list would not be exactly pages 0, 3 and 5.
    QTest::mouseClick(entry(5), Qt::LeftButton);
    const QStringList titles = MainDashboard::pageTitles();
    QTRY_COMPARE(pageViews().size(), 3);
    QCOMPARE(pageViews().at(0).first, titles.at(0));
    QCOMPARE(pageViews().at(1).first, titles.at(3));
    QCOMPARE(pageViews().at(2).first, titles.at(5));

    // A callback kept past the dashboard's life does nothing.
    _counts.reset();
    // Cleared before _app.reset() destroys the dashboard, so the fixture is not left with a
    // dangling pointer.
    _dashboard = nullptr;
    _app.reset();
    done();
}

// The pages the dashboard builds save and print through what it was given, not the system's.
void TestDashboard::pagesSaveAndPrintThroughTheDashboardsChooserAndPrinters()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    MedicineModel drug = testdb::medicine(QStringLiteral("Augmentin"));
    drug.original_id = 41;
    drug.price = QStringLiteral("90");
    drug.units = 1;
    QCOMPARE(testdb::insertMedicines(QStringLiteral("druglist"), {drug}), QString());
    // The chooser's lambda holds this by reference and reads it when asked, so setting a new path
    // before a click decides where that click saves.
    std::optional<QString> answer;
    const auto chooser =
        std::make_shared<ScriptedFileChooser>([&answer](const ui::FileChooser::Request&, ui::FileChooser::Done done) {
            done({answer, {}});
        });
    // The application is opened step by step here, so that the chooser and the printers are in
    // place before the window shows and before the pages that use them are built.
    _app.emplace();
    _dashboard = _app->dashboard();
    _dashboard->setFileChooser(chooser);
    _dashboard->setPrinterSource(std::make_shared<FixedPrinters>(QStringList{QStringLiteral("Counter")}));
    QVERIFY(_app->show());

    _dashboard->selectPage(2);
    auto* calculator = qobject_cast<CalculatePage*>(_dashboard->currentPage());
    QVERIFY(calculator);
    QVERIFY(testdb::settle());
    calculator->addToInvoice(drug);
    QTest::mouseClick(calculator->findChild<QPushButton*>(QStringLiteral("saveReceiptButton")), Qt::LeftButton);
    QVERIFY(testdb::settle());
    auto* bar = calculator->findChild<InvoicePrintBar*>(QStringLiteral("invoicePrintBar"));
    QTRY_VERIFY(bar->isVisible());
    answer = out.filePath(QStringLiteral("invoice.pdf"));
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("saveInvoicePdfButton")), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(*answer));
    // Proves that the path came from the scripted chooser, which was asked once for the PDF.
    QCOMPARE(chooser->requests().size(), 1);
    // One printer there: the preview opens instead of the question that there is none.
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("printInvoiceButton")), Qt::LeftButton);
    QPointer<QPrintPreviewDialog> preview =
        _app->window()->findChild<QPrintPreviewDialog*>(QStringLiteral("invoicePrintPreview"));
    QVERIFY(preview);
    // The click has returned with the preview still open, so it does not block the test. Rejecting
    // it must also delete it, which the QPointer shows.
    preview->reject();
    QTRY_VERIFY(preview.isNull());

    _dashboard->selectPage(6);
    auto* report = qobject_cast<ReceiptsReportPage*>(_dashboard->currentPage());
    QVERIFY(report);
    QTRY_VERIFY(!report->isLoading());
    // The single invoice is the one saved on the calculator page above, so the report depends on
    // that step having reached the database.
    QCOMPARE(report->invoices().size(), 1);
    answer = out.filePath(QStringLiteral("report.csv"));
    QTest::mouseClick(report->findChild<QPushButton*>(QStringLiteral("exportCsvButton")), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(*answer));
    // One request for the PDF and one for the CSV; printing in between asked for no file.
    QCOMPARE(chooser->requests().size(), 2);
}

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
