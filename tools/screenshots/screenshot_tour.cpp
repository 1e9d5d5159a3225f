/*
 * Drives the running main window through an ordered list of steps and saves a PNG for those that
 * have a name. A step may have an action, run once, and a readiness test, polled by a timer until
 * it holds or the step's time is up. A timeout is counted and reported, but the tour moves on, and
 * the count decides the exit code. Steps hand data on through memory(), and each begins with the
 * page the one before it left open, so their order matters.
 */
#include "screenshot_tour.h"

#include "app/main_dashboard.h"
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "pages/search/alternatives/alternatives_view.h"
#include "pages/search/medication_page.h"
#include "pages/search/quick_search_page.h"
#include "pages/search/quick_search_state.h"
#include "services/price_service.h"
#include "ui/cards/result_card.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"
#include "ui/views/picture_box.h"
#include "util/async.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

using namespace vantel;

namespace {

constexpr int pollMs = 100;
constexpr int settleMs = 400; // lets layouts, scroll bars and spinners come to rest before a grab

// Gives null when the page on top is not a details page, so callers must test the result.
MedicationPage* shownDetails(const ScreenshotTour& tour) { return qobject_cast<MedicationPage*>(tour.topPage()); }

// True once the details page has stopped loading, whatever the outcome, so a page for a missing
// medicine counts as settled too. A page without a picture box does not wait for a picture.
bool detailsSettled(const ScreenshotTour& tour)
{
    MedicationPage* page = shownDetails(tour);
    if (!page || page->state() == MedicationPage::State::Loading)
        return false;
    return !page->pictureBox() || page->pictureBox()->state() != PictureBox::State::Loading;
}

// Clicks into the search field (which empties it when it holds text) and types `text`.
void search(ScreenshotTour& tour, const QString& text)
{
    QLineEdit* field = tour.dashboard()->quickSearchPage()->searchField();
    ScreenshotTour::click(field);
    ScreenshotTour::typeText(field, text);
}

// Asks for both the results and a visible list, since the state can hold results before the view
// shows them.
bool resultsShown(ScreenshotTour& tour)
{
    const MainDashboard* d = tour.dashboard();
    return !d->quickSearchState()->results().isEmpty() && d->quickSearchPage()->resultsView()->isVisible();
}

} // namespace

// Builds the list of steps in the order they run. Here the lambdas are merely stored; they are
// given the tour when _runStep or _poll calls them, which lets the constructor build the list. A
// step without a name prepares something and takes no picture.
QList<ScreenshotTour::Step> ScreenshotTour::steps()
{
    QList<Step> list;

    // The start: catalogue counted (imported on a fresh profile) and the service's message in.
    list.append({QStringLiteral("01_quick_search_empty"), nullptr, [](ScreenshotTour& t) {
                     // The catalogue count is a must, but the message gets four seconds, after
                     // which the picture is taken without it. The tour can therefore start when no
                     // message comes.
                     const QuickSearchState* s = t.dashboard()->quickSearchState();
                     return s->totalCount() > 0 && (!s->messageTitle().isEmpty() || t.elapsedInStepMs() > 4000);
                 }});

    // A medicine that has alternatives, for the details page.
    list.append(
        {QString(),
         [](ScreenshotTour& t) {
             // The query answers through a future, so the action returns at once and the step is
             // ready when the "sample" entry appears in memory. If the query fails or finds no
             // row, the name "a" stands in and the later searches still have text to type.
             auto future = DatabaseHelper::instance().withDatabase<QVariantMap>([](sqlite3* db) {
                 // Looks for a medicine whose active ingredient occurs at least four times. The
                 // bracketed test is 0 for rows with a picture and 1 for the others, so those with
                 // one come first, then the best sold.
                 Statement st(
                     db, QStringLiteral(
                             "SELECT id, original_id, name FROM druglist WHERE name IS NOT NULL AND active IN "
                             "(SELECT active FROM druglist WHERE active IS NOT NULL AND active != '' GROUP BY active "
                             "HAVING COUNT(*) >= 4) ORDER BY (img IS NULL OR img = ''), sold_times DESC LIMIT 1"));
                 if (!st.ok() || !st.step())
                     return DbResult<QVariantMap>::fail(st.failure());
                 return DbResult<QVariantMap>::of(st.rowMap());
             });
             vantel::onReady(future, &t, [&t](const DbResult<QVariantMap>& r) {
                 t.memory().insert(QStringLiteral("sample"), r.ok() ? r.value : QVariantMap{{"name", "a"}});
             });
         },
         [](ScreenshotTour& t) { return t.memory().contains(QStringLiteral("sample")); }});

    // Two letters are typed instead of the full name, to get a broad list of matches.
    list.append({QStringLiteral("02_quick_search_results"),
                 [](ScreenshotTour& t) {
                     const QString name = t.memory().value(QStringLiteral("sample")).toMap().value("name").toString();
                     search(t, name.left(2));
                 },
                 resultsShown});

    // A search without matches can't be awaited through resultsShown, which needs results, so this
    // step waits for the state to take over the typed text.
    list.append({QStringLiteral("03_quick_search_no_match"),
                 [](ScreenshotTour& t) { search(t, QStringLiteral("zzqx")); },
                 [](ScreenshotTour& t) { return t.dashboard()->quickSearchState()->text() == QLatin1String("zzqx"); }});

    // Searches the full name to bring the sample's card into the list that the next step clicks
    // in.
    list.append({QString(),
                 [](ScreenshotTour& t) {
                     search(t, t.memory().value(QStringLiteral("sample")).toMap().value("name").toString());
                 },
                 resultsShown});

    list.append({QStringLiteral("04_medication_details"),
                 [](ScreenshotTour& t) {
                     const QVariantMap sample = t.memory().value(QStringLiteral("sample")).toMap();
                     QuickSearchPage* page = t.dashboard()->quickSearchPage();
                     ResultCardModel* model = page->resultsModel();
                     // If the sample is not among the results, the first row is opened instead.
                     int row = 0;
                     for (int i = 0; i < model->rowCount(); ++i) {
                         if (model->record(i).id.value_or(0) == sample.value("id").toLongLong()) {
                             row = i;
                             break;
                         }
                     }
                     QListView* view = page->resultsView();
                     // Scrolling comes first because visualRect depends on the scroll position.
                     // The click goes to the viewport, the widget in which an item view receives
                     // its mouse events.
                     view->scrollTo(model->index(row));
                     ScreenshotTour::click(view->viewport(), view->visualRect(model->index(row)).center());
                 },
                 detailsSettled});

    // The shipped catalogue carries no pictures: show how a fetched one sits in the box.
    list.append({QStringLiteral("05_medication_picture"),
                 [](ScreenshotTour& t) {
                     PictureBox* box = shownDetails(t) ? shownDetails(t)->pictureBox() : nullptr;
                     // Without a details page or picture box nothing is fetched; the readiness
                     // test then stays false and the step is counted as timed out.
                     if (!box)
                         return;
                     box->showLoading();
                     priceservice::fetchPicture(QStringLiteral("pics/sample.png"), box, [box](const ServiceAnswer& a) {
                         // The image stays null when the answer failed or its bytes can't be
                         // decoded. The step waits for the Picture state, not just for an answer.
                         QImage image;
                         if (a.ok())
                             image.loadFromData(a.body);
                         box->showPicture(image);
                     });
                 },
                 [](ScreenshotTour& t) {
                     MedicationPage* page = shownDetails(t);
                     return page && page->pictureBox() && page->pictureBox()->state() == PictureBox::State::Picture;
                 }});

    // The medicine with the most alternatives, somewhere in the middle of their prices: all of
    // them loaded (the list scrolled to its end), the keys on the first dearer card.
    list.append(
        {QString(),
         [](ScreenshotTour& t) {
             // Takes the active ingredient with the most rows, ties settled by name, and from its
             // medicines the fourth in price order, so that three come before it. If there is no
             // such row, id 1 is used.
             auto future = DatabaseHelper::instance().withDatabase<QVariantMap>([](sqlite3* db) {
                 Statement st(db,
                              QStringLiteral("SELECT id, original_id FROM druglist WHERE name IS NOT NULL AND active = "
                                             "(SELECT active FROM druglist WHERE active IS NOT NULL AND active != '' "
                                             "GROUP BY active ORDER BY COUNT(*) DESC, active LIMIT 1) "
                                             "ORDER BY price_value(price), id LIMIT 1 OFFSET 3"));
                 if (!st.ok() || !st.step())
                     return DbResult<QVariantMap>::fail(st.failure());
                 return DbResult<QVariantMap>::of(st.rowMap());
             });
             vantel::onReady(future, &t, [&t](const DbResult<QVariantMap>& r) {
                 t.memory().insert(QStringLiteral("manyAlternatives"), r.ok() ? r.value : QVariantMap{{"id", 1}});
             });
         },
         [](ScreenshotTour& t) { return t.memory().contains(QStringLiteral("manyAlternatives")); }});
    list.append({QStringLiteral("05b_medication_alternatives"),
                 [](ScreenshotTour& t) {
                     // Takes the earlier details page off the stack before another is opened, so
                     // that pages don't pile up.
                     t.stack()->pop();
                     const QVariantMap row = t.memory().value(QStringLiteral("manyAlternatives")).toMap();
                     MedicationPage::open(t.dashboard()->quickSearchPage(), row.value("id").toLongLong(),
                                          row.value("original_id").toLongLong());
                 },
                 [](ScreenshotTour& t) {
                     MedicationPage* page = shownDetails(t);
                     if (!detailsSettled(t) || !page->alternativesView())
                         return false;
                     QListView* list = page->alternativesView()->list();
                     // This test also does work. While alternatives are missing, each poll scrolls
                     // to the end to have more loaded and returns false.
                     if (page->alternatives().size() < page->alternativesTotal()) {
                         list->scrollToBottom();
                         return false;
                     }
                     if (!list->hasFocus()) {
                         // Where the cheaper ones end and the dearer begin.
                         list->setFocus(Qt::TabFocusReason);
                         // Row 3 goes with OFFSET 3 in the query above: with three medicines ahead
                         // in price, the fourth card is the first dearer one. Change both
                         // together. Scrolling to row 2 keeps the last cheaper card in view above
                         // it.
                         list->setCurrentIndex(list->model()->index(3, 0));
                         list->scrollTo(list->model()->index(2, 0), QAbstractItemView::PositionAtTop);
                         t.memory().insert(QStringLiteral("alternativesSettled"), t.elapsedInStepMs());
                     }
                     // The time was noted when the focus was set. Waiting a further 600 ms lets
                     // the scrolling and focus changes finish, on top of the general settling
                     // time.
                     return t.elapsedInStepMs() - t.memory().value(QStringLiteral("alternativesSettled")).toLongLong() >
                            600;
                 }});

    // The id -1 is meant to match no medicine. detailsSettled fits here because it accepts a page
    // that finished loading without finding anything.
    list.append({QStringLiteral("06_medication_not_found"),
                 [](ScreenshotTour& t) {
                     t.stack()->pop();
                     MedicationPage::open(t.dashboard(), -1, 0);
                 },
                 detailsSettled});

    // Clears the details page away and waits for an empty stack, so the steps added next start
    // from the dashboard.
    list.append({QString(), [](ScreenshotTour& t) { t.stack()->pop(); },
                 [](ScreenshotTour& t) { return t.stack()->depth() == 0; }});

    list.append(pageSteps());
    list.append(printSteps());

    list.append({QStringLiteral("30_back_to_quick_search"),
                 [](ScreenshotTour& t) {
                     // The sidebar button is found by its object name. If it is missing, click
                     // ignores the null pointer, and the readiness test alone decides whether the
                     // step passes.
                     ScreenshotTour::click(t.dashboard()->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry0")));
                 },
                 [](ScreenshotTour& t) { return t.dashboard()->selectedIndex() == 0; }});
    return list;
}

// The dashboard becomes the parent, so the tour is deleted with it. Nothing runs until start() is
// called.
ScreenshotTour::ScreenshotTour(MainDashboard* dashboard, const QString& folder)
    : QObject(dashboard)
    , _dashboard(dashboard)
    , _folder(folder)
    , _steps(steps())
{
    _poller = new QTimer(this);
    _poller->setInterval(pollMs);
    connect(_poller, &QTimer::timeout, this, &ScreenshotTour::_poll);
}

QWidget* ScreenshotTour::window() const { return _dashboard ? _dashboard->window() : nullptr; }

PageStack* ScreenshotTour::stack() const { return PageStack::of(_dashboard); }

// Without a page stack the dashboard itself is taken as the page on top.
QWidget* ScreenshotTour::topPage() const
{
    PageStack* s = stack();
    return s ? s->topPage() : _dashboard.data();
}

// Creates the folder and fixes the window size before the first step, so the pictures have the
// same dimensions from run to run. The index starts at -1 because _runStep raises it before use.
void ScreenshotTour::start()
{
    QDir().mkpath(_folder);
    window()->resize(windowWidth, windowHeight);
    _index = -1;
    _runStep();
}

// Moves to the next step, or finishes when none is left or the dashboard is gone. The clock starts
// before the action, so time spent in it counts towards the timeout. Polling begins after the
// action returns, so an action must not block while waiting for its own result.
void ScreenshotTour::_runStep()
{
    ++_index;
    if (_index >= _steps.size() || !_dashboard) {
        _finish();
        return;
    }
    _stepClock.start();
    if (_steps[_index].action)
        _steps[_index].action(*this);
    _poller->start();
}

void ScreenshotTour::_poll()
{
    const Step& step = _steps[_index];
    // A step without a test is ready at the first tick. Being ready wins over being late, so a
    // step that succeeds just past its limit is not a failure.
    const bool ready = !step.ready || step.ready(*this);
    const bool late = _stepClock.elapsed() > step.timeoutMs;
    if (!ready && !late)
        return;
    // The timer has to stop before the delayed grab. It ticks every 100 ms and the delay is 400
    // ms, so further ticks would take the same picture and advance the tour several times.
    _poller->stop();
    if (!ready) {
        ++_failures;
        std::fprintf(stderr, "screenshot tour: step %d (%s) timed out\n", _index, qPrintable(step.name));
    }
    if (step.name.isEmpty()) {
        _runStep();
        return;
    }
    // The name is copied because the lambda runs later. A step that timed out is still
    // photographed, which shows the state it got stuck in.
    const QString name = step.name;
    QTimer::singleShot(settleMs, this, [this, name] {
        _grab(name);
        _runStep();
    });
}

// Saves the window as a PNG, with dialogs drawn over it. A missing window or a failed save is
// counted as a problem, and the tour goes on.
void ScreenshotTour::_grab(const QString& name)
{
    QWidget* w = window();
    const QString path = QDir(_folder).filePath(name + QStringLiteral(".png"));
    QPixmap picture = w ? w->grab() : QPixmap();
    // A dialog over the window (a question, the help sheet) is a window of its own: drawn in
    // where it stands, as the user sees it.
    if (w) {
        // The painter lives in this block so that it has finished with the pixmap before the save
        // below.
        QPainter painter(&picture);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Keeps visible top-level widgets whose parent sits in the main window, and skips the
            // window itself and unrelated ones.
            if (top == w || !top->isVisible() || !top->parentWidget() || top->parentWidget()->window() != w)
                continue;
            // The window under a modal dialog is dimmed and the dialog framed, as a desktop shows it.
            QColor shade = theme::slate;
            shade.setAlpha(70);
            painter.fillRect(picture.rect(), shade);
            // Centred, where a desktop puts it (the offscreen screen is smaller than the window).
            const QPoint at((w->width() - top->width()) / 2, (w->height() - top->height()) / 2);
            painter.drawPixmap(at, top->grab());
            painter.setPen(theme::cardOutline);
            // drawRect draws its right and bottom lines one pixel beyond the given size, so the
            // rectangle is made one smaller to keep the frame on the dialog.
            painter.drawRect(QRect(at, top->size()).adjusted(0, 0, -1, -1));
        }
    }
    if (!w || !picture.save(path)) {
        ++_failures;
        std::fprintf(stderr, "screenshot tour: could not write %s\n", qPrintable(path));
        return;
    }
    std::fprintf(stderr, "screenshot tour: %s\n", qPrintable(path));
}

// Ends the event loop with 0 if nothing failed and 1 otherwise, so a script can tell from the exit
// code.
void ScreenshotTour::_finish()
{
    std::fprintf(stderr, "screenshot tour: done, %d problem(s)\n", _failures);
    QCoreApplication::exit(_failures == 0 ? 0 : 1);
}

// Sends a press and a release for each character. The key code is 0 and the character travels as
// the event's text, so Arabic works without a keyboard layout, but code that reacts to particular
// keys, such as Enter, will not respond.
void ScreenshotTour::typeText(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Sends a left press and release straight to the widget, at a position in its own coordinates.
// sendEvent returns after the event is handled, so the events can live on the stack. The release
// lists no held buttons, as Qt reports the state after the button went up.
void ScreenshotTour::click(QWidget* widget, const QPoint& position)
{
    if (!widget)
        return;
    const QPointF local(position);
    const QPointF global(widget->mapToGlobal(position));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// The null test has to come before rect(), so a failed widget lookup can be passed in directly.
void ScreenshotTour::click(QWidget* widget)
{
    if (widget)
        click(widget, widget->rect().center());
}
