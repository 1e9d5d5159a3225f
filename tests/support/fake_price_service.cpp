/*
 * Serves canned answers to the price client's HTTP requests from data held in memory, so tests
 * need no real server. A request is first recorded and announced, then matched to an endpoint by
 * its path, and from there answered with the current catalogue, message, price increases, account
 * name or a drawn picture. The setters only replace stored state that is read when a later request
 * is answered, so they can be called between requests. A behaviour stored per endpoint can
 * override, spoil, delay or withhold the normal answer. Listening must have started before the
 * base address is of use, because the address is built from the port obtained there.
 */
#include "fake_price_service.h"

#include <QBuffer>
#include <QFile>
#include <QHttpServerRequest>
#include <QImage>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Compared with the whole request path, without the query; a path equal to none of these four is
// treated as a picture.
const QString messagePath = QStringLiteral("/revu_desktop/api.php");
const QString syncPath = QStringLiteral("/revu_desktop/instant_sync.php");
const QString increasePath = QStringLiteral("/revu_desktop/price_increase.php");
const QString analyticsPath = QStringLiteral("/mp/collect");

// Clients go by the number, so a status without a case, such as the 405 used below, simply gets
// the phrase "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Rows of a CSV text: "," between fields, double quotes around fields that need them, doubled
// quotes inside, CR LF (or LF) between rows.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // True once the current row has begun, which tells a last row without a line break from the
    // nothing that follows a final line break: "a,b" and "a,b\n" both give one row.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A quote inside a quoted field counts as text only when a second one follows, and
                // both are consumed: "a""b" in quotes reads as a"b. A single one ends the quoted
                // part.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is one row end; without skipping the LF, each such line would be followed by
            // an extra row with one empty field.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

} // namespace

QUrlQuery FakePriceService::Request::form() const
{
    QString text = QString::fromUtf8(body);
    // Form encoding writes a blank as "+", which QUrlQuery leaves as it is. A real plus sign
    // arrives as %2B and is not touched, so this has to happen before the text is parsed.
    text.replace(QLatin1Char('+'), QStringLiteral("%20"));
    return QUrlQuery(text);
}

FakePriceService::FakePriceService(QObject* parent)
    : QAbstractHttpServer(parent)
{
    setMessage(QJsonObject{
        {QStringLiteral("title"), QStringLiteral("عروض اليوم: أسعار محدثة لأكثر من ألف صنف")},
        {QStringLiteral("url"), QStringLiteral("https://example.com/offers")},
        {QStringLiteral("title2"), QStringLiteral("تحميل أحدث إصدار للبرنامج")},
        {QStringLiteral("url2"), QStringLiteral("https://example.com/download")},
    });
}

quint16 FakePriceService::start(quint16 port)
{
    // Bound to the loopback address only. With port 0 the system picks a free one, and listen()
    // returns the port really in use, or 0 if it failed.
    _port = listen(QHostAddress::LocalHost, port);
    return _port;
}

QString FakePriceService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

void FakePriceService::setMessage(const QJsonObject& message)
{
    _message = QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// The bytes are served unchecked, so a body that is not valid JSON can be sent with status 200.
void FakePriceService::setRawMessage(const QByteArray& body) { _message = body; }

QStringList FakePriceService::catalogueColumns()
{
    // The order matters: CSV fields are matched to these names by position, and the file's header
    // row is not consulted.
    static const QStringList columns{
        QStringLiteral("original_id"),  QStringLiteral("name"),         QStringLiteral("arabic"),
        QStringLiteral("oldprice"),     QStringLiteral("price"),        QStringLiteral("active"),
        QStringLiteral("img"),          QStringLiteral("description"),  QStringLiteral("company"),
        QStringLiteral("dosage_form"),  QStringLiteral("units"),        QStringLiteral("barcode"),
        QStringLiteral("route"),        QStringLiteral("pharmacology"), QStringLiteral("sold_times"),
        QStringLiteral("Date_updated"), QStringLiteral("cosmo"),        QStringLiteral("barcode2"),
        QStringLiteral("qrcode"),       QStringLiteral("uses"),         QStringLiteral("dose"),
        QStringLiteral("custom"),       QStringLiteral("shortage"),
    };
    return columns;
}

bool FakePriceService::isIntegerColumn(const QString& column)
{
    // These columns go out as JSON numbers or null; the others, prices included, stay strings.
    static const QStringList integers{QStringLiteral("original_id"), QStringLiteral("units"),
                                      QStringLiteral("sold_times"),  QStringLiteral("cosmo"),
                                      QStringLiteral("custom"),      QStringLiteral("shortage")};
    return integers.contains(column);
}

// If the file cannot be opened, the previous catalogue stays in place and `error`, which may be
// null, receives the reason.
bool FakePriceService::loadCatalogueCsv(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(file.readAll()));
    const QStringList columns = catalogueColumns();
    QJsonArray catalogue;
    for (qsizetype r = 1; r < rows.size(); ++r) { // row 0 is the header
        const QStringList& fields = rows.at(r);
        // Drops blank lines, which parse as a single empty field, and stubs too short to hold a
        // name and its Arabic form.
        if (fields.size() < 3)
            continue;
        QJsonObject object;
        for (int c = 0; c < columns.size(); ++c) {
            const QString value = c < fields.size() ? fields.at(c) : QString();
            if (isIntegerColumn(columns.at(c))) {
                bool ok = false;
                // Text that is not a whole number, such as "" or "2.0", becomes null rather than
                // 0.
                const qint64 number = value.trimmed().toLongLong(&ok);
                object.insert(columns.at(c), ok ? QJsonValue(number) : QJsonValue());
            } else {
                // An empty field stays an empty string, while a column the row is too short to
                // have becomes null.
                object.insert(columns.at(c), c < fields.size() ? QJsonValue(value) : QJsonValue());
            }
        }
        catalogue.append(object);
    }
    _catalogue = catalogue;
    return true;
}

void FakePriceService::setCatalogue(const QJsonArray& rows) { _catalogue = rows; }

void FakePriceService::setIncreaseCount(int count) { _increaseCount = qMax(0, count); }

void FakePriceService::setAccountName(const QString& name) { _accountName = name; }

void FakePriceService::setBehaviour(Endpoint endpoint, const Behaviour& behaviour)
{
    _behaviours.insert(int(endpoint), behaviour);
}

void FakePriceService::setBehaviourForAll(const Behaviour& behaviour)
{
    // Analytics is not in this list and keeps its own behaviour; use setBehaviour() to change it.
    for (Endpoint e :
         {Endpoint::Message, Endpoint::Catalogue, Endpoint::PriceIncreases, Endpoint::AccountName, Endpoint::Picture})
        setBehaviour(e, behaviour);
}

QList<FakePriceService::Request> FakePriceService::requestsTo(const QString& path) const
{
    QList<Request> matching;
    for (const Request& r : _requests) {
        if (r.path == path)
            matching.append(r);
    }
    return matching;
}

QJsonArray FakePriceService::increasesPage(int total, int offset)
{
    // The same offset always gives the same rows: a fixed list of `total` increases, newest first.
    QJsonArray page;
    constexpr qint64 newest = 1735732800; // 2025-01-01 12:00 UTC
    // A page has at most 100 rows: with a total of 250, offset 200 gives the last 50 and offset
    // 250 gives an empty array.
    for (int i = qMax(0, offset); i < qMin(total, offset + 100); ++i) {
        const int old = 10 + (i * 37) % 490;
        // The rise is at least 2 and at most 11, so the new price is above the old one in each
        // row. For i = 3 the old price is 10 + 111 = 121 and the new one 121 + 2 + 4.5 = 127.5.
        const double now = old + 2 + (i % 7) * 1.5;
        // Prices and the date are sent as strings. Each row is one hour older than the one before,
        // so row 24 lies a full day behind row 0.
        page.append(QJsonObject{
            {QStringLiteral("name"), QStringLiteral("medicine %1").arg(i + 1, 3, 10, QLatin1Char('0'))},
            {QStringLiteral("arabic"), QStringLiteral("دواء رقم %1").arg(i + 1)},
            {QStringLiteral("price"), QString::number(now)},
            {QStringLiteral("oldprice"), QString::number(old)},
            {QStringLiteral("Date_updated"), QString::number(newest - qint64(i) * 3600)},
        });
    }
    return page;
}

QByteArray FakePriceService::picturePng(const QString& path)
{
    // A pack drawn in a colour of its own per path, so different medicines look different.
    const uint seed = qHash(path);
    const QColor base = QColor::fromHsv(int(seed % 360), 140, 210);
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, base.lighter(160));
    sky.setColorAt(1, base.lighter(115));
    // The image starts with undefined pixels, so this fill has to cover all of it before anything
    // else is drawn.
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(40, 50, 240, 140), 14, 14);
    p.setBrush(base);
    p.drawRect(QRectF(40, 150, 240, 18));
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(110, 80, 100, 40), 20, 20);
    p.setBrush(base.darker(120));
    p.drawPath(capsule);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(160, 80, 2, 40));
    // Painting must be finished before the image is saved.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

FakePriceService::Endpoint FakePriceService::_endpointOf(const Request& request) const
{
    if (request.path == messagePath)
        return Endpoint::Message;
    if (request.path == syncPath)
        return Endpoint::Catalogue;
    // Two kinds of request share this path and differ only in a form field of the body.
    if (request.path == increasePath)
        return request.form().hasQueryItem(QStringLiteral("responseUserForFlutter")) ? Endpoint::AccountName
                                                                                     : Endpoint::PriceIncreases;
    if (request.path == analyticsPath)
        return Endpoint::Analytics;
    return Endpoint::Picture;
}

// Gives the endpoint's regular answer, including its refusals of a wrong method or form; the
// configured behaviour is applied afterwards by handleRequest().
FakePriceService::Answer FakePriceService::_answer(const Request& request, Endpoint endpoint) const
{
    const QByteArray json = "application/json; charset=utf-8";
    const QUrlQuery form = request.form();
    switch (endpoint) {
    case Endpoint::Message:
        if (request.method != "GET")
            return {405, {}, "text/plain"};
        // Labelled as a typical script answer; the client reads it as UTF-8 regardless.
        return {200, _message, "text/html"};
    case Endpoint::Catalogue:
        if (request.method != "POST" || form.queryItemValue(QStringLiteral("fetch_all_drugs")) != QLatin1String("1"))
            return {400, "[]", json};
        return {200, QJsonDocument(_catalogue).toJson(QJsonDocument::Compact), json};
    case Endpoint::PriceIncreases: {
        bool ok = false;
        const int offset = form.queryItemValue(QStringLiteral("lastpricesForFlutter")).toInt(&ok);
        // A missing or non-numeric offset is refused rather than read as the first page.
        if (request.method != "POST" || !ok)
            return {400, "[]", json};
        return {200, QJsonDocument(increasesPage(_increaseCount, offset)).toJson(QJsonDocument::Compact), json};
    }
    case Endpoint::AccountName:
        if (request.method != "POST")
            return {400, "[]", json};
        return {200,
                QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("name"), _accountName}}})
                    .toJson(QJsonDocument::Compact),
                json};
    case Endpoint::Analytics:
        return {204, {}, {}};
    case Endpoint::Picture:
        if (request.method != "GET")
            return {405, {}, "text/plain"};
        // Lets a test ask for a picture that does not exist just by choosing its path.
        if (request.path.contains(QLatin1String("missing")))
            return {404, "not found", "text/plain"};
        return {200, picturePng(request.path), "image/png"};
    }
    return {404, {}, "text/plain"};
}

bool FakePriceService::handleRequest(const QHttpServerRequest& httpRequest, QTcpSocket* socket)
{
    Request request;
    switch (httpRequest.method()) {
    case QHttpServerRequest::Method::Get:
        request.method = "GET";
        break;
    case QHttpServerRequest::Method::Post:
        request.method = "POST";
        break;
    default:
        request.method = "OTHER";
        break;
    }
    request.path = httpRequest.url().path();
    request.query = httpRequest.url().query(QUrl::FullyEncoded);
    request.body = httpRequest.body();
    request.headers = httpRequest.headers();
    for (const auto& header : request.headers) {
        // Header names are case-insensitive in HTTP.
        if (header.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            request.contentType = header.second;
    }
    _requests.append(request);
    // Emitted before the behaviour is looked up, so a directly connected slot can still change how
    // this very request is answered. Requests that will get no answer are recorded and announced
    // too.
    emit requestReceived(request);

    const Endpoint endpoint = _endpointOf(request);
    const Behaviour behaviour = _behaviours.value(int(endpoint));
    // Returning true tells the server the request is taken care of, so missingHandler() is not
    // called for it.
    if (behaviour.neverAnswer)
        return true; // the connection stays open and silent

    Answer answer = _answer(request, endpoint);
    // A status other than 200 replaces the whole answer and wins over `malformed`. Spoiling
    // applies only to answers that would have succeeded, so a regular 400 or 404 keeps its body.
    if (behaviour.status != 200)
        answer = {behaviour.status, "{\"error\":\"failure\"}", "application/json; charset=utf-8"};
    else if (behaviour.malformed && answer.status == 200)
        answer.body =
            endpoint == Endpoint::Picture ? QByteArray("this is not a picture") : QByteArray("{\"title\": \"cut off");

    // The answer is written by hand, so that it can also be sent later without holding on to
    // any object of the server's request handling.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty())
        bytes += "Content-Type: " + answer.contentType + "\r\n";
    // The length is counted in bytes and taken after any replacement of the body, so a spoiled
    // answer is still complete as HTTP and fails only when its content is read.
    bytes += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
    // The client may disconnect during a delay; the guarded pointer then becomes null and nothing
    // is written. The bytes are captured by value because the local variables are gone by then.
    QPointer<QTcpSocket> target(socket);
    const auto send = [target, bytes] {
        if (target && target->state() == QAbstractSocket::ConnectedState)
            target->write(bytes);
    };
    // The delay does not block the event loop, so other requests are answered meanwhile. With
    // `this` as context, a pending answer is dropped when the service is destroyed.
    if (behaviour.delayMs > 0)
        QTimer::singleShot(behaviour.delayMs, this, send);
    else
        send();
    return true;
}

void FakePriceService::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    // The explicit zero length tells the client that the answer is complete while the connection
    // stays open.
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
}
