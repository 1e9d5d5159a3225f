/*
 * Two loopback peers for network tests. The first sends every request through one handler, which
 * records it, looks its path up in the answer table, writes the reply and then emits
 * requestReceived. The second is a bare TCP listener that collects bytes and counts connections.
 * Both start listening in their constructors, and their handlers run from the event loop, so a
 * test has to let that loop spin before it can see a request.
 */
#include "support/local_http_server.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    // With a repeated header the first one in the list wins; later values are not joined to it.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

LocalHttpServer::LocalHttpServer(QObject* parent)
    : QObject(parent)
    , _server(std::make_unique<QHttpServer>())
{
    // No routes: every request comes here, so any path can be answered or recorded.
    _server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        RecordedRequest recorded;
        recorded.method = methodName(request.method());
        recorded.path = request.url().path();
        recorded.query = request.url().query(QUrl::FullyEncoded);
        recorded.headers = request.headers();
        recorded.body = request.body();
        // Recorded before the lookup, so a request that ends in 404 is kept too, and a slot on
        // requestReceived finds its request as the last entry.
        _requests.append(recorded);

        // The decoded path alone is the key: GET /a?x=1 and POST /a get the same answer.
        const CannedAnswer answer = _answers.value(recorded.path, CannedAnswer{404, "text/plain", "not found"});
        const auto status = static_cast<QHttpServerResponder::StatusCode>(answer.status);
        if (answer.contentType.isEmpty())
            responder.write(answer.body, {}, status);
        else
            responder.write(answer.body, {{"Content-Type", answer.contentType}}, status);
        emit requestReceived();
    });
    // Port 0 lets the system choose a free one. A failed listen returns 0, which isListening()
    // reports as false.
    _port = _server->listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() = default;

QString LocalHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

void LocalHttpServer::setAnswer(const QString& path, const CannedAnswer& answer) { _answers.insert(path, answer); }

SilentHttpServer::SilentHttpServer(QObject* parent)
    : QObject(parent)
    , _server(new QTcpServer(this))
{
    connect(_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting clients, so the queue is drained
        // until it returns null.
        while (QTcpSocket* socket = _server->nextPendingConnection()) {
            ++_connections;
            ++_open;
            socket->setParent(this);
            // All connections append to the same buffer, so bytes of parallel clients are mixed in
            // order of arrival.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _received += socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Only the open count falls: after two connects and one disconnect,
                // connectionCount() is 2 and openConnectionCount() is 1.
                --_open;
                // Deletion is deferred because the socket is still emitting this signal.
                socket->deleteLater();
                emit clientDisconnected();
            });
            emit clientConnected();
        }
    });
    if (_server->listen(QHostAddress::LocalHost, 0))
        _port = _server->serverPort();
}

SilentHttpServer::~SilentHttpServer() = default;

QString SilentHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

quint16 closedLocalPort()
{
    // Take a free port and let it go again: nothing listens there right afterwards.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // Read before close(), after which serverPort() would be 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
