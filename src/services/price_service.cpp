#include "services/price_service.h"

#include "services/app_settings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

QString ServiceAnswer::text() const { return priceservice::decodeText(body, contentType); }

namespace priceservice {

namespace {

int messageTimeout = messageTimeoutMs;

QUrl serviceUrl(const QString& path) { return QUrl(appsettings::priceServiceUrl() + path); }

// The Content-Type value split into the lower-case media type and its charset parameter.
void parseContentType(const QByteArray& contentType, QByteArray& mediaType, QByteArray& charset)
{
    const QList<QByteArray> parts = contentType.split(';');
    mediaType = parts.value(0).trimmed().toLower();
    charset.clear();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        charset = value.trimmed();
    }
}

QString networkError(QNetworkReply* reply, int timeoutMs, bool timedOut)
{
    if (timedOut)
        return QStringLiteral("no answer within %1 ms (%2)").arg(timeoutMs).arg(reply->errorString());
    return reply->errorString();
}

void deliverLater(QObject* context, Callback done, ServiceAnswer answer)
{
    QTimer::singleShot(0, context, [done = std::move(done), answer = std::move(answer)] { done(answer); });
}

// The longest answer a request takes in; a longer one is cut off and reported as a failure, so
// that a broken or hostile server cannot make the program read and parse without end on the UI
// thread. The full catalogue has no such limit: it is parsed away from the UI thread.
constexpr qint64 kNoLimit = 0;
constexpr qint64 kMessageMaxBytes = qint64(1) << 20;         // four short texts
constexpr qint64 kPriceIncreasesMaxBytes = qint64(16) << 20; // 100 rows, or one name
constexpr qint64 kPictureMaxBytes = qint64(16) << 20;

// A failure below HTTP: the connection refused, dropped part-way through the body, a time limit,
// TLS, a proxy, or a reply that breaks the protocol. Even when a status line came first, the body
// is then incomplete and is no answer.
bool transportFailure(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

void send(const QUrl& url, const QByteArray* formData, int timeoutMs, qint64 maxBytes, QObject* context, Callback done)
{
    Q_ASSERT(context);
    QNetworkRequest request(url);
    if (formData)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    // No transfer timeout: it only measures silence, and bytes trickling in would reset it.
    request.setTransferTimeout(0);

    QNetworkAccessManager& nam = network();
    QNetworkReply* reply = formData ? nam.post(request, *formData) : nam.get(request);
    const std::shared_ptr<const bool> timedOut = limitTotalTime(reply, timeoutMs);

    // The answer goes to `context` only. When it is destroyed first, the request is abandoned;
    // the callback is cut off before the abort, which would otherwise report to a dying object.
    QObject::connect(context, &QObject::destroyed, reply, [reply, context] {
        QObject::disconnect(reply, nullptr, context, nullptr);
        reply->abort();
        reply->deleteLater();
    });
    auto tooLarge = std::make_shared<bool>(false);
    if (maxBytes > 0) {
        // The body is received on Qt's own network thread: without a bounded buffer it could
        // take in the whole oversized answer before the abort below gets there. A little room
        // above the limit lets an answer without a length show that it is too long. The check
        // runs on the headers and on every arrival of data (downloadProgress is rate-limited and
        // may never come again once the full buffer stops the download).
        reply->setReadBufferSize(maxBytes + (qint64(64) << 10));
        const auto check = [reply, maxBytes, tooLarge] {
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (*tooLarge || (announced <= maxBytes && reply->bytesAvailable() <= maxBytes))
                return;
            *tooLarge = true;
            reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, check);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, check);
    }
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, timeoutMs, maxBytes, tooLarge, timedOut, done = std::move(done)] {
                         reply->deleteLater();
                         ServiceAnswer answer;
                         const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         if (*tooLarge) {
                             answer.error = QStringLiteral("the answer is larger than %1 bytes").arg(maxBytes);
                         } else if (status.isValid() && !transportFailure(reply->error())) {
                             answer.status = status.toInt();
                             answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
                             answer.body = reply->readAll();
                         } else {
                             answer.error = networkError(reply, timeoutMs, *timedOut);
                             if (answer.error.isEmpty())
                                 answer.error = QStringLiteral("no answer");
                         }
                         done(answer);
                     });
}

} // namespace

QUrl baseUrl() { return QUrl(appsettings::priceServiceUrl()); }

QUrl messageUrl() { return serviceUrl(QStringLiteral("/revu_desktop/api.php")); }

QUrl instantSyncUrl() { return serviceUrl(QStringLiteral("/revu_desktop/instant_sync.php")); }

QUrl priceIncreaseUrl() { return serviceUrl(QStringLiteral("/revu_desktop/price_increase.php")); }

QUrl pictureUrl(const QString& img)
{
    if (img.isEmpty())
        return {};
    if (img.startsWith(QLatin1String("http")))
        return QUrl(img);
    const QString path = img.startsWith(QLatin1Char('/')) ? img.mid(1) : img;
    return QUrl(appsettings::priceServiceUrl() + QLatin1Char('/') + path);
}

QByteArray formBody(const QString& field, const QString& value)
{
    // HTML form encoding: letters, digits and "*-._" stay, a blank becomes "+", the rest is
    // percent-encoded UTF-8.
    const auto encode = [](const QString& text) {
        QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArrayLiteral(" *"), QByteArrayLiteral("~"));
        encoded.replace(' ', '+');
        return encoded;
    };
    return encode(field) + '=' + encode(value);
}

QString decodeText(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray mediaType;
    QByteArray charset;
    parseContentType(contentType, mediaType, charset);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    if (mediaType == "application/json")
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

void setMessageTimeoutForTests(int milliseconds)
{
    messageTimeout = milliseconds > 0 ? milliseconds : messageTimeoutMs;
}

QNetworkAccessManager& network()
{
    // One manager for the whole UI thread, parented to the application.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

std::shared_ptr<const bool> limitTotalTime(QNetworkReply* reply, int milliseconds)
{
    auto timedOut = std::make_shared<bool>(false);
    if (milliseconds <= 0)
        return timedOut;
    // Parented to the reply: gone with it, so a finished request is never aborted late.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        if (reply->isFinished())
            return;
        *timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(milliseconds);
    return timedOut;
}

void getMessage(QObject* context, Callback done)
{
    send(messageUrl(), nullptr, messageTimeout, kMessageMaxBytes, context, std::move(done));
}

void fetchAllDrugs(QObject* context, Callback done)
{
    const QByteArray body = formBody(QStringLiteral("fetch_all_drugs"), QStringLiteral("1"));
    send(instantSyncUrl(), &body, 0, kNoLimit, context, std::move(done));
}

void fetchPriceIncreases(qint64 offset, QObject* context, Callback done)
{
    const QByteArray body = formBody(QStringLiteral("lastpricesForFlutter"), QString::number(offset));
    send(priceIncreaseUrl(), &body, 0, kPriceIncreasesMaxBytes, context, std::move(done));
}

void fetchAccountName(qint64 account, QObject* context, Callback done)
{
    const QByteArray body = formBody(QStringLiteral("responseUserForFlutter"), QString::number(account));
    send(priceIncreaseUrl(), &body, 0, kPriceIncreasesMaxBytes, context, std::move(done));
}

void fetchPicture(const QString& img, QObject* context, Callback done)
{
    const QUrl url = pictureUrl(img);
    if (!url.isValid() || url.isEmpty()) {
        // No address, no request; the caller still hears back, as with any failure.
        ServiceAnswer answer;
        answer.error = QStringLiteral("no picture address");
        deliverLater(context, std::move(done), std::move(answer));
        return;
    }
    send(url, nullptr, 0, kPictureMaxBytes, context, std::move(done));
}

} // namespace priceservice
