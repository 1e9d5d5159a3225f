// The HTTP fake the network tests rely on: if it answered wrongly, they would test nothing. Each
// behaviour is checked through a real client (QNetworkAccessManager) on 127.0.0.1.
#include "kit/fake_service/fake_http_server.h"
#include "kit/fake_service/fake_price_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslError>
#include <QTcpServer>
#include <QTest>
#include <memory>

// Each slot has its own server, so recorded requests and routes do not carry over from one slot to
// the next. The QTRY checks run the event loop while they wait; a plain loop would block the
// client's traffic.
class TestFakeHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void cannedAnswersAndRecording()
    {
        FakeHttpServer server;
        QVERIFY(server.start() != 0);
        // The unusual status 201 and the extra header show that the configured values are used
        // rather than a fixed 200 answer.
        FakeAnswer answer{201, "application/json", "{\"a\":1}"};
        answer.headers = {{"X-Extra", "yes"}};
        server.setAnswer(QStringLiteral("/known"), answer);

        QNetworkRequest request(QUrl(server.baseUrl() + "/known?x=1%202"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        // QNetworkAccessManager leaves the reply to the caller, hence the unique_ptr. It is
        // declared after the server and so is destroyed before it.
        std::unique_ptr<QNetworkReply> reply(_network.post(request, "field=a+b&other=%D8%A8"));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(reply->rawHeader("X-Extra"), QByteArray("yes"));
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), QByteArray("application/json"));
        QCOMPARE(reply->readAll(), QByteArray("{\"a\":1}"));

        QCOMPARE(server.requests().size(), 1);
        const FakeRequest recorded = server.requests().first();
        QCOMPARE(recorded.method, QByteArray("POST"));
        QCOMPARE(recorded.path, QStringLiteral("/known"));
        // The query is recorded as sent, with %20 left encoded.
        QCOMPARE(recorded.query, QStringLiteral("x=1%202"));
        QCOMPARE(recorded.body, QByteArray("field=a+b&other=%D8%A8"));
        // The name is given in lower case to show that the header lookup ignores case.
        QCOMPARE(recorded.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // Unlike the recorded body, sent() returns decoded form values: the plus sign becomes a
        // blank here, and the bytes D8 A8 become one Arabic letter below.
        QCOMPARE(server.sent(QStringLiteral("field")), QStringList{QStringLiteral("a b")});
        QCOMPARE(server.sent(QStringLiteral("other")), QStringList{QStringLiteral("ب")});

        // Without a route: 404, still recorded.
        std::unique_ptr<QNetworkReply> missing(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/other"))));
        QTRY_VERIFY(missing->isFinished());
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        // A path without an answer is still recorded, so a test can detect a request sent to the
        // wrong address.
        QCOMPARE(server.requestsTo(QStringLiteral("/other")).size(), 1);
    }

    void heldAnswersWaitForRelease()
    {
        FakeHttpServer server;
        QVERIFY(server.start() != 0);
        server.setAnswer(QStringLiteral("/held"), FakeAnswer::json("\"early\""));
        // Set before the request is made; otherwise the answer could leave before the hold
        // applies.
        server.hold(QStringLiteral("/held"));
        std::unique_ptr<QNetworkReply> held(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/held"))));
        std::unique_ptr<QNetworkReply> free(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/free"))));
        // Waits until the server really has the request in hand. Checking at once that the reply
        // is unfinished would prove nothing, because the request might not have arrived yet.
        QTRY_COMPARE(server.waitingCount(), 1);
        QTRY_VERIFY(free->isFinished()); // other paths are answered meanwhile
        QVERIFY(!held->isFinished());

        // The answer is made when released, so a test may still change it.
        server.setAnswer(QStringLiteral("/held"), FakeAnswer::json("\"late\""));
        server.release();
        // The count drops within release() itself, without the event loop, while the answer
        // reaches the client later.
        QCOMPARE(server.waitingCount(), 0);
        QTRY_VERIFY(held->isFinished());
        QCOMPARE(held->readAll(), QByteArray("\"late\""));
    }

    void hangingKeepsTheConnectionOpen()
    {
        FakeHttpServer server;
        QVERIFY(server.start() != 0);
        server.setFallback([](const FakeRequest&) { return FakeAnswer::hang(); });
        std::unique_ptr<QNetworkReply> reply(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/x"))));
        // A request is recorded when it arrives, even if it never gets an answer.
        QTRY_COMPARE(server.requests().size(), 1);
        QCOMPARE(server.openConnectionCount(), 1);
        QVERIFY(!reply->isFinished());
        // With a hanging answer it is the client that ends the exchange here, and the server must
        // notice the closed connection.
        reply->abort();
        QTRY_COMPARE(server.openConnectionCount(), 0);
        QVERIFY(server.received().startsWith("GET /x HTTP/1.1\r\n"));
    }

    void rawBytesGoOutExactly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QByteArray>("body");
        // The columns are the bytes sent, the status the client sees, whether it reports an error,
        // and the body it gets.
        QTest::newRow("whole") << FakeAnswer::httpBytes("200 OK", "text/plain", "abc") << 200 << false
                               << QByteArray("abc");
        // Neither the number 299 nor its text may be normalised by the server. Any 2xx status
        // counts as success for the client.
        QTest::newRow("own status line") << QByteArray("HTTP/1.1 299 Odd\r\nContent-Length: 2\r\n\r\nok") << 299
                                         << false << QByteArray("ok");
        // The last argument is the announced length: 500 bytes are promised and 3 are sent before
        // the end. The client reports an error but keeps the status and the abc it received.
        QTest::newRow("cut short") << FakeAnswer::httpBytes("200 OK", "text/plain", "abc", 500) << 200 << true
                                   << QByteArray("abc");
    }

    void rawBytesGoOutExactly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(bool, failed);
        QFETCH(QByteArray, body);
        FakeHttpServer server;
        QVERIFY(server.start() != 0);
        server.setFallback([bytes](const FakeRequest&) { return FakeAnswer::rawBytes(bytes); });
        std::unique_ptr<QNetworkReply> reply(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/raw"))));
        QByteArray got;
        // readAll() empties the buffer, so pieces taken here and the rest taken after the end add
        // up without counting a byte twice. This way the cut-short row also delivers what came
        // before the error.
        connect(reply.get(), &QNetworkReply::readyRead, this, [&] { got += reply->readAll(); });
        QTRY_VERIFY(reply->isFinished());
        got += reply->readAll();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        // Compares two booleans, so that one line covers both the good rows and the failing one.
        QCOMPARE(reply->error() != QNetworkReply::NoError, failed);
        QCOMPARE(got, body);
    }

    void tricklingSendsPiecesApart()
    {
        FakeHttpServer server;
        QVERIFY(server.start() != 0);
        FakeAnswer answer{200, "text/plain", QByteArray(40, 'x')};
        // The body of 40 bytes goes out ten at a time, and the client must still put it together
        // unchanged.
        answer.trickleBytes = 10;
        server.setAnswer(QStringLiteral("/slow"), answer);
        std::unique_ptr<QNetworkReply> reply(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/slow"))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), QByteArray(40, 'x'));

        // Pieces far apart: the headers are there long before the body is complete.
        answer.trickleIntervalMs = 600000;
        // The body is 4000 bytes in pieces of 100, with ten minutes between pieces. It cannot be
        // complete while the test runs, so the check for an unfinished reply does not depend on
        // timing.
        answer.body = QByteArray(4000, 'y');
        answer.trickleBytes = 100;
        server.setAnswer(QStringLiteral("/slow"), answer);
        std::unique_ptr<QNetworkReply> partial(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/slow"))));
        QSignalSpy headers(partial.get(), &QNetworkReply::metaDataChanged);
        QVERIFY(headers.wait());
        QCOMPARE(partial->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(!partial->isFinished());
        // Ends a transfer that would otherwise go on for hours, and shows that a client leaving
        // between two pieces frees the connection.
        partial->abort();
        QTRY_COMPARE(server.openConnectionCount(), 0);
    }

    void clientHangingUpEarlyIsNoticed()
    {
        FakeHttpServer server;
        QVERIFY(server.start() != 0);
        FakeAnswer answer{200, "text/plain", QByteArray(1000, 'z')};
        answer.trickleBytes = 100;
        answer.trickleIntervalMs = 600000;
        server.setAnswer(QStringLiteral("/big"), answer);
        std::unique_ptr<QNetworkReply> reply(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/big"))));
        QSignalSpy headers(reply.get(), &QNetworkReply::metaDataChanged);
        QVERIFY(headers.wait());
        // Checked before the abort as well: an answer still in progress must not count as a client
        // that has left.
        QVERIFY(!server.clientHungUpEarly());
        reply->abort();
        // The server learns of the abort through the event loop, so the flag is polled instead of
        // read once.
        QTRY_VERIFY(server.clientHungUpEarly());
    }

    void closedPortRefuses()
    {
        const quint16 port = closedLocalPort();
        QVERIFY(port != 0);
        QTcpServer other;
        // Listening fails although nothing answers on the port: the port is kept occupied, so
        // another program cannot take it between this call and the connection attempt.
        QVERIFY(!other.listen(QHostAddress::LocalHost, port)); // nobody else gets it meanwhile
        std::unique_ptr<QNetworkReply> reply(
            _network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
    }

    void tlsWithAnUntrustedCertificate()
    {
        FakeHttpServer server;
        QString why;
        // Where TLS cannot be set up the test is skipped with the reason given, not failed.
        if (!server.startTls(&why))
            QSKIP(qPrintable(why));
        QVERIFY(server.baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
        server.setAnswer(QStringLiteral("/secure"), FakeAnswer::json("[]"));

        // Refused by a client that checks the certificate: nothing crosses the channel.
        std::unique_ptr<QNetworkReply> refused(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/secure"))));
        QTRY_VERIFY(refused->isFinished());
        QCOMPARE(refused->error(), QNetworkReply::SslHandshakeFailedError);
        // The client did connect, so the refusal came from the handshake. At least one is
        // demanded, not exactly one, since a client may open more than one connection.
        QVERIFY(server.connectionCount() >= 1);
        // The request, with its path and headers, must not be sent before the certificate has been
        // accepted.
        QVERIFY(server.received().isEmpty());

        // It is real TLS: a client told to accept the certificate gets the answer.
        std::unique_ptr<QNetworkReply> accepted(_network.get(QNetworkRequest(QUrl(server.baseUrl() + "/secure"))));
        // ignoreSslErrors() has to be called while sslErrors is being delivered; after the
        // handshake has failed it is too late. Using the reply as context ends the connection
        // together with the pointer it captures.
        connect(accepted.get(), &QNetworkReply::sslErrors, accepted.get(),
                [reply = accepted.get()](const QList<QSslError>&) { reply->ignoreSslErrors(); });
        QTRY_VERIFY(accepted->isFinished());
        QCOMPARE(accepted->error(), QNetworkReply::NoError);
        QCOMPARE(accepted->readAll(), QByteArray("[]"));
        // Counts just the accepted request. The refused one to the same path got no further than
        // the handshake.
        QCOMPARE(server.requestsTo(QStringLiteral("/secure")).size(), 1);
    }

    void priceServiceRoutesSitOnTheSameServer()
    {
        FakePriceService service;
        QVERIFY(service.start() != 0);
        service.setIncreaseCount(130);

        // Both endpoints share one path, and the form field decides which of them answers. The
        // reply moves out to the caller, who owns it.
        const auto post = [&](const QByteArray& form) {
            QNetworkRequest request(QUrl(service.baseUrl() + FakePriceService::increasesPath));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            std::unique_ptr<QNetworkReply> reply(_network.post(request, form));
            return reply;
        };
        std::unique_ptr<QNetworkReply> page = post("lastpricesForFlutter=100");
        QTRY_VERIFY(page->isFinished());
        // With 130 rows in the service, offset 100 leaves the last 30.
        QCOMPARE(QJsonDocument::fromJson(page->readAll()).array().size(), 30);
        std::unique_ptr<QNetworkReply> name = post("responseUserForFlutter=7");
        QTRY_VERIFY(name->isFinished());
        QCOMPARE(QJsonDocument::fromJson(name->readAll()).array().first().toObject().value("name").toString(),
                 QStringLiteral("صيدلية النور"));

        // One endpoint replaced, held and released; the other one on the same path unchanged.
        service.setIncreasesAnswer(
            [](qint64 offset) { return jsonAnswer(FakePriceService::rowsJson(int(offset), 2)); });
        // Holds one endpoint, not the path, so the account request sent to the same path still
        // gets through.
        service.hold(FakePriceService::Endpoint::PriceIncreases);
        std::unique_ptr<QNetworkReply> held = post("lastpricesForFlutter=5");
        std::unique_ptr<QNetworkReply> account = post("responseUserForFlutter=7");
        QTRY_COMPARE(service.waitingCount(), 1);
        QTRY_VERIFY(account->isFinished());
        service.release();
        QTRY_VERIFY(held->isFinished());
        // The replacement builds its rows from the requested offset: 5 gives drug5 as the first
        // name, which proves that the offset reached it.
        QCOMPARE(QJsonDocument::fromJson(held->readAll()).array().first().toObject().value("name").toString(),
                 QStringLiteral("drug5"));

        // Faults on top of any answer.
        FakePriceService::Behaviour broken;
        // Just the status is changed, on top of the account answer that worked a moment ago.
        broken.status = 503;
        service.setBehaviour(FakePriceService::Endpoint::AccountName, broken);
        std::unique_ptr<QNetworkReply> failed = post("responseUserForFlutter=7");
        QTRY_VERIFY(failed->isFinished());
        QCOMPARE(failed->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
        // Three account requests were posted, each with 7. The one answered with 503 counts too,
        // because recording does not depend on the answer.
        QCOMPARE(service.sent(QStringLiteral("responseUserForFlutter")), QStringList(3, QStringLiteral("7")));
    }

private:
    // One manager serves all slots, while each reply belongs to the slot that asked for it.
    QNetworkAccessManager _network;
};

QTEST_GUILESS_MAIN(TestFakeHttpServer)
#include "tst_fake_http_server.moc"
