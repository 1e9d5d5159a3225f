#pragma once
// Google Analytics 4 Measurement Protocol client: one POST per event, never waited for, every
// failure ends as one "GA4 Error: " debug line. The API secret never reaches a log line.
#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>

class QNetworkAccessManager;

namespace vantel {

using EventParams = QList<QPair<QString, QString>>; // in order

class CustomGA4 : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* clientId = "ctlggpr_bmmmimk_bgzo_smfymd_or_261";
    static constexpr int transferTimeoutMs = 4000; // the answer is awaited at most this long

    // Where events go and with which credentials.
    struct Options
    {
        QString endpoint; // scheme + host, e.g. "https://" + the GA4 host
        QString measurementId;
        QString apiSecret;
        int transferTimeoutMs = CustomGA4::transferTimeoutMs; // the whole request, at most
    };
    // Host, id and secret from the settings.
    static Options optionsFromSettings();

    explicit CustomGA4(QObject* parent = nullptr); // optionsFromSettings()
    explicit CustomGA4(const Options& options, QObject* parent = nullptr);

    const Options& options() const { return _options; }
    // For the events sent from now on.
    void setOptions(const Options& options) { _options = options; }

    void sendEvent(const QString& name, const EventParams& params);

    // The request parts, separated for tests.
    QNetworkRequest buildRequest() const;
    static QByteArray buildBody(const QString& name, const EventParams& params);
    // Replaces the secret (and its URL-encoded form) in any text with "***".
    QString redact(const QString& text) const;

signals:
    void finished(); // one send ended (success or failure) — for tests

private:
    Options _options;
    QNetworkAccessManager* _nam = nullptr;
};

// The process-wide client, created on first use (on the UI thread).
CustomGA4& analytics();

} // namespace vantel
