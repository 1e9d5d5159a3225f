// Tour steps for the dashboard's pages 1 to 7 and the pages they open: each state a user meets.
#include "screenshot_tour.h"

#include "app/app_shortcuts.h"
#include "app/main_dashboard.h"
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "fake_price_service.h"
#include "pages/calculator/calculate_page.h"
#include "pages/catalogue/add_medicine_page.h"
#include "pages/catalogue/edit_medicine_page.h"
#include "pages/catalogue/medicine_table_model.h"
#include "pages/catalogue/medicine_table_page.h"
#include "pages/report/receipts_report_page.h"
#include "pages/search/medication_page.h"
#include "pages/search/quick_search_page.h"
#include "pages/search/quick_search_state.h"
#include "pages/settings/settings_page.h"
#include "pages/update/instant_update_page.h"
#include "pages/update/price_list.h"
#include "pages/update/update_summary_view.h"
#include "pages/uses/item_use_page.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/file_chooser.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/text/layout_reading_chip.h"
#include "ui/views/cell_buttons_delegate.h"
#include "util/async.h"
#include "util/text/keyboard_layout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTableView>
#include <QThread>
#include <algorithm>
#include <memory>
#include <utility>

using namespace vantel;

namespace {

// Searches the whole tree under the window and returns the first match that is visible. Without a
// name it goes by type alone. Hidden matches are passed over because object names repeat between
// forms: "saveButton", for instance, is clicked on both the add form and the edit form. Returns
// null when nothing visible matches, so conditions that poll with it must test the result.
template <typename T>
T* shown(const ScreenshotTour& t, const QString& name = QString())
{
    const auto all = t.window()->findChildren<T*>(name);
    for (T* w : all) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

// Looks the widget up at the moment of the call, so it must already be on screen. The ready
// condition of the step before is what ensures that.
void clickShown(ScreenshotTour& t, const QString& name) { ScreenshotTour::click(shown<QWidget>(t, name)); }

// The price service the tour started with, after a step pointed the program elsewhere.
void restoreServiceUrl(ScreenshotTour& t)
{
    // Needs the "serviceUrl" entry in the tour's memory. Both steps that redirect the variable
    // store it there before overwriting; without it the variable would be set to empty text.
    qputenv("VANTEL_PRICE_SERVICE_URL", t.memory().value(QStringLiteral("serviceUrl")).toString().toUtf8());
}

// Picks the tour's own folder for the user, wherever a folder is asked for.
class FolderAnswer : public ui::FileChooser
{
public:
    explicit FolderAnswer(QString folder)
        : _folder(std::move(folder))
    {
    }
    // Calls done before returning and opens no dialog, so a step that clicks a button asking for a
    // folder goes on without waiting for input.
    void choose(QWidget*, const Request&, Done done) override { done({_folder, {}}); }

private:
    QString _folder;
};

// A step without a grab: clicks the sidebar entry and waits until the dashboard reports that
// index. For index 2 the button is "sidebarEntry2". The index is captured by value because the
// lambdas run long after this function has returned.
ScreenshotTour::Step openPage(int index)
{
    return {QString(),
            [index](ScreenshotTour& t) {
                ScreenshotTour::click(
                    t.dashboard()->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry%1").arg(index)));
            },
            [index](ScreenshotTour& t) { return t.dashboard()->selectedIndex() == index; }};
}

// Pops one page and then waits for an empty stack, so it suits states with a single page pushed.
// With two pages pushed, one pop would leave depth 1 and the step would time out.
ScreenshotTour::Step popPage()
{
    return {QString(), [](ScreenshotTour& t) { t.stack()->pop(); },
            [](ScreenshotTour& t) { return t.stack()->depth() == 0; }};
}

// False while the view is not visible, has no model or has no rows, so it can be polled from the
// moment typing begins. It checks that there are rows, not which search they came from.
bool listFilled(ScreenshotTour& t, const QString& name)
{
    auto* view = shown<QListView>(t, name);
    return view && view->model() && view->model()->rowCount() > 0;
}

// Holds the database thread until released, so a save stays under way while its state is grabbed.
struct DatabaseHold
{
    // Both semaphores start at zero. The database thread releases "entered" once it reaches the
    // job; the tour releases "release" to let that thread go on.
    QSemaphore entered;
    QSemaphore release;
};

// One step takes the hold and a later one gives it back, so the pointer lives in a function static
// between them. It is null while nothing is held.
std::shared_ptr<DatabaseHold>& heldDatabase()
{
    static std::shared_ptr<DatabaseHold> hold;
    return hold;
}

// Queues a job that blocks the database thread, then waits here until that job has begun. Call
// releaseDatabase() before calling this again: a second job would queue behind the first, this
// thread would wait for it, and the pointer needed to free the first would already be replaced.
void holdDatabaseUntilReleased()
{
    auto hold = std::make_shared<DatabaseHold>();
    heldDatabase() = hold;
    // The job captures the shared pointer by value, so the semaphores outlive releaseDatabase(),
    // which drops the static's reference while the job may still be waking up.
    DatabaseHelper::instance().withDatabase<bool>([hold](sqlite3*) {
        hold->entered.release();
        // The database thread stops here, and work queued after this job waits with it.
        hold->release.acquire();
        return DbResult<bool>::of(true);
    });
    hold->entered.acquire(); // everything queued before has run
}

// Empties the slot before releasing, so a second call, or one without a hold, does nothing.
void releaseDatabase()
{
    if (std::shared_ptr<DatabaseHold> hold = std::exchange(heldDatabase(), nullptr))
        hold->release.release();
}

// Holds the database thread for a moment so a busy state stays on screen long enough to grab.
void holdDatabase(int ms)
{
    // Unlike holdDatabaseUntilReleased(), this does not wait for the job to begin, and the hold
    // ends by itself. Call it before the click whose work should be delayed: that work then queues
    // behind the sleep while the window keeps painting.
    DatabaseHelper::instance().withDatabase<bool>([ms](sqlite3*) {
        QThread::msleep(ms);
        return DbResult<bool>::of(true);
    });
}

// A key press as the keyboard sends it, to whatever has the focus.
void pressKey(int key)
{
    // Without a focus widget nothing is sent, so steps using this depend on an earlier one having
    // put the focus in the right place and on the main window being active.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    // The event carries a key code but no text, which suits keys such as Down, Return and F1.
    // Letters go through ScreenshotTour::typeText instead.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

bool helpSheetShown(ScreenshotTour& t)
{
    // The sheet pointer is null while no sheet is open. The 300 ms give it time to be painted
    // before the grab.
    const ShortcutHelpSheet* sheet = t.dashboard()->shortcuts()->helpSheet();
    return sheet && sheet->isVisible() && t.elapsedInStepMs() > 300;
}

// The calculator by keyboard: a line added with Enter (and selected), a result chosen with
// Down, and the help sheet F1 opens over it.
QList<ScreenshotTour::Step> keyboardSteps()
{
    // "pa" is typed, chosen with Down and added with Return. "am" is typed and chosen but not
    // added, so the grab after the loop shows an invoice line and open results together.
    QList<ScreenshotTour::Step> list;
    list.append(openPage(2));
    for (const char* prefix : {"pa", "am"}) {
        list.append({QString(),
                     [prefix](ScreenshotTour& t) {
                         // The focus is set explicitly because the key presses of the following
                         // steps go to the focus widget and not to a named one.
                         auto* field = shown<QLineEdit>(t, QStringLiteral("searchField"));
                         field->setFocus();
                         ScreenshotTour::typeText(field, QString::fromLatin1(prefix));
                     },
                     [](ScreenshotTour& t) { return listFilled(t, QStringLiteral("resultsList")); }});
        list.append({QString(), [](ScreenshotTour&) { pressKey(Qt::Key_Down); }, nullptr});
        // Wrapping both sides in QLatin1String compares the characters; comparing the two const
        // char pointers would compare addresses.
        if (QLatin1String(prefix) == QLatin1String("pa"))
            list.append({QString(), [](ScreenshotTour&) { pressKey(Qt::Key_Return); },
                         [](ScreenshotTour& t) {
                             auto* table = shown<QTableView>(t, QStringLiteral("receiptTable"));
                             return table && table->model()->rowCount() > 0;
                         }});
    }
    // With no condition to wait for, the grab follows the key press at once.
    list.append({QStringLiteral("31_calculate_keyboard"), [](ScreenshotTour&) { pressKey(Qt::Key_Down); }, nullptr});
    list.append(
        {QStringLiteral("31b_calculate_help_sheet"), [](ScreenshotTour&) { pressKey(Qt::Key_F1); }, helpSheetShown});
    // Waits until the pointer itself is null, not merely until the sheet is hidden, so the steps
    // that follow start without it.
    list.append({QString(), [](ScreenshotTour& t) { t.dashboard()->shortcuts()->helpSheet()->close(); },
                 [](ScreenshotTour& t) { return !t.dashboard()->shortcuts()->helpSheet(); }});
    return list;
}

// Takes the same route as pressKey(), including doing nothing when no widget has the focus, but
// puts the modifiers on both press and release. The pack helper needs this for Ctrl+B.
void pressWith(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

// Gives 0 both for an empty invoice and while the table is not visible. A test for more than 0
// therefore also proves that the calculator is showing.
int invoiceLines(ScreenshotTour& t)
{
    auto* table = shown<QTableView>(t, QStringLiteral("receiptTable"));
    return table ? table->model()->rowCount() : 0;
}

// The calculator at the counter: a pack added with its helper, a quantity being typed on the
// selected line, the change from what the customer paid, "تراجع" after emptying, and the invoice
// in progress found again after another page.
QList<ScreenshotTour::Step> counterSteps()
{
    // Expects page 2 to be open already, with an empty invoice, and leaves it the same way: its
    // last step saves. The steps share one invoice, so they cannot be reordered or dropped singly.
    QList<ScreenshotTour::Step> list;
    for (const char* prefix : {"am", "pa"}) {
        list.append({QString(),
                     [prefix](ScreenshotTour& t) {
                         auto* field = shown<QLineEdit>(t, QStringLiteral("searchField"));
                         // Typing adds to what the field holds, so text left from an earlier
                         // search has to go first.
                         field->clear();
                         ScreenshotTour::typeText(field, QString::fromLatin1(prefix));
                     },
                     [](ScreenshotTour& t) { return listFilled(t, QStringLiteral("resultsList")); }});
        list.append(
            {QString(),
             [](ScreenshotTour& t) {
                 // The row count before the click is kept for the condition below, which wants a
                 // higher one. From 0 stored rows the step ends at 1, and from 1 it ends at 2. A
                 // test for more than 0 would pass on the second round before the click had done
                 // anything.
                 t.memory().insert(QStringLiteral("lines"), invoiceLines(t));
                 auto* view = shown<QListView>(t, QStringLiteral("resultsList"));
                 // visualRect() is in viewport coordinates, so the click goes to the viewport and
                 // not to the view around it.
                 ScreenshotTour::click(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
             },
             [](ScreenshotTour& t) { return invoiceLines(t) > t.memory().value(QStringLiteral("lines")).toInt(); }});
        // The first one sells by the pack: its helper adds a whole pack.
        if (QLatin1String(prefix) == QLatin1String("am"))
            list.append({QString(), [](ScreenshotTour&) { pressWith(Qt::Key_B, Qt::ControlModifier); },
                         [](ScreenshotTour& t) { return t.elapsedInStepMs() > 200; }});
    }
    // Leaves the quantity still being typed for the grab. The next step has to finish that input
    // before it does anything else.
    list.append({QStringLiteral("22e_calculate_typing_quantity"),
                 [](ScreenshotTour& t) {
                     pressWith(Qt::Key_F2, Qt::NoModifier);
                     ScreenshotTour::typeText(shown<QTableView>(t, QStringLiteral("receiptTable")),
                                              QStringLiteral("3"));
                 },
                 [](ScreenshotTour& t) { return t.elapsedInStepMs() > 300; }});
    list.append({QStringLiteral("22f_calculate_paid_change"),
                 [](ScreenshotTour& t) {
                     // Return ends the quantity left open by the step before; the paid amount is
                     // typed after that.
                     pressWith(Qt::Key_Return, Qt::NoModifier);
                     ScreenshotTour::typeText(shown<QLineEdit>(t, QStringLiteral("paidField")), QStringLiteral("500"));
                 },
                 [](ScreenshotTour& t) { return t.elapsedInStepMs() > 300; }});
    list.append({QStringLiteral("22g_calculate_emptied_undo"),
                 [](ScreenshotTour& t) { clickShown(t, QStringLiteral("clearReceiptButton")); },
                 [](ScreenshotTour& t) {
                     // Waits for a bar that has an action button, because the next step clicks
                     // that button.
                     const NotificationBar* bar = NotificationBar::current(t.window());
                     return bar && bar->actionButton() && t.elapsedInStepMs() > 300;
                 }});
    // Reads the current bar again when it runs, so it has to follow the emptying directly, while
    // the offer to undo is still on screen.
    list.append({QString(),
                 [](ScreenshotTour& t) { ScreenshotTour::click(NotificationBar::current(t.window())->actionButton()); },
                 [](ScreenshotTour& t) { return invoiceLines(t) > 0; }});
    list.append(openPage(1));
    list.append(openPage(2));
    // Does nothing itself: the lines have to be there from the return to page 2 alone. The two
    // page changes before it are what this state tests.
    list.append({QStringLiteral("22h_calculate_draft_restored"), nullptr,
                 [](ScreenshotTour& t) { return invoiceLines(t) > 0 && t.elapsedInStepMs() > 300; }});
    // Put aside for a customer who comes back, then taken up again from "المعلقة".
    list.append({QStringLiteral("22i_calculate_parked"),
                 [](ScreenshotTour& t) { clickShown(t, QStringLiteral("parkInvoiceButton")); },
                 [](ScreenshotTour& t) {
                     // An empty invoice alone would not show that it was put aside, so the button
                     // for parked invoices must be enabled as well.
                     auto* parked = shown<QPushButton>(t, QStringLiteral("parkedInvoicesButton"));
                     return invoiceLines(t) == 0 && parked && parked->isEnabled() && t.elapsedInStepMs() > 300;
                 }});
    list.append({QString(),
                 [](ScreenshotTour& t) {
                     // The menu is closed, so shown() would pass over it; findChild() finds it
                     // hidden. Its first entry is triggered directly, without opening the menu. If
                     // the menu is empty nothing happens and the step waits for a line until its
                     // time is up.
                     auto* menu = t.window()->findChild<QMenu*>(QStringLiteral("parkedInvoicesMenu"));
                     if (menu && !menu->actions().isEmpty())
                         menu->actions().first()->trigger();
                 },
                 [](ScreenshotTour& t) { return invoiceLines(t) > 0; }});
    // Saved: the total stays on screen, and the later steps begin with an empty invoice.
    list.append({QStringLiteral("22j_calculate_saved_total"),
                 [](ScreenshotTour& t) { clickShown(t, QStringLiteral("saveReceiptButton")); },
                 [](ScreenshotTour& t) {
                     // The empty-invoice widget being visible again is taken as the sign that the
                     // save has gone through.
                     return shown<QWidget>(t, QStringLiteral("emptyReceipt")) != nullptr && t.elapsedInStepMs() > 300;
                 }});
    return list;
}

} // namespace

// Builds the list and runs nothing: the lambdas are called later, one step at a time. They
// therefore look widgets up afresh and capture loop values by copy. No step sets its own timeout,
// so the default of 20000 ms applies. The order matters, as later pages show what earlier ones
// left behind: the report shows the invoice saved on page 2, and the price history needs the full
// update to have run.
QList<ScreenshotTour::Step> ScreenshotTour::pageSteps()
{
    QList<Step> list;

    // 1: management table, add form (with its check messages), edit form.
    list.append(openPage(1));
    // Needs the loading to be over and at least one row, so the tour has to start on data with
    // medicines in it. An empty table would keep this step waiting until it times out.
    list.append({QStringLiteral("21_page1_medicine_table"), nullptr, [](ScreenshotTour& t) {
                     auto* page = shown<MedicineTablePage>(t);
                     auto* table = shown<QTableView>(t, QStringLiteral("medicineTable"));
                     return page && !page->isLoading() && table && table->model()->rowCount() > 0;
                 }});
    list.append({QStringLiteral("21b_add_medicine"),
                 [](ScreenshotTour& t) { clickShown(t, QStringLiteral("addMedicineButton")); },
                 [](ScreenshotTour& t) { return qobject_cast<AddMedicinePage*>(t.topPage()) != nullptr; }});
    // Saves the form with nothing typed in, which brings up its messages. The condition is a fixed
    // pause and does not look at the messages themselves.
    list.append({QStringLiteral("21c_add_medicine_checks"),
                 [](ScreenshotTour& t) { clickShown(t, QStringLiteral("saveButton")); },
                 [](ScreenshotTour& t) { return t.elapsedInStepMs() > 300; }});
    // A price and a unit count that are no numbers, refused under their fields.
    list.append({QStringLiteral("21c2_add_medicine_refused_numbers"),
                 [](ScreenshotTour& t) {
                     // The first part of each pair becomes the field's object name with "Input"
                     // added, so "price" fills "priceInput". The units text reads 2.5 in Arabic
                     // digits.
                     const QList<QPair<QString, QString>> typed{{QStringLiteral("name"), QStringLiteral("Brufen 400")},
                                                                {QStringLiteral("arabic"), QStringLiteral("بروفين")},
                                                                {QStringLiteral("price"), QStringLiteral("12ab")},
                                                                {QStringLiteral("units"), QStringLiteral("٢٫٥")}};
                     for (const auto& [name, text] : typed) {
                         auto* field = shown<QLineEdit>(t, name + QStringLiteral("Input"));
                         field->clear();
                         ScreenshotTour::typeText(field, text);
                     }
                     clickShown(t, QStringLiteral("saveButton"));
                 },
                 [](ScreenshotTour& t) { return t.elapsedInStepMs() > 300; }});
    list.append(popPage());
    list.append({QStringLiteral("21d_edit_medicine"),
                 [](ScreenshotTour& t) {
                     auto* table = shown<QTableView>(t, QStringLiteral("medicineTable"));
                     // The edit button belongs to the column's delegate and is not a widget that
                     // clickShown() could find. The delegate is asked for the button's rectangle
                     // in row 0, and the click goes to the middle of it on the viewport.
                     auto* actions = qobject_cast<CellButtonsDelegate*>(
                         table->itemDelegateForColumn(MedicineTableModel::ActionColumn));
                     const QModelIndex index = table->model()->index(0, MedicineTableModel::ActionColumn);
                     ScreenshotTour::click(
                         table->viewport(),
                         actions->buttonRect(index, actions->buttonIndex(QStringLiteral("editButton"))).center());
                 },
                 [](ScreenshotTour& t) {
                     // The form has to finish loading its record first; otherwise the grab could
                     // show it unfilled.
                     auto* page = qobject_cast<EditMedicinePage*>(t.topPage());
                     return page && !page->isLoading();
                 }});
    list.append(popPage());

    // 2: calculator with results, then with two lines, then saved.
    list.append(openPage(2));
    list.append({QStringLiteral("22_page2_calculate_results"),
                 [](ScreenshotTour& t) {
                     ScreenshotTour::typeText(shown<QLineEdit>(t, QStringLiteral("searchField")), QStringLiteral("pa"));
                 },
                 [](ScreenshotTour& t) { return listFilled(t, QStringLiteral("resultsList")); }});
    for (const char* prefix : {"pa", "am"}) {
        list.append({QString(),
                     [prefix](ScreenshotTour& t) {
                         auto* field = shown<QLineEdit>(t, QStringLiteral("searchField"));
                         // In the first round the field still holds "pa" from the grab above, so
                         // nothing is typed and the step waits on the results already there. In
                         // the second round "pa" differs from "am", so the field is emptied and
                         // typed into again.
                         if (field && field->text() != QLatin1String(prefix)) {
                             field->clear();
                             ScreenshotTour::typeText(field, QString::fromLatin1(prefix));
                         }
                     },
                     [](ScreenshotTour& t) { return listFilled(t, QStringLiteral("resultsList")); }});
        list.append({QString(),
                     [](ScreenshotTour& t) {
                         auto* view = shown<QListView>(t, QStringLiteral("resultsList"));
                         ScreenshotTour::click(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
                     },
                     [](ScreenshotTour& t) {
                         auto* table = shown<QTableView>(t, QStringLiteral("receiptTable"));
                         return table && table->model()->rowCount() > 0;
                     }});
    }
    // Needs neither action nor wait: the step before ended once the invoice had a row.
    list.append({QStringLiteral("22b_calculate_lines"), nullptr, nullptr});
    // A save that waits for the database: the invoice is locked and the button says so.
    list.append({QStringLiteral("22c_calculate_saving"),
                 [](ScreenshotTour& t) {
                     // The hold must come before the click. The save then queues behind it and the
                     // page stays in its saving state; clicked first, the save could be over
                     // before the grab.
                     holdDatabaseUntilReleased();
                     clickShown(t, QStringLiteral("saveReceiptButton"));
                 },
                 [](ScreenshotTour& t) {
                     auto* page = shown<CalculatePage>(t, QStringLiteral("calculatePage"));
                     return page && page->isSaving();
                 }});
    // Gives back the hold taken by the step before. Until this runs, no database work gets done,
    // so nothing that needs the database may be put between the two.
    list.append({QStringLiteral("22d_calculate_saved"), [](ScreenshotTour&) { releaseDatabase(); },
                 [](ScreenshotTour& t) { return shown<QWidget>(t, QStringLiteral("emptyReceipt")) != nullptr; }});
    // Relies on the step above having waited for the empty invoice on page 2.
    list.append(counterSteps());

    // 3 and 4: the service pages.
    list.append(openPage(3));
    list.append({QStringLiteral("23_page3_instant_update"), nullptr, nullptr});
    list.append(openPage(4));
    // A fixed pause of 1.5 seconds instead of a check on the page, leaving time for the prices to
    // arrive.
    list.append({QStringLiteral("24_page4_prices_list"), nullptr,
                 [](ScreenshotTour& t) { return t.elapsedInStepMs() > 1500; }});
    // The same page when the service cannot be reached: it says so instead of "no new changes".
    list.append({QString(),
                 [](ScreenshotTour& t) {
                     // The present address is stored before it is overwritten, since
                     // restoreServiceUrl() reads it back from there. The change has to be made
                     // before page 4 is opened again below.
                     t.memory().insert(QStringLiteral("serviceUrl"), qEnvironmentVariable("VANTEL_PRICE_SERVICE_URL"));
                     qputenv("VANTEL_PRICE_SERVICE_URL",
                             QByteArray("http://127.0.0.1:") + QByteArray::number(closedLocalPort()));
                 },
                 nullptr});
    list.append(openPage(5)); // a page made afresh: away and back again
    list.append(openPage(4));
    // The end of loading stands for the failed request here. The extra time counts from the start
    // of this step and lets the message be painted.
    list.append({QStringLiteral("24b_page4_prices_unreachable"), nullptr, [](ScreenshotTour& t) {
                     auto* page = shown<PricesList>(t);
                     return page && !page->isLoading() && t.elapsedInStepMs() > 600;
                 }});
    // Has to run before the full update further down, which fetches from the tour's own service
    // again.
    list.append({QString(), [](ScreenshotTour& t) { restoreServiceUrl(t); }, nullptr});

    // 5: uses index and one category's medicines.
    list.append(openPage(5));
    list.append({QStringLiteral("25_page5_uses"), nullptr,
                 [](ScreenshotTour& t) { return shown<QWidget>(t, QStringLiteral("useTile_10")) != nullptr; }});
    list.append({QStringLiteral("25b_item_use"), [](ScreenshotTour& t) { clickShown(t, QStringLiteral("useTile_10")); },
                 [](ScreenshotTour& t) {
                     auto* page = qobject_cast<ItemUsePage*>(t.topPage());
                     return page && !page->isLoading();
                 }});
    list.append(popPage());
    // The rest of the 72 tiles, half a screen further each time, so every name shows whole in one.
    for (int half = 1; half <= 7; ++half) {
        list.append({QStringLiteral("25c_page5_uses_scrolled%1").arg(half),
                     [half](ScreenshotTour& t) {
                         QScrollBar* bar = shown<QScrollArea>(t, QStringLiteral("usesScroll"))->verticalScrollBar();
                         // Multiplies before halving, so whole numbers lose little. With a page
                         // step of 600 the positions are 300, 600, 900 and so on up to 2100, held
                         // at the maximum. A tile cut off at the edge of one grab lies further
                         // inside the next.
                         bar->setValue(std::min(bar->maximum(), half * bar->pageStep() / 2));
                     },
                     nullptr});
    }

    // 6: the report with the invoice saved above.
    list.append(openPage(6));
    // The report needs the invoices saved by the calculator steps, so page 6 must come after page
    // 2.
    list.append({QStringLiteral("26_page6_receipts_report"), nullptr, [](ScreenshotTour& t) {
                     auto* page = shown<ReceiptsReportPage>(t);
                     return page && !page->isLoading();
                 }});

    // 7: settings idle, busy, and after a backup into a temporary folder.
    list.append(openPage(7));
    list.append({QStringLiteral("27_page7_settings"), nullptr, nullptr});
    list.append({QStringLiteral("27b_settings_busy"),
                 [](ScreenshotTour& t) {
                     // Queued before the click, so clearing the stock waits 2.5 seconds behind it
                     // and the page stays busy for the grab. The hold ends by itself; the next
                     // step just waits for the page to be idle again.
                     holdDatabase(2500);
                     clickShown(t, QStringLiteral("clearStockButton"));
                 },
                 [](ScreenshotTour& t) { return shown<SettingsPage>(t) && shown<SettingsPage>(t)->isBusy(); }});
    // Waits for the work to finish and for a bar with an action button, which is the offer to undo
    // shown in this grab.
    list.append({QStringLiteral("27b2_settings_undo_offer"), nullptr, [](ScreenshotTour& t) {
                     NotificationBar* bar = NotificationBar::current(t.window());
                     return shown<SettingsPage>(t) && !shown<SettingsPage>(t)->isBusy() && bar && bar->actionButton();
                 }});
    list.append({QStringLiteral("27c_settings_backup"),
                 [](ScreenshotTour& t) {
                     // The folder is emptied first so that backups left by an earlier run do not
                     // appear in the restore list. Everything in it is deleted, so its name must
                     // stay one that nothing else uses.
                     const QString folder = QDir::temp().filePath(QStringLiteral("vantel-tour-backup"));
                     QDir(folder).removeRecursively();
                     QDir().mkpath(folder);
                     // The chooser has to be replaced before the click; otherwise the page would
                     // ask for the folder in its usual way and the step would wait for an answer.
                     if (SettingsPage* page = shown<SettingsPage>(t))
                         page->setFileChooser(std::make_shared<FolderAnswer>(folder));
                     clickShown(t, QStringLiteral("backupButton"));
                 },
                 [](ScreenshotTour& t) {
                     auto* page = shown<SettingsPage>(t);
                     return page && !page->isBusy() && page->statusText().contains(QLatin1String("vantel_backup_"));
                 }});
    list.append(
        {QStringLiteral("27d_settings_restore_list"),
         [](ScreenshotTour& t) { clickShown(t, QStringLiteral("restoreButton")); },
         [](ScreenshotTour& t) {
             // Column 4 shows "…" until its value is known. The step goes on waiting while there
             // are no rows or while the first row still has that placeholder.
             auto* table = shown<QTableView>(t, QStringLiteral("restoreList"));
             if (!table || table->model()->rowCount() == 0 ||
                 table->model()->index(0, 4).data().toString() == QStringLiteral("…"))
                 return false;
             // The list and the buttons under it, in view.
             QWidget* pane = table->parentWidget();
             // Runs again on each poll that gets this far, which does no harm as the position
             // stays the same. The vertical margin is half the pane's height, so a pane 400 high
             // gets 200 of extra room.
             shown<QScrollArea>(t, QStringLiteral("settingsScroll"))->ensureWidgetVisible(pane, 0, pane->height() / 2);
             return t.elapsedInStepMs() > 3500; // the earlier step's notice has gone
         }});

    // Two own medicines stored with prices that are no numbers (as an older form kept them): the
    // settings page lists them, a row opens the edit form, and a corrected one leaves the list.
    list.append(
        {QString(),
         [](ScreenshotTour& t) {
             // The texts are UTF-8 literals, hence fromUtf8() below. The first price is 12.5 in
             // Arabic digits, the second has letters after the number; both are stored as they
             // stand, without going through the form.
             for (const auto& [name, price] : {std::pair{"Tour Syrup", "١٢٫٥"}, std::pair{"Tour Cream", "12ab"}}) {
                 MedicineModel record;
                 record.original_id = 0;
                 record.name = QString::fromUtf8(name);
                 record.arabic = QStringLiteral("صنف للجولة");
                 record.price = QString::fromUtf8(price);
                 record.units = 1;
                 record.sold_times = 0;
                 DatabaseHelper::instance().insertCustomMedicine(record);
             }
             if (SettingsPage* page = shown<SettingsPage>(t)) {
                 // The restore list was scrolled into view earlier; going back to the top brings
                 // the upper part of the page into the next grab.
                 shown<QScrollArea>(t, QStringLiteral("settingsScroll"))->verticalScrollBar()->setValue(0);
                 // Asks for the list again after the inserts have been requested. The condition
                 // then polls the count instead of trusting the first answer.
                 page->unreadablePrices()->refresh();
             }
         },
         [](ScreenshotTour& t) {
             auto* page = shown<SettingsPage>(t);
             // The count must be exactly 2, so the data the tour starts with must hold no
             // unreadable price of its own. The wait for the bar to go keeps an old notice out of
             // the next grab.
             return page && page->unreadablePrices()->count() == 2 && !NotificationBar::current(t.window());
         }});
    list.append({QStringLiteral("27e_settings_prices_to_fix"), nullptr, nullptr});
    list.append({QStringLiteral("27f_settings_price_edit_form"),
                 [](ScreenshotTour& t) {
                     QTableView* table = shown<SettingsPage>(t)->unreadablePrices()->list();
                     // The buttons sit in the last column, so with 4 columns this is column 3.
                     // Taking it from the model keeps the step working when a column is added
                     // before it.
                     const int column = table->model()->columnCount() - 1;
                     auto* actions = qobject_cast<CellButtonsDelegate*>(table->itemDelegateForColumn(column));
                     const QModelIndex index = table->model()->index(0, column);
                     ScreenshotTour::click(
                         table->viewport(),
                         actions->buttonRect(index, actions->buttonIndex(QStringLiteral("editButton"))).center());
                 },
                 [](ScreenshotTour& t) {
                     auto* page = qobject_cast<EditMedicinePage*>(t.topPage());
                     return page && !page->isLoading();
                 }});
    list.append({QStringLiteral("27g_settings_price_corrected"),
                 [](ScreenshotTour& t) {
                     // Emptied first, as the form opens with the unreadable price in the field and
                     // typing would add to it.
                     auto* field = shown<QLineEdit>(t, QStringLiteral("priceInput"));
                     field->clear();
                     ScreenshotTour::typeText(field, QStringLiteral("١٢٫٥"));
                     clickShown(t, QStringLiteral("saveButton"));
                 },
                 [](ScreenshotTour& t) {
                     auto* page = shown<SettingsPage>(t);
                     // The form closing itself brings the depth back to 0, and the count going
                     // from 2 to 1 shows that the list was refreshed after the save.
                     return t.stack()->depth() == 0 && page && page->unreadablePrices()->count() == 1;
                 }});

    // 3 again, last: a full rebuild from the service, its running state, its success, and the
    // quick search page it hands back to with the new date and count.
    list.append(openPage(3));
    // First an answer that would take most of the catalogue away: the page asks before writing,
    // and "إلغاء" leaves everything as it was.
    list.append({QString(),
                 [](ScreenshotTour& t) {
                     // The tour is the parent, so the service outlives this lambda and can still
                     // answer once the click below has sent the request.
                     auto* service = new FakePriceService(&t);
                     service->setCatalogueAnswer(FakeAnswer::json(QByteArrayLiteral(
                         R"([{"original_id":1,"name":"Panadol Extra","arabic":"بنادول اكسترا","price":"45"},)"
                         R"({"original_id":2,"name":"Brufen 400","arabic":"بروفين ٤٠٠","price":"38"}])")));
                     // The answer is set before the service starts, and the address is read after
                     // that. The variable has to point there before the start button is clicked.
                     service->start();
                     t.memory().insert(QStringLiteral("serviceUrl"), qEnvironmentVariable("VANTEL_PRICE_SERVICE_URL"));
                     qputenv("VANTEL_PRICE_SERVICE_URL", service->baseUrl().toUtf8());
                     clickShown(t, QStringLiteral("startButton"));
                 },
                 [](ScreenshotTour&) { return ConfirmDialog::current() != nullptr; }});
    // The question is already open when this step begins; the pause lets it be fully painted.
    list.append({QStringLiteral("27e_instant_update_question"), nullptr,
                 [](ScreenshotTour& t) { return t.elapsedInStepMs() > 400; }});
    list.append({QStringLiteral("27f_instant_update_kept"),
                 [](ScreenshotTour& t) {
                     // Cancels first, then puts the real address back, so that the next click on
                     // the start button fetches the full catalogue and not the two-medicine
                     // answer.
                     ScreenshotTour::click(ConfirmDialog::current()->cancelButton());
                     restoreServiceUrl(t);
                 },
                 [](ScreenshotTour& t) {
                     auto* page = shown<InstantUpdatePage>(t);
                     if (!page || page->isRunning() || ConfirmDialog::current())
                         return false;
                     // Offscreen, the window closing a dialog hands the keys back to nobody; the
                     // keyboard steps later need them on the main window.
                     if (QApplication::activeWindow() != t.window())
                         t.window()->activateWindow();
                     // Activation may take effect after the call has returned, so this stays false
                     // and the request is repeated on each poll until the main window is the
                     // active one.
                     return QApplication::activeWindow() == t.window();
                 }});
    list.append({QStringLiteral("28_instant_update_running"),
                 [](ScreenshotTour& t) {
                     // The 3 seconds outlast the 600 ms the condition waits, so the update is
                     // still running when the grab is taken.
                     holdDatabase(3000);
                     clickShown(t, QStringLiteral("startButton"));
                 },
                 [](ScreenshotTour& t) {
                     auto* page = shown<InstantUpdatePage>(t);
                     return page && page->isRunning() && t.elapsedInStepMs() > 600;
                 }});
    // Waits for both the bar and the end of the run, so the grab shows the result and not the last
    // moment of progress.
    list.append({QStringLiteral("28b_instant_update_done"), nullptr, [](ScreenshotTour& t) {
                     NotificationBar* bar = NotificationBar::current(t.window());
                     return bar && shown<InstantUpdatePage>(t) && !shown<InstantUpdatePage>(t)->isRunning();
                 }});
    // What the update changed, once the green bar has gone; then searched by a name in the list.
    list.append({QStringLiteral("28c_instant_update_summary"), nullptr, [](ScreenshotTour& t) {
                     return !NotificationBar::current(t.window()) && shown<UpdateSummaryView>(t);
                 }});
    list.append({QStringLiteral("28d_instant_update_summary_search"),
                 [](ScreenshotTour& t) {
                     // Takes the first four characters of the first row's name, so "Panadol" would
                     // be searched as "Pana". This gives a search with at least one match whatever
                     // the update changed, but it needs the list to have a row.
                     UpdateSummaryView* view = shown<UpdateSummaryView>(t);
                     const QString name = view->table()->model()->index(0, 0).data().toString();
                     ScreenshotTour::click(view->searchField());
                     ScreenshotTour::typeText(view->searchField(), name.left(4));
                 },
                 [](ScreenshotTour& t) {
                     UpdateSummaryView* view = shown<UpdateSummaryView>(t);
                     return view && !view->searchField()->text().isEmpty() && t.elapsedInStepMs() > 300;
                 }});
    list.append({QString(), [](ScreenshotTour& t) { clickShown(t, QStringLiteral("backToSearchButton")); }, nullptr});
    // The wait on index 0 shows that the button led to the quick search page; the 1.5 seconds
    // leave time for the new date and count to appear.
    list.append({QStringLiteral("29_after_update_quick_search"), nullptr,
                 [](ScreenshotTour& t) { return t.dashboard()->selectedIndex() == 0 && t.elapsedInStepMs() > 1500; }});

    // The details of a medicine whose price the update changed, with two earlier changes on
    // record (an edit and an older update), so the chart has a history to draw.
    list.append(
        {QString(),
         [](ScreenshotTour& t) {
             // Picks the best-selling medicine that has a recorded price change, so the update
             // must have written its history before this. The work is done on the database thread,
             // and the row found travels back through the future.
             auto future = DatabaseHelper::instance().withDatabase<QVariantMap>([](sqlite3* db) {
                 Statement st(db, QStringLiteral("SELECT d.id, d.original_id, h.old_price FROM price_history h JOIN "
                                                 "druglist d ON d.original_id = h.medicine_key WHERE h.catalogue = "
                                                 "'druglist' ORDER BY d.sold_times DESC LIMIT 1"));
                 if (!st.ok() || !st.step())
                     return DbResult<QVariantMap>::fail(st.failure());
                 QVariantMap row = st.rowMap();
                 // The earlier prices are built to lead up to the update's old price. With an old
                 // price of 100 they go from 85 to 92 and then from 92 to 100, where the update's
                 // own change begins, so the chart's line has no gaps.
                 const double before = row.value(QStringLiteral("old_price")).toDouble();
                 const QVariantList earlier{QVariantList{QStringLiteral("2026-04-02T10:00:00.000"), before * 0.85,
                                                         before * 0.92, QStringLiteral("update")},
                                            QVariantList{QStringLiteral("2026-08-20T16:30:00.000"), before * 0.92,
                                                         before, QStringLiteral("edit")}};
                 for (const QVariant& e : earlier) {
                     const QVariantList v = e.toList();
                     Statement add(db, QStringLiteral("INSERT INTO price_history (catalogue, medicine_key, old_price, "
                                                      "new_price, changed_at, source) VALUES ('druglist', ?, ?, ?, ?, "
                                                      "?)"));
                     // The values follow the order of the question marks: key, old price, new
                     // price, time, source. Prices are written as text with two decimals, so 85
                     // becomes "85.00".
                     add.bindAll({row.value(QStringLiteral("original_id")), QString::number(v[1].toDouble(), 'f', 2),
                                  QString::number(v[2].toDouble(), 'f', 2), v[0], v[3]});
                     add.exec();
                 }
                 return DbResult<QVariantMap>::of(row);
             });
             // The answer arrives after the action has returned, so the condition waits for the
             // memory entry. When the query finds nothing, an entry with id 1 is stored instead;
             // the step still ends and the next one has a medicine to open.
             vantel::onReady(future, &t, [&t](const DbResult<QVariantMap>& r) {
                 t.memory().insert(QStringLiteral("repriced"), r.ok() ? r.value : QVariantMap{{"id", 1}});
             });
         },
         [](ScreenshotTour& t) { return t.memory().contains(QStringLiteral("repriced")); }});
    list.append({QStringLiteral("29a_medication_price_history"),
                 [](ScreenshotTour& t) {
                     const QVariantMap row = t.memory().value(QStringLiteral("repriced")).toMap();
                     // Opens the page directly instead of through a search. After the fallback
                     // above there is no "original_id", and the missing value converts to 0.
                     MedicationPage::open(t.dashboard()->quickSearchPage(), row.value("id").toLongLong(),
                                          row.value("original_id").toLongLong());
                 },
                 [](ScreenshotTour& t) {
                     auto* page = qobject_cast<MedicationPage*>(t.topPage());
                     if (!page || page->state() != MedicationPage::State::Loaded)
                         return false;
                     QWidget* section = shown<QWidget>(t, QStringLiteral("priceHistorySection"));
                     // Climbs from the section through its parents to the first scroll area around
                     // it and scrolls the section into view. With no section the loop does not
                     // run, and the condition below stays false.
                     for (QWidget* w = section; w; w = w->parentWidget()) {
                         if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                             scroll->ensureWidgetVisible(section, 0, 0);
                             break;
                         }
                     }
                     return section && t.elapsedInStepMs() > 600;
                 }});
    list.append(popPage());

    // A trade name typed with the Arabic keyboard layout on: the results of its Latin reading,
    // with the chip that says so.
    list.append({QString(),
                 [](ScreenshotTour& t) {
                     // Looks for a best-selling name that begins with six Latin letters, the last
                     // five in lower case: "Panadol Extra" gives "panado". Names with a digit or
                     // space among the first six do not match, so the sample is made of letters
                     // alone. Without a match "parace" is used.
                     auto future = DatabaseHelper::instance().withDatabase<QString>([](sqlite3* db) {
                         Statement st(db, QStringLiteral("SELECT lower(substr(name, 1, 6)) FROM druglist WHERE name "
                                                         "GLOB '[A-Za-z][a-z][a-z][a-z][a-z][a-z]*' ORDER BY "
                                                         "sold_times DESC LIMIT 1"));
                         if (!st.ok() || !st.step())
                             return DbResult<QString>::of(QStringLiteral("parace"));
                         return DbResult<QString>::of(st.value(0).toString());
                     });
                     vantel::onReady(future, &t, [&t](const DbResult<QString>& r) {
                         t.memory().insert(QStringLiteral("layoutSample"), r.ok() ? r.value : QStringLiteral("parace"));
                     });
                 },
                 [](ScreenshotTour& t) { return t.memory().contains(QStringLiteral("layoutSample")); }});
    list.append({QStringLiteral("29b_quick_search_layout_chip"),
                 [](ScreenshotTour& t) {
                     // Turns the Latin sample into what the same keys give in the other layout and
                     // types that. The page then has to work the Latin reading out for itself.
                     const QString latin = t.memory().value(QStringLiteral("layoutSample")).toString();
                     QLineEdit* field = t.dashboard()->quickSearchPage()->searchField();
                     ScreenshotTour::click(field);
                     ScreenshotTour::typeText(field, keyboardlayout::otherLayoutReading(latin));
                 },
                 [](ScreenshotTour& t) {
                     // Needs a reading, results for it and the visible chip together, so the grab
                     // cannot show the chip over an empty list.
                     const QuickSearchState* s = t.dashboard()->quickSearchState();
                     return !s->reading().isEmpty() && !s->results().isEmpty() &&
                            t.dashboard()->quickSearchPage()->readingChip()->isVisible();
                 }});
    // These steps send keys to the focus widget, so the main window must still be the active one,
    // as the cancelled update above made sure.
    list.append(keyboardSteps());
    // Back on the update page later: the last update can still be undone.
    list.append(openPage(3));
    // Needs the full update to have been completed earlier in the tour, since the button shown
    // here offers to undo it.
    list.append({QStringLiteral("29c_instant_update_undo_offered"), nullptr, [](ScreenshotTour& t) {
                     return shown<QWidget>(t, QStringLiteral("undoLastUpdateButton")) != nullptr;
                 }});
    return list;
}
