/*
 * Serves two routes on loopback and points VANTEL_PRICE_SERVICE_URL at them while the object
 * lives, so the tested code must read that variable after construction. Each request is parsed as
 * a form and recorded, then either answered through answerFor() or, if its path is held, parked
 * until release(). requestReceived is emitted for parked requests too, which lets a test wait for
 * one to arrive before releasing it.
 */
#include "sync_fake_service.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

// A parked request and the means to answer it. The responder can be moved but not
// default-constructed, so the optional lets the struct exist before it is filled.
struct SyncFakeService::Waiting
{
    Request request;
    std::optional<QHttpServerResponder> responder;
};

namespace {

void respond(QHttpServerResponder& responder, const SyncFakeService::Answer& answer)
{
    const auto status = QHttpServerResponder::StatusCode(answer.status);
    if (answer.contentType.isEmpty())
        responder.write(answer.body, {}, status);
    else
        responder.write(answer.body, {{QByteArrayLiteral("Content-Type"), answer.contentType}}, status);
}

} // namespace

SyncFakeService::SyncFakeService()
    : _server(std::make_unique<QHttpServer>())
{
    // Until replaced, every offset gets a default Answer and the account request an empty JSON
    // list.
    _rows = [](qint64) { return Answer{}; };
    _account = jsonAnswer("[]");
    const auto handle = [this](const QString& path, const QHttpServerRequest& request,
                               QHttpServerResponder&& responder) {
        // Forms write a space as "+", which QUrlQuery leaves alone. Replacing it before decoding
        // keeps an escaped plus intact: "a+b%2Bc" is read as "a b+c".
        Request r{path, QUrlQuery(QString::fromUtf8(request.body()).replace(QLatin1Char('+'), QLatin1Char(' ')))};
        _requests.append(r);
        if (!_heldPath.isEmpty() && path == _heldPath) {
            auto waiting = std::make_shared<Waiting>();
            waiting->request = r;
            // Moving the responder out of the handler leaves the request unanswered after the
            // handler returns.
            waiting->responder.emplace(std::move(responder));
            _waiting.append(waiting);
        } else {
            respond(responder, answerFor(r));
        }
        emit requestReceived();
    };
    _server->route(QString::fromLatin1(cataloguePath),
                   [handle](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                       handle(QString::fromLatin1(cataloguePath), request, std::move(responder));
                   });
    _server->route(QString::fromLatin1(increasesPath),
                   [handle](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                       handle(QString::fromLatin1(increasesPath), request, std::move(responder));
                   });
    _port = _server->listen(QHostAddress::LocalHost, 0);
    if (qEnvironmentVariableIsSet("VANTEL_PRICE_SERVICE_URL"))
        _previousUrl = qgetenv("VANTEL_PRICE_SERVICE_URL");
    // Must come after listen(), because baseUrl() contains the port.
    qputenv("VANTEL_PRICE_SERVICE_URL", baseUrl().toUtf8());
}

SyncFakeService::~SyncFakeService()
{
    // Parked responders are dropped while the server still exists; members are destroyed only
    // after this body.
    _waiting.clear();
    if (_previousUrl)
        qputenv("VANTEL_PRICE_SERVICE_URL", *_previousUrl);
    else
        qunsetenv("VANTEL_PRICE_SERVICE_URL");
}

QString SyncFakeService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

void SyncFakeService::release()
{
    _heldPath.clear();
    // The list is emptied before any reply is written. Answers are worked out now, not on arrival,
    // so one set while a request was parked is the one it gets.
    const auto waiting = std::exchange(_waiting, {});
    for (const auto& w : waiting)
        respond(*w->responder, answerFor(w->request));
}

int SyncFakeService::waitingCount() const { return int(_waiting.size()); }

QStringList SyncFakeService::sent(const QString& field) const
{
    QStringList values;
    for (const Request& r : _requests) {
        // Requests without the field are skipped, while a field sent empty adds an empty string.
        // Values keep the order of arrival.
        if (r.form.hasQueryItem(field))
            values << r.form.queryItemValue(field, QUrl::FullyDecoded);
    }
    return values;
}

QByteArray SyncFakeService::rowsJson(int first, int count)
{
    QByteArray json = "[";
    // Names continue from first, but prices restart on each call: rowsJson(5, 2) gives drug5 at 20
    // (old 10) and drug6 at 21 (old 11). A count of 0 gives "[]".
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += QStringLiteral(
                    R"({"name":"drug%1","arabic":"دواء %1","price":"%2","oldprice":"%3","Date_updated":"1700000000"})")
                    .arg(first + i)
                    .arg(20 + i)
                    .arg(10 + i)
                    .toUtf8();
    }
    return json + "]";
}

SyncFakeService::Answer SyncFakeService::answerFor(const Request& request) const
{
    // The catalogue is chosen by path alone, whatever the form holds; the other answers depend on
    // which field is present.
    if (request.path == QLatin1String(cataloguePath))
        return _catalogue;
    // An offset that is not a number is passed on as 0.
    if (request.form.hasQueryItem(QStringLiteral("lastpricesForFlutter")))
        return _rows(request.form.queryItemValue(QStringLiteral("lastpricesForFlutter")).toLongLong());
    if (request.form.hasQueryItem(QStringLiteral("responseUserForFlutter")))
        return _account;
    return {400, "text/plain", "unknown form"};
}
