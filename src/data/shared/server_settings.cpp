#include "data/shared/server_settings.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace vantel {

namespace shareddb {

namespace {

void setError(QString* error, const QString& sentence)
{
    if (error)
        *error = sentence;
}

} // namespace

bool knownSslMode(const QString& mode)
{
    static const QStringList modes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes.contains(mode);
}

QString ServerSettings::described() const
{
    return QStringLiteral("%1@%2:%3/%4 (sslmode %5)").arg(user, host).arg(port).arg(database, sslMode);
}

QString ServerSettings::urlWithoutPassword() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(host);
    url.setPort(port);
    url.setUserName(user);
    url.setPath(QLatin1Char('/') + database);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sslmode"), sslMode);
    url.setQuery(query);
    return url.toString();
}

std::optional<ServerSettings> fromUrl(const QString& text, QString* error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
        setError(error, QStringLiteral("عنوان قاعدة البيانات المشتركة يجب أن يبدأ بـ postgresql://"));
        return std::nullopt;
    }
    ServerSettings settings;
    settings.host = url.host();
    settings.port = url.port(5432);
    settings.user = url.userName(QUrl::FullyDecoded);
    settings.password = url.password(QUrl::FullyDecoded);
    settings.database = url.path(QUrl::FullyDecoded);
    if (settings.database.startsWith(QLatin1Char('/')))
        settings.database.remove(0, 1);
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("sslmode")))
        settings.sslMode = query.queryItemValue(QStringLiteral("sslmode"), QUrl::FullyDecoded);
    if (!knownSslMode(settings.sslMode)) {
        setError(error, QStringLiteral("قيمة sslmode غير معروفة: ") + settings.sslMode);
        return std::nullopt;
    }
    if (!settings.complete()) {
        setError(error, QStringLiteral("عنوان قاعدة البيانات المشتركة ينقصه اسم الخادم أو اسم قاعدة البيانات"));
        return std::nullopt;
    }
    return settings;
}

} // namespace shareddb

} // namespace vantel
