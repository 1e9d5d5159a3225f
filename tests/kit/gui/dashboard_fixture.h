#pragma once
// The dashboard as the user sees it after start-up, on a fresh profile with the price service's
// fake on 127.0.0.1: the base of the tests that drive the whole window. A test class derives
// from it next to QObject and reaches the pieces as _profile, _auth, _service, _app and _dashboard:
//
//     class TestQuickSearch : public QObject, DashboardFixture
//     void init()    { QVERIFY(startServices()); /* seed, set the fake's answers */ }
//     void test()    { QVERIFY(openDashboard()); ... }
//     void cleanup() { closeAll(); }
#include "app_window.h"
#include "fake_service/fake_price_service.h"
#include "services/auth_storage.h"
#include "test_profile.h"

#include <QString>
#include <functional>
#include <optional>

namespace vantel {
class MainDashboard;
} // namespace vantel

using namespace vantel;

class DashboardFixture
{
protected:
    DashboardFixture() = default;
    ~DashboardFixture() { closeAll(); }
    DashboardFixture(const DashboardFixture&) = delete;
    DashboardFixture& operator=(const DashboardFixture&) = delete;

    // A fresh profile and application state, the fake started and named in VANTEL_PRICE_SERVICE_URL.
    // With a measurement id the analytics events go to the fake as well (under that id, so a test
    // tells its own events from those an earlier one left under way); without one none are sent.
    // False, with a warning, when the profile or the fake could not be made.
    [[nodiscard]] bool startServices(const QString& analyticsId = QString());

    // The window with the dashboard, shown; `beforeShow` runs once the dashboard exists and
    // before the window shows (and so before it loads its first count).
    [[nodiscard]] bool openDashboard(const std::function<void()>& beforeShow = {});

    // The window, the fake, the service address and the profile go, in that order (the
    // application state stays until the next start).
    void closeAll();

    std::optional<TestProfile> _profile;
    std::optional<AuthStorage> _auth; // a fresh application state for each test
    std::optional<FakePriceService> _service;
    std::optional<AppWindow> _app;
    MainDashboard* _dashboard = nullptr;
};
