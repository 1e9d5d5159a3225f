/*
 * startServices() puts the profile, state and fake in place before openDashboard() builds the
 * window on them, and closeAll() removes the window first.
 */
#include "dashboard_fixture.h"

#include "services/custom_ga4.h"

#include <QtDebug>

using namespace vantel;

bool DashboardFixture::startServices(const QString& analyticsId)
{
    _profile.emplace();
    if (!_profile->isValid()) {
        qWarning("DashboardFixture: no temporary folder for the profile");
        return false;
    }
    _auth.emplace();
    _service.emplace();
    if (_service->start() == 0) {
        qWarning("DashboardFixture: the price service's fake did not start");
        return false;
    }
    // Set only after start() has succeeded, and before openDashboard() creates the window.
    qputenv("VANTEL_PRICE_SERVICE_URL", _service->baseUrl().toUtf8());
    if (!analyticsId.isEmpty())
        analytics().setOptions({.endpoint = _service->baseUrl(),
                                .measurementId = analyticsId,
                                .apiSecret = QStringLiteral("test-secret")});
    return true;
}

bool DashboardFixture::openDashboard(const std::function<void()>& beforeShow)
{
    _app.emplace();
    _dashboard = _app->dashboard();
    if (beforeShow)
        beforeShow();
    return _app->show();
}

// Can run twice, from a test's cleanup() and again from the destructor: resetting an empty
// optional does nothing.
void DashboardFixture::closeAll()
{
    _dashboard = nullptr;
    _app.reset();
    _service.reset();
    qunsetenv("VANTEL_PRICE_SERVICE_URL");
    _profile.reset();
}
