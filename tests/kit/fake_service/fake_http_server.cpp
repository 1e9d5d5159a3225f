/*
 * Answers HTTP or HTTPS requests on loopback with whatever a test has set up, including late,
 * slow, broken or missing answers. Bytes from a socket gather in its connection's buffer, whole
 * requests are cut out and recorded, and each is either held or answered by the handler for its
 * path or the fallback. Sending an answer marks the connection busy, and finishing it looks for
 * the next request in the buffer. Everything runs on signals and timers, so the thread's event
 * loop has to turn.
 */
#include "fake_http_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

// Shared by the socket's signal handlers, the waiting list and the timers, so it can outlive its
// socket. The QPointer turns null when the socket is deleted, which is why the code tests it
// before use.
struct FakeHttpServer::Connection
{
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false;   // an answer is pending (held, delayed, trickling or never coming)
    qint64 expected = 0; // bytes of answers handed to the socket
    qint64 written = 0;  // bytes the socket reported written
};

// A held request with the connection it came on. Its answer is worked out at release, so a route
// changed in the meantime applies.
struct FakeHttpServer::Waiting
{
    std::shared_ptr<Connection> connection;
    FakeRequest request;
};

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// One whole request at the start of `buffer` (headers and the body they announce): it is taken
// out of the buffer. nullopt while more is needed.
std::optional<FakeRequest> takeRequest(QByteArray& buffer)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    // Splitting at '\n' leaves a '\r' on each line, which the trimmed() calls below remove.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    FakeRequest request;
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
        else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            request.contentType = value;
    }
    // The 4 is the blank line's "\r\n\r\n". For "POST /a HTTP/1.1", "Content-Length: 3" and the
    // body "abc", headerEnd is 35 and 42 bytes are needed; a "GET" already behind them stays in
    // the buffer for the next call.
    if (buffer.size() < headerEnd + 4 + length)
        return std::nullopt;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype question = target.indexOf('?');
    // The path is decoded and the query is left as sent: "/a%20b?q=c%20d" gives the path "/a b"
    // and the query "q=c%20d". Routes therefore have to be registered under decoded paths.
    request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    request.query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return request;
}

} // namespace

QByteArray FakeRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QUrlQuery FakeRequest::form() const
{
    QString text = QString::fromUtf8(body);
    // Form bodies write a space as '+', which QUrlQuery would keep as a plus. Replacing it before
    // parsing is unambiguous, since a real plus arrives as %2B.
    text.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrlQuery(text);
}

FakeAnswer FakeAnswer::json(const QByteArray& body, int status)
{
    FakeAnswer answer;
    answer.status = status;
    answer.contentType = "application/json";
    answer.body = body;
    return answer;
}

FakeAnswer FakeAnswer::rawBytes(const QByteArray& bytes, bool closeAfter)
{
    FakeAnswer answer;
    answer.raw = bytes;
    answer.closeAfter = closeAfter;
    return answer;
}

FakeAnswer FakeAnswer::hang()
{
    FakeAnswer answer;
    answer.never = true;
    return answer;
}

// Builds a complete reply as bytes, with the status given as text such as "200 OK". A negative
// announcedLength means the body's true size; a larger one promises more than is sent: the body
// "abc" with 10 announced leaves a client waiting for seven bytes.
QByteArray FakeAnswer::httpBytes(const QByteArray& status, const QByteArray& contentType, const QByteArray& body,
                                 qsizetype announcedLength)
{
    QByteArray reply = "HTTP/1.1 " + status + "\r\n";
    if (!contentType.isEmpty())
        reply += "Content-Type: " + contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(announcedLength >= 0 ? announcedLength : body.size()) +
             "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

QByteArray FakeAnswer::wireBytes() const
{
    // Raw bytes go out untouched: status, headers, body and announced length are ignored, while
    // delay, trickling and closing still apply.
    if (raw)
        return *raw;
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!contentType.isEmpty())
        bytes += "Content-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(announcedLength >= 0 ? announcedLength : body.size()) + "\r\n";
    if (closeAfter)
        bytes += "Connection: close\r\n";
    return bytes + "\r\n" + body;
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QTcpServer(parent)
    , _fallback([](const FakeRequest&) {
        return FakeAnswer{404, "text/plain", "not found"};
    })
{
}

FakeHttpServer::~FakeHttpServer()
{
    // The sockets go first and quietly: their signals must not reach a half-destroyed server.
    _waiting.clear();
    const auto open = std::exchange(_open, {});
    for (const auto& connection : open) {
        if (QTcpSocket* socket = connection->socket) {
            // abort() can emit disconnected, whose handler would schedule a second deletion of the
            // socket deleted here.
            disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            delete socket;
        }
    }
    close();
}

// Port 0 lets the system choose a free one. The return value is the port in use, or 0 when
// listening failed.
quint16 FakeHttpServer::start(quint16 port)
{
    if (!listen(QHostAddress::LocalHost, port))
        return 0;
    return serverPort();
}

bool FakeHttpServer::startTls(QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!QSslSocket::supportsSsl())
        return fail(QStringLiteral("no TLS backend in this Qt"));
    _certificateDir = std::make_unique<QTemporaryDir>();
    const QString key = _certificateDir->filePath(QStringLiteral("key.pem"));
    const QString cert = _certificateDir->filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // What openssl complains about shows up in the test's own error output.
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                   key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"});
    // An outside program: it gets its time, and the wait ends as soon as it does.
    const bool ran =
        openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    QFile k(key), c(cert);
    if (!ran || !k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the openssl command could not make a certificate"));
    _key = QSslKey(k.readAll(), QSsl::Ec);
    _certificate = QSslCertificate(c.readAll());
    if (_key.isNull() || _certificate.isNull() || !listen(QHostAddress::LocalHost, 0))
        return fail(QStringLiteral("the certificate or the listening socket could not be set up"));
    // Set only after listening succeeded. No connection is missed, since new ones are handed over
    // by the event loop, which runs after this returns.
    _tls = true;
    return true;
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port());
}

void FakeHttpServer::setAnswer(const QString& path, const FakeAnswer& answer)
{
    _routes.insert(path, [answer](const FakeRequest&) { return answer; });
}

void FakeHttpServer::setHandler(const QString& path, FakeHandler handler) { _routes.insert(path, std::move(handler)); }

void FakeHttpServer::removeRoute(const QString& path) { _routes.remove(path); }

void FakeHttpServer::setFallback(FakeHandler handler) { _fallback = std::move(handler); }

void FakeHttpServer::hold(const QString& path)
{
    holdWhere([path](const FakeRequest& request) { return request.path == path; });
}

// One condition is in force at a time, so a second hold replaces the first. Requests already
// waiting stay there until release.
void FakeHttpServer::holdWhere(std::function<bool(const FakeRequest&)> matches) { _holds = std::move(matches); }

void FakeHttpServer::release()
{
    // The hold is lifted and the list moved out before any answer is sent: finishing an answer
    // goes on to the next request in that connection's buffer, which would otherwise be held again
    // while the list is being walked.
    _holds = {};
    const auto waiting = std::exchange(_waiting, {});
    for (const Waiting& w : waiting) {
        w.connection->busy = false;
        if (w.connection->socket)
            _deliver(w.connection, _answerFor(w.request));
    }
}

int FakeHttpServer::waitingCount() const { return int(_waiting.size()); }

QList<FakeRequest> FakeHttpServer::requestsTo(const QString& path) const
{
    QList<FakeRequest> matching;
    for (const FakeRequest& r : _requests)
        if (r.path == path)
            matching.append(r);
    return matching;
}

QStringList FakeHttpServer::sent(const QString& field) const
{
    QStringList values;
    for (const FakeRequest& r : _requests) {
        const QUrlQuery form = r.form();
        // A request without the field adds nothing; one that repeats it adds its first value only.
        if (form.hasQueryItem(field))
            values << form.queryItemValue(field, QUrl::FullyDecoded);
    }
    return values;
}

void FakeHttpServer::incomingConnection(qintptr descriptor)
{
    if (!_tls) {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        _attach(socket);
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setPrivateKey(_key);
    socket->setLocalCertificate(_certificate);
    // The handlers are connected before the handshake starts, so an error during it is noticed.
    // clientConnected is thus emitted before encryption is in place.
    _attach(socket);
    socket->startServerEncryption();
}

void FakeHttpServer::_attach(QTcpSocket* socket)
{
    auto connection = std::make_shared<Connection>();
    connection->socket = socket;
    _open.insert(socket, connection);
    ++_connections;
    connect(socket, &QTcpSocket::readyRead, this, [this, connection] { _read(connection); });
    connect(socket, &QTcpSocket::bytesWritten, this, [connection](qint64 n) { connection->written += n; });
    // A client that hangs up in the middle of a large body may surface as a write error before
    // (or, on some socket layers, instead of) the disconnection.
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, connection](QAbstractSocket::SocketError) {
        // Fewer bytes written than handed over means the client left before its answer was
        // complete, such as 400 of 1000. An answer that never comes adds nothing to expected, so
        // leaving it does not count.
        if (connection->written < connection->expected)
            _hungUpEarly = true;
    });
    // Wine's sockets may never report a stalled send again once the reader has gone: trying to
    // send what is left now and then makes the reset show up as an error.
    auto* nudge = new QTimer(socket);
    nudge->setObjectName(QStringLiteral("nudge"));
    nudge->setInterval(250);
    connect(nudge, &QTimer::timeout, socket, [socket, connection, nudge] {
        if (connection->written >= connection->expected) {
            nudge->stop();
            return;
        }
        socket->flush();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, connection] {
        if (connection->written < connection->expected)
            _hungUpEarly = true;
        // Removed at once: the next socket may be allocated at the same address.
        _open.remove(socket);
        // Deleted later because this code runs inside one of the socket's own signals.
        socket->deleteLater();
        emit clientDisconnected();
    });
    emit clientConnected();
}

void FakeHttpServer::_read(const std::shared_ptr<Connection>& connection)
{
    if (!connection->socket)
        return;
    const QByteArray data = connection->socket->readAll();
    // Keeps the raw bytes of all connections in the order they were read, including requests that
    // are not complete yet.
    _received += data;
    connection->buffer += data;
    _process(connection);
}

void FakeHttpServer::_process(const std::shared_ptr<Connection>& connection)
{
    // One answer at a time per connection, in the order the requests came.
    while (!connection->busy && connection->socket) {
        std::optional<FakeRequest> request = takeRequest(connection->buffer);
        if (!request)
            return;
        _requests.append(*request);
        // Emitted before the hold and the route are looked up, so a directly connected slot can
        // still change how this very request is treated.
        emit requestReceived(*request);
        if (_holds && _holds(*request)) {
            connection->busy = true;
            _waiting.push_back({connection, *request});
            // The busy flag just set ends the loop; later requests on this connection stay in its
            // buffer until release.
            continue;
        }
        _deliver(connection, _answerFor(*request));
    }
}

FakeAnswer FakeHttpServer::_answerFor(const FakeRequest& request) const
{
    const auto route = _routes.constFind(request.path);
    // Paths must match exactly. Handlers run anew for each request, so they may answer differently
    // each time.
    return route != _routes.constEnd() ? (*route)(request) : _fallback(request);
}

void FakeHttpServer::_deliver(const std::shared_ptr<Connection>& connection, const FakeAnswer& answer)
{
    // Stays set for an answer that never comes, so later requests on that connection are not
    // answered either.
    connection->busy = true;
    if (answer.never)
        return; // the connection stays open and silent
    const QByteArray bytes = answer.wireBytes();
    // Counted before any delay, so a client that gives up while waiting for a late answer is seen
    // as having hung up early.
    connection->expected += bytes.size();
    if (auto* nudge = connection->socket ? connection->socket->findChild<QTimer*>(QStringLiteral("nudge")) : nullptr)
        nudge->start();
    if (answer.delayMs > 0) {
        // The finished bytes are captured, so changing the route during the delay no longer
        // affects this answer.
        QTimer::singleShot(answer.delayMs, this,
                           [this, connection, bytes, answer] { _writeFrom(connection, bytes, 0, answer); });
        return;
    }
    _writeFrom(connection, bytes, 0, answer);
}

void FakeHttpServer::_writeFrom(const std::shared_ptr<Connection>& connection, const QByteArray& bytes, qsizetype from,
                                const FakeAnswer& answer)
{
    QTcpSocket* socket = connection->socket;
    // Checked again for each piece, since the client may have left during the delay or between two
    // pieces. The rest is then dropped.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (answer.trickleBytes <= 0) {
        socket->write(bytes.mid(from));
        _finishAnswer(connection, answer);
        return;
    }
    // Ten bytes with trickleBytes 4 go out as 4, 4 and 2, starting at 0, 4 and 8. The last piece
    // reaches the end and finishes the answer instead of setting another timer.
    const qsizetype piece = qMin<qsizetype>(answer.trickleBytes, bytes.size() - from);
    socket->write(bytes.mid(from, piece));
    if (from + piece >= bytes.size()) {
        _finishAnswer(connection, answer);
        return;
    }
    QTimer::singleShot(answer.trickleIntervalMs, this, [this, connection, bytes, from, piece, answer] {
        _writeFrom(connection, bytes, from + piece, answer);
    });
}

void FakeHttpServer::_finishAnswer(const std::shared_ptr<Connection>& connection, const FakeAnswer& answer)
{
    if (answer.closeAfter) {
        connection->socket->disconnectFromHost(); // after the buffer is written
        // Busy stays set, so a request already in the buffer gets no answer on a connection that
        // is closing.
        return;
    }
    connection->busy = false;
    // When called from within the loop in _process, this inner run takes the remaining whole
    // requests, and the outer loop then finds none or a busy connection.
    _process(connection); // a request that came in the meantime
}

quint16 closedLocalPort()
{
    // A TCP socket bound to a free port that never listens: connections to the port are refused,
    // and nothing else can take it in the meantime (a port merely let go of could be reused by
    // any other test or program running at the same time). Held as long as the application object.
    auto* socket = new QTcpSocket(QCoreApplication::instance());
    // Port 0 asks the system for a free port, whose number is returned; 0 means that binding
    // failed.
    if (!socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress)) {
        delete socket;
        return 0;
    }
    return socket->localPort();
}
