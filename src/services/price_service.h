#pragma once
// The vendor's price service: the one place that builds its requests and decodes its answers.
// Answers are delivered on the thread of `context` and dropped when `context` is gone.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vantel {

struct ServiceAnswer
{
    // Why no answer came, for the sentence the user reads (the English `error` goes to the log).
    enum class Failure { None, Refused, NotFound, TimedOut, Stalled, CutOff, Cancelled, Secure, Other };

    int status = 0;  // HTTP status; 0 when no answer came
    QByteArray body; // raw body
    QByteArray contentType;
    QString error; // network-level error text (redacted), empty when an answer came
    Failure failure = Failure::None;
    bool ok() const { return error.isEmpty() && status == 200; }
    // The body decoded by the POST charset rule (charset named → that; application/json → UTF-8;
    // any other type without charset → ISO-8859-1).
    QString text() const;
};

namespace priceservice {

using Callback = std::function<void(const ServiceAnswer&)>;

QUrl baseUrl();
QUrl messageUrl();       // GET base + "/revu_desktop/api.php"
QUrl instantSyncUrl();   // POST base + "/revu_desktop/instant_sync.php"
QUrl priceIncreaseUrl(); // POST base + "/revu_desktop/price_increase.php"
// Picture address: "" img → invalid QUrl (no request); "http…" → img itself; else
// base + "/" + img with one leading "/" removed.
QUrl pictureUrl(const QString& img);
// application/x-www-form-urlencoded UTF-8 body of one field.
QByteArray formBody(const QString& field, const QString& value);
QString decodeText(const QByteArray& body, const QByteArray& contentType);

// The Arabic sentence for an answer that did not come (`error` set), or for a status other than
// 200; empty for a good answer. Never the English words of the network layer.
QString failureSentence(const ServiceAnswer& answer);
// The kind of a network failure Qt reports.
ServiceAnswer::Failure failureOf(int networkError);

// How long the full-catalogue transfer may go without receiving a byte before it is given up.
inline constexpr int catalogueStallLimitMs = 60000;

// Time limit of the dashboard message request, on the whole request (a server that keeps sending
// a byte now and then does not hold it open); the other requests have none.
inline constexpr int messageTimeoutMs = 5000;

// The shared network access manager of the UI thread.
QNetworkAccessManager& network();

// Aborts `reply` once `milliseconds` have passed since this call, however much it is still
// receiving; the answer tells whether that happened (read it once the reply has finished).
// A limit of 0 or less sets none.
std::shared_ptr<const bool> limitTotalTime(QNetworkReply* reply, int milliseconds);

// Given up after `timeoutMs` (0 or less: messageTimeoutMs).
void getMessage(int timeoutMs, QObject* context, Callback done);
void getMessage(QObject* context, Callback done);                         // messageTimeoutMs
void fetchAllDrugs(QObject* context, Callback done);                      // no limit
void fetchPriceIncreases(qint64 offset, QObject* context, Callback done); // no limit
void fetchAccountName(qint64 account, QObject* context, Callback done);   // no limit
void fetchPicture(const QString& img, QObject* context, Callback done);   // img must not be empty

} // namespace priceservice

} // namespace vantel
