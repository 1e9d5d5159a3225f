#pragma once
// A small in-process stand-in of the vendor price service for the server-update tests:
// the full catalogue (instant_sync.php) and the price increases / account name (price_increase.php),
// on 127.0.0.1 with an ephemeral port. While it lives, VANTEL_PRICE_SERVICE_URL points at it.
// Requests to a held path wait until release(), so a test can act while a request is under way.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerResponder;

class SyncFakeService : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body = "[]";
    };
    struct Request
    {
        QString path;
        QUrlQuery form; // the decoded form fields
    };

    static constexpr const char* cataloguePath = "/revu_desktop/instant_sync.php";
    static constexpr const char* increasesPath = "/revu_desktop/price_increase.php";

    SyncFakeService();
    ~SyncFakeService() override;

    bool isListening() const { return _port != 0; }
    QString baseUrl() const;

    void setCatalogueAnswer(const Answer& answer) { _catalogue = answer; }
    // The price increases answer for a given `lastpricesForFlutter` offset.
    void setRowsAnswer(std::function<Answer(qint64 offset)> answer) { _rows = std::move(answer); }
    void setAccountAnswer(const Answer& answer) { _account = answer; }

    // Requests to `path` wait unanswered until release().
    void hold(const QString& path) { _heldPath = path; }
    // Answers every waiting request and stops holding.
    void release();
    int waitingCount() const;

    const QList<Request>& requests() const { return _requests; }
    // The values sent in `field` by the requests so far, in order.
    QStringList sent(const QString& field) const;

    // `count` price-increase rows named "drug<n>" from `first`, as a JSON array.
    static QByteArray rowsJson(int first, int count);

signals:
    void requestReceived();

private:
    Answer answerFor(const Request& request) const;

    std::unique_ptr<QHttpServer> _server;
    quint16 _port = 0;
    std::optional<QByteArray> _previousUrl;
    Answer _catalogue;
    std::function<Answer(qint64)> _rows;
    Answer _account;
    QString _heldPath;
    struct Waiting;
    QList<std::shared_ptr<Waiting>> _waiting;
    QList<Request> _requests;
};

// A JSON body from a JSON text literal (keeps test tables readable).
inline SyncFakeService::Answer jsonAnswer(const QByteArray& body, int status = 200)
{
    return {status, "application/json", body};
}
