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

using EventParams = QList<QPair<QString, QString>>; // in order

class CustomGA4 : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* clientId = "ctlggpr_bmmmimk_bgzo_smfymd_or_261";
    static constexpr int transferTimeoutMs = 4000; // the answer is awaited at most this long

    // Reads host/id/secret from the settings at construction.
    CustomGA4(QObject* parent = nullptr);

    void sendEvent(const QString& name, const EventParams& params);

    // The request parts, separated for tests.
    QNetworkRequest buildRequest() const;
    static QByteArray buildBody(const QString& name, const EventParams& params);
    // Replaces the secret (and its URL-encoded form) in any text with "***".
    QString redact(const QString& text) const;

    // Tests: use another collection scheme/host (e.g. "http://127.0.0.1:port").
    void setEndpointForTests(const QString& schemeAndHost);
    void setCredentialsForTests(const QString& measurementId, const QString& apiSecret);
    // Tests: a shorter time limit, so a silent server is given up on quickly.
    void setTransferTimeoutForTests(int milliseconds);

signals:
    void finished(); // one send ended (success or failure) — for tests

private:
    QString _endpoint; // "https://" + host
    QString _measurementId;
    QString _apiSecret;
    int _transferTimeoutMs = transferTimeoutMs;
    QNetworkAccessManager* _nam = nullptr;
};

// The process-wide client, created on first use (on the UI thread).
CustomGA4& analytics();
