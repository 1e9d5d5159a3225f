// Keys that work across the window: Ctrl+1 … Ctrl+8 with the Latin or the Arabic layout active,
// the F1 help sheet with the page's and the global shortcuts, Esc and Alt+Left on pushed pages,
// and the keys written into tooltips.
#include "app/app_shortcuts.h"
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "kit/core/database_gate.h"
#include "kit/gui/dashboard_fixture.h"
#include "pages/calculator/calculate_page.h"
#include "pages/search/quick_search_page.h"
#include "ui/input/shortcut_help.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"
#include "ui/views/shortcut_help_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace vantel;

namespace {

// How a keyboard reports Ctrl with the digit key `digit` (1-9) under a layout.
QKeyEvent controlDigitEvent(const QString& layout, int digit)
{
    // For digit 3 the two texts are "3" and U+0663: the Arabic-Indic digits follow their zero at
    // 0x0660 in order, so adding the digit gives the character.
    const QString western = QString::number(digit);
    const QString arabic(QChar(0x0660 + digit));
    // Key code and text agree here. Qt::Key_0 + 3 is Qt::Key_3, as the number keys have
    // consecutive values.
    if (layout == "latin")
        return QKeyEvent(QEvent::KeyPress, Qt::Key_0 + digit, Qt::ControlModifier, western);
    // The key code is the character's own code point, so a comparison with Qt::Key_1 to Qt::Key_9
    // alone would miss this press.
    if (layout == "arabic")
        return QKeyEvent(QEvent::KeyPress, 0x0660 + digit, Qt::ControlModifier, arabic);
    // The mixed case: an Arabic text with the key code of the Latin digit. Reading either one has
    // to lead to the same digit.
    if (layout == "arabic text, digit key code")
        return QKeyEvent(QEvent::KeyPress, Qt::Key_0 + digit, Qt::ControlModifier, arabic);
    // The second set of Arabic digits has its own zero at 0x06F0, so digit 3 is U+06F3 here and
    // not U+0663; handling one range does not cover the other.
    if (layout == "eastern arabic")
        return QKeyEvent(QEvent::KeyPress, 0x06F0 + digit, Qt::ControlModifier, QString(QChar(0x06F0 + digit)));
    // Control characters for text and an unknown key code: only the key's virtual code tells.
    return QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::ControlModifier, 0, quint32('0' + digit), 0, QString());
}

} // namespace

// Every test begins on the dashboard with the search field focused, because init waits for that
// focus. The helpers deliver keys to whichever widget has the focus at that moment, so a test that
// pushes a page or opens the sheet has to wait for the focus or the active window before its next
// key. QObject stays first in the base list because moc expects it there.
class TestDashboardKeys : public QObject, DashboardFixture
{
    Q_OBJECT

private:
    PageStack* stack() const { return _app->pageStack(); }
    // Hands the event over exactly as built, so the key code, text and virtual key of
    // controlDigitEvent reach the widget unchanged. It is taken by value because sendEvent needs
    // the address of a modifiable event and the callers pass temporaries. Delivery is synchronous,
    // so the selected index can be compared right after the call.
    void send(QKeyEvent event)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : _app->window();
        QApplication::sendEvent(target, &event);
    }
    // For keys that do not depend on a layout: QTest makes the press and the release from the Qt
    // key and works out the text itself, which is why the digit tests use send instead.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : _app->window(), key, modifiers);
    }
    // Asked again on each call and not kept, since it turns null once the sheet is closed; the
    // tests wait for !sheet() to see that.
    ShortcutHelpSheet* sheet() const { return _dashboard->shortcuts()->helpSheet(); }
    // The sheet's rows as "keys = action", in the order shown, for one section.
    QStringList sheetRows(const QString& section) const
    {
        QStringList rows;
        auto* box = sheet()->findChild<QWidget*>(section);
        // A missing section reads as no rows, so a comparison with a full list fails in the test
        // instead of crashing here.
        if (!box)
            return rows;
        const QList<QLabel*> keys = box->findChildren<QLabel*>(QStringLiteral("shortcutKeys"));
        const QList<QLabel*> actions = box->findChildren<QLabel*>(QStringLiteral("shortcutAction"));
        // Keys and actions are two separate label lists joined by position: the third key belongs
        // to the third action. The loop ends with the shorter list, so a label without a partner
        // gives no row.
        for (int i = 0; i < keys.size() && i < actions.size(); ++i)
            rows << keys.at(i)->text() + QStringLiteral(" = ") + actions.at(i)->text();
        return rows;
    }
    // Builds an expected row in the form sheetRows returns. The keys go through keysText because
    // the sheet's labels carry its invisible direction marks, and a plain "Ctrl+S" would not
    // compare equal.
    static QString row(const QString& keys, const QString& action)
    {
        return shortcuthelp::keysText(keys) + QStringLiteral(" = ") + action;
    }

private slots:
    // Runs once, before init opens the first window, so each dashboard is built under the
    // configured locale and layout direction.
    void initTestCase() { startup::configureApplication(*qApp); }

    void init()
    {
        // No analytics credentials: the keys need no events, and none leave the machine.
        QVERIFY(startServices());
        // The insert returns an error text, so an empty string means success. The row goes in
        // before the dashboard opens; the calculator test finds it by typing "alp".
        QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Alpha", 1)}), QString());
        QVERIFY(openDashboard());
        _dashboard->quickSearchPage()->searchField()->setFocus();
        // Focus may arrive only after events have been handled, and send and press choose their
        // target by it, so no test starts before the field has it.
        QTRY_VERIFY(_dashboard->quickSearchPage()->searchField()->hasFocus());
    }

    void cleanup() { closeAll(); }

    // Five layouts with four digits make twenty rows. "virtual key only" matches none of the names
    // in controlDigitEvent and so reaches its last return. Digit 1 is left out because entry 0 is
    // selected from the start and the press would prove nothing; the test body uses it for the way
    // back.
    void controlDigitSelectsTheEntry_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("digit");
        for (const char* layout :
             {"latin", "arabic", "arabic text, digit key code", "eastern arabic", "virtual key only"}) {
            for (int digit : {2, 3, 5, 8})
                QTest::newRow(qPrintable(QStringLiteral("%1, Ctrl+%2").arg(QLatin1String(layout)).arg(digit)))
                    << QString::fromLatin1(layout) << digit;
        }
    }

    void controlDigitSelectsTheEntry()
    {
        QFETCH(QString, layout);
        QFETCH(int, digit);
        send(controlDigitEvent(layout, digit));
        // Keys count from 1 and entries from 0: Ctrl+5 selects index 4 and checks the button
        // sidebarEntry4.
        QCOMPARE(_dashboard->selectedIndex(), digit - 1);
        QVERIFY(_dashboard->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry%1").arg(digit - 1))->isChecked());
        // The keyboard goes on inside the new page, and Ctrl+1 comes back to the search field.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && _dashboard->currentPage()->isAncestorOf(focused));
        send(controlDigitEvent(layout, 1));
        QCOMPARE(_dashboard->selectedIndex(), 0);
        QTRY_VERIFY(_dashboard->quickSearchPage()->searchField()->hasFocus());
    }

    // Shows that the invoice outlives its page. The QPointer turns null when the page is
    // destroyed, so waiting for isNull proves that the lines found later were read back into a new
    // page and not kept by a hidden one.
    void calculatorKeepsItsInvoiceAcrossPages()
    {
        send(controlDigitEvent("latin", 3));
        QPointer<CalculatePage> calculator = qobject_cast<CalculatePage*>(_dashboard->currentPage());
        QVERIFY(calculator);
        // The draft is read some time after the page is made, so this is polled here and again
        // after each return before the lines are counted.
        QTRY_VERIFY(calculator->isDraftRead());
        QTRY_VERIFY(QApplication::focusWidget() == calculator->findChild<QLineEdit*>(QStringLiteral("searchField")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("alp"));
        QVERIFY(testdb::settle());
        press(Qt::Key_Return);
        // Return on the typed "alp" adds the one medicine in the database. This single line is
        // what both returns to the page must show again.
        QCOMPARE(calculator->items().size(), 1);

        // Away and back, by the keys and by the sidebar: the page is made anew with the same lines.
        send(controlDigitEvent("latin", 1));
        QTRY_VERIFY(calculator.isNull());
        send(controlDigitEvent("arabic", 3));
        calculator = qobject_cast<CalculatePage*>(_dashboard->currentPage());
        QVERIFY(calculator);
        QTRY_VERIFY(calculator->isDraftRead());
        QCOMPARE(calculator->items().size(), 1);
        QCOMPARE(calculator->items().first().name, QStringLiteral("Alpha"));
        QVERIFY(calculator->findChild<QWidget*>(QStringLiteral("receiptTable"))->isVisible());

        // Object names count from 0, so sidebarEntry6 is the seventh entry and sidebarEntry2 is
        // the calculator, the same page as Ctrl+3.
        QTest::mouseClick(_dashboard->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry6")), Qt::LeftButton);
        QTRY_VERIFY(calculator.isNull());
        QTest::mouseClick(_dashboard->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry2")), Qt::LeftButton);
        calculator = qobject_cast<CalculatePage*>(_dashboard->currentPage());
        QVERIFY(calculator);
        QTRY_VERIFY(calculator->isDraftRead());
        QCOMPARE(calculator->items().size(), 1);
    }

    // Each row misses a selecting key by one condition: no Ctrl, another modifier, an extra Shift,
    // or a key that stands for no entry. With index = digit - 1, Ctrl+9 would ask for index 8 and
    // Ctrl+0 for -1, both outside the entries 0 to 7. The letter 0x0634 is an Arabic key code that
    // is not a digit.
    void otherKeysSelectNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("digit alone") << int(Qt::Key_3) << int(Qt::NoModifier) << "3";
        QTest::newRow("Alt+3") << int(Qt::Key_3) << int(Qt::AltModifier) << "3";
        QTest::newRow("Ctrl+Shift+3") << int(Qt::Key_3) << int(Qt::ControlModifier | Qt::ShiftModifier) << "#";
        QTest::newRow("Ctrl+9, no ninth entry") << int(Qt::Key_9) << int(Qt::ControlModifier) << "9";
        QTest::newRow("Ctrl+0") << int(Qt::Key_0) << int(Qt::ControlModifier) << "0";
        QTest::newRow("Ctrl+Arabic letter") << 0x0634 << int(Qt::ControlModifier) << QStringLiteral("ش");
    }

    void otherKeysSelectNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        send(QKeyEvent(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text));
        // Index 0 is where init leaves the dashboard, so a wrongly accepted 3 would show up as
        // index 2.
        QCOMPARE(_dashboard->selectedIndex(), 0);
    }

    // The same key event is sent twice, first with a page on top and then without one. The second
    // press selects index 2, which shows that the first was held back by the pushed page and not
    // by the event itself.
    void sidebarKeysWaitUnderAPushedPage()
    {
        auto* form = new QLineEdit;
        stack()->push(form, QStringLiteral("صفحة"), theme::green);
        form->setFocus();
        QTRY_VERIFY(form->hasFocus());
        send(controlDigitEvent("arabic", 3));
        QCOMPARE(_dashboard->selectedIndex(), 0);
        // The depth counts pushed pages only; the dashboard as root page is depth 0.
        QCOMPARE(stack()->depth(), 1);
        press(Qt::Key_Escape);
        QCOMPARE(stack()->depth(), 0);
        // The field that had the focus left with its page, so the focus is put back by hand before
        // the next send looks for a target.
        _dashboard->quickSearchPage()->searchField()->setFocus();
        send(controlDigitEvent("arabic", 3));
        QCOMPARE(_dashboard->selectedIndex(), 2);
    }

    void backKeysLeaveAPushedPage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("back");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
        QTest::newRow("Left alone moves the cursor") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << false;
    }

    // Two pages are pushed so that going back one step (depth 1) can be told from falling back to
    // the dashboard (depth 0) and from staying (depth 2).
    void backKeysLeaveAPushedPage()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, back);
        QList<QVariant> results;
        auto* lower = new QLineEdit;
        stack()->push(lower, QStringLiteral("الأولى"), theme::green);
        auto* upper = new QLineEdit;
        stack()->push(upper, QStringLiteral("الثانية"), theme::green, Qt::white,
                      [&results](const QVariant& result) { results << result; });
        upper->setFocus();
        QTRY_VERIFY(upper->hasFocus());
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // One page at a time, and without a result, as the back arrow.
        QCOMPARE(stack()->depth(), back ? 1 : 2);
        // Going back calls the upper page's callback once with an invalid QVariant, so the list
        // then holds one empty value. A key that does not go back must leave the list without
        // entries.
        QCOMPARE(results, back ? QList<QVariant>{QVariant()} : QList<QVariant>{});
        QCOMPARE(PageStack::titleBarOf(upper ? upper : lower) != nullptr, true);
    }

    void escOnTheDashboardLeavesTheStackAlone()
    {
        press(Qt::Key_Escape);
        QCOMPARE(stack()->depth(), 0);
        // QCOMPARE wants both sides of one type, hence the cast to QWidget*.
        QCOMPARE(stack()->topPage(), static_cast<QWidget*>(_dashboard));
    }

    void helpSheetListsThePageAndTheGlobalKeys_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("pageRows"); // some of the page's rows
        QTest::newRow("quick search") << 0 << MainDashboard::pageTitles().at(0)
                                      << QStringList{row("Down", "الانتقال من خانة البحث إلى النتائج"),
                                                     row("Esc", "مسح خانة البحث")};
        QTest::newRow("management table")
            << 1 << MainDashboard::pageTitles().at(1)
            << QStringList{row("Enter", "تعديل الصنف المحدد في الجدول"), row("Ctrl+N", "إضافة صنف جديد")};
        QTest::newRow("calculator") << 2 << MainDashboard::pageTitles().at(2)
                                    << QStringList{row("Ctrl+S", "حفظ الفاتورة"),
                                                   row("Ctrl+Delete", "حذف الصنف المحدد من الفاتورة")};
        // An empty heading stands for no heading label at all; the test reads a missing label as
        // an empty string.
        QTest::newRow("a page without keys of its own") << 7 << QString() << QStringList{};
    }

    void helpSheetListsThePageAndTheGlobalKeys()
    {
        QFETCH(int, index);
        QFETCH(QString, heading);
        QFETCH(QStringList, pageRows);
        _dashboard->selectPage(index);
        press(Qt::Key_F1);
        QVERIFY(sheet());
        QTRY_VERIFY(sheet()->isVisible());
        // The sheet has to be the active window before more keys are sent, or the second F1 and
        // the Esc below would go to the dashboard's focus widget.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(sheet()));
        QCOMPARE(sheet()->windowTitle(), QStringLiteral("اختصارات لوحة المفاتيح"));
        const auto* pageHeading = sheet()->findChild<QLabel*>(QStringLiteral("pageShortcutsHeading"));
        QCOMPARE(pageHeading ? pageHeading->text() : QString(), heading);
        const QStringList shown = sheetRows(QStringLiteral("pageShortcuts"));
        // Only the listed rows are looked for, so a page may gain shortcuts without breaking this
        // test. The global section below is compared whole and in order.
        for (const QString& expected : pageRows)
            QVERIFY2(shown.contains(expected), qPrintable(expected + " in " + shown.join(" | ")));

        // One row per sidebar entry and then F1: index 0 gives "Ctrl+1" and index 7 "Ctrl+8". The
        // rows for Esc and Alt+Left are not in this list, so showing them on the dashboard fails
        // the comparison.
        QStringList global;
        for (int i = 0; i < MainDashboard::pageCount; ++i)
            global << row(QStringLiteral("Ctrl+%1").arg(i + 1),
                          QStringLiteral("فتح: ") + MainDashboard::sidebarTexts().at(i).trimmed());
        global << row("F1", "عرض اختصارات لوحة المفاتيح");
        QCOMPARE(sheetRows(QStringLiteral("globalShortcuts")), global);
        // Keys read left to right inside the right-to-left sheet.
        for (QLabel* keys : sheet()->findChildren<QLabel*>(QStringLiteral("shortcutKeys")))
            QCOMPARE(keys->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(sheet()->layoutDirection(), Qt::RightToLeft);

        // F1 again opens no second sheet; Esc closes it and the window's keys work again.
        ShortcutHelpSheet* first = sheet();
        press(Qt::Key_F1);
        QCOMPARE(sheet(), first);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!sheet());
        QCOMPARE(_dashboard->selectedIndex(), index);
    }

    void helpSheetOnAPushedPage()
    {
        auto* form = new QLineEdit;
        // The keys are attached to the widget itself; the heading expected below is the title
        // given to push.
        shortcuthelp::setPageShortcuts(form, {{QStringLiteral("Ctrl+S"), QStringLiteral("حفظ")}});
        stack()->push(form, QStringLiteral("نموذج"), theme::green);
        form->setFocus();
        QTRY_VERIFY(form->hasFocus());
        press(Qt::Key_F1);
        QTRY_VERIFY(sheet() && sheet()->isVisible());
        // If the dashboard's window were still active, the Esc further down would reach the form
        // and leave the page instead of closing the sheet.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(sheet()));
        QCOMPARE(sheet()->findChild<QLabel*>(QStringLiteral("pageShortcutsHeading"))->text(), QStringLiteral("نموذج"));
        QCOMPARE(sheetRows(QStringLiteral("pageShortcuts")), QStringList{row("Ctrl+S", "حفظ")});
        const QStringList global = sheetRows(QStringLiteral("globalShortcuts"));
        // These two rows belong to a pushed page only, where there is something to go back to.
        QVERIFY(global.contains(row("Esc", "رجوع إلى الصفحة السابقة")));
        QVERIFY(global.contains(row("Alt+Left", "رجوع إلى الصفحة السابقة")));
        // Esc closes the sheet, not the page under it.
        press(Qt::Key_Escape);
        QTRY_VERIFY(!sheet());
        QCOMPARE(stack()->depth(), 1);
    }

    void tooltipsSayTheKeys()
    {
        for (int i = 0; i < MainDashboard::pageCount; ++i) {
            const QString tip =
                _dashboard->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry%1").arg(i))->toolTip();
            // The expected form is the entry's text, a space and the keys in parentheses, with
            // "Ctrl+3" for index 2.
            QCOMPARE(tip, MainDashboard::sidebarTexts().at(i).trimmed() + QStringLiteral(" (") +
                              shortcuthelp::keysText(QStringLiteral("Ctrl+%1").arg(i + 1)) + QStringLiteral(")"));
        }
        auto* page = new QLineEdit;
        TitleBar* bar = stack()->push(page, QStringLiteral("صفحة"), theme::green);
        QVERIFY(bar->backButton()->toolTip().contains(QStringLiteral("Esc")));
        // The accessible name stays the bare word, so the keys are in the tooltip but not in the
        // button's name.
        QCOMPARE(bar->backButton()->accessibleName(), QStringLiteral("رجوع"));
    }

    void keysTextIsIsolatedLeftToRight()
    {
        // U+2066 opens a left-to-right isolate and U+2069 closes it, which keeps "Ctrl+S" in its
        // order inside Arabic text. In withKeys the parentheses stay outside the isolate and
        // follow the sentence around them.
        QCOMPARE(shortcuthelp::keysText(QStringLiteral("Ctrl+S")), QString(QChar(0x2066)) + "Ctrl+S" + QChar(0x2069));
        QCOMPARE(shortcuthelp::withKeys(QStringLiteral("حفظ"), QStringLiteral("Ctrl+S")),
                 QStringLiteral("حفظ (") + QChar(0x2066) + "Ctrl+S" + QChar(0x2069) + ")");
    }
};

QTEST_MAIN(TestDashboardKeys)
#include "tst_dashboard_keys.moc"
