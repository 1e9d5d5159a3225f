/*
 * Plays a medicine price service for a client under test, on top of the HTTP server base class.
 * The constructor makes _serve the fallback, so a request whose path has no route of its own is
 * sorted into an endpoint by its path and, for one shared path, by a form field. The answer then
 * comes from a replacement set by the test or from _canned, which builds it from the stored
 * message, catalogue, increase count and account name. Behaviour set for that endpoint is applied
 * last and can turn the answer into a failure, a broken body, a late answer or silence. Setters
 * take effect on answers made after them.
 */
#include "fake_price_service.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Rows of a CSV text: "," between fields, double quotes around fields that need them, doubled
// quotes inside, CR LF (or LF) between rows.
QList<QStringList> parseCsv(const QString& text)
{
    // A single pass over the text with two flags: quoted means separators and line breaks are
    // plain text, and any means the current row has begun, even if its field is still empty. The
    // text a,"b ""x""" gives the two fields a and b "x". A quote that is never closed makes the
    // rest of the text one field.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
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
            // CR LF must count as one break; left in place, the LF would add a further row with
            // one empty field.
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
    // The last row may lack a line break. The flag keeps a trailing empty field, so "a," gives two
    // fields, while a text that ends in a line break gets no extra row.
    if (any || !field.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

} // namespace

FakePriceService::FakePriceService(QObject* parent)
    : FakeHttpServer(parent)
{
    setFallback([this](const FakeRequest& request) { return _serve(request); });
    setMessage(QJsonObject{
        {QStringLiteral("title"), QStringLiteral("عروض اليوم: أسعار محدثة لأكثر من ألف صنف")},
        {QStringLiteral("url"), QStringLiteral("https://example.com/offers")},
        {QStringLiteral("title2"), QStringLiteral("تحميل أحدث إصدار للبرنامج")},
        {QStringLiteral("url2"), QStringLiteral("https://example.com/download")},
    });
}

void FakePriceService::setMessage(const QJsonObject& message)
{
    // Serialised once here and later sent byte for byte, which is what lets setRawMessage put in a
    // body that is not valid JSON.
    _message = QJsonDocument(message).toJson(QJsonDocument::Compact);
}

void FakePriceService::setRawMessage(const QByteArray& body) { _message = body; }

QStringList FakePriceService::catalogueColumns()
{
    // The order matters: loadCatalogueCsv pairs the field at each position with the name at the
    // same position and never reads the header row.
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
    // These become JSON numbers when loaded from CSV. The other columns stay strings, prices and
    // barcodes included, so leading zeros survive.
    static const QStringList integers{QStringLiteral("original_id"), QStringLiteral("units"),
                                      QStringLiteral("sold_times"),  QStringLiteral("cosmo"),
                                      QStringLiteral("custom"),      QStringLiteral("shortage")};
    return integers.contains(column);
}

bool FakePriceService::loadCatalogueCsv(const QString& path, QString* error)
{
    QFile file(path);
    // On failure the catalogue loaded before stays in place; it is replaced only after the whole
    // file has been converted.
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
        // A blank line parses as one empty field and is dropped here, as is a row that ends before
        // the arabic column.
        if (fields.size() < 3)
            continue;
        QJsonObject object;
        for (int c = 0; c < columns.size(); ++c) {
            const QString value = c < fields.size() ? fields.at(c) : QString();
            if (isIntegerColumn(columns.at(c))) {
                // " 12 " becomes 12, while an empty, missing or non-integer value such as "1.5"
                // becomes null.
                bool ok = false;
                const qint64 number = value.trimmed().toLongLong(&ok);
                object.insert(columns.at(c), ok ? QJsonValue(number) : QJsonValue());
            } else {
                // Text columns keep the difference between an empty field, sent as "", and a row
                // too short to have the field, sent as null.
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
    // Analytics is not in this list and keeps whatever behaviour it has.
    for (Endpoint e :
         {Endpoint::Message, Endpoint::Catalogue, Endpoint::PriceIncreases, Endpoint::AccountName, Endpoint::Picture})
        setBehaviour(e, behaviour);
}

void FakePriceService::setAnswer(Endpoint endpoint, const FakeAnswer& answer)
{
    // Replaces the canned answer, along with its checks of method and form fields. Behaviour set
    // for the endpoint still applies on top.
    _answers.insert(int(endpoint), [answer](const FakeRequest&) { return answer; });
}

void FakePriceService::setIncreasesAnswer(std::function<FakeAnswer(qint64 offset)> answer)
{
    // Shares its slot with setAnswer for the same endpoint, so the later call wins. A missing or
    // unreadable offset reaches the function as 0, where the canned answer would be a 400.
    _answers.insert(int(Endpoint::PriceIncreases), [answer = std::move(answer)](const FakeRequest& request) {
        return answer(request.form().queryItemValue(QStringLiteral("lastpricesForFlutter")).toLongLong());
    });
}

void FakePriceService::hold(Endpoint endpoint)
{
    // The endpoint is worked out from each request, so account name and price increase requests
    // can be held separately although they share a path.
    holdWhere([endpoint](const FakeRequest& request) { return endpointOf(request) == endpoint; });
}

QByteArray FakePriceService::rowsJson(int first, int count)
{
    // Only the names depend on first; prices restart with each call. rowsJson(5, 2) gives drug5 at
    // 20, before 10, and drug6 at 21, before 11. A count of 0 gives an empty array.
    QByteArray json = "[";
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

QJsonArray FakePriceService::increasesPage(int total, int offset)
{
    // The same offset always gives the same rows: a fixed list of `total` increases, newest first.
    QJsonArray page;
    constexpr qint64 newest = 1735732800; // 2025-01-01 12:00 UTC
    // Pages hold up to 100 rows. With a total of 250, offset 200 gives the last 50 and offset 250
    // an empty page. A negative offset shortens the first page: -30 gives rows 0 to 69.
    for (int i = qMax(0, offset); i < qMin(total, offset + 100); ++i) {
        // Prices derive from the row index alone, and the new one is 2 to 11 above the old. Row 3
        // has 10 + 111 = 121 before and 121 + 2 + 4.5 = 127.5 now.
        const int old = 10 + (i * 37) % 490;
        const double now = old + 2 + (i % 7) * 1.5;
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
    // Only the hue varies: a hash of 725 gives hue 5. Two paths can share a hue.
    const QColor base = QColor::fromHsv(int(seed % 360), 140, 210);
    // The new image's pixels are uninitialised; the gradient fill below covers the whole area
    // before anything else is drawn.
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, base.lighter(160));
    sky.setColorAt(1, base.lighter(115));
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
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from.
    image.save(&buffer, "PNG");
    return png;
}

FakePriceService::Endpoint FakePriceService::endpointOf(const FakeRequest& request)
{
    // The method plays no part here; _canned checks it. A path that matches none of the known ones
    // counts as a picture, so an unknown path gets a drawn image rather than a 404.
    if (request.path == messagePath)
        return Endpoint::Message;
    if (request.path == cataloguePath)
        return Endpoint::Catalogue;
    if (request.path == increasesPath)
        return request.form().hasQueryItem(QStringLiteral("responseUserForFlutter")) ? Endpoint::AccountName
                                                                                     : Endpoint::PriceIncreases;
    if (request.path == analyticsPath)
        return Endpoint::Analytics;
    return Endpoint::Picture;
}

FakeAnswer FakePriceService::_canned(const FakeRequest& request, Endpoint endpoint) const
{
    const QByteArray json = "application/json; charset=utf-8";
    const QUrlQuery form = request.form();
    switch (endpoint) {
    case Endpoint::Message:
        if (request.method != "GET")
            return {405, "text/plain", {}};
        // Labelled as a typical script answer; the client reads it as UTF-8 regardless.
        return {200, "text/html", _message};
    case Endpoint::Catalogue:
        if (request.method != "POST" || form.queryItemValue(QStringLiteral("fetch_all_drugs")) != QLatin1String("1"))
            return {400, json, "[]"};
        return {200, json, QJsonDocument(_catalogue).toJson(QJsonDocument::Compact)};
    case Endpoint::PriceIncreases: {
        bool ok = false;
        // The offset must be present and a whole number, otherwise the answer is 400. An offset
        // past the end is still a 200 with an empty array.
        const int offset = form.queryItemValue(QStringLiteral("lastpricesForFlutter")).toInt(&ok);
        if (request.method != "POST" || !ok)
            return {400, json, "[]"};
        return {200, json, QJsonDocument(increasesPage(_increaseCount, offset)).toJson(QJsonDocument::Compact)};
    }
    case Endpoint::AccountName:
        if (request.method != "POST")
            return {400, json, "[]"};
        return {200, json,
                QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("name"), _accountName}}})
                    .toJson(QJsonDocument::Compact)};
    case Endpoint::Analytics:
        return {204, {}, {}};
    case Endpoint::Picture:
        if (request.method != "GET")
            return {405, "text/plain", {}};
        // Lets a test ask for a picture that does not exist just by its path.
        if (request.path.contains(QLatin1String("missing")))
            return {404, "text/plain", "not found"};
        return {200, "image/png", picturePng(request.path)};
    }
    return {404, "text/plain", {}};
}

FakeAnswer FakePriceService::_serve(const FakeRequest& request) const
{
    const Endpoint endpoint = endpointOf(request);
    // An endpoint without an entry gets a default-constructed Behaviour.
    const Behaviour behaviour = _behaviours.value(int(endpoint));
    if (behaviour.neverAnswer)
        return FakeAnswer::hang();

    const auto replaced = _answers.constFind(int(endpoint));
    // A replacement function runs even when the status below then discards its answer, so anything
    // it counts or records still happens.
    FakeAnswer answer = replaced != _answers.constEnd() ? (*replaced)(request) : _canned(request, endpoint);
    // A failure status wins over malformed and builds a fresh answer, dropping the headers, raw
    // bytes and delay of the one before. Malformed touches only a 200, so a 404 for a picture
    // keeps its body.
    if (behaviour.status != 200)
        answer = {behaviour.status, "application/json; charset=utf-8", "{\"error\":\"failure\"}"};
    else if (behaviour.malformed && answer.status == 200)
        answer.body =
            endpoint == Endpoint::Picture ? QByteArray("this is not a picture") : QByteArray("{\"title\": \"cut off");
    // The longer delay counts, not the sum: 50 ms in the answer and 200 ms in the behaviour give
    // 200 ms.
    answer.delayMs = qMax(answer.delayMs, behaviour.delayMs);
    return answer;
}
