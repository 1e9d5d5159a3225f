#pragma once
// A local stand-in of the vendor's price service on 127.0.0.1, used in-process by tests and
// as the command-line tool tools/price_service_stub. It answers:
//   GET  /revu_desktop/api.php                       the message object (title, url, title2, url2)
//   POST /revu_desktop/instant_sync.php              fetch_all_drugs=1 → the whole catalogue
//   POST /revu_desktop/price_increase.php            lastpricesForFlutter=offset → ≤ 100 increases
//                                                    responseUserForFlutter=account → [{"name": …}]
//   POST /mp/collect                                 analytics events: recorded, 204
//   GET  any other path                              a generated PNG picture ("…missing…": 404)
// Every request is recorded. Faults (error status, malformed body, delay, no answer) can be
// switched on for one endpoint or for all.
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

class QTcpSocket;

class FakePriceService : public QAbstractHttpServer
{
    Q_OBJECT
public:
    enum class Endpoint { Message, Catalogue, PriceIncreases, AccountName, Picture, Analytics };

    struct Behaviour
    {
        int status = 200;         // answered status
        bool malformed = false;   // a body that is not JSON (or not a picture)
        int delayMs = 0;          // answer after this long
        bool neverAnswer = false; // keep the connection open without an answer
    };

    struct Request
    {
        QByteArray method;
        QString path;
        QString query; // as sent, without "?"
        QByteArray body;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> headers;
        QUrlQuery form() const; // the body read as application/x-www-form-urlencoded
    };

    explicit FakePriceService(QObject* parent = nullptr);

    // Listens on 127.0.0.1 (`port` 0: any free port). Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // ---- data ----
    void setMessage(const QJsonObject& message);
    void setRawMessage(const QByteArray& body); // exactly this body (any JSON, or none)
    // The catalogue from a CSV file with the 23 columns of druglist (header row first). Integer
    // columns become JSON integers (null when empty or not an integer), the others texts.
    bool loadCatalogueCsv(const QString& path, QString* error = nullptr);
    void setCatalogue(const QJsonArray& rows);
    int catalogueSize() const { return int(_catalogue.size()); }
    // How many increases the service knows; pages of 100 are cut from them by offset.
    void setIncreaseCount(int count);
    void setAccountName(const QString& name);

    // ---- faults ----
    void setBehaviour(Endpoint endpoint, const Behaviour& behaviour);
    void setBehaviourForAll(const Behaviour& behaviour);

    // ---- observation ----
    QList<Request> requests() const { return _requests; }
    QList<Request> requestsTo(const QString& path) const;
    void clearRequests() { _requests.clear(); }

    static QJsonArray increasesPage(int total, int offset);
    static QByteArray picturePng(const QString& path);
    static QStringList catalogueColumns(); // the 23 columns, original_id … shortage
    static bool isIntegerColumn(const QString& column);

signals:
    void requestReceived(const FakePriceService::Request& request);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
    };
    Answer _answer(const Request& request, Endpoint endpoint) const;
    Endpoint _endpointOf(const Request& request) const;

    quint16 _port = 0;
    QByteArray _message;
    QJsonArray _catalogue;
    int _increaseCount = 250;
    QString _accountName = QStringLiteral("صيدلية النور");
    QHash<int, Behaviour> _behaviours;
    QList<Request> _requests;
};
