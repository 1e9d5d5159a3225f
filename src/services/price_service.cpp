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

namespace vantel {

QString ServiceAnswer::text() const { return priceservice::decodeText(body, contentType); }

namespace priceservice {

namespace {

// The Windows Arabic code page: byte 0x80 + i is kWindowsArabic[i], bytes below 0x80 are ASCII.
// Decoded here, not by Qt, whose decoders for named code pages come from ICU, which not every
// build of Qt has (the Windows one does not).
constexpr char16_t kWindowsArabic[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039, 0x0152,
    0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x06A9, 0x2122,
    0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1,
    0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D,
    0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639,
    0x063A, 0x0640, 0x0641, 0x0642, 0x0643, 0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4,
    0x064F, 0x0650, 0x00F7, 0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

bool isWindowsArabic(const QByteArray& charset)
{
    const QByteArray name = charset.toLower();
    return name == "windows-1256" || name == "cp1256" || name == "x-cp1256";
}

QString fromWindowsArabic(const QByteArray& body)
{
    QString text(body.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte < 0x80 ? char16_t(byte) : kWindowsArabic[byte - 0x80]);
    }
    return text;
}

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
                             answer.failure = ServiceAnswer::Failure::Other;
                         } else if (status.isValid() && !transportFailure(reply->error())) {
                             answer.status = status.toInt();
                             answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
                             answer.body = reply->readAll();
                         } else {
                             answer.error = networkError(reply, timeoutMs, *timedOut);
                             answer.failure = *timedOut ? ServiceAnswer::Failure::TimedOut : failureOf(reply->error());
                             if (answer.error.isEmpty())
                                 answer.error = QStringLiteral("no answer");
                         }
                         done(answer);
                     });
}

} // namespace

QString failureSentence(const ServiceAnswer& answer)
{
    using Failure = ServiceAnswer::Failure;
    if (answer.error.isEmpty()) {
        if (answer.status == 200)
            return {};
        return QStringLiteral("رد خادم الأسعار برمز خطأ (%1) بدلاً من البيانات.").arg(answer.status);
    }
    switch (answer.failure) {
    case Failure::Refused:
        return QStringLiteral("رفض خادم الأسعار الاتصال؛ قد يكون متوقفاً الآن. حاول مرة أخرى بعد قليل.");
    case Failure::NotFound:
        return QStringLiteral("تعذر العثور على خادم الأسعار؛ تأكد من اتصال الجهاز بالإنترنت.");
    case Failure::TimedOut:
        return QStringLiteral("لم يرد خادم الأسعار في الوقت المحدد.");
    case Failure::Stalled:
        return QStringLiteral("توقف وصول البيانات من خادم الأسعار فترة طويلة، فأُوقف الاتصال.");
    case Failure::CutOff:
        return QStringLiteral("انقطع الاتصال بخادم الأسعار قبل أن يكتمل الرد.");
    case Failure::Cancelled:
        return QStringLiteral("أُلغي الاتصال بخادم الأسعار.");
    case Failure::Secure:
        return QStringLiteral("تعذر إنشاء اتصال آمن بخادم الأسعار.");
    case Failure::None:
    case Failure::Other:
        break;
    }
    return QStringLiteral("تعذر الوصول إلى خادم الأسعار؛ تأكد من الاتصال بالإنترنت ثم حاول مرة أخرى.");
}

ServiceAnswer::Failure failureOf(int networkError)
{
    using Failure = ServiceAnswer::Failure;
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
        return Failure::Refused;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return Failure::NotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return Failure::TimedOut;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProtocolFailure:
        return Failure::CutOff;
    case QNetworkReply::OperationCanceledError:
        return Failure::Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return Failure::Secure;
    default:
        return Failure::Other;
    }
}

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
    if (isWindowsArabic(charset))
        return fromWindowsArabic(body);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    if (mediaType == "application/json")
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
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

void getMessage(int timeoutMs, QObject* context, Callback done)
{
    send(messageUrl(), nullptr, timeoutMs > 0 ? timeoutMs : messageTimeoutMs, kMessageMaxBytes, context,
         std::move(done));
}

void getMessage(QObject* context, Callback done) { getMessage(messageTimeoutMs, context, std::move(done)); }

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

} // namespace vantel
