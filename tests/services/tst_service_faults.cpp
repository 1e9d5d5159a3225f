// The price service and the analytics collector misbehaving, against real peers on 127.0.0.1:
// refused connections, answers that never come, error statuses, bodies cut short, huge bodies,
// wrong JSON types, broken UTF-8 and a TLS certificate nobody vouches for. Each ends as the
// program means it to (a hidden message button, a placeholder picture, one debug line), the
// window keeps working, and the analytics secret never reaches a log line.
#include "app/main_dashboard.h"
#include "data/update/catalogue_sync.h"
#include "kit/core/test_profile.h"
#include "kit/fake_service/fake_http_server.h"
#include "kit/gui/app_window.h"
#include "pages/search/medication_page.h"
#include "pages/search/quick_search_page.h"
#include "pages/search/quick_search_state.h"
#include "pages/update/instant_update_page.h"
#include "pages/update/price_list.h"
#include "pages/update/price_list_rows.h"
#include "services/auth_storage.h"
#include "services/custom_ga4.h"
#include "services/price_service.h"
#include "ui/parts/page_stack.h"
#include "ui/views/picture_box.h"
#include "util/debug_log.h"
#include "widget_finder.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

using namespace vantel;

namespace {

// ---- peers ----

// Answers every request with the same raw bytes (status line, headers and body exactly as given)
// and then closes the connection. It notices a client that hangs up before it has taken the
// whole answer.
std::unique_ptr<FakeHttpServer> rawPeer(const QByteArray& reply)
{
    // The handler keeps its own copy of the reply, so the array a caller passes in may go away
    // while the peer still answers. The handler is in place before start(), so even the first
    // connection finds its answer. The caller owns the peer and has to keep it for as long as the
    // connections matter.
    auto peer = std::make_unique<FakeHttpServer>();
    peer->setFallback([reply](const FakeRequest&) { return FakeAnswer::rawBytes(reply); });
    peer->start();
    return peer;
}

// Takes every request and never answers a byte.
std::unique_ptr<FakeHttpServer> silentPeer()
{
    auto peer = std::make_unique<FakeHttpServer>();
    peer->setFallback([](const FakeRequest&) { return FakeAnswer::hang(); });
    peer->start();
    return peer;
}

// The silent peer holds the request on its connection. Until the client has sent it there, the
// request is still in Qt's queue, and leaving only takes it out of that queue and keeps the
// connection open for the next one: a test of what leaving closes waits for the request itself.
bool oneRequestArrived(const FakeHttpServer& peer)
{
    // Both counts are needed: a connection is open before the request's bytes have come through
    // it, so the connection count alone would end the wait too soon. The counts must be exactly
    // one, so a second request also keeps the condition false. After five seconds the result is
    // false, which callers turn into a failure with QVERIFY.
    return QTest::qWaitFor([&peer] { return peer.openConnectionCount() == 1 && peer.requests().size() == 1; }, 5000);
}

// Records which links reach the operating system's handler, instead of opening a browser.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    // The list holds schemes the program must refuse as well as the web ones, so a link that slips
    // through is recorded here instead of starting a real program. Qt finds the slot by its name
    // "open" through the meta-object, so renaming the slot means changing this string too.
    LinkRecorder()
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto", "tel", "data", "vantel"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~LinkRecorder() override
    {
        // Qt does not own a URL handler, and it has to be unset before its object is destroyed.
        // Keep this list equal to the constructor's: a scheme added only there would stay bound to
        // a recorder that is going away.
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto", "tel", "data", "vantel"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// ---- what the user sees ----

QStringList linesStartingWith(const QStringList& lines, const QString& prefix)
{
    // The match is case-sensitive and only at the start of a line. Order and repeats are kept, so
    // the size of the result tells a test how often something was logged, not just whether it was.
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            found << line;
    return found;
}

// Visibility is asked relative to the window, so a button counts as hidden when it or a parent
// below the window is hidden, whether or not the window itself is on screen. A dashboard without
// the "messageButtons" box gives the same empty list as a box whose buttons are all hidden.
QList<QPushButton*> visibleMessageButtons(QWidget* dashboard)
{
    QList<QPushButton*> shown;
    if (QWidget* box = dashboard->findChild<QWidget*>("messageButtons"))
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->isVisibleTo(dashboard->window()))
                shown << b;
    return shown;
}

} // namespace

// The tests share one pattern: start a peer, point the service address at it, build the window,
// wait for the request to end or arrive, then check widgets, database and log. Qt Test runs each
// private slot as a test, once per row of its matching _data slot, with init() and cleanup()
// around every row. Helpers therefore stay outside the slots section.
class TestServiceFaults : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    // Where analytics go unless a case points them elsewhere: it answers at once, so the
    // dashboards of these tests leave no analytics lines behind.
    std::unique_ptr<FakeHttpServer> _analyticsSink =
        rawPeer("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

    // Members not named here, such as transferTimeoutMs, take their defaults in the object passed
    // on, so the 60000 or 300 ms a test chose does not carry over. Tests that redirect analytics
    // call this from a scope guard, which also runs when a failed check returns early.
    void restoreAnalytics()
    {
        analytics().setOptions({.endpoint = _analyticsSink->baseUrl(),
                                .measurementId = QStringLiteral("G-TEST000000"),
                                .apiSecret = QStringLiteral("t0p-s3cr3t-value")});
    }

    // The environment variable belongs to the whole process, so it holds for every request until
    // cleanup() removes it. Tests set it before they build their window, so that the first request
    // already goes to the chosen peer.
    void useService(const QString& baseUrl) { qputenv("VANTEL_PRICE_SERVICE_URL", baseUrl.toUtf8()); }

    // Starts the dashboard and waits until its message request has ended; returns the log.
    QStringList startDashboardAndWaitForTheMessage(AppWindow& w)
    {
        // The watch is connected before the window is shown, because a refused connection can end
        // very quickly and its signal would otherwise be missed. The path is checked because this
        // network manager carries other requests too, among them the analytics events.
        bool ended = false;
        QMetaObject::Connection watch =
            connect(&priceservice::network(), &QNetworkAccessManager::finished, this, [&ended](QNetworkReply* reply) {
                if (reply->url().path().endsWith("/revu_desktop/api.php"))
                    ended = true;
            });
        // The lambda writes to a local variable by reference. Without this disconnect, a later
        // reply would call it after the function has returned and the variable is gone.
        auto unwatch = qScopeGuard([&] { disconnect(watch); });
        // QVERIFY returns without a value and so cannot be used in a function that returns a list.
        // A failure to start is handed back as a line of text in place of the log.
        if (!w.show())
            return {QStringLiteral("window not shown")};
        // The dashboard hears the answer in the same emission, right after the manager.
        if (!QTest::qWaitFor([&ended] { return ended; }, 30000))
            return {QStringLiteral("the message request never ended")};
        // Work queued by the ending request gets its turn here, before the log is taken, so that
        // what it writes is part of the result.
        QCoreApplication::processEvents();
        return debuglog::take();
    }

    // The window still does what the user asks: another page opens, and the search page returns.
    static bool windowResponds(AppWindow& w)
    {
        // Index 7 is opened first so that the return to 0 is a real page change. The dashboard is
        // left on the search page. Each call makes two page switches, which the analytics test
        // counts among its page views.
        w.dashboard()->selectPage(7);
        const bool switched = w.dashboard()->selectedIndex() == 7 && w.dashboard()->currentPage() != nullptr;
        w.dashboard()->selectPage(0);
        return switched && w.dashboard()->currentPage() == w.dashboard()->quickSearchPage();
    }

private slots:
    // Runs once before the first test, so the first dashboard already sends its events to the
    // local sink.
    void initTestCase() { restoreAnalytics(); }

    void init()
    {
        // emplace() gives every test function, and every data row, a profile of its own, so rows
        // written to the database by one case are not there for the next. If the validity check
        // fails, Qt Test does not run the test function. Log capture starts last, just before the
        // test body.
        _profile.emplace();
        QVERIFY(_profile->isValid());
        debuglog::startCapture();
    }

    void cleanup()
    {
        // Qt Test calls this after a failed test as well, so an early return from a QVERIFY cannot
        // leave the next case pointed at an old peer. By now the test's own window and peers,
        // being locals, are already destroyed, so the profile goes after the widgets that used it.
        qunsetenv("VANTEL_PRICE_SERVICE_URL");
        _profile.reset();
    }

    // ---- the dashboard message ----

    void messageFaultsHideTheButtons_data()
    {
        QTest::addColumn<QByteArray>("reply"); // raw HTTP answer; empty: see `peer`
        QTest::addColumn<QString>("peer");     // "raw", "refused", "silent"
        QTest::addColumn<QString>("logged");   // start of the one debug line; empty: none

        const QByteArray json = "application/json";
        QTest::newRow("connection refused") << QByteArray() << "refused"
                                            << "API Error: ";
        QTest::newRow("no answer within the limit") << QByteArray() << "silent"
                                                    << "API Error: no answer within";
        // The body is a perfectly good message, so only the status can be the reason the button
        // stays hidden. This is the one row that expects no log line: an error status is an
        // answer, not a failed request.
        QTest::newRow("status 500") << FakeAnswer::httpBytes("500 Internal Server Error", json,
                                                             "{\"title\":\"Offer\",\"url\":\"https://example.com\"}")
                                    << "raw"
                                    << "";
        // The body is 45 bytes long but 400 are announced, so the connection closes while the
        // client still waits for the rest. The part that arrives is complete JSON, and it must
        // still not be used.
        QTest::newRow("body cut short") << FakeAnswer::httpBytes(
                                               "200 OK", json, "{\"title\":\"Offer\",\"url\":\"https://example.com\"}",
                                               400)
                                        << "raw"
                                        << "API Error: ";
        // 50 << 20 is 52,428,800 letters inside otherwise valid JSON, so size is the only thing
        // wrong. It is also the only reply here larger than that number, which is how the test
        // body recognises this row.
        QTest::newRow("50 MB body") << FakeAnswer::httpBytes("200 OK", json,
                                                             "{\"title\":\"" + QByteArray(50 << 20, 'a') + "\"}")
                                    << "raw"
                                    << "API Error: the answer is larger than";
        QTest::newRow("invalid UTF-8") << FakeAnswer::httpBytes(
                                              "200 OK", json,
                                              "{\"title\":\"\xff\xfe\x80\",\"url\":\"https://example.com\"}")
                                       << "raw"
                                       << "API Error: ";
        QTest::newRow("not JSON") << FakeAnswer::httpBytes("200 OK", json, "<html>maintenance</html>") << "raw"
                                  << "API Error: ";
        QTest::newRow("an array") << FakeAnswer::httpBytes("200 OK", json, "[1,2]") << "raw"
                                  << "API Error: ";
        // The values are JSON text with their quotes included, so a wrong value can be put in
        // place of a good one without further encoding.
        const QList<QPair<QByteArray, QByteArray>> good{{"title", "\"T\""},
                                                        {"url", "\"https://a.example\""},
                                                        {"title2", "\"T2\""},
                                                        {"url2", "\"https://b.example\""}};
        for (const auto& [field, value] : good) {
            for (const char* wrong : {"5", "1.5", "true", "[]", "{}", "[\"x\"]"}) {
                QByteArray body = "{";
                // The body starts as a single brace, so a size above 1 means a member has already
                // been written and a comma is due.
                for (const auto& [name, v] : good)
                    body +=
                        (body.size() > 1 ? "," : "") + ("\"" + name + "\":") + (name == field ? QByteArray(wrong) : v);
                body += "}";
                QTest::addRow("%s is %s", field.constData(), wrong)
                    << FakeAnswer::httpBytes("200 OK", json, body) << "raw"
                    << QStringLiteral("API Error: member '%1'").arg(QString::fromLatin1(field));
            }
        }
    }

    void messageFaultsHideTheButtons()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, peer);
        QFETCH(QString, logged);
        // The peers are declared before the window, so they are destroyed after it and still exist
        // while the window closes its connections.
        std::unique_ptr<FakeHttpServer> raw;
        std::unique_ptr<FakeHttpServer> silent;
        int messageTimeLimitMs = priceservice::messageTimeoutMs;
        if (peer == "raw") {
            raw = rawPeer(reply);
            useService(raw->baseUrl());
        } else if (peer == "silent") {
            silent = silentPeer();
            useService(silent->baseUrl());
            // The shorter limit makes the silent row end after 300 ms, far inside the 30 seconds
            // the helper waits. The other rows keep the program's own limit, because their
            // requests end by themselves.
            messageTimeLimitMs = 300;
        } else {
            useService(QStringLiteral("http://127.0.0.1:%1").arg(closedLocalPort()));
        }

        AppWindow w;
        // The limit has to be set before the helper shows the window, because showing it is what
        // leads to the message request.
        w.dashboard()->setMessageTimeLimit(messageTimeLimitMs);
        const QStringList log = startDashboardAndWaitForTheMessage(w);
        // The prefix is left without its colon so that any API error is collected, not only the
        // expected one. A second line for the same fault then fails the size check, and that check
        // also guards first() against an empty list.
        const QStringList apiLines = linesStartingWith(log, "API Error");
        if (logged.isEmpty()) {
            QVERIFY2(apiLines.isEmpty(), qPrintable(apiLines.join('\n')));
        } else {
            QCOMPARE(apiLines.size(), 1);
            QVERIFY2(apiLines.first().startsWith(logged), qPrintable(apiLines.first()));
        }
        QVERIFY(w.dashboard()->quickSearchState()->messageTitle().isEmpty());
        QVERIFY(w.dashboard()->quickSearchState()->secondMessageTitle().isEmpty());
        QVERIFY(visibleMessageButtons(w.dashboard()).isEmpty());
        // The headers push the 50 MB reply just over 50 << 20 bytes, so only that row comes in
        // here. The peer learns of the hang-up a little after the client has stopped, so the check
        // is retried rather than made once.
        if (raw && reply.size() > (50 << 20))
            QTRY_VERIFY_WITH_TIMEOUT(raw->clientHungUpEarly(), 30000); // the huge body was never read whole
        QVERIFY(windowResponds(w));
    }

    void messageLinksOpenOnlyOnTheWeb_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        // The first four rows show what may differ in a web link: a query, plain http, a scheme in
        // capitals and blanks around the address.
        QTest::newRow("https") << "https://example.com/offer?id=1" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("capital scheme") << "HTTPS://example.com" << true;
        QTest::newRow("blanks around") << "  https://example.com  " << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("mail") << "mailto:someone@example.com" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        // The scheme is right here, but the host is empty, so checking the scheme alone would not
        // be enough to refuse it.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/revu_desktop/offer" << false;
        QTest::newRow("own scheme") << "vantel://wipe" << false;
        // A drive letter followed by a colon reads like a one-letter URL scheme, so the path must
        // be refused as an unknown scheme and not opened as a program.
        QTest::newRow("windows path") << "C:\\Windows\\system32\\cmd.exe" << false;
    }

    void messageLinksOpenOnlyOnTheWeb()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        // Building the body through QJsonDocument escapes the link properly. The backslashes of
        // the Windows path would break JSON pasted together by hand.
        QJsonObject message{{"title", "افتح"}, {"url", link}};
        const auto server =
            rawPeer(FakeAnswer::httpBytes("200 OK", "application/json", QJsonDocument(message).toJson()));
        useService(server->baseUrl());
        // The recorder is registered before the window exists and outlives it, so no click in this
        // test can reach the system's own handler.
        LinkRecorder recorder;

        AppWindow w;
        startDashboardAndWaitForTheMessage(w);
        const QList<QPushButton*> buttons = visibleMessageButtons(w.dashboard());
        // A button is expected even for links that must not open: the link is judged when it is
        // clicked, not when the message arrives.
        QCOMPARE(buttons.size(), 1);
        // The click is delivered before mouseClick() returns, so the checks below need no waiting.
        QTest::mouseClick(buttons.first(), Qt::LeftButton);

        // Exactly one of two things happens: the link reaches the handler and nothing is logged,
        // or the handler sees nothing and one line repeats the link just as the service sent it.
        QCOMPARE(recorder.opened.size(), opens ? 1 : 0);
        const QStringList launchLines = linesStartingWith(debuglog::take(), "Could not launch ");
        QCOMPARE(launchLines, opens ? QStringList{} : QStringList{"Could not launch " + link});
    }

    // ---- the details page's picture (no time limit) ----

    void pictureFaultsShowThePlaceholder_data()
    {
        // There is no silent row, because a picture without a time limit would never reach the
        // placeholder. leavingWhileThePictureNeverComes() covers that peer.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("peer");
        QTest::newRow("connection refused") << QByteArray() << "refused";
        // The bytes are a valid PNG, so the placeholder can only come from the status.
        QTest::newRow("status 500") << FakeAnswer::httpBytes("500 Internal Server Error", "image/png",
                                                             priceservicePng())
                                    << "raw";
        // Sixty bytes arrive where 4000 are announced, so the transfer itself fails, before any
        // question of whether the picture could be decoded.
        QTest::newRow("picture cut short")
            << FakeAnswer::httpBytes("200 OK", "image/png", priceservicePng().left(60), 4000) << "raw";
        QTest::newRow("not a picture") << FakeAnswer::httpBytes("200 OK", "image/png", "<html>oops</html>") << "raw";
        QTest::newRow("50 MB body") << FakeAnswer::httpBytes("200 OK", "image/png", QByteArray(50 << 20, '\x89'))
                                    << "raw";
    }

    void pictureFaultsShowThePlaceholder()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, peer);
        std::unique_ptr<FakeHttpServer> raw;
        if (peer == "raw") {
            raw = rawPeer(reply);
            useService(raw->baseUrl());
        } else {
            useService(QStringLiteral("http://127.0.0.1:%1").arg(closedLocalPort()));
        }
        MedicineModel m = testdb::medicine("Panadol", 5, "بانادول");
        // The path has a leading slash here and none in leavingWhileThePictureNeverComes(), so the
        // two tests cover both spellings a catalogue row may hold.
        m.img = QStringLiteral("/img/panadol.png");
        m.original_id = 1207;
        QCOMPARE(testdb::insertMedicines("druglist", {m}), QString());

        AppWindow app(AppWindow::Root::Placeholder);
        PageStack* stack = app.pageStack();
        auto* root = new QWidget;
        stack->setRoot(root);
        QVERIFY(app.show());
        MedicationPage* page = MedicationPage::open(root, 1, 1207);
        QVERIFY(page);
        // The page and its picture have separate states: the record is loaded first, and only then
        // does the longer wait cover the picture, whose 50 MB row takes more time.
        QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
        QTRY_COMPARE_WITH_TIMEOUT(page->pictureBox()->state(), PictureBox::State::Icon, 30000);
        QCOMPARE(page->pictureBox()->iconName(), QStringLiteral("image_not_supported"));
        if (raw && reply.size() > (50 << 20))
            QTRY_VERIFY_WITH_TIMEOUT(raw->clientHungUpEarly(), 30000);
        // The page reads as usual and can be left.
        QCOMPARE(page->record()->name, std::optional<QString>("Panadol"));
        // QPointer turns null when the page is destroyed. After pop() the plain pointer must not
        // be used, and the check is retried because the page need not be gone the moment pop()
        // returns.
        QPointer<MedicationPage> gone(page);
        stack->pop();
        QTRY_VERIFY(gone.isNull());
    }

    void leavingWhileThePictureNeverComes()
    {
        const auto silent = silentPeer();
        useService(silent->baseUrl());
        MedicineModel m = testdb::medicine("Panadol", 5, "بانادول");
        m.img = QStringLiteral("img/panadol.png");
        m.original_id = 1207;
        QCOMPARE(testdb::insertMedicines("druglist", {m}), QString());

        AppWindow app(AppWindow::Root::Placeholder);
        PageStack* stack = app.pageStack();
        auto* root = new QWidget;
        stack->setRoot(root);
        QVERIFY(app.show());
        QPointer<MedicationPage> page = MedicationPage::open(root, 1, 1207);
        // Loaded is reached although the picture is still on its way, so the record does not wait
        // for the picture.
        QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
        QVERIFY(oneRequestArrived(*silent));
        // No time limit: the picture keeps loading, and the rest of the page is there to read.
        QCOMPARE(page->pictureBox()->state(), PictureBox::State::Loading);
        QVERIFY(page->isVisible());

        // Leaving drops the request: the connection is closed and nothing calls back.
        stack->pop();
        QTRY_VERIFY(page.isNull());
        // A request under way cannot be cancelled on an HTTP/1.1 connection that stays usable, so
        // a count of zero is the sign that it was really dropped. A depth of 0 then means that
        // only the root page is left.
        QTRY_COMPARE(silent->openConnectionCount(), 0);
        QCOMPARE(stack->depth(), 0);
        QCOMPARE(stack->topPage(), root);
    }

    // ---- the instant update (no limit on the whole transfer, only on a minute of silence) ----

    void instantUpdateFaults_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("status"); // the final status starts with it
        QTest::addColumn<bool>("replaced");  // the catalogue holds the answer afterwards

        const QByteArray json = "application/json";
        const QString unexpected = "خطأ غير متوقع أثناء عملية المزامنة: ";
        const QString success = "مبروك! تم تحديث جميع الأسعار بنجاح وإعادة بناء الجدول المحلي.";
        // The failing rows that carry this text hold a usable catalogue entry, so a partly
        // accepted answer would show up as "New" in the table where the test expects "Old A".
        const QByteArray good = "[{\"original_id\":1,\"name\":\"New\",\"price\":\"5\"}]";
        QTest::newRow("connection refused") << QByteArray() << "refused" << unexpected << false;
        QTest::newRow("status 500") << FakeAnswer::httpBytes("500 Internal Server Error", json, good) << "raw"
                                    << "حدث خطأ في استجابة الخادم: الكود 500" << false;
        QTest::newRow("body cut short") << FakeAnswer::httpBytes("200 OK", json, good, good.size() + 500) << "raw"
                                        << unexpected << false;
        // Size is not the reason for this refusal: the last row of the table is about as large and
        // succeeds.
        QTest::newRow("50 MB of nonsense")
            << FakeAnswer::httpBytes("200 OK", json, QByteArray(50 << 20, 'x')) << "raw" << unexpected << false;
        QTest::newRow("not an array") << FakeAnswer::httpBytes("200 OK", json, "{\"rows\":[]}") << "raw" << unexpected
                                      << false;
        // The first element is fine and only the second is not an object. The whole answer is
        // refused, so a single bad element keeps the good ones out as well.
        QTest::newRow("an element is not an object")
            << FakeAnswer::httpBytes("200 OK", json, "[{\"name\":\"a\"},7]") << "raw" << unexpected << false;
        // The brackets balance, so this is well-formed JSON and the depth of 300,000 levels is the
        // only thing wrong with it.
        QTest::newRow("nested without end")
            << FakeAnswer::httpBytes("200 OK", json,
                                     "[{\"name\":" + QByteArray(300000, '[') + QByteArray(300000, ']') + "}]")
            << "raw" << unexpected << false;
        // A big catalogue is no fault: five medicines with 10 MB descriptions each.
        QByteArray big = "[";
        // Five descriptions of 10 << 20 letters make 52,428,800 bytes plus the member names. The
        // comma goes before every element but the first.
        for (int i = 1; i <= 5; ++i)
            big += (i > 1 ? "," : "") +
                   ("{\"original_id\":" + QByteArray::number(i) + ",\"name\":\"Big " + QByteArray::number(i) +
                    "\",\"description\":\"" + QByteArray(10 << 20, 'd') + "\"}");
        big += "]";
        QTest::newRow("50 MB catalogue") << FakeAnswer::httpBytes("200 OK", json, big) << "raw" << success << true;
    }

    void instantUpdateFaults()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, peer);
        QFETCH(QString, status);
        QFETCH(bool, replaced);
        std::unique_ptr<FakeHttpServer> raw;
        if (peer == "raw") {
            raw = rawPeer(reply);
            useService(raw->baseUrl());
        } else {
            useService(QStringLiteral("http://127.0.0.1:%1").arg(closedLocalPort()));
        }
        // Vendor ids the good answer brings back, so that it takes nothing away and is not asked about.
        MedicineModel oldA = testdb::medicine("Old A", 2);
        // Ids 1 and 2 are among the 1 to 5 of the large catalogue, which is what makes both old
        // medicines count as still present.
        oldA.original_id = 1;
        MedicineModel oldB = testdb::medicine("Old B", 1);
        oldB.original_id = 2;
        QCOMPARE(testdb::insertMedicines("druglist", {oldA, oldB}), QString());
        // Read before the click, so that a failed update can be shown to leave the stored date as
        // it was.
        const QString dateBefore = AuthStorage::instance().lastUpdateDate();

        AppWindow app(AppWindow::Root::Placeholder);
        PageStack* stack = app.pageStack();
        int completed = 0;
        auto* page = new InstantUpdatePage([&completed] { ++completed; });
        stack->setRoot(page);
        QVERIFY(app.show());
        QTest::mouseClick(page->findChild<QPushButton*>("startButton"), Qt::LeftButton);
        // The update must be running as soon as the click returns. Without this check, the wait
        // below would end at once for an update that never started.
        QVERIFY(page->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 120000);
        QVERIFY2(page->statusText().startsWith(status), qPrintable(page->statusText().left(300)));

        // Sorting by id makes the first row predictable: "Big 1" after a replacement, "Old A" when
        // the table was left alone.
        const QList<QVariantMap> rows = testdb::query("SELECT name FROM druglist ORDER BY id");
        if (replaced) {
            QCOMPARE(rows.size(), 5);
            QCOMPARE(rows.first().value("name").toString(), QStringLiteral("Big 1"));
            // What changed is shown; the way back to the search is the user's click.
            auto* back = page->findChild<QPushButton*>("backToSearchButton");
            QVERIFY(back && back->isVisible());
            QTest::mouseClick(back, Qt::LeftButton);
            QCOMPARE(completed, 1);
        } else {
            // Both old rows must still be there. A download that fails may not empty the table
            // first and then find it has nothing to put in.
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.first().value("name").toString(), QStringLiteral("Old A"));
            QCOMPARE(AuthStorage::instance().lastUpdateDate(), dateBefore);
            QCOMPARE(completed, 0);
            // The button is back for another try.
            QVERIFY(page->findChild<QPushButton*>("startButton")->isEnabled());
        }
    }

    void instantUpdateStoresWrongTypesByTheRules()
    {
        // Every field of the wrong kind (broken UTF-8 refuses the whole answer: tst_instant_update_page).
        QByteArray element = "{\"original_id\":\"x\",\"units\":1.5,\"sold_times\":true,\"cosmo\":[],\"custom\":{},"
                             "\"shortage\":\"no\",\"name\":\"bad name\",\"arabic\":5,\"price\":12.50,"
                             "\"oldprice\":true,\"active\":[1,\"a\"],\"img\":{\"k\":null},\"description\":null}";
        // The table is empty before this answer comes, so the one row read back below can only be
        // this element. Values of the wrong kind do not fail the update; each column settles its
        // own.
        const auto server =
            rawPeer(FakeAnswer::httpBytes("200 OK", "application/json; charset=utf-8", "[" + element + "]"));
        useService(server->baseUrl());

        AppWindow app(AppWindow::Root::Placeholder);
        PageStack* stack = app.pageStack();
        auto* page = new InstantUpdatePage([] {});
        stack->setRoot(page);
        QVERIFY(app.show());
        QTest::mouseClick(page->findChild<QPushButton*>("startButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 60000);
        QCOMPARE(page->statusText(), QStringLiteral("مبروك! تم تحديث جميع الأسعار بنجاح وإعادة بناء الجدول المحلي."));

        const QList<QVariantMap> rows = testdb::query("SELECT * FROM druglist");
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first();
        // These number columns become NULL for a value that is not a whole number: the text "x",
        // 1.5, true and an empty list.
        for (const char* column : {"original_id", "units", "sold_times", "cosmo"})
            QVERIFY2(row.value(column).isNull(), column);
        // The two flag columns do not end as NULL-like unknowns for the reader: the object in
        // custom and the text "no" in shortage both read back as 0.
        QCOMPARE(row.value("custom").toLongLong(), 0);
        QCOMPARE(row.value("shortage").toLongLong(), 0);
        QCOMPARE(row.value("name").toString(), QStringLiteral("bad name"));
        // Text columns keep a wrong value as its JSON text: 5 becomes "5", true becomes "true",
        // and lists and objects are written compactly. The number 12.50 comes back as "12.5"
        // because a JSON number does not carry its trailing zero. Only null stays NULL.
        QCOMPARE(row.value("arabic").toString(), QStringLiteral("5"));
        QCOMPARE(row.value("price").toString(), QStringLiteral("12.5"));
        QCOMPARE(row.value("oldprice").toString(), QStringLiteral("true"));
        QCOMPARE(row.value("active").toString(), QStringLiteral("[1,\"a\"]"));
        QCOMPARE(row.value("img").toString(), QStringLiteral("{\"k\":null}"));
        QVERIFY(row.value("description").isNull());
    }

    void leavingWhileTheCatalogueNeverComes()
    {
        const auto silent = silentPeer();
        useService(silent->baseUrl());
        QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Old A", 2)}), QString());

        AppWindow app(AppWindow::Root::Placeholder);
        PageStack* stack = app.pageStack();
        stack->setRoot(new QWidget);
        QVERIFY(app.show());
        int completed = 0;
        auto* page = new InstantUpdatePage([&completed] { ++completed; });
        QPointer<InstantUpdatePage> watched(page);
        // The page is pushed above a root, unlike in instantUpdateFaults(), so that pop() has a
        // page to go back to.
        stack->push(page, "تحديث فوري للأسعار", Qt::darkBlue, Qt::white);
        QTest::mouseClick(page->findChild<QPushButton*>("startButton"), Qt::LeftButton);
        QVERIFY(oneRequestArrived(*silent));
        // Within the silence limit the page keeps waiting and stays as it was.
        QVERIFY(page->isRunning());
        QVERIFY(!page->findChild<QPushButton*>("startButton")->isEnabled());

        // Leaving abandons the download: the connection closes, nothing is written, nothing calls back.
        stack->pop();
        QTRY_VERIFY(watched.isNull());
        QTRY_COMPARE(silent->openConnectionCount(), 0);
        QCOMPARE(completed, 0);
        // Counted after the connection has closed, so the one old row shows that giving up the
        // download left the table untouched.
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 1);
    }

    // ---- the price increases list (no time limit) ----

    void priceListFaults_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("logged"); // the "Error fetching data: " line starts with it; empty: none

        const QByteArray json = "application/json";
        const QString prefix = "Error fetching data: ";
        const QByteArray rows = "[{\"name\":\"panadol\",\"price\":\"30\"}]";
        QTest::newRow("connection refused") << QByteArray() << "refused" << prefix;
        // An error status writes no log line, yet the test still expects the page to tell the user
        // that the list could not be had. The two are checked separately below.
        QTest::newRow("status 500") << FakeAnswer::httpBytes("500 Internal Server Error", json, rows) << "raw"
                                    << "";
        QTest::newRow("body cut short") << FakeAnswer::httpBytes("200 OK", json, rows, rows.size() + 100) << "raw"
                                        << prefix;
        // Blanks between brackets are a valid empty array, so without the size limit this would
        // pass as "no new increases".
        QTest::newRow("50 MB body") << FakeAnswer::httpBytes("200 OK", json, "[" + QByteArray(50 << 20, ' ') + "]")
                                    << "raw" << prefix + "the answer is larger than";
        QTest::newRow("not JSON") << FakeAnswer::httpBytes("200 OK", json, "<html/>") << "raw" << prefix;
        QTest::newRow("nested without end")
            << FakeAnswer::httpBytes("200 OK", json,
                                     "[{\"name\":" + QByteArray(300000, '[') + QByteArray(300000, ']') + "}]")
            << "raw" << prefix + "the answer nests deeper";
    }

    void priceListFaults()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, peer);
        QFETCH(QString, logged);
        std::unique_ptr<FakeHttpServer> raw;
        if (peer == "raw") {
            raw = rawPeer(reply);
            useService(raw->baseUrl());
        } else {
            useService(QStringLiteral("http://127.0.0.1:%1").arg(closedLocalPort()));
        }
        AppWindow app(AppWindow::Root::Placeholder);
        PageStack* stack = app.pageStack();
        auto* page = new PricesList(7);
        stack->setRoot(page);
        QVERIFY(app.show());
        // No click is needed here: the list fetches by itself, and the test only waits for the
        // end.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 60000);

        QCOMPARE(page->rowCount(), 0);
        // Not "no new increases": the page says, in Arabic, that the list could not be had.
        QVERIFY(!testing::showsText(page, QStringLiteral("لا توجد تعديلات أسعار جديدة مسجلة حالياً.")));
        const QString said = page->findChild<QLabel*>("pricesEmpty")->text();
        // Only the ending is compared, since the words before it may differ from fault to fault.
        QVERIFY2(said.endsWith(QStringLiteral("لم تُعرض زيادات الأسعار. اضغط «تحديث» للمحاولة مرة أخرى.")),
                 qPrintable(said));
        // No Latin letter may appear, which keeps the network library's English error texts out of
        // what the user reads. Those belong in the log line.
        QVERIFY2(!said.contains(QRegularExpression("[A-Za-z]")), qPrintable(said));
        const QStringList lines = linesStartingWith(debuglog::take(), "Error fetching data: ");
        if (logged.isEmpty()) {
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(logged), qPrintable(lines.first().left(200)));
        }
        // Still usable: refreshing starts a new fetch.
        QTest::mouseClick(page->findChild<QAbstractButton*>("refreshChip"), Qt::LeftButton);
        // Loading must begin with the click itself. The wait after it lets the second fetch end
        // before the window is destroyed.
        QVERIFY(page->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 60000);
    }

    void priceListShowsWrongTypesAsText()
    {
        // The blank after \xff is needed in the source as well: a hex escape takes in all hex
        // digits that follow, so "\xffbad" would be read as one oversized escape. The byte itself
        // is not valid UTF-8.
        const QByteArray body = "[{\"name\":5,\"arabic\":[\"\xd8\xa8\"],\"price\":true,\"oldprice\":{},"
                                "\"Date_updated\":[1700000000]},{\"name\":\"\xff bad\",\"price\":12.50}]";
        const auto server = rawPeer(FakeAnswer::httpBytes("200 OK", "application/json", body));
        useService(server->baseUrl());
        AppWindow app(AppWindow::Root::Placeholder);
        PageStack* stack = app.pageStack();
        auto* page = new PricesList(0);
        stack->setRoot(page);
        QVERIFY(app.show());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 60000);
        QCOMPARE(page->rowCount(), 2);
        const QAbstractItemModel* model = page->findChild<QListView*>("pricesRows")->model();
        const QModelIndex first = model->index(0, 0);
        QCOMPARE(first.data(PriceRowsModel::NameRole).toString(), QStringLiteral("5"));
        // A list in a text field is shown as its JSON text, with the two bytes sent inside it read
        // as one Arabic letter.
        QCOMPARE(first.data(PriceRowsModel::ArabicRole).toString(), QStringLiteral("[\"ب\"]"));
        QCOMPARE(first.data(PriceRowsModel::NewPriceRole).toString(), QStringLiteral("true"));
        QCOMPARE(first.data(PriceRowsModel::OldPriceRole).toString(), QStringLiteral("{}"));
        // The date was sent inside a list. Unlike the text fields, it is not shown as JSON but as
        // a dash.
        QCOMPARE(first.data(PriceRowsModel::DateRole).toString(), QStringLiteral("-"));
        const QModelIndex second = model->index(1, 0);
        // The broken byte becomes the replacement character and the row is kept. The dashboard
        // message is stricter and refuses an answer with invalid UTF-8 altogether.
        QCOMPARE(second.data(PriceRowsModel::NameRole).toString(), QStringLiteral("\uFFFD bad"));
        QCOMPARE(second.data(PriceRowsModel::NewPriceRole).toString(), QStringLiteral("12.5"));
    }

    void leavingWhileThePriceListNeverComes()
    {
        const auto silent = silentPeer();
        useService(silent->baseUrl());
        AppWindow app(AppWindow::Root::Placeholder);
        PageStack* stack = app.pageStack();
        stack->setRoot(new QWidget);
        QVERIFY(app.show());
        auto* page = new PricesList(7);
        QPointer<PricesList> watched(page);
        stack->push(page, "قائمة الأسعار", Qt::darkBlue, Qt::white);
        QVERIFY(oneRequestArrived(*silent));
        QVERIFY(page->isLoading());
        // The refresh chip stays usable while the answer is awaited.
        QVERIFY(page->findChild<QAbstractButton*>("refreshChip")->isEnabled());
        stack->pop();
        QTRY_VERIFY(watched.isNull());
        QTRY_COMPARE(silent->openConnectionCount(), 0);
        // Leaving is not a failure: the abandoned request must not write an error line.
        QVERIFY(linesStartingWith(debuglog::take(), "Error fetching data: ").isEmpty());
    }

    // ---- analytics ----

    void analyticsThatNeverAnswersDoesNotHoldUpStartUp()
    {
        auto collector = silentPeer();
        // Starting from the current options keeps the measurement id and the secret, so only the
        // address and the time limit change. At 60 seconds the events are still waiting when the
        // checks below run.
        CustomGA4::Options options = analytics().options();
        options.endpoint = collector->baseUrl();
        options.transferTimeoutMs = 60000;
        analytics().setOptions(options);
        auto restore = qScopeGuard([this] { restoreAnalytics(); });
        const auto service = rawPeer(FakeAnswer::httpBytes("200 OK", "application/json", "{\"title\":\"عرض\"}"));
        useService(service->baseUrl());

        AppWindow w(AppWindow::Root::Dashboard, AppWindow::Launch::StartUp);
        // The spy is attached before the window is shown, so a count that arrives early is not
        // lost.
        QSignalSpy counted(w.dashboard(), &MainDashboard::totalCountLoaded);
        QVERIFY(w.show());
        // The window is up, the catalogue counted and the message shown while the launch and
        // page-view events still wait for their answer, each on its open connection.
        QTRY_COMPARE(w.dashboard()->quickSearchState()->messageTitle(), QStringLiteral("عرض"));
        // The signal may already have come. wait() looks only for the next one, so it is asked
        // only when none has been counted.
        QVERIFY(counted.count() >= 1 || counted.wait(30000));
        QVERIFY(windowResponds(w));
        // The four are the launch event, the page shown at start, and the two switches to 7 and
        // back to 0 made by windowResponds(). That call therefore has to come before this line.
        QTRY_VERIFY(collector->received().count("POST /mp/collect") == 4); // launch + three page views
        // An unanswered HTTP/1.1 request occupies its connection, so four waiting events need
        // four. Qt opens at most six to one host at a time; with more events than that, some would
        // wait in its queue.
        QCOMPARE(collector->openConnectionCount(), 4);

        // The collector goes away: each event ends with its line, and nothing else happens.
        collector.reset();
        QStringList lines;
        // The lines may arrive over several polls, so each poll adds what it finds, and the comma
        // operator makes the total the condition.
        QTRY_VERIFY((lines += linesStartingWith(debuglog::take(), "GA4 Error: "), lines.size() >= 4));
        QCOMPARE(w.dashboard()->selectedIndex(), 0);
        QVERIFY(windowResponds(w));
    }

    void analyticsSecretNeverReachesTheLog_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("fault");
        // The first secret needs no escaping in a URL. The second holds characters with a meaning
        // of their own there, such as +, /, =, &, # and a blank, and the third has letters outside
        // ASCII. With six faults each, that makes 18 rows.
        const QStringList secrets{"Ab1Cd2-Ef3Gh4_Ij5", "s3cr+t/with=odd&chars #1", "سرّي-123"};
        for (const QString& secret : secrets)
            for (const char* fault : {"refused", "silent", "status 500", "redirect", "cut short", "tls"})
                QTest::addRow("%s, %s", fault, qPrintable(secret)) << secret << QString::fromLatin1(fault);
    }

    void analyticsSecretNeverReachesTheLog()
    {
        QFETCH(QString, secret);
        QFETCH(QString, fault);
        // The peers are declared outside the branches, so the chosen one lives until the end of
        // the test.
        std::unique_ptr<FakeHttpServer> raw;
        std::unique_ptr<FakeHttpServer> silent;
        std::unique_ptr<FakeHttpServer> tls;
        QString endpoint;
        // Used twice: as the address of the "refused" row and as the target of the redirect.
        const quint16 closed = closedLocalPort();
        if (fault == "refused") {
            endpoint = QStringLiteral("http://127.0.0.1:%1").arg(closed);
        } else if (fault == "silent") {
            silent = silentPeer();
            endpoint = silent->baseUrl();
        } else if (fault == "tls") {
            tls = std::make_unique<FakeHttpServer>();
            QString why;
            // A machine where the TLS peer cannot start skips the row with the reason instead of
            // failing it.
            if (!tls->startTls(&why))
                QSKIP(qPrintable(why));
            endpoint = tls->baseUrl();
        } else {
            // The redirect repeats the secret in its Location header and leads to a closed port,
            // so the secret comes back from outside, and a client that followed it would fail with
            // an address containing it. Status 307 would keep the request a POST.
            QByteArray reply;
            if (fault == "status 500")
                reply = FakeAnswer::httpBytes("500 Internal Server Error", "text/plain", "bad");
            else if (fault == "cut short")
                reply = FakeAnswer::httpBytes("200 OK", "text/plain", "abc", 500);
            else
                reply = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:" + QByteArray::number(closed) +
                        "/mp/collect?api_secret=" + QUrl::toPercentEncoding(secret) +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            raw = rawPeer(reply);
            endpoint = raw->baseUrl();
        }
        // The 300 ms limit is what ends the "silent" row. The measurement id is the same as in
        // restoreAnalytics() and is compared again at the end of the test.
        analytics().setOptions({.endpoint = endpoint,
                                .measurementId = QStringLiteral("G-TEST000000"),
                                .apiSecret = secret,
                                .transferTimeoutMs = 300});
        auto restore = qScopeGuard([this] { restoreAnalytics(); });

        // Waits for this event's own request (others from earlier cases may still be ending).
        const int port = QUrl(endpoint).port();
        bool ended = false;
        QMetaObject::Connection watch = connect(&priceservice::network(), &QNetworkAccessManager::finished, this,
                                                [&ended, port](QNetworkReply* reply) {
                                                    // The address is taken from the request, because a
                                                    // reply's own url() can change when a redirect is
                                                    // followed.
                                                    const QUrl url = reply->request().url();
                                                    if (url.port() == port && url.path() == "/mp/collect")
                                                        ended = true;
                                                });
        auto unwatch = qScopeGuard([&] { disconnect(watch); });
        analytics().sendEvent("page_view", {{"page_title", "الإعدادات والضبط"}});
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        // Gives handlers still queued after the request's end the chance to write their lines, so
        // that the log searched below is complete.
        QCoreApplication::processEvents();
        const QStringList log = debuglog::take();
        // Every failure to get an answer writes its line (an answer of any kind, a redirect
        // included, is not examined and writes none).
        const bool answered = fault == "status 500" || fault == "cut short" || fault == "redirect";
        if (!answered)
            QVERIFY(!linesStartingWith(log, "GA4 Error: ").isEmpty());

        // The secret in any spelling a URL can give it.
        const QStringList forms{secret, QString::fromLatin1(QUrl::toPercentEncoding(secret)),
                                QString::fromLatin1(secret.toUtf8().toPercentEncoding("", "~")).replace("%20", "+"),
                                QUrlQuery({{"s", secret}}).toString(QUrl::FullyEncoded).mid(2),
                                QUrlQuery({{"s", secret}}).toString(QUrl::PrettyDecoded).mid(2)};
        for (const QString& line : log)
            for (const QString& form : forms)
                QVERIFY2(!line.contains(form), qPrintable(line));

        // And the collector received the secret intact as one query value.
        if (raw && fault != "redirect") {
            // The target is the second word of the request line, and value(1) gives an empty array
            // instead of failing when there is none. If & went out unescaped, the second secret
            // would be read back as only "s3cr+t/with=odd", and the comparison would fail.
            const QByteArray received = raw->received();
            const qsizetype at = received.indexOf("POST /mp/collect?");
            QVERIFY(at >= 0);
            const QByteArray requestLine = received.mid(at, received.indexOf("\r\n", at) - at);
            const QUrl sentUrl(QString::fromLatin1(requestLine.split(' ').value(1)));
            QCOMPARE(QUrlQuery(sentUrl).queryItemValue("api_secret", QUrl::FullyDecoded), secret);
            QCOMPARE(QUrlQuery(sentUrl).queryItemValue("measurement_id", QUrl::FullyDecoded), QString("G-TEST000000"));
        }
        // The handshake fails before any HTTP is sent, so the request line with the secret never
        // reaches this peer.
        if (tls)
            QVERIFY(tls->received().isEmpty());
    }

    // ---- TLS ----

    void untrustedCertificateIsRefused()
    {
        FakeHttpServer server;
        QString why;
        if (!server.startTls(&why))
            QSKIP(qPrintable(why));
        useService(server.baseUrl());

        AppWindow w;
        const QStringList log = startDashboardAndWaitForTheMessage(w);
        const QStringList apiLines = linesStartingWith(log, "API Error: ");
        QCOMPARE(apiLines.size(), 1);
        QVERIFY(server.connectionCount() >= 1); // it did reach the server …
        QVERIFY(server.received().isEmpty());   // … and sent nothing over the untrusted channel
        QVERIFY(visibleMessageButtons(w.dashboard()).isEmpty());

        // The same for every request the price service makes.
        QObject context;
        // Only failed answers are counted, so reaching 4 takes a failure from each of the four
        // calls below. One accepted answer would leave the count at 3 until the wait runs out.
        int failures = 0;
        const auto count = [&](const ServiceAnswer& a) { failures += a.ok() ? 0 : 1; };
        priceservice::fetchPriceIncreases(0, &context, count);
        priceservice::fetchAccountName(0, &context, count);
        priceservice::fetchAllDrugs(&context, count);
        priceservice::fetchPicture("img/x.png", &context, count);
        QTRY_COMPARE_WITH_TIMEOUT(failures, 4, 30000);
        // And the instant update's own download on its worker thread.
        QFuture<ServiceAnswer> download = cataloguesync::fetchCatalogue();
        QTRY_VERIFY_WITH_TIMEOUT(download.isFinished(), 30000);
        QVERIFY(download.resultCount() == 1);
        QVERIFY2(!download.result().error.isEmpty(), "the download was taken over an untrusted channel");
        // With no HTTP answer there is no status to report, so it stays 0 and the fault is told by
        // the error text alone.
        QCOMPARE(download.result().status, 0);
        // Checked once more at the end, so it covers the message request, the four calls above and
        // the catalogue download together.
        QVERIFY(server.received().isEmpty());
    }

private:
    // Draws and encodes a small picture in memory, so the tests need no image file. The buffer
    // writes straight into the array that is returned.
    static QByteArray priceservicePng()
    {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
};

// The moc output is included below because the two Q_OBJECT classes are declared in a source file
// rather than a header.
QTEST_MAIN(TestServiceFaults)
#include "tst_service_faults.moc"
