/*
 * Ends a timed run at the paint that install() selects from the environment. An event filter on
 * the application object sees events before their widgets do; it goes in at once for the first
 * frame, or after the dashboard's count signal for the catalogue count. The first matching paint
 * queues the report and the exit.
 */
#include "app/startup_probe.h"

#include "app/main_dashboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace startupprobe {

namespace {

// Waits for the first paint of `target` (or of any widget when it is null), then reports once the
// painting round, flush included, is over.
class PaintWatcher : public QObject
{
public:
    PaintWatcher(QWidget* target, QByteArray line, QObject* parent)
        : QObject(parent)
        , _target(target)
        , _line(std::move(line))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!_done && event->type() == QEvent::Paint && (!_target || watched == _target)) {
            _done = true;
            // The filter runs before the widget paints, so the report waits for the event loop's
            // next turn. That also guarantees exit() finds a running loop to leave.
            QTimer::singleShot(0, this, [this] {
                std::fprintf(stderr, "vantel-probe: %s\n", _line.constData());
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
        // Returning true would swallow the event, and nothing would be drawn.
        return false;
    }

private:
    QPointer<QWidget> _target;
    QByteArray _line;
    bool _done = false;
};

} // namespace

void install(QWidget& window)
{
    const QByteArray mode = qgetenv("VANTEL_EXIT_AFTER");
    if (mode == "first-frame") {
        new PaintWatcher(nullptr, "first-frame", &window);
    } else if (mode == "count") {
        auto* dashboard = window.findChild<MainDashboard*>();
        auto* label = window.findChild<QWidget*>(QStringLiteral("totalCountLabel"));
        if (!dashboard || !label)
            return;
        // A count of 0 adds no watcher and leaves the connection waiting for a later signal.
        QObject::connect(dashboard, &MainDashboard::totalCountLoaded, &window, [&window, label](qint64 count) {
            if (count > 0)
                new PaintWatcher(label, "count " + QByteArray::number(count), &window);
        });
    }
}

} // namespace startupprobe
