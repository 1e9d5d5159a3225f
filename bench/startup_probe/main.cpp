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
// "vantel-probe: first-use <ms> <rows>", then does the same once more and writes
// "vantel-probe: warm-use <ms> <rows>", and quits.
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "app/vantel_app.h"
#include "pages/calculator/calculate_page.h"
#include "pages/search/quick_search_page.h"
#include "pages/uses/item_use_page.h"
#include "pages/uses/use_tile.h"
#include "pages/uses/uses_page.h"
#include "ui/cards/card_list_model.h"
#include "ui/cards/result_card.h"
#include "ui/parts/page_stack.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace vantel;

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

void keyInto(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

// One letter as a key; a longer text in one input event, as an input method or a paste gives it,
// so that one search answers it (typed letter by letter each letter would search).
void typeInto(QLineEdit* field, const QString& text)
{
    if (text.size() == 1) {
        keyInto(field, Qt::Key_unknown, Qt::NoModifier, text);
        return;
    }
    QInputMethodEvent input;
    input.setCommitString(text);
    QCoreApplication::sendEvent(field, &input);
}

// Empties a field as the user does: all selected, then deleted.
void emptyField(QLineEdit* field)
{
    keyInto(field, Qt::Key_A, Qt::ControlModifier);
    keyInto(field, Qt::Key_Backspace, Qt::NoModifier);
}

// One use of `mode`: round 0 is the first after the start (reported as "first-use", with the
// page switch before it), round 1 the same use again once it settled ("warm-use"), then quits.
void useOnce(VantelApp& window, MainDashboard* dashboard, const QByteArray& mode, const QString& text, int round)
{
    auto* clock = new QElapsedTimer;
    const auto done = [clock, &window, dashboard, mode, text, round](qint64 rows) {
        report((round == 0 ? "first-use " : "warm-use ") +
               QByteArray::number(double(clock->nsecsElapsed()) / 1e6, 'f', 2) + ' ' + QByteArray::number(rows));
        delete clock;
        if (round == 1) {
            QTimer::singleShot(0, &window, [] { QCoreApplication::exit(0); });
            return;
        }
        // The answer taken away again, as before the first use, and a moment to settle.
        if (mode == "search") {
            emptyField(dashboard->quickSearchPage()->searchField());
        } else if (mode == "calculator") {
            emptyField(dashboard->currentPage()->findChild<QLineEdit*>(QStringLiteral("searchField")));
        } else {
            PageStack::of(dashboard)->pop();
        }
        QTimer::singleShot(100, &window,
                           [&window, dashboard, mode, text] { useOnce(window, dashboard, mode, text, 1); });
    };
    if (mode == "search") {
        QuickSearchPage* page = dashboard->quickSearchPage();
        clock->start();
        typeInto(page->searchField(), text);
        QAbstractItemModel* model = page->resultsModel();
        auto* once = new QObject(&window);
        QObject::connect(model, &QAbstractItemModel::modelReset, once, [page, model, done, once] {
            if (model->rowCount() == 0)
                return;
            delete once;
            paint(page);
            done(model->rowCount());
        });
    } else if (mode == "calculator") {
        auto* page = qobject_cast<CalculatePage*>(round == 0 ? switchTo(dashboard, 2) : dashboard->currentPage());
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
        auto* uses = qobject_cast<UsesPage*>(round == 0 ? switchTo(dashboard, 5) : dashboard->currentPage());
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
        auto* page = qobject_cast<ItemUsePage*>(PageStack::of(dashboard)->topPage());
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
                                 useOnce(window, dashboard, mode, text, 0);
                             });
                         });
    });
}
