// Start-up timing for the benchmarks: the real program, started exactly as the product starts,
// that reports moments on standard error and quits:
//   startup_probe first-frame  the window has painted its first frame: writes
//                              "vantel-probe: first-frame" and leaves the event loop;
//   startup_probe count        the dashboard shows a catalogue count above 0 (after the automatic
//                              import on an empty profile): writes "vantel-probe: count <n>".
// The benchmark harness measures from starting the process to reading that line.
//
// The first use after a start, timed inside the program from the key or click to the window
// painted with the answer, `delay` ms after the count was shown (0: at once):
//   startup_probe search <text> <delay>      the text typed into the quick search at once;
//   startup_probe calculator <text> <delay>  the calculator chosen in the sidebar, then the text;
//   startup_probe uses <term> <delay>        the uses guide chosen, then the tile of `term`.
// Each writes "vantel-probe: switch <ms>" for the page switch (where there is one), then
// "vantel-probe: first-use <ms> <rows>", and quits.
#include "app/main_dashboard.h"
#include "app/quick_search_page.h"
#include "app/startup.h"
#include "app/vantel_app.h"
#include "pages/calculate_page.h"
#include "pages/item_use_page.h"
#include "pages/use_tile.h"
#include "pages/uses_page.h"
#include "ui/page_stack.h"
#include "ui/result_card.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>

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

void report(const QByteArray& line)
{
    std::fprintf(stderr, "vantel-probe: %s\n", line.constData());
    std::fflush(stderr);
}

// Calls `then` once `done` holds, looking every millisecond.
void when(QObject* context, std::function<bool()> done, std::function<void()> then)
{
    auto* timer = new QTimer(context);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, context, [timer, done = std::move(done), then = std::move(then)] {
        if (!done())
            return;
        timer->stop();
        timer->deleteLater();
        then();
    });
    timer->start();
}

// The window painted now, as the screen shows it.
void paint(QWidget* w) { w->window()->repaint(); }

void typeInto(QLineEdit* field, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
}

// Chooses sidebar entry `index` and reports the switch once the page is painted.
QWidget* switchTo(MainDashboard* dashboard, int index)
{
    QElapsedTimer clock;
    clock.start();
    dashboard->selectPage(index);
    QWidget* page = dashboard->currentPage();
    paint(page);
    report("switch " + QByteArray::number(double(clock.nsecsElapsed()) / 1e6, 'f', 2));
    return page;
}

void firstUse(VantelApp& window, MainDashboard* dashboard, const QByteArray& mode, const QString& text)
{
    auto* clock = new QElapsedTimer;
    const auto done = [clock, &window](qint64 rows) {
        report("first-use " + QByteArray::number(double(clock->nsecsElapsed()) / 1e6, 'f', 2) + ' ' +
               QByteArray::number(rows));
        delete clock;
        QTimer::singleShot(0, &window, [] { QCoreApplication::exit(0); });
    };
    if (mode == "search") {
        QuickSearchPage* page = dashboard->quickSearchPage();
        clock->start();
        typeInto(page->searchField(), text);
        QAbstractItemModel* model = page->resultsModel();
        QObject::connect(model, &QAbstractItemModel::modelReset, &window, [page, model, done] {
            if (model->rowCount() == 0)
                return;
            QObject::disconnect(model, &QAbstractItemModel::modelReset, nullptr, nullptr);
            paint(page);
            done(model->rowCount());
        });
    } else if (mode == "calculator") {
        auto* page = qobject_cast<CalculatePage*>(switchTo(dashboard, 2));
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("searchField"));
        clock->start();
        typeInto(field, text);
        when(
            page, [page] { return page->resultsCount() > 0; },
            [page, done] {
                paint(page);
                done(page->resultsCount());
            });
    } else {
        auto* uses = qobject_cast<UsesPage*>(switchTo(dashboard, 5));
        UseTile* chosen = nullptr;
        for (UseTile* tile : uses->tiles()) {
            if (tile->category().english_uses == text)
                chosen = tile;
        }
        if (!chosen) {
            report("no tile for " + text.toUtf8());
            QCoreApplication::exit(1);
            return;
        }
        clock->start();
        chosen->click();
        auto* page = PageStack::of(dashboard)->findChild<ItemUsePage*>();
        if (!page) {
            report("no page of a use");
            QCoreApplication::exit(1);
            return;
        }
        when(
            page, [page] { return !page->isLoading(); },
            [page, done] {
                paint(page);
                done(page->total());
            });
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool firstFrame = argc == 2 && std::strcmp(argv[1], "first-frame") == 0;
    const bool count = argc == 2 && std::strcmp(argv[1], "count") == 0;
    const QByteArray mode = argc == 4 ? QByteArray(argv[1]) : QByteArray();
    const bool use = mode == "search" || mode == "calculator" || mode == "uses";
    if (!firstFrame && !count && !use) {
        std::fprintf(stderr, "usage: %s first-frame|count|{search|calculator|uses} <text> <delay ms>\n", argv[0]);
        return 2;
    }
    const QString text = use ? QString::fromUtf8(argv[2]) : QString();
    const int delay = use ? std::atoi(argv[3]) : 0;
    return startup::runApplication(argc, argv, [firstFrame, use, mode, text, delay](VantelApp& window) {
        if (firstFrame) {
            new PaintWatcher(nullptr, "first-frame", &window);
            return;
        }
        auto* dashboard = window.findChild<MainDashboard*>();
        auto* label = window.findChild<QWidget*>(QStringLiteral("totalCountLabel"));
        QObject::connect(dashboard, &MainDashboard::totalCountLoaded, &window,
                         [&window, dashboard, label, use, mode, text, delay](qint64 n) {
                             if (n <= 0)
                                 return;
                             if (!use) {
                                 new PaintWatcher(label, "count " + QByteArray::number(n), &window);
                                 return;
                             }
                             static bool started = false;
                             if (started)
                                 return;
                             started = true;
                             QTimer::singleShot(delay, &window, [&window, dashboard, mode, text] {
                                 firstUse(window, dashboard, mode, text);
                             });
                         });
    });
}
