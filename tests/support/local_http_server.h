#pragma once
// Real HTTP peers on 127.0.0.1 with an ephemeral port, for network tests.
//  - LocalHttpServer answers every request from a table of canned answers (404 when none) and
//    records what it received.
//  - SilentHttpServer accepts connections, reads what comes and never answers a byte.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

class QHttpServer;
class QTcpServer;
class QTcpSocket;

struct RecordedRequest
{
    QByteArray method; // "GET", "POST", …
    QString path;      // decoded path
    QString query;     // the query as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
};

struct CannedAnswer
{
    int status = 200;
    QByteArray contentType; // empty: no Content-Type header
    QByteArray body;
};

class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    bool isListening() const { return _port != 0; }
    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    void setAnswer(const QString& path, const CannedAnswer& answer);
    const QList<RecordedRequest>& requests() const { return _requests; }

signals:
    void requestReceived();

private:
    std::unique_ptr<QHttpServer> _server;
    quint16 _port = 0;
    QHash<QString, CannedAnswer> _answers;
    QList<RecordedRequest> _requests;
};

class SilentHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit SilentHttpServer(QObject* parent = nullptr);
    ~SilentHttpServer() override;

    bool isListening() const { return _port != 0; }
    quint16 port() const { return _port; }
    QString baseUrl() const;

    int connectionCount() const { return _connections; }
    int openConnectionCount() const { return _open; }
    QByteArray received() const { return _received; }

signals:
    void clientConnected();
    void clientDisconnected();

private:
    QTcpServer* _server = nullptr;
    quint16 _port = 0;
    int _connections = 0;
    int _open = 0;
    QByteArray _received;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
quint16 closedLocalPort();
