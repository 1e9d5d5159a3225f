/*
 * Checks the price service client from its pure helpers for addresses, form encoding and charsets
 * up to complete calls against a local server. The calls take no server address, so each network
 * test starts the fake server, puts its address into VANTEL_PRICE_SERVICE_URL and then makes the
 * call, in that order. start() maps a Call value to one service function, and answerOf() runs the
 * event loop until the callback has delivered its ServiceAnswer. Two outcomes are kept apart: an
 * HTTP error status is an answer with an empty error text, while a refused or timed-out call has
 * status 0 and an error. The variable is removed around each test so that no address leaks into
 * the next one.
 */
#include "kit/core/test_profile.h"
#include "kit/fake_service/fake_http_server.h"
#include "services/app_settings.h"
#include "services/catalogue_download.h"
#include "services/price_service.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTest>

#include <memory>
#include <optional>

using namespace vantel;

using namespace priceservice;

namespace {

// Lets a data row name a request, so that one test body can cover all five functions.
enum class Call { Message, AllDrugs, PriceIncreases, AccountName, Picture };

// The arguments are fixed and reappear in requestsOnTheWire_data(): offset 200 there as
// lastpricesForFlutter=200, account 0 as responseUserForFlutter=0. One branch runs per call, so
// moving the callback in each of them is fine.
void start(Call call, QObject* context, Callback done)
{
    switch (call) {
    case Call::Message:
        getMessage(context, std::move(done));
        break;
    case Call::AllDrugs:
        fetchAllDrugs(context, std::move(done));
        break;
    case Call::PriceIncreases:
        fetchPriceIncreases(200, context, std::move(done));
        break;
    case Call::AccountName:
        fetchAccountName(0, context, std::move(done));
        break;
    case Call::Picture:
        fetchPicture(u"/images/panadol.png"_qs, context, std::move(done));
        break;
    }
}

// Runs one call and waits for its answer.
std::optional<ServiceAnswer> answerOf(Call call)
{
    // Goes out of scope together with the answer it guards. If the wait below gives up, destroying
    // this context drops the callback, which would otherwise write into a variable that no longer
    // exists.
    QObject context;
    std::optional<ServiceAnswer> answer;
    start(call, &context, [&](const ServiceAnswer& a) { answer = a; });
    // Ten seconds leaves room for the 5 s limit of the message request, so that its own error
    // could still arrive.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000))
        return std::nullopt; // the caller's check reports the missing answer
    return answer;
}

// Four letters of two UTF-8 bytes each, so a wrong charset changes the length as well as the text.
const QString arabic = QStringLiteral("دواء");

} // namespace

// Makes the enum usable as a test data column. The macro belongs at global scope, which is why it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestPriceService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void serviceAddresses_data();
    void serviceAddresses();
    void pictureAddress_data();
    void pictureAddress();
    void formBodyEncoding_data();
    void formBodyEncoding();
    void answerCharset_data();
    void answerCharset();
    void windowsArabicAgreesWithQt();

    void requestsOnTheWire_data();
    void requestsOnTheWire();
    void errorStatusIsAnAnswer();
    void malformedAndLargeBodiesArriveWhole();
    void refusedConnectionIsAnError();
    void messageGivesUpAfterItsTimeLimit_data();
    void messageGivesUpAfterItsTimeLimit();
    void catalogueTransferGivesUpOnSilence_data();
    void catalogueTransferGivesUpOnSilence();
    void failuresHaveArabicSentences_data();
    void failuresHaveArabicSentences();
    void answerForADestroyedContextIsDropped();
    void emptyPictureMakesNoRequest();
    void oneSharedNetworkManager();
};

void TestPriceService::init()
{
    settleNetworkAtExit();
    // An address from the surrounding shell would replace the built-in default that the first row
    // of serviceAddresses() expects.
    qunsetenv("VANTEL_PRICE_SERVICE_URL");
}

void TestPriceService::cleanup() { qunsetenv("VANTEL_PRICE_SERVICE_URL"); }

void TestPriceService::serviceAddresses_data()
{
    QTest::addColumn<QByteArray>("setting"); // VANTEL_PRICE_SERVICE_URL; empty: not set
    QTest::addColumn<QString>("base");

    // The empty setting leaves the variable removed, as init() did, instead of setting it to an
    // empty text.
    QTest::newRow("built-in default") << QByteArray() << "https://prices.vantel.app";
    QTest::newRow("override") << QByteArray("https://prices.example.com") << "https://prices.example.com";
    QTest::newRow("trailing slash") << QByteArray("https://prices.example.com/") << "https://prices.example.com";
    // All trailing slashes go, since the paths are appended with a leading slash of their own.
    QTest::newRow("several trailing slashes")
        << QByteArray("https://prices.example.com//") << "https://prices.example.com";
    QTest::newRow("blanks around") << QByteArray("  http://127.0.0.1:8080 ") << "http://127.0.0.1:8080";
}

void TestPriceService::serviceAddresses()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, base);
    if (!setting.isEmpty())
        qputenv("VANTEL_PRICE_SERVICE_URL", setting);

    // The rows run in one process with different settings, so the address has to be read at the
    // time of the call; a value remembered from the first row would fail the second.
    QCOMPARE(appsettings::priceServiceUrl(), base);
    QCOMPARE(baseUrl(), QUrl(base));
    QCOMPARE(messageUrl().toString(), base + u"/revu_desktop/api.php"_qs);
    QCOMPARE(instantSyncUrl().toString(), base + u"/revu_desktop/instant_sync.php"_qs);
    QCOMPARE(priceIncreaseUrl().toString(), base + u"/revu_desktop/price_increase.php"_qs);
}

void TestPriceService::pictureAddress_data()
{
    QTest::addColumn<QString>("img");
    QTest::addColumn<QString>("expected"); // empty: no address

    QTest::newRow("empty: no request") << ""
                                       << "";
    // The base gets exactly one slash appended, so one leading slash of the picture path has to
    // go.
    QTest::newRow("leading slash removed") << "/images/a.png"
                                           << "https://prices.example.com/images/a.png";
    QTest::newRow("no leading slash") << "images/a.png"
                                      << "https://prices.example.com/images/a.png";
    // Traced: //images/a.png loses one slash, and the base adds one, so two remain in the result.
    QTest::newRow("only one slash removed") << "//images/a.png"
                                            << "https://prices.example.com//images/a.png";
    // A complete http or https address is taken as it stands and the service address plays no
    // part.
    QTest::newRow("http used whole") << "http://cdn.example.org/a.png"
                                     << "http://cdn.example.org/a.png";
    QTest::newRow("https used whole") << "https://cdn.example.org/b.png"
                                      << "https://cdn.example.org/b.png";
    // Each letter becomes its UTF-8 bytes in percent form, while the slashes between the parts are
    // kept.
    QTest::newRow("Arabic file name") << QStringLiteral("/صور/دواء.png")
                                      << "https://prices.example.com/%D8%B5%D9%88%D8%B1/%D8%AF%D9%88%D8%A7%D8%A1.png";
}

void TestPriceService::pictureAddress()
{
    QFETCH(QString, img);
    QFETCH(QString, expected);
    // Set with a trailing slash on purpose: the joined address must still have a single slash
    // after the host.
    qputenv("VANTEL_PRICE_SERVICE_URL", "https://prices.example.com/");
    const QUrl url = pictureUrl(img);
    // Callers can test for an empty address to learn that there is nothing to fetch, so emptiness
    // is checked apart from the text.
    QCOMPARE(url.isEmpty(), expected.isEmpty());
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
}

void TestPriceService::formBodyEncoding_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("full catalogue") << "fetch_all_drugs"
                                    << "1" << QByteArray("fetch_all_drugs=1");
    QTest::newRow("paging offset") << "lastpricesForFlutter"
                                   << "100" << QByteArray("lastpricesForFlutter=100");
    QTest::newRow("account") << "responseUserForFlutter"
                             << "0" << QByteArray("responseUserForFlutter=0");
    // In a form body & separates fields, = ends a name and + stands for a blank, so inside a value
    // they become %26, %3D and %2B. The blank in the field name turns into +, which shows that
    // names are encoded as well.
    QTest::newRow("reserved characters") << "a b"
                                         << "x&y=z+1" << QByteArray("a+b=x%26y%3Dz%2B1");
    // These rules are not those of QUrl::toPercentEncoding(), which keeps ~ and encodes *.
    // Replacing the encoder with that function would fail this row.
    QTest::newRow("kept and encoded marks") << "k"
                                            << "*-._~!" << QByteArray("k=*-._%7E%21");
    QTest::newRow("Arabic as UTF-8") << "name" << arabic << QByteArray("name=%D8%AF%D9%88%D8%A7%D8%A1");
}

void TestPriceService::formBodyEncoding()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(formBody(field, value), expected);
}

void TestPriceService::answerCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QByteArray utf8 = arabic.toUtf8();
    // Read as Latin-1, each of the eight bytes becomes a character of its own, so the four letters
    // turn into eight wrong ones.
    const QString utf8ReadAsLatin1 = QString::fromLatin1(utf8);
    // "دواء" in the Windows Arabic code page, written out: not every Qt can encode it.
    const QByteArray windowsArabic("\xCF\xE6\xC7\xC1");

    QTest::newRow("json without charset is UTF-8") << QByteArray("application/json") << utf8 << arabic;
    QTest::newRow("json, media type in capitals") << QByteArray("Application/JSON") << utf8 << arabic;
    QTest::newRow("json with UTF-8") << QByteArray("application/json; charset=utf-8") << utf8 << arabic;
    QTest::newRow("other type with UTF-8") << QByteArray("text/html;charset=UTF-8") << utf8 << arabic;
    QTest::newRow("quoted charset") << QByteArray("text/plain; charset=\"utf-8\"") << utf8 << arabic;
    // Same bytes as above with another media type: without a charset, the type alone decides
    // between UTF-8 and Latin-1.
    QTest::newRow("other type without charset is Latin-1") << QByteArray("text/html") << utf8 << utf8ReadAsLatin1;
    QTest::newRow("no content type is Latin-1") << QByteArray() << utf8 << utf8ReadAsLatin1;
    // The named charset is followed even where it gives the wrong letters; JSON's UTF-8 is just
    // the default.
    QTest::newRow("named charset wins over json")
        << QByteArray("application/json; charset=iso-8859-1") << utf8 << utf8ReadAsLatin1;
    QTest::newRow("Windows Arabic code page")
        << QByteArray("text/plain; charset=windows-1256") << windowsArabic << arabic;
    // A name that cannot be resolved is treated as if none were given: JSON falls back to UTF-8
    // and, in the next row, other types fall back to Latin-1.
    QTest::newRow("unknown charset, json") << QByteArray("application/json; charset=no-such") << utf8 << arabic;
    QTest::newRow("unknown charset, other type")
        << QByteArray("text/plain; charset=no-such") << utf8 << utf8ReadAsLatin1;
}

// Every byte of the Windows Arabic code page decodes as Qt's own decoder (through ICU) does it,
// where this Qt has one.
void TestPriceService::windowsArabicAgreesWithQt()
{
    // Left uninitialised because the loop fills every position with its own number, 0 to 255.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QStringDecoder qt("windows-1256");
    const QString reference = qt.isValid() ? qt.decode(all) : QString();
    // One character per byte is needed for a comparison. The size check covers a missing decoder,
    // which leaves the reference empty, as well as one that gives another number of characters.
    if (reference.size() != 256)
        QSKIP("this Qt cannot decode windows-1256 itself");
    QCOMPARE(decodeText(all, "text/plain; charset=Windows-1256"), reference);
    // cp1256 is another name for the same code page. Under JSON it must also win over the UTF-8
    // default.
    QCOMPARE(decodeText(all, "application/json; charset=cp1256"), reference);
}

void TestPriceService::answerCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(decodeText(body, contentType), expected);
    ServiceAnswer answer;
    answer.status = 200;
    answer.body = body;
    answer.contentType = contentType;
    // text() has to agree with decodeText() on the same bytes and type, so both routes are held to
    // one expected value.
    QCOMPARE(answer.text(), expected);
}

void TestPriceService::requestsOnTheWire_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("message") << Call::Message << QByteArray("GET") << "/revu_desktop/api.php" << QByteArray();
    QTest::newRow("full catalogue") << Call::AllDrugs << QByteArray("POST") << "/revu_desktop/instant_sync.php"
                                    << QByteArray("fetch_all_drugs=1");
    // This request and the account name go to the same path, and just the form field tells them
    // apart.
    QTest::newRow("price increases") << Call::PriceIncreases << QByteArray("POST") << "/revu_desktop/price_increase.php"
                                     << QByteArray("lastpricesForFlutter=200");
    QTest::newRow("account name") << Call::AccountName << QByteArray("POST") << "/revu_desktop/price_increase.php"
                                  << QByteArray("responseUserForFlutter=0");
    QTest::newRow("picture") << Call::Picture << QByteArray("GET") << "/images/panadol.png" << QByteArray();
}

void TestPriceService::requestsOnTheWire()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);

    FakeHttpServer server;
    QVERIFY(server.start() != 0);
    const QByteArray answerBody = QStringLiteral("[{\"name\":\"%1\"}]").arg(arabic).toUtf8();
    // Only the expected path gets an answer; a request elsewhere receives the server's 404 and
    // fails the status check below.
    server.setAnswer(path, {200, "application/json", answerBody});
    // Possible only after start(), because the port in the address is not known before.
    qputenv("VANTEL_PRICE_SERVICE_URL", server.baseUrl().toUtf8());

    const auto answer = answerOf(call);
    QVERIFY(answer.has_value());
    QCOMPARE(answer->error, QString());
    QCOMPARE(answer->status, 200);
    QVERIFY(answer->ok());
    QCOMPARE(answer->body, answerBody);
    QCOMPARE(answer->contentType, QByteArray("application/json"));
    // The content type names no charset, so this passes only if the JSON default of UTF-8 is
    // applied.
    QCOMPARE(answer->text(), QStringLiteral("[{\"name\":\"%1\"}]").arg(arabic));

    // Exactly one request per call: neither a retry nor a preliminary request may be added.
    QCOMPARE(server.requests().size(), 1);
    const FakeRequest request = server.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.query, QString());
    QCOMPARE(request.body, body);
    // Form posts say what they carry; nothing else is added by the program.
    QCOMPARE(request.header("Content-Type"),
             method == "POST" ? QByteArray("application/x-www-form-urlencoded; charset=utf-8") : QByteArray());
}

void TestPriceService::errorStatusIsAnAnswer()
{
    FakeHttpServer server;
    QVERIFY(server.start() != 0);
    server.setAnswer(u"/revu_desktop/instant_sync.php"_qs, {500, "text/plain", "database down"});
    qputenv("VANTEL_PRICE_SERVICE_URL", server.baseUrl().toUtf8());

    const auto answer = answerOf(Call::AllDrugs);
    QVERIFY(answer.has_value());
    QCOMPARE(answer->status, 500);
    // The error text stays empty although ok() is false, so a caller that tests just the error
    // would take a 500 for success. The body is kept for whoever wants to read it.
    QCOMPARE(answer->error, QString());
    QCOMPARE(answer->body, QByteArray("database down"));
    QVERIFY(!answer->ok());
}

void TestPriceService::malformedAndLargeBodiesArriveWhole()
{
    FakeHttpServer server;
    QVERIFY(server.start() != 0);
    // The client passes bytes on without parsing them. Broken JSON therefore still gives ok(), and
    // whoever parses the body has to deal with it.
    server.setAnswer(u"/revu_desktop/api.php"_qs, {200, "application/json", "{\"title\": \"unterminated"});
    // 12,582,912 bytes, with marked ends, so that a cut or shifted body differs from what was
    // sent.
    QByteArray large(12 * 1024 * 1024, 'x');
    large.front() = '[';
    large.back() = ']';
    server.setAnswer(u"/revu_desktop/instant_sync.php"_qs, {200, "application/json", large});
    qputenv("VANTEL_PRICE_SERVICE_URL", server.baseUrl().toUtf8());

    const auto malformed = answerOf(Call::Message);
    QVERIFY(malformed.has_value());
    QVERIFY(malformed->ok());
    QCOMPARE(malformed->body, QByteArray("{\"title\": \"unterminated"));

    const auto big = answerOf(Call::AllDrugs);
    QVERIFY(big.has_value());
    QVERIFY(big->ok());
    // The size comes first because a number says more about a short body than the yes or no of the
    // next check.
    QCOMPARE(big->body.size(), large.size());
    QVERIFY(big->body == large);
}

void TestPriceService::refusedConnectionIsAnError()
{
    const quint16 port = closedLocalPort();
    QVERIFY(port != 0);
    qputenv("VANTEL_PRICE_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());

    const auto answer = answerOf(Call::PriceIncreases);
    QVERIFY(answer.has_value());
    QCOMPARE(answer->status, 0);
    QVERIFY(!answer->ok());
    QVERIFY2(answer->error.contains(u"refused"_qs, Qt::CaseInsensitive), qPrintable(answer->error));
    // The failure kind is what code should branch on; the error text is wording that comes from
    // the network library.
    QCOMPARE(answer->failure, ServiceAnswer::Failure::Refused);
}

void TestPriceService::messageGivesUpAfterItsTimeLimit_data()
{
    QTest::addColumn<FakeAnswer>("served");
    QTest::newRow("silent") << FakeAnswer::hang();
    // A byte every 20 ms never lets the connection fall silent: the limit is on the whole
    // request, which would otherwise take 40 s here.
    FakeAnswer trickle = FakeAnswer::json(QByteArray(2000, ' ') + "{}");
    // With one byte per piece, the 2000 blanks and the two braces need 2002 steps of 20 ms, about
    // 40 s. Leading blanks are allowed in JSON, so the answer would be valid if anyone waited for
    // it.
    trickle.trickleBytes = 1;
    trickle.trickleIntervalMs = 20;
    QTest::newRow("trickling") << trickle;
}

void TestPriceService::messageGivesUpAfterItsTimeLimit()
{
    QFETCH(FakeAnswer, served);
    // Pins the limit used by the normal call; the request below passes a shorter one so that the
    // test does not take five seconds per row.
    QCOMPARE(messageTimeoutMs, 5000);
    FakeHttpServer server;
    server.setFallback([served](const FakeRequest&) { return served; });
    QVERIFY(server.start() != 0);
    qputenv("VANTEL_PRICE_SERVICE_URL", server.baseUrl().toUtf8());

    QObject context;
    std::optional<ServiceAnswer> answer;
    // Called directly and not through answerOf(), which has no way to pass a limit.
    getMessage(200, &context, [&](const ServiceAnswer& a) { answer = a; });
    QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    QVERIFY(answer.has_value());
    QCOMPARE(answer->status, 0);
    QVERIFY2(answer->error.contains(u"no answer within 200 ms"_qs), qPrintable(answer->error));
    // The request did reach the server, so what timed out is the answer and not the connection.
    QVERIFY(server.received().startsWith("GET /revu_desktop/api.php "));
    // Giving up must also close the connection, or each timeout would leave one open.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
}

void TestPriceService::catalogueTransferGivesUpOnSilence_data()
{
    QTest::addColumn<FakeAnswer>("served");
    QTest::addColumn<bool>("stalls");
    QTest::newRow("no answer at all") << FakeAnswer::hang() << true;
    const QByteArray part = R"([{"name":"a"},{"name":"b"})";
    // The part is 26 bytes long and 126 are announced, so 100 never come. This row is about
    // silence and not about a cut-off answer, so the connection must stay open after the last
    // byte.
    QTest::newRow("body stops part-way") << FakeAnswer::rawBytes(FakeAnswer::httpBytes("200 OK", "application/json",
                                                                                       part, part.size() + 100),
                                                                 false)
                                         << true;
    // Slow, longer than the limit as a whole, but never silent for as long: the whole answer comes.
    QByteArray rows = "[";
    // The 300 rows and the brackets make 5891 bytes. In pieces of 128 that takes at least 47 steps
    // of 50 ms, about 2.3 s: more than the 1000 ms limit in all, but with gaps far below it.
    for (int i = 0; i < 300; ++i)
        rows += (i ? "," : "") + QByteArray("{\"name\":\"drug ") + QByteArray::number(i) + "\"}";
    FakeAnswer trickle = FakeAnswer::json(rows + "]");
    trickle.trickleBytes = 128;
    trickle.trickleIntervalMs = 50;
    QTest::newRow("slow but steady") << trickle << false;
}

void TestPriceService::catalogueTransferGivesUpOnSilence()
{
    QFETCH(FakeAnswer, served);
    QFETCH(bool, stalls);
    FakeHttpServer server;
    server.setFallback([served](const FakeRequest&) { return served; });
    QVERIFY(server.start() != 0);
    qputenv("VANTEL_PRICE_SERVICE_URL", server.baseUrl().toUtf8());

    // Shared by the download, which fills it, and this test, which reads it. The bytes travel
    // through this stream, while the future carries the status and the error.
    auto body = std::make_shared<BodyStream>();
    // The limit counts silence, unlike the one on the message request, because a large catalogue
    // may rightly take long.
    QFuture<ServiceAnswer> download = cataloguesync::fetchCatalogue(body, 1000);
    // Nobody reads the stream until the download is over, so writing these amounts must not wait
    // for a reader.
    QTRY_VERIFY_WITH_TIMEOUT(download.isFinished(), 10000);
    // result() needs a result to be present, so a future that finished without one is caught here
    // first.
    QCOMPARE(download.resultCount(), 1);
    const ServiceAnswer answer = download.result();
    if (!stalls) {
        QCOMPARE(answer.error, QString());
        QCOMPARE(answer.status, 200);
        QByteArray whole;
        QByteArray piece;
        // next() returning false means just that nothing more will come. Whether the body is
        // complete is told by failed(), so a reader has to ask for it after the loop.
        while (body->next(&piece))
            whole += piece;
        QVERIFY(!body->failed());
        QCOMPARE(whole, served.body);
        return;
    }
    QCOMPARE(answer.failure, ServiceAnswer::Failure::Stalled);
    QVERIFY2(answer.error.contains(u"nothing received for 1000 ms"_qs), qPrintable(answer.error));
    QByteArray piece;
    // The pieces received before the stall are taken out and dropped, as the end has to be reached
    // before failed() is checked.
    while (body->next(&piece)) {
    }
    QVERIFY(body->failed());
    // The answer of a real stall, not just one made by hand as in the table below, must also yield
    // a sentence to show.
    QVERIFY(!failureSentence(answer).isEmpty());
}

void TestPriceService::failuresHaveArabicSentences_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("failure"); // ServiceAnswer::Failure, for an answer with an error
    QTest::addColumn<bool>("empty");
    // A failure of -1 stands for no error at all, in which case the status alone decides whether
    // there is a sentence.
    QTest::newRow("good answer") << 200 << -1 << true;
    QTest::newRow("error status") << 500 << -1 << false;
    for (const auto& [name, failure] : {std::pair{"refused", ServiceAnswer::Failure::Refused},
                                        {"not found", ServiceAnswer::Failure::NotFound},
                                        {"timed out", ServiceAnswer::Failure::TimedOut},
                                        {"stalled", ServiceAnswer::Failure::Stalled},
                                        {"cut off", ServiceAnswer::Failure::CutOff},
                                        {"cancelled", ServiceAnswer::Failure::Cancelled},
                                        {"TLS", ServiceAnswer::Failure::Secure},
                                        {"other", ServiceAnswer::Failure::Other}})
        QTest::newRow(name) << 0 << int(failure) << false;
}

void TestPriceService::failuresHaveArabicSentences()
{
    QFETCH(int, status);
    QFETCH(int, failure);
    QFETCH(bool, empty);
    ServiceAnswer answer;
    answer.status = status;
    // Rows below zero leave the error empty, so the 500 row tests the path for a bad status and
    // not the one for a failed transfer.
    if (failure >= 0) {
        // English on purpose for every kind of failure: if the technical text slipped into the
        // sentence, the search for Latin letters below would find it.
        answer.error = u"Connection refused"_qs;
        answer.failure = ServiceAnswer::Failure(failure);
    }
    const QString sentence = failureSentence(answer);
    QCOMPARE(sentence.isEmpty(), empty);
    QVERIFY2(!sentence.contains(QRegularExpression(u"[A-Za-z]"_qs)), qPrintable(sentence));
}

void TestPriceService::answerForADestroyedContextIsDropped()
{
    FakeHttpServer server;
    server.setFallback([](const FakeRequest&) { return FakeAnswer::hang(); });
    QVERIFY(server.start() != 0);
    qputenv("VANTEL_PRICE_SERVICE_URL", server.baseUrl().toUtf8());
    // Created on the heap so that it can be deleted in the middle of the request, as happens when
    // a page closes while loading.
    auto* page = new QObject;
    bool called = false;
    fetchAllDrugs(page, [&](const ServiceAnswer&) { called = true; });
    // Waits for the form body to arrive, so that the deletion hits a running request and not one
    // that has yet to start.
    QTRY_VERIFY_WITH_TIMEOUT(server.received().contains("fetch_all_drugs=1"), 10000);

    delete page;
    // The request is abandoned (its connection closes) and the callback never runs.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnectionCount(), 0, 10000);
    // Gives a callback that is already queued its chance to run, so that the check below would
    // notice it.
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

void TestPriceService::emptyPictureMakesNoRequest()
{
    FakeHttpServer server;
    QVERIFY(server.start() != 0);
    qputenv("VANTEL_PRICE_SERVICE_URL", server.baseUrl().toUtf8());
    QObject context;
    std::optional<ServiceAnswer> answer;
    fetchPicture(QString(), &context, [&](const ServiceAnswer& a) { answer = a; });
    // Checked before the event loop has run: the callback must not be called from inside
    // fetchPicture(), so callers may finish their own setup after starting the request.
    QVERIFY(!answer.has_value()); // answered later, like every other request

    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
    QVERIFY(!answer->ok());
    QCOMPARE(answer->status, 0);
    // A missing picture is reported like a failed transfer, with status 0 and an error text, so
    // callers need no special case for it.
    QVERIFY(!answer->error.isEmpty());
    QCOMPARE(server.requests().size(), 0);
}

void TestPriceService::oneSharedNetworkManager()
{
    QCOMPARE(&network(), &network());
    // A QNetworkAccessManager may be used only from the thread it lives in, so the shared one has
    // to belong to the application's thread whoever asks for it first.
    QCOMPARE(network().thread(), QCoreApplication::instance()->thread());
}

// Supplies the QCoreApplication whose event loop drives the waits above and whose thread the
// previous test compares with.
QTEST_GUILESS_MAIN(TestPriceService)
#include "tst_price_service.moc"
