#include "services/app_settings.h"

#include <QtGlobal>

namespace appsettings {

namespace {

// An address setting: the variable wins when it holds something, an empty one is ignored.
QString addressSetting(const char* variable, const char* builtIn)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromUtf8(builtIn).trimmed() : value;
}

// A credential: a variable that is set wins even when empty, so analytics can be switched off.
QString credentialSetting(const char* variable, const char* builtIn)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable).trimmed();
    return QString::fromUtf8(builtIn).trimmed();
}

} // namespace

QString priceServiceUrl()
{
    QString url = addressSetting("VANTEL_PRICE_SERVICE_URL", VANTEL_DEFAULT_PRICE_SERVICE_URL);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString ga4Host() { return addressSetting("VANTEL_GA4_HOST", VANTEL_DEFAULT_GA4_HOST); }

QString ga4MeasurementId() { return credentialSetting("VANTEL_GA4_MEASUREMENT_ID", VANTEL_DEFAULT_GA4_MEASUREMENT_ID); }

QString ga4ApiSecret() { return credentialSetting("VANTEL_GA4_API_SECRET", VANTEL_DEFAULT_GA4_API_SECRET); }

QString appVersion() { return QStringLiteral(VANTEL_VERSION); }

} // namespace appsettings
