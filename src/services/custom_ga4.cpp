#include "services/custom_ga4.h"

#include "services/app_settings.h"
#include "services/price_service.h"
#include "util/debug_log.h"
#include "util/text/json_text.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace vantel {

CustomGA4::Options CustomGA4::optionsFromSettings()
{
    Options options;
    options.endpoint = QStringLiteral("https://") + appsettings::ga4Host();
    options.measurementId = appsettings::ga4MeasurementId();
    options.apiSecret = appsettings::ga4ApiSecret();
    return options;
}

CustomGA4::CustomGA4(QObject* parent)
    : CustomGA4(optionsFromSettings(), parent)
{
}

CustomGA4::CustomGA4(const Options& options, QObject* parent)
    : QObject(parent)
    , _options(options)
    , _nam(&priceservice::network())
{
}

QNetworkRequest CustomGA4::buildRequest() const
{
    // Each value is percent-encoded whole, so that no character of it (&, =, #, +, blanks) can
    // split the query or change what the collector reads.
    QUrl url(_options.endpoint + QStringLiteral("/mp/collect"));
    url.setQuery(QString::fromLatin1(QByteArrayLiteral("measurement_id=") +
                                     QUrl::toPercentEncoding(_options.measurementId) +
                                     QByteArrayLiteral("&api_secret=") + QUrl::toPercentEncoding(_options.apiSecret)),
                 QUrl::StrictMode);
    QNetworkRequest request{url};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The time limit is on the whole request (see sendEvent), not on silence.
    request.setTransferTimeout(0);
    return request;
}

QByteArray CustomGA4::buildBody(const QString& name, const EventParams& params)
{
    // The parameters form an ordered map: a repeated name keeps its first place and its last value.
    EventParams unique;
    for (const auto& param : params) {
        auto it = std::find_if(unique.begin(), unique.end(),
                               [&](const auto& existing) { return existing.first == param.first; });
        if (it != unique.end())
            it->second = param.second;
        else
            unique.append(param);
    }

    // Built by hand: the member order is part of the format, and QJsonObject would sort it.
    QByteArray body;
    body += "{\"client_id\":";
    body += jsontext::quoted(QString::fromLatin1(clientId));
    body += ",\"events\":[{\"name\":";
    body += jsontext::quoted(name);
    body += ",\"params\":{";
    bool first = true;
    for (const auto& [key, value] : unique) {
        if (!first)
            body += ',';
        first = false;
        body += jsontext::quoted(key);
        body += ':';
        body += jsontext::quoted(value);
    }
    body += "}}]}";
    return body;
}

QString CustomGA4::redact(const QString& text) const
{
    // Whatever spelling of the address an error text carries, the secret's query value goes.
    static const QRegularExpression secretValue(QStringLiteral("(api_secret=)[^&#\\s\"'<>]*"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(secretValue, QStringLiteral("\\1***"));
    const QString& secret = _options.apiSecret;
    if (secret.isEmpty())
        return result;
    result.replace(secret, QStringLiteral("***"));
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    if (encoded != secret)
        result.replace(encoded, QStringLiteral("***"), Qt::CaseInsensitive);
    return result;
}

void CustomGA4::sendEvent(const QString& name, const EventParams& params)
{
    if (_options.measurementId.isEmpty() || _options.apiSecret.isEmpty()) {
        const char* missing =
            _options.measurementId.isEmpty()
                ? (_options.apiSecret.isEmpty() ? "measurement id and API secret are" : "measurement id is")
                : "API secret is";
        debuglog::write(
            QStringLiteral("GA4: event \"%1\" not sent, the %2 not configured").arg(name, QLatin1String(missing)));
        return;
    }

    QNetworkReply* reply = _nam->post(buildRequest(), buildBody(name, params));
    const int timeoutMs = _options.transferTimeoutMs;
    const std::shared_ptr<const bool> timedOut = priceservice::limitTotalTime(reply, timeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply, timedOut, timeoutMs] {
        reply->deleteLater();
        // Only a failure to get any answer counts; the status and body are not examined. An
        // answer still arriving when the time is up is no answer either.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (*timedOut) {
            debuglog::write(
                QStringLiteral("GA4 Error: ") +
                redact(QStringLiteral("no answer within %1 ms (%2)").arg(timeoutMs).arg(reply->errorString())));
        } else if (reply->error() != QNetworkReply::NoError && !answered) {
            debuglog::write(QStringLiteral("GA4 Error: ") + redact(reply->errorString()));
        }
        emit finished();
    });
}

CustomGA4& analytics()
{
    // Parented to the application so it goes away with the event loop it uses.
    static QPointer<CustomGA4> instance;
    if (!instance)
        instance = new CustomGA4(QCoreApplication::instance());
    return *instance;
}

} // namespace vantel
