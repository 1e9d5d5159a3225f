#pragma once
// A walk through the application's pages and states that saves a window grab of each as PNG.
// The screenshots tool starts it over the real window once that is shown; the program quits
// when the walk is over (exit code 1 when a step timed out). Steps are listed in one place,
// ScreenshotTour::steps(): each is "do something, wait until a condition, grab to name.png".
#include "app/main_dashboard.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QTimer;
class QWidget;

namespace vantel {
class PageStack;
} // namespace vantel

using namespace vantel;

class ScreenshotTour : public QObject
{
    Q_OBJECT
public:
    struct Step
    {
        QString name;                                // file name without ".png"; empty: no grab
        std::function<void(ScreenshotTour&)> action; // may be empty
        std::function<bool(ScreenshotTour&)> ready;  // polled until true; empty: at once
        int timeoutMs = 20000;
    };

    static constexpr int windowWidth = 1366;
    static constexpr int windowHeight = 768;

    ScreenshotTour(MainDashboard* dashboard, const QString& folder);
    void start();

    // ---- for the steps ----
    MainDashboard* dashboard() const { return _dashboard; }
    QWidget* window() const;
    PageStack* stack() const;
    QWidget* topPage() const; // the page on top of the stack (the dashboard when none is pushed)
    qint64 elapsedInStepMs() const { return _stepClock.elapsed(); }
    // Values steps hand to later steps.
    QVariantMap& memory() { return _memory; }
    // Where the grabs go (steps may write pictures of their own there).
    QString folder() const { return _folder; }

    // Input as a user gives it: key presses and mouse clicks sent to the widget.
    static void typeText(QWidget* widget, const QString& text);
    static void click(QWidget* widget, const QPoint& position);
    static void click(QWidget* widget);

private:
    static QList<Step> steps();
    static QList<Step> pageSteps();  // pages 1 to 7 and what they open
    static QList<Step> printSteps(); // the pharmacy's details, the printed invoice, the report's period
    void _runStep();
    void _poll();
    void _grab(const QString& name);
    void _finish();

    QPointer<MainDashboard> _dashboard;
    QString _folder;
    QList<Step> _steps;
    int _index = -1;
    int _failures = 0;
    QTimer* _poller = nullptr;
    QElapsedTimer _stepClock;
    QVariantMap _memory;
};
