// Start-up timing for the benchmarks: the real program, started exactly as the product starts,
// that reports one moment on standard error and quits:
//   startup_probe first-frame  the window has painted its first frame: writes
//                              "vantel-probe: first-frame" and leaves the event loop;
//   startup_probe count        the dashboard shows a catalogue count above 0 (after the automatic
//                              import on an empty profile): writes "vantel-probe: count <n>".
// The benchmark harness measures from starting the process to reading that line.
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "app/vantel_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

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
            QTimer::singleShot(0, this, [this] {
                std::fprintf(stderr, "vantel-probe: %s\n", _line.constData());
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QPointer<QWidget> _target;
    QByteArray _line;
    bool _done = false;
};

} // namespace

int main(int argc, char** argv)
{
    const bool firstFrame = argc == 2 && std::strcmp(argv[1], "first-frame") == 0;
    const bool count = argc == 2 && std::strcmp(argv[1], "count") == 0;
    if (!firstFrame && !count) {
        std::fprintf(stderr, "usage: %s first-frame|count\n", argv[0]);
        return 2;
    }
    return startup::runApplication(argc, argv, [firstFrame](VantelApp& window) {
        if (firstFrame) {
            new PaintWatcher(nullptr, "first-frame", &window);
            return;
        }
        auto* dashboard = window.findChild<MainDashboard*>();
        auto* label = window.findChild<QWidget*>(QStringLiteral("totalCountLabel"));
        QObject::connect(dashboard, &MainDashboard::totalCountLoaded, &window, [&window, label](qint64 n) {
            if (n > 0)
                new PaintWatcher(label, "count " + QByteArray::number(n), &window);
        });
    });
}
