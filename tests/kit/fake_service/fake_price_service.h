#pragma once
// The vendor's price service as routes of a FakeHttpServer on 127.0.0.1, used in-process by
// tests and as the command-line tool tools/price_service_stub. It answers:
//   GET  /revu_desktop/api.php                       the message object (title, url, title2, url2)
//   POST /revu_desktop/instant_sync.php              fetch_all_drugs=1 → the whole catalogue
//   POST /revu_desktop/price_increase.php            lastpricesForFlutter=offset → ≤ 100 increases
//                                                    responseUserForFlutter=account → [{"name": …}]
//   POST /mp/collect                                 analytics events: recorded, 204
//   GET  any other path                              a generated PNG picture ("…missing…": 404)
// Any endpoint's answer can be replaced, held, or spoiled (error status, malformed body, delay,
// no answer); every request is recorded by the server underneath.
#include "fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class FakePriceService : public FakeHttpServer
{
    Q_OBJECT
public:
    enum class Endpoint { Message, Catalogue, PriceIncreases, AccountName, Picture, Analytics };
    using Request = FakeRequest;

    struct Behaviour
    {
        int status = 200;         // answered status
        bool malformed = false;   // a body that is not JSON (or not a picture)
        int delayMs = 0;          // answer after this long
        bool neverAnswer = false; // keep the connection open without an answer
    };

    static inline const QString messagePath = QStringLiteral("/revu_desktop/api.php");
    static inline const QString cataloguePath = QStringLiteral("/revu_desktop/instant_sync.php");
    static inline const QString increasesPath = QStringLiteral("/revu_desktop/price_increase.php");
    static inline const QString analyticsPath = QStringLiteral("/mp/collect");

    explicit FakePriceService(QObject* parent = nullptr);

    // ---- data ----
    void setMessage(const QJsonObject& message);
    void setRawMessage(const QByteArray& body); // exactly this body (any JSON, or none)
    // The catalogue from a CSV file with the 23 columns of druglist (header row first). Integer
    // columns become JSON integers (null when empty or not an integer), the others texts.
    bool loadCatalogueCsv(const QString& path, QString* error = nullptr);
    void setCatalogue(const QJsonArray& rows);
    int catalogueSize() const { return int(_catalogue.size()); }
    const QJsonArray& catalogue() const { return _catalogue; }
    // How many increases the service knows; pages of 100 are cut from them by offset.
    void setIncreaseCount(int count);
    void setAccountName(const QString& name);

    // ---- answers of one endpoint, instead of the canned ones ----
    using FakeHttpServer::setAnswer;
    void setAnswer(Endpoint endpoint, const FakeAnswer& answer);
    void setCatalogueAnswer(const FakeAnswer& answer) { setAnswer(Endpoint::Catalogue, answer); }
    void setAccountAnswer(const FakeAnswer& answer) { setAnswer(Endpoint::AccountName, answer); }
    // The price increases answer for a given `lastpricesForFlutter` offset.
    void setIncreasesAnswer(std::function<FakeAnswer(qint64 offset)> answer);
    using FakeHttpServer::hold;
    void hold(Endpoint endpoint);

    // ---- faults ----
    void setBehaviour(Endpoint endpoint, const Behaviour& behaviour);
    void setBehaviourForAll(const Behaviour& behaviour);

    static Endpoint endpointOf(const FakeRequest& request);
    static QJsonArray increasesPage(int total, int offset);
    // `count` price-increase rows named "drug<n>" from `first`, as a JSON array.
    static QByteArray rowsJson(int first, int count);
    static QByteArray picturePng(const QString& path);
    static QStringList catalogueColumns(); // the 23 columns, original_id … shortage
    static bool isIntegerColumn(const QString& column);

private:
    FakeAnswer _serve(const FakeRequest& request) const;
    FakeAnswer _canned(const FakeRequest& request, Endpoint endpoint) const;

    QByteArray _message;
    QJsonArray _catalogue;
    int _increaseCount = 250;
    QString _accountName = QStringLiteral("صيدلية النور");
    QHash<int, FakeHandler> _answers;
    QHash<int, Behaviour> _behaviours;
};
