/*
 * Checks the analytics client at three levels: the request address and JSON body it builds, what a
 * local HTTP server then receives, and what is written to the log. Each network test starts a fake
 * server, passes its address to the client as the endpoint, sends an event, waits for finished()
 * and then inspects the recorded requests and captured lines. init() starts the log capture before
 * every test or data row, and cleanup() afterwards fails it if the API secret appears in a
 * captured line. The environment variables are removed at the start and again in cleanup(),
 * because a client made without options reads them.
 */
#include "kit/core/test_profile.h"
#include "kit/fake_service/fake_http_server.h"
#include "services/custom_ga4.h"
#include "util/debug_log.h"

#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

using namespace vantel;

namespace {
// This value and the secret below are also spelled out inside the expected addresses, so a change
// here must be repeated there.
const QString measurementId = QStringLiteral("G-AB12CD34EF");
// With letters and digits alone the percent-encoded form equals the plain one, so a single text
// search in cleanup() also finds the secret inside an address.
const QString apiSecret = QStringLiteral("Xy8fpmkbbIvBiBx1323iPi"); // 22 letters and digits

// Keeps the lines that begin with the prefix, in their order. Text before the prefix would stop a
// line from counting, and ordinary log lines are left out, so a test can demand exactly one error
// without forbidding other output.
QStringList errorLines(const QStringList& lines)
{
    QStringList errors;
    for (const QString& line : lines)
        if (line.startsWith(u"GA4 Error: "_qs))
            errors << line;
    return errors;
}
} // namespace

class TestCustomGA4 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsComeFromTheEnvironment();
    void requestAddressHeaderAndTimeLimit();
    void bodyIsCompactOrderedJson_data();
    void bodyIsCompactOrderedJson();
    void eventReachesTheCollector();
    void concurrentEventsAreIndependent();
    void errorStatusIsNotReported();
    void refusedConnectionWritesOneErrorLine();
    void silentCollectorTimesOut_data();
    void silentCollectorTimesOut();
    void missingCredentialsSendNothing_data();
    void missingCredentialsSendNothing();
    void redactHidesTheSecret_data();
    void redactHidesTheSecret();
    void analyticsIsOneInstance();

private:
    // Every line written during a test, checked in cleanup() for the secret.
    QStringList _lines;
    // Adds the newly captured lines to those already taken and returns the whole list since
    // init(). A test may therefore read its lines half-way, and cleanup() still searches those
    // lines together with later ones.
    QStringList takeLines()
    {
        _lines += debuglog::take();
        return _lines;
    }
    // The caller owns the client. Options not named here, such as the time limit, keep their
    // defaults. Tests create the client after the server, so it is destroyed first, while its
    // server still exists.
    std::unique_ptr<CustomGA4> configuredClient(const QString& endpoint)
    {
        return std::make_unique<CustomGA4>(
            CustomGA4::Options{.endpoint = endpoint, .measurementId = measurementId, .apiSecret = apiSecret});
    }
};

void TestCustomGA4::initTestCase()
{
    settleNetworkAtExit();
    // Values set in the shell that starts the tests would otherwise reach optionsFromSettings(),
    // and the built-in host expected by requestAddressHeaderAndTimeLimit() would not appear.
    for (const char* name : {"VANTEL_GA4_HOST", "VANTEL_GA4_MEASUREMENT_ID", "VANTEL_GA4_API_SECRET"})
        qunsetenv(name);
}

void TestCustomGA4::init()
{
    // Runs for each data row too. A line left from the previous row would break
    // missingCredentialsSendNothing(), which expects exactly one line of any kind.
    _lines.clear();
    debuglog::startCapture();
}

void TestCustomGA4::cleanup()
{
    for (const QString& line : takeLines())
        QVERIFY2(!line.contains(apiSecret), qPrintable(line));
    // Undoes settingsComeFromTheEnvironment(). Otherwise the next test would build its address
    // with collect.example.org instead of the default host.
    for (const char* name : {"VANTEL_GA4_HOST", "VANTEL_GA4_MEASUREMENT_ID", "VANTEL_GA4_API_SECRET"})
        qunsetenv(name);
}

void TestCustomGA4::settingsComeFromTheEnvironment()
{
    qputenv("VANTEL_GA4_HOST", "collect.example.org");
    qputenv("VANTEL_GA4_MEASUREMENT_ID", measurementId.toUtf8());
    qputenv("VANTEL_GA4_API_SECRET", apiSecret.toUtf8());
    const CustomGA4 client;
    QCOMPARE(
        client.buildRequest().url().toString(QUrl::FullyEncoded),
        u"https://collect.example.org/mp/collect?measurement_id=G-AB12CD34EF&api_secret=Xy8fpmkbbIvBiBx1323iPi"_qs);
}

void TestCustomGA4::requestAddressHeaderAndTimeLimit()
{
    // Starts from the program's own settings so that the default host is tested, and fills in just
    // the two credentials.
    CustomGA4::Options options = CustomGA4::optionsFromSettings();
    options.measurementId = measurementId;
    options.apiSecret = apiSecret;
    CustomGA4 client(options);
    const QNetworkRequest request = client.buildRequest();

    QCOMPARE(
        request.url().toString(QUrl::FullyEncoded),
        u"https://www.google-analytics.com/mp/collect?measurement_id=G-AB12CD34EF&api_secret=Xy8fpmkbbIvBiBx1323iPi"_qs);
    // Compares the complete list, so a further header set by the client would fail here even if
    // the content type were right.
    QCOMPARE(request.rawHeaderList(), QList<QByteArray>{"Content-Type"});
    QCOMPARE(request.rawHeader("Content-Type"), QByteArray("application/json"));
    // The 4 s limit is on the whole request (see silentCollectorTimesOut), not on silence alone.
    QCOMPARE(CustomGA4::transferTimeoutMs, 4000);
    // Zero is Qt's value for no transfer timeout. Qt's own timeout restarts whenever bytes move,
    // so the client has to enforce a limit on the whole request itself.
    QCOMPARE(request.transferTimeout(), 0);
}

void TestCustomGA4::bodyIsCompactOrderedJson_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<EventParams>("params");
    QTest::addColumn<QByteArray>("expected");

    // Whole byte strings are compared, which fixes the key order and the absence of blanks as well
    // as the values. Parsing the body and comparing objects would hide both.
    QTest::newRow("launch")
        << "app_launch" << EventParams{{"platform", "Windows"}, {"time", "2024-06-10 06:13:20.123456"}}
        << QByteArray("{\"client_id\":\"ctlggpr_bmmmimk_bgzo_smfymd_or_261\",\"events\":[{\"name\":\"app_launch\","
                      "\"params\":{\"platform\":\"Windows\",\"time\":\"2024-06-10 06:13:20.123456\"}}]}");
    // Parameters keep the caller's order, not an alphabetical one; Arabic is sent as UTF-8.
    QTest::newRow("page view in Arabic")
        << "page_view"
        << EventParams{{"page_title", QStringLiteral("حساب الروشتة")},
                       {"page_location", QStringLiteral("app://vantel/حساب الروشتة")}}
        << QStringLiteral(
               "{\"client_id\":\"ctlggpr_bmmmimk_bgzo_smfymd_or_261\",\"events\":[{\"name\":\"page_view\","
               "\"params\":{\"page_title\":\"حساب الروشتة\",\"page_location\":\"app://vantel/حساب الروشتة\"}}]}")
               .toUtf8();
    QTest::newRow("escaping")
        << "e\"v" << EventParams{{"q\"uote", "back\\slash"}, {"lines", "a\nb\r\tc\x01/"}}
        << QByteArray("{\"client_id\":\"ctlggpr_bmmmimk_bgzo_smfymd_or_261\",\"events\":[{\"name\":\"e\\\"v\","
                      "\"params\":{\"q\\\"uote\":\"back\\\\slash\",\"lines\":\"a\\nb\\r\\tc\\u0001/\"}}]}");
    // An event without parameters still carries an empty params object; the key is not dropped.
    QTest::newRow("no parameters")
        << "ping" << EventParams{}
        << QByteArray(
               "{\"client_id\":\"ctlggpr_bmmmimk_bgzo_smfymd_or_261\",\"events\":[{\"name\":\"ping\",\"params\":{}}]}");
    // Traced: b=1 takes the first place, a=2 the second, and the later b=3 overwrites the value in
    // the first place, giving b=3, a=2. The name is written once, so the object has no duplicate
    // key.
    QTest::newRow("repeated name keeps first place, last value")
        << "x" << EventParams{{"b", "1"}, {"a", "2"}, {"b", "3"}}
        << QByteArray("{\"client_id\":\"ctlggpr_bmmmimk_bgzo_smfymd_or_261\",\"events\":[{\"name\":\"x\","
                      "\"params\":{\"b\":\"3\",\"a\":\"2\"}}]}");
}

void TestCustomGA4::bodyIsCompactOrderedJson()
{
    QFETCH(QString, name);
    QFETCH(EventParams, params);
    QFETCH(QByteArray, expected);
    // The body is built without a client object, so credentials and endpoint play no part in it.
    QCOMPARE(CustomGA4::buildBody(name, params), expected);
}

void TestCustomGA4::eventReachesTheCollector()
{
    FakeHttpServer server;
    QVERIFY(server.start() != 0);
    // A 204 has neither content type nor body, so the client must finish without waiting for data.
    server.setAnswer(u"/mp/collect"_qs, {204, {}, {}});
    auto client = configuredClient(server.baseUrl());
    // Attached before the send, so that the signal cannot come before anyone counts it.
    QSignalSpy finished(client.get(), &CustomGA4::finished);

    const EventParams params{{"page_title", QStringLiteral("حساب الروشتة")},
                             {"page_location", QStringLiteral("app://vantel/حساب الروشتة")}};
    client->sendEvent(u"page_view"_qs, params);
    QCOMPARE(finished.count(), 0); // the caller never waits
    QVERIFY(finished.wait(10000));

    QCOMPARE(server.requests().size(), 1);
    const FakeRequest request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, u"/mp/collect"_qs);
    QCOMPARE(request.query, u"measurement_id=G-AB12CD34EF&api_secret=Xy8fpmkbbIvBiBx1323iPi"_qs);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // Compares the received bytes with the literal, not with buildBody(), so a mistake in the
    // builder cannot cancel itself out.
    QCOMPARE(request.body,
             QStringLiteral(
                 "{\"client_id\":\"ctlggpr_bmmmimk_bgzo_smfymd_or_261\",\"events\":[{\"name\":\"page_view\","
                 "\"params\":{\"page_title\":\"حساب الروشتة\",\"page_location\":\"app://vantel/حساب الروشتة\"}}]}")
                 .toUtf8());
    // Checks error lines alone; a successful send may write other lines.
    QCOMPARE(errorLines(takeLines()), QStringList());
}

void TestCustomGA4::concurrentEventsAreIndependent()
{
    FakeHttpServer server;
    QVERIFY(server.start() != 0);
    server.setAnswer(u"/mp/collect"_qs, {200, "application/json", "{}"});
    auto client = configuredClient(server.baseUrl());
    QSignalSpy finished(client.get(), &CustomGA4::finished);

    client->sendEvent(u"app_launch"_qs, {{"platform", "Windows"}});
    client->sendEvent(u"page_view"_qs, {{"page_title", "a"}});
    // Waiting for a count of two matters here: QSignalSpy::wait() returns after one signal, and
    // the second event could still be on its way.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);

    QStringList bodies;
    for (const FakeRequest& request : server.requests())
        bodies << QString::fromUtf8(request.body);
    // The two requests may arrive in either order. Both bodies are the same up to the event name,
    // so sorting puts app_launch before page_view.
    bodies.sort();
    QCOMPARE(
        bodies,
        (QStringList{
            u"{\"client_id\":\"ctlggpr_bmmmimk_bgzo_smfymd_or_261\",\"events\":[{\"name\":\"app_launch\",\"params\":{\"platform\":\"Windows\"}}]}"_qs,
            u"{\"client_id\":\"ctlggpr_bmmmimk_bgzo_smfymd_or_261\",\"events\":[{\"name\":\"page_view\",\"params\":{\"page_title\":\"a\"}}]}"_qs}));
}

void TestCustomGA4::errorStatusIsNotReported()
{
    // The answer is not examined: an error status is no failure of the send.
    FakeHttpServer server;
    QVERIFY(server.start() != 0);
    server.setAnswer(u"/mp/collect"_qs, {500, "text/plain", "collector broken"});
    auto client = configuredClient(server.baseUrl());
    QSignalSpy finished(client.get(), &CustomGA4::finished);

    client->sendEvent(u"page_view"_qs, {{"page_title", "a"}});
    // Qt flags a 500 as a reply error, so the client has to tell an HTTP status from a failed
    // transfer. finished() is expected in both cases.
    QVERIFY(finished.wait(10000));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(errorLines(takeLines()), QStringList());
}

void TestCustomGA4::refusedConnectionWritesOneErrorLine()
{
    const quint16 port = closedLocalPort();
    // Zero means that no closed port was found, which would make the rest of the test meaningless.
    QVERIFY(port != 0);
    auto client = configuredClient(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QSignalSpy finished(client.get(), &CustomGA4::finished);

    client->sendEvent(u"app_launch"_qs, {{"platform", "Windows"}});
    // finished() also follows a failed send, so code waiting for it does not hang when the
    // collector is down.
    QVERIFY(finished.wait(10000));
    const QStringList errors = errorLines(takeLines());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(u"refused"_qs, Qt::CaseInsensitive), qPrintable(errors.first()));
}

void TestCustomGA4::silentCollectorTimesOut_data()
{
    QTest::addColumn<FakeAnswer>("served");
    QTest::newRow("silent") << FakeAnswer::hang();
    // A byte every 20 ms: the connection is never silent for long, the whole answer takes 40 s.
    FakeAnswer trickle(204, QByteArray(), QByteArray());
    // A 204 has no body to stretch, so the length sits in a header: 2000 bytes, one every 20 ms,
    // make 40 s.
    trickle.headers.append({"X-Padding", QByteArray(2000, 'x')});
    trickle.trickleBytes = 1;
    trickle.trickleIntervalMs = 20;
    QTest::newRow("trickling") << trickle;
}

void TestCustomGA4::silentCollectorTimesOut()
{
    QFETCH(FakeAnswer, served);
    FakeHttpServer server;
    // The fallback answers whatever path is asked for. The answer is captured by value, so the
    // server keeps its own copy.
    server.setFallback([served](const FakeRequest&) { return served; });
    QVERIFY(server.start() != 0);
    auto client = configuredClient(server.baseUrl());
    // Copies the current options and changes one field, which keeps the endpoint and the
    // credentials. The 200 ms set here is also the number expected in the error text.
    CustomGA4::Options options = client->options();
    options.transferTimeoutMs = 200;
    client->setOptions(options);
    QSignalSpy finished(client.get(), &CustomGA4::finished);

    client->sendEvent(u"app_launch"_qs, {{"platform", "Windows"}});
    // Ten seconds lies well above the 200 ms limit and well below the 40 s of the trickling row,
    // so a client that waited for the whole answer would fail here.
    QVERIFY(finished.wait(10000));
    // Shows that the request did go out and that the failure concerns the answer. The text
    // searched for ends just before the secret.
    QVERIFY(server.received().contains("POST /mp/collect?measurement_id=G-AB12CD34EF&api_secret="));
    const QStringList errors = errorLines(takeLines());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(u"no answer within 200 ms"_qs), qPrintable(errors.first()));
    // The abandoned request does not stay open.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
}

void TestCustomGA4::missingCredentialsSendNothing_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("reason");
    // The third column is the part of the log line that must name what is missing.
    QTest::newRow("no measurement id") << "" << apiSecret << "measurement id";
    QTest::newRow("no API secret") << measurementId << ""
                                   << "API secret";
    QTest::newRow("neither") << ""
                             << ""
                             << "measurement id and API secret";
}

void TestCustomGA4::missingCredentialsSendNothing()
{
    QFETCH(QString, id);
    QFETCH(QString, secret);
    QFETCH(QString, reason);
    FakeHttpServer server;
    QVERIFY(server.start() != 0);
    server.setAnswer(u"/mp/collect"_qs, {204, {}, {}});
    auto client = configuredClient(server.baseUrl());
    QSignalSpy finished(client.get(), &CustomGA4::finished);

    // Replaces all options at once, so the endpoint has to be given again although it has not
    // changed.
    client->setOptions({.endpoint = server.baseUrl(), .measurementId = id, .apiSecret = secret});
    client->sendEvent(u"skipped"_qs, {{"platform", "Windows"}});
    QCOMPARE(finished.count(), 0);
    const QStringList lines = takeLines();
    // Counts every captured line, not just errors. The line must name both the missing setting and
    // the dropped event.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(reason) && lines.first().contains(u"skipped"_qs), qPrintable(lines.first()));

    // A later event with credentials is the only thing the collector ever sees.
    client->setOptions({.endpoint = server.baseUrl(), .measurementId = measurementId, .apiSecret = apiSecret});
    client->sendEvent(u"sent"_qs, {});
    QVERIFY(finished.wait(10000));
    // One request in total means that the skipped event was neither sent nor kept for later, when
    // credentials became available.
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(server.requests().first().body.contains("\"name\":\"sent\""));
}

void TestCustomGA4::redactHidesTheSecret_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("address in an error text")
        << apiSecret
        << u"Error transferring https://h/mp/collect?measurement_id=G-AB12CD34EF&api_secret=Xy8fpmkbbIvBiBx1323iPi - server replied: Bad Gateway"_qs
        << u"Error transferring https://h/mp/collect?measurement_id=G-AB12CD34EF&api_secret=*** - server replied: Bad Gateway"_qs;
    QTest::newRow("every occurrence") << u"s3cr3t"_qs << u"s3cr3t and s3cr3t"_qs << u"*** and ***"_qs;
    // In an address a+b/c is written a%2Bb%2Fc, which a search for the plain secret would miss, so
    // both spellings have to be replaced.
    QTest::newRow("percent-encoded form") << u"a+b/c"_qs << u"api_secret=a%2Bb%2Fc"_qs << u"api_secret=***"_qs;
    QTest::newRow("nothing to hide") << apiSecret << u"Connection refused"_qs << u"Connection refused"_qs;
    // QString::replace() with an empty search text inserts the replacement around every character,
    // so an empty secret needs its own treatment.
    QTest::newRow("empty secret changes nothing") << QString() << u"text"_qs << u"text"_qs;
}

void TestCustomGA4::redactHidesTheSecret()
{
    QFETCH(QString, secret);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    CustomGA4 client({.endpoint = QString(), .measurementId = measurementId, .apiSecret = secret});
    QCOMPARE(client.redact(text), expected);
}

void TestCustomGA4::analyticsIsOneInstance()
{
    // Compares addresses: two calls must give the same object, not equal copies.
    QCOMPARE(&analytics(), &analytics());
    // Being a child of the application object, the instance is deleted with it, so it must not be
    // used after that.
    QCOMPARE(analytics().parent(), QCoreApplication::instance());
}

// Creates a QCoreApplication without a GUI, which supplies the event loop the network needs. The
// moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCustomGA4)
#include "tst_custom_ga4.moc"
