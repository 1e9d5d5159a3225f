/*
 * Drives the application's window as a user would, with key and mouse events sent to the quick
 * search field, and records when the result model changes. The constructor builds and shows the
 * window and waits for a paint. A caller then notes the value of resets, sends input and calls
 * waitForResults, which the connected signals satisfy.
 */
#include "bench_window.h"

#include "app/main_dashboard.h"
#include "app/vantel_app.h"
#include "data/database_helper.h"
#include "kit/gui/app_window.h"
#include "pages/search/quick_search_page.h"
#include "pages/search/quick_search_state.h"
#include "ui/cards/result_card.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <cstdio>

using namespace vantel;

namespace perf {

namespace {

// Notices the first paint of any widget after it was created.
class PaintSeen : public QObject
{
public:
    // Installed on the application object, the filter sees events for all widgets of the main
    // thread.
    PaintSeen() { qApp->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        // Returning false passes the event on, so watching does not alter the painting.
        return false;
    }
};

} // namespace

Window::Window()
{
    // Has to exist before the window does, or a paint during show() would go unnoticed.
    PaintSeen painted;
    shell = std::make_unique<AppWindow>(AppWindow::Root::Dashboard);
    app = shell->window();
    dashboard = shell->dashboard();
    page = dashboard->quickSearchPage();
    // Using app as the context object ends the connection when app is destroyed, so the lambda
    // cannot run on a window that is gone.
    QObject::connect(dashboard, &MainDashboard::totalCountLoaded, app, [this](qint64 n) { count = n; });
    QObject::connect(page->resultsModel(), &QAbstractItemModel::modelAboutToBeReset, app,
                     [this] { resetStartAt = nowMs(); });
    QObject::connect(page->resultsModel(), &QAbstractItemModel::modelReset, app, [this] {
        resetAt = nowMs();
        ++resets;
        resetText = dashboard->quickSearchState()->text();
    });
    if (!shell->show())
        std::fprintf(stderr, "  the window was never exposed\n");
    waitUntil([&] { return painted.seen; });
    QCoreApplication::processEvents();
}

Window::~Window()
{
    // The window goes first, so its pages are gone before the database is closed.
    shell.reset();
    DatabaseHelper::instance().close();
}

bool Window::waitForCount()
{
    // count starts at -1, and a count of 0 also keeps the wait going.
    return waitUntil([this] { return count > 0; }, 600000);
}

QLineEdit* Window::field() const { return page->searchField(); }

void Window::key(int code, const QString& text)
{
    // sendEvent delivers directly, so the field has handled both events when this returns.
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field(), &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field(), &release);
}

void Window::backspace() { key(Qt::Key_Backspace, QString()); }

void Window::clickField()
{
    const QPointF at(field()->width() / 2.0, field()->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, field()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(field(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, field()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(field(), &release);
}

bool Window::waitForResults(const QString& text, int since)
{
    // Both conditions are needed: with since at 4, a fifth reset that still answers an earlier
    // text does not end the wait.
    return waitUntil([&] { return resets > since && resetText == text; }, 120000);
}

int Window::rows() const { return page->resultsModel()->rowCount(); }

} // namespace perf
