#include "app_window.h"

#include "app/main_dashboard.h"
#include "app/startup.h"
#include "app/vantel_app.h"
#include "ui/parts/page_stack.h"

#include <QApplication>
#include <QTest>

using namespace vantel;

AppWindow::AppWindow(Root root, Launch launch)
{
    startup::configureApplication(*qApp);
    if (launch == Launch::StartUp)
        startup::startUp();
    VantelApp::RootFactory makeRoot;
    if (root == Root::Dashboard)
        makeRoot = [this] { return _dashboard = new MainDashboard; };
    _window = std::make_unique<VantelApp>(makeRoot);
    // The offscreen platform's screen is 800×600: the window gets the size the program picks on
    // the 1366×768 screens the pages are laid out for.
    _window->resize(VantelApp::initialSize(QSize(1366, 768)));
}

AppWindow::~AppWindow() = default;

bool AppWindow::show()
{
    _window->show();
    return QTest::qWaitForWindowExposed(_window.get());
}

PageStack* AppWindow::pageStack() const { return _window->pageStack(); }
