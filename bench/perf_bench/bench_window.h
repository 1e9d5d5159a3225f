#pragma once
// The application's window for the cases that go through it: tests/kit's AppWindow, so it is
// built as the product's start-up builds it (the application configured, VantelApp with the
// dashboard as its root, the size the program picks on a 1366×768 screen), shown on the current
// profile and painted once. It watches the dashboard's count and the quick search's result model.
#include "measure.h"

#include <QString>
#include <memory>

class AppWindow;
class QLineEdit;

namespace vantel {
class MainDashboard;
class QuickSearchPage;
class VantelApp;
} // namespace vantel

using namespace vantel;

namespace perf {

struct Window
{
    std::unique_ptr<AppWindow> shell;
    VantelApp* app = nullptr;
    MainDashboard* dashboard = nullptr;
    QuickSearchPage* page = nullptr;
    qint64 count = -1;
    int resets = 0;
    QString resetText; // the search text at the last reset of the result model
    double resetAt = 0;
    double resetStartAt = 0; // when the page began to replace the rows

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool waitForCount();
    QLineEdit* field() const;
    void key(int code, const QString& text);
    void type(QChar c) { key(Qt::Key_unknown, QString(c)); }
    void backspace();
    // A click into a field that holds text empties it (and the results).
    void clickField();
    // Waits for the result model to be reset with the answer for `text`, after `since` resets.
    bool waitForResults(const QString& text, int since);
    int rows() const;
};

} // namespace perf
