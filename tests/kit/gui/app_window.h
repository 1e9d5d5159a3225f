#pragma once
// The application window for tests, built as the program's start-up builds it: the application
// configured (names, Arabic translations and locale, right to left, theme), then VantelApp with
// the MainDashboard root, whose pages come from the product's own page table.
//
//     AppWindow app;                 // the dashboard, as the user sees it after start-up
//     QVERIFY(app.show());
//     app.dashboard()->selectPage(4);
//
// For a test of one page, AppWindow(AppWindow::Root::Placeholder) gives the same window with the
// placeholder root and no dashboard (so no requests of its own); the page goes on its stack
// with pageStack()->push(…) or in place of the root with pageStack()->setRoot(page).
#include "app/vantel_app.h"

#include <memory>

namespace vantel {
class MainDashboard;
class PageStack;
} // namespace vantel

using namespace vantel;

class AppWindow
{
public:
    enum class Root { Dashboard, Placeholder };
    enum class Launch {
        WindowOnly, // the window alone
        StartUp     // startup::startUp() first: application state loaded and the launch reported
    };

    explicit AppWindow(Root root = Root::Dashboard, Launch launch = Launch::WindowOnly);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Shows the window and waits until it is exposed; false if it never was.
    [[nodiscard]] bool show();

    VantelApp* window() const { return _window.get(); }
    PageStack* pageStack() const;
    MainDashboard* dashboard() const { return _dashboard; } // nullptr with the placeholder root

private:
    std::unique_ptr<VantelApp> _window;
    MainDashboard* _dashboard = nullptr;
};
