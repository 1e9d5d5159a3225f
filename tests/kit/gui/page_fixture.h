#pragma once
// One page in the application window, in place of the placeholder root or pushed over it: the
// window of the program without the dashboard, so nothing asks for data but the page under test.
// A test class derives from it next to QObject and reaches the pieces as _window, _stack and
// _page (null once the page is gone):
//
//     class TestSettingsPage : public QObject, PageFixture<SettingsPage>
//     void init()    { ...; openWindow(); setRootPage(new SettingsPage); QVERIFY(showWindow()); }
//     void cleanup() { closeWindow(); ... }
//
// PageFixture<> (a plain QWidget) serves a test that pushes pages of several kinds itself.
#include "app_window.h"
#include "ui/parts/page_stack.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

using namespace vantel;

template <typename T = QWidget>
class PageFixture
{
protected:
    PageFixture() = default;
    ~PageFixture() { closeWindow(); }
    PageFixture(const PageFixture&) = delete;
    PageFixture& operator=(const PageFixture&) = delete;

    // The window with the placeholder root, not shown yet; one still open closes first.
    void openWindow()
    {
        closeWindow();
        _app.emplace(AppWindow::Root::Placeholder);
        _window = _app->window();
        _stack = _app->pageStack();
    }

    // `page` in place of the placeholder root of the open window.
    T* setRootPage(T* page)
    {
        _page = page;
        _stack->setRoot(page);
        return page;
    }

    // `page` pushed over the root of the open window under a title bar, as PageStack::push.
    TitleBar* pushPage(T* page, const QString& title, const QColor& background, const QColor& foreground = Qt::white,
                       PageStack::ResultCallback onResult = {})
    {
        _page = page;
        return _stack->push(page, title, background, foreground, std::move(onResult));
    }

    // Shows the window and waits until it is exposed; false if it never was.
    [[nodiscard]] bool showWindow() { return _app->show(); }

    // The window goes, and every page with it.
    void closeWindow()
    {
        _page = nullptr;
        _stack = nullptr;
        _window = nullptr;
        _app.reset();
    }

    std::optional<AppWindow> _app;
    QWidget* _window = nullptr; // the application window
    PageStack* _stack = nullptr;
    QPointer<T> _page;
};
