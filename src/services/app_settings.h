#pragma once
// Settings with built-in defaults (CMake cache) that environment variables override:
// VANTEL_PRICE_SERVICE_URL, VANTEL_GA4_HOST, VANTEL_GA4_MEASUREMENT_ID, VANTEL_GA4_API_SECRET.
#include <QString>

namespace appsettings {

QString priceServiceUrl(); // scheme + host (+ port), no trailing "/"
QString ga4Host();
QString ga4MeasurementId();
QString ga4ApiSecret();
QString appVersion(); // the project version CMake sets

} // namespace appsettings
