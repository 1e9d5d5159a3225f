#pragma once
// One HTTP peer on 127.0.0.1 for tests and the local price service tool. It answers each path
// from a table (a fixed answer or a function of the request), falls back to 404, and can also
// misbehave on purpose: hold an answer until released, never answer, send raw bytes (a status
// line of its own, a body shorter than announced), trickle an answer in pieces, or speak TLS
// with a self-signed certificate nobody trusts. Everything it receives is recorded.
//
// It parses requests itself (request line, headers, a Content-Length body) instead of using
// QHttpServer, because the faults above are exactly what a well-behaved server library refuses
// to produce.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QTemporaryDir;

struct FakeRequest
{
    QByteArray method; // "GET", "POST", …
    QString path;      // decoded path
    QString query;     // as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray contentType;

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    QUrlQuery form() const;                          // the body read as application/x-www-form-urlencoded
};

struct FakeAnswer
{
    FakeAnswer() = default;
    FakeAnswer(int status, const QByteArray& contentType, const QByteArray& body)
        : status(status)
        , contentType(contentType)
        , body(body)
    {
    }

    int status = 200;
    QByteArray contentType; // empty: no Content-Type header
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // sent after Content-Type
    qsizetype announcedLength = -1;               // Content-Length to claim; -1: the body's size
    std::optional<QByteArray> raw;                // exactly these bytes instead of an answer built from the above
    bool never = false;                           // keep the connection open and never answer
    bool closeAfter = false;                      // close the connection once the answer is out
    int delayMs = 0;                              // start answering after this long
    int trickleBytes = 0;                         // > 0: write the answer in pieces of this size …
    int trickleIntervalMs = 0;                    // … this far apart

    static FakeAnswer json(const QByteArray& body, int status = 200);
    // Raw bytes on the wire; the connection closes afterwards unless told otherwise.
    static FakeAnswer rawBytes(const QByteArray& bytes, bool closeAfter = true);
    static FakeAnswer hang();
    // An HTTP/1.1 answer as raw bytes: `status` is the whole status ("200 OK"), and the announced
    // length may differ from the body's (a body cut short). Ends with "Connection: close".
    static QByteArray httpBytes(const QByteArray& status, const QByteArray& contentType, const QByteArray& body,
                                qsizetype announcedLength = -1);

    QByteArray wireBytes() const; // what goes on the wire
};

// Rows of test tables can carry whole answers.
Q_DECLARE_METATYPE(FakeAnswer)

// A JSON answer from a JSON text literal (keeps test tables readable).
inline FakeAnswer jsonAnswer(const QByteArray& body, int status = 200) { return FakeAnswer::json(body, status); }

using FakeHandler = std::function<FakeAnswer(const FakeRequest&)>;

class FakeHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1 (`port` 0: any free port). Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    // The same over TLS, with a certificate for 127.0.0.1 made by the openssl command. Returns
    // false, with the reason in `why`, when there is no TLS backend or no openssl command.
    bool startTls(QString* why);
    quint16 port() const { return serverPort(); }
    QString baseUrl() const; // "http://127.0.0.1:<port>" (https with TLS)

    // ---- answers ----
    void setAnswer(const QString& path, const FakeAnswer& answer);
    void setHandler(const QString& path, FakeHandler handler);
    void removeRoute(const QString& path);
    // For paths without a route (default: 404 "not found").
    void setFallback(FakeHandler handler);

    // Requests that match wait unanswered until release(); their answers are made then.
    void hold(const QString& path);
    void holdWhere(std::function<bool(const FakeRequest&)> matches);
    void release(); // answers every waiting request and stops holding
    int waitingCount() const;

    // ---- observation ----
    QList<FakeRequest> requests() const { return _requests; }
    QList<FakeRequest> requestsTo(const QString& path) const;
    void clearRequests() { _requests.clear(); }
    // The values sent in form field `field` by the requests so far, in order.
    QStringList sent(const QString& field) const;
    QByteArray received() const { return _received; } // every byte that arrived (after decryption)
    int connectionCount() const { return _connections; }
    int openConnectionCount() const { return int(_open.size()); }
    // A client closed its connection before it had taken a whole answer.
    bool clientHungUpEarly() const { return _hungUpEarly; }

signals:
    void requestReceived(const FakeRequest& request);
    void clientConnected();
    void clientDisconnected();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Connection;
    struct Waiting;
    void _attach(QTcpSocket* socket);
    void _read(const std::shared_ptr<Connection>& connection);
    void _process(const std::shared_ptr<Connection>& connection);
    FakeAnswer _answerFor(const FakeRequest& request) const;
    void _deliver(const std::shared_ptr<Connection>& connection, const FakeAnswer& answer);
    void _writeFrom(const std::shared_ptr<Connection>& connection, const QByteArray& bytes, qsizetype from,
                    const FakeAnswer& answer);
    void _finishAnswer(const std::shared_ptr<Connection>& connection, const FakeAnswer& answer);

    QHash<QString, FakeHandler> _routes;
    FakeHandler _fallback;
    std::function<bool(const FakeRequest&)> _holds;
    std::vector<Waiting> _waiting;
    QList<FakeRequest> _requests;
    QByteArray _received;
    QHash<QTcpSocket*, std::shared_ptr<Connection>> _open;
    int _connections = 0;
    bool _hungUpEarly = false;
    bool _tls = false;
    std::unique_ptr<QTemporaryDir> _certificateDir;
    QSslKey _key;
    QSslCertificate _certificate;
};

// A port on 127.0.0.1 where nothing listens (connections are refused), kept so for the rest of
// the process.
quint16 closedLocalPort();
