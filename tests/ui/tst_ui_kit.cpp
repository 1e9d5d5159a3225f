// The shell kit every page stands on: page stack results, notification bar, confirmation dialog.
#include "manual_clock.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/accessibility.h"
#include "ui/theme/icons.h"
#include "widget_finder.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vantel;

// The answers travel through the test table as QVariant, so the enum must be a known metatype
// before addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ConfirmDialog::Answer)

class TestUiKit : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so every case starts with a new shown
    // window, a stack that fills it and no pushed page.
    void init()
    {
        _window = new QWidget;
        _window->resize(800, 600);
        _stack = new PageStack(_window);
        _stack->setGeometry(0, 0, 800, 600);
        _root = new QLabel(QStringLiteral("root"));
        _stack->setRoot(_root);
        _window->show();
        // The tests check visibility and geometry and send mouse clicks, so the window must really
        // be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }

    // Runs after each case, also when a check in it failed and returned early.
    void cleanup()
    {
        // The clock is set through a static function and is not tied to the window. Left in place,
        // a manual clock would carry over to the next test, where nobody advances it.
        NotificationBar::setClock(nullptr);
        delete _window;
    }

    void popYieldsTheGivenResultAndBackArrowYieldsNone_data()
    {
        QTest::addColumn<bool>("useBackArrow");
        QTest::addColumn<QVariant>("expected");
        // The two rows keep "saved" and "left" apart: a value given to pop() arrives unchanged,
        // while the arrow delivers an invalid QVariant, which differs from every real value, even
        // false.
        QTest::newRow("save pops with true") << false << QVariant(true);
        QTest::newRow("back arrow yields nothing") << true << QVariant();
    }

    void popYieldsTheGivenResultAndBackArrowYieldsNone()
    {
        QFETCH(bool, useBackArrow);
        QFETCH(QVariant, expected);
        // Starts as a string that neither row expects. An invalid QVariant as start value would
        // look the same as the back arrow's result.
        QVariant received(QStringLiteral("not called"));
        int calls = 0;
        auto* page = new QLabel(QStringLiteral("form"));
        TitleBar* bar =
            _stack->push(page, QStringLiteral("إضافة صنف دواء جديد"), Qt::white, Qt::black, [&](const QVariant& r) {
                received = r;
                ++calls;
            });
        // depth() counts pushed pages without the root: 1 after this push and 0 again after the
        // pop.
        QCOMPARE(_stack->depth(), 1);
        QCOMPARE(_stack->topPage(), page);
        // The static lookups start from the page alone, which lets code inside a page reach its
        // stack and title bar without being handed them.
        QCOMPARE(PageStack::of(page), _stack);
        QCOMPARE(PageStack::titleBarOf(page), bar);
        QCOMPARE(bar->title(), QStringLiteral("إضافة صنف دواء جديد"));

        // Taken before the pop, while the page surely exists. QPointer turns null when the object
        // is destroyed, so the check at the end never touches the page itself.
        QPointer<QLabel> guard(page);
        if (useBackArrow)
            QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        else
            _stack->pop(true);

        // Checked without waiting: the callback must have run, exactly once, by the time the click
        // or pop() returns.
        QCOMPARE(calls, 1);
        QCOMPARE(received, expected);
        QCOMPARE(_stack->depth(), 0);
        QCOMPARE(_stack->currentWidget(), _root);
        QTRY_VERIFY(guard.isNull()); // the popped page is destroyed, so late answers find no page
    }

    // With only the root left, pop() must leave the root in place and the depth at 0, not below
    // it.
    void popOnRootDoesNothing()
    {
        _stack->pop(true);
        QCOMPARE(_stack->currentWidget(), _root);
        QCOMPARE(_stack->depth(), 0);
    }

    void nestedPagesPopInOrder()
    {
        // Each callback adds its page's name, so the list shows both that every page reported and
        // in which order.
        QStringList order;
        auto* first = new QLabel(QStringLiteral("first"));
        _stack->push(first, QStringLiteral("1"), Qt::white, Qt::black, [&](const QVariant&) { order << "first"; });
        auto* second = new QLabel(QStringLiteral("second"));
        _stack->push(second, QStringLiteral("2"), Qt::white, Qt::black, [&](const QVariant&) { order << "second"; });
        QCOMPARE(_stack->depth(), 2);
        _stack->pop();
        // One pop closes one page: the first page is on top again, and its own callback has to
        // wait for the second pop.
        QCOMPARE(_stack->topPage(), first);
        _stack->pop();
        QCOMPARE(order, QStringList({"second", "first"}));
    }

    void notificationShowsTextColourAndHidesAfterItsDuration()
    {
        // Time moves only through advance(), so the 2000 ms pass at once and the limit can be
        // checked to the millisecond.
        const auto clock = std::make_shared<ManualClock>();
        NotificationBar::setClock(clock);
        // The braces hold background, centring and duration in milliseconds, each read back below.
        // The bar is asked for through an inner widget, yet it is found under the window and spans
        // its full width.
        NotificationBar* bar =
            NotificationBar::show(_root, QStringLiteral("تم حذف الصنف بنجاح"), {QColor(0x00, 0x96, 0x88), true, 2000});
        QVERIFY(bar);
        QCOMPARE(NotificationBar::current(_window), bar);
        QCOMPARE(bar->text(), QStringLiteral("تم حذف الصنف بنجاح"));
        QCOMPARE(bar->background(), QColor(0x00, 0x96, 0x88));
        QCOMPARE(bar->durationMs(), 2000);
        QVERIFY(bar->alignment() & Qt::AlignHCenter);
        // QRect::bottom() is top + height - 1, so a bar flush with the lower edge of a window 600
        // high ends at 599.
        QCOMPARE(bar->geometry().bottom(), _window->height() - 1);
        QCOMPARE(bar->width(), _window->width());
        // Both sides of the limit: at 1999 ms the bar must still be there, and one millisecond
        // later it must be gone.
        clock->advance(1999);
        QCOMPARE(NotificationBar::current(_window), bar);
        clock->advance(1);
        QVERIFY(NotificationBar::current(_window) == nullptr);
    }

    // A text shown over another is given its whole time; the first one's end does not cut it short.
    void replacingTextStartsItsTimeAfresh()
    {
        const auto clock = std::make_shared<ManualClock>();
        NotificationBar::setClock(clock);
        NotificationBar* bar = NotificationBar::show(_root, QStringLiteral("one"), {QColor(), false, 2000});
        // The second text comes at 1500 and so runs to 3500. The next step reaches 2500, past the
        // first text's end at 2000, and the last one reaches 3500 exactly.
        clock->advance(1500);
        QCOMPARE(NotificationBar::show(_root, QStringLiteral("two"), {QColor(), false, 2000}), bar);
        clock->advance(1000); // past the first text's end
        QCOMPARE(NotificationBar::current(_window), bar);
        QCOMPARE(bar->text(), QStringLiteral("two"));
        clock->advance(1000);
        QVERIFY(NotificationBar::current(_window) == nullptr);
    }

    void secondNotificationReplacesTheFirst()
    {
        NotificationBar* first = NotificationBar::show(_root, QStringLiteral("one"));
        NotificationBar* second = NotificationBar::show(_root, QStringLiteral("two"));
        // The window's bar is reused, so both pointers name one object and the older pointer now
        // shows the newer text.
        QCOMPARE(first, second);
        QCOMPARE(second->text(), QStringLiteral("two"));
        // No options were passed, so this pins the default duration of 4000 ms.
        QCOMPARE(second->durationMs(), 4000);
    }

    void notificationStaysVisibleWhenThePushedPageCloses()
    {
        auto* page = new QLabel(QStringLiteral("form"));
        _stack->push(page, QStringLiteral("form"), Qt::white, Qt::black);
        // Asked for through the page that is about to close. The bar must belong to the window
        // instead, or it would disappear along with the page.
        NotificationBar::show(page, QStringLiteral("تم حفظ الصنف الجديد بنجاح في الجدول الخاص بك"));
        _stack->pop(true);
        QTRY_VERIFY(!page->isVisible());
        NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("تم حفظ الصنف الجديد بنجاح في الجدول الخاص بك"));
    }

    // Only the cancel button counts as No. Escape and closing the window give None, so a caller
    // can tell a refusal from a dialog that was merely dismissed.
    void confirmDialogAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<ConfirmDialog::Answer>("expected");
        QTest::newRow("confirm") << "confirm" << ConfirmDialog::Answer::Yes;
        QTest::newRow("cancel") << "cancel" << ConfirmDialog::Answer::No;
        QTest::newRow("escape") << "escape" << ConfirmDialog::Answer::None;
        QTest::newRow("window closed") << "close" << ConfirmDialog::Answer::None;
    }

    void confirmDialogAnswers()
    {
        QFETCH(QString, action);
        QFETCH(ConfirmDialog::Answer, expected);
        // Empty until the callback runs. None is itself a valid answer, so a plain Answer could
        // not show that nothing has been decided yet.
        std::optional<ConfirmDialog::Answer> answer;
        int calls = 0;
        // ask() returns while the dialog is still open, which is what lets the test go on and
        // press its buttons; the answer arrives later through the callback.
        ConfirmDialog* dialog = ConfirmDialog::ask(_root, QStringLiteral("تأكيد الحذف"), QStringLiteral("نص"),
                                                   QStringLiteral("حذف"), [&](ConfirmDialog::Answer a) {
                                                       answer = a;
                                                       ++calls;
                                                   });
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(ConfirmDialog::current(), dialog);
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("إلغاء"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("حذف"));
        QVERIFY(!answer.has_value()); // nothing is decided before the user answers

        if (action == "confirm")
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else if (action == "cancel")
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else if (action == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();

        // Waits, as the answer may need a turn of the event loop. It also guards the next line: if
        // no answer comes, the test returns here and the empty optional is not read.
        QTRY_COMPARE(calls, 1);
        QCOMPARE(*answer, expected);
    }

    void iconNamesResolveToGlyphsOfTheIconFont()
    {
        const QStringList names{"search",
                                "inventory",
                                "calculate",
                                "cloud_download",
                                "trending_up",
                                "menu_book",
                                "bar_chart",
                                "settings",
                                "local_pharmacy",
                                "storage",
                                "public",
                                "install_desktop",
                                "arrow_back",
                                "arrow_forward",
                                "add",
                                "edit",
                                "delete",
                                "close",
                                "save",
                                "check",
                                "sync",
                                "refresh",
                                "account_circle",
                                "business",
                                "layers",
                                "format_list_numbered",
                                "qr_code_scanner",
                                "healing",
                                "info",
                                "compare_arrows",
                                "broken_image",
                                "medical_services",
                                "receipt_long",
                                "remove",
                                "backup",
                                "medication",
                                "image_not_supported",
                                "people"};
        const QFontMetrics metrics(icons::font(24));
        // QFontInfo describes the font really in use, not the one asked for, so a silent fallback
        // to a system font is caught before the glyph checks.
        QVERIFY2(QFontInfo(icons::font(24)).family().contains("Material"),
                 qPrintable(QFontInfo(icons::font(24)).family()));
        for (const QString& name : names) {
            const QString g = icons::glyph(name);
            // One UTF-16 unit means the glyph is a single code point and no surrogate pair, so the
            // next line may take at(0) as the whole character.
            QVERIFY2(g.size() == 1, qPrintable(name));
            QVERIFY2(metrics.inFontUcs4(g.at(0).unicode()), qPrintable(name));
        }
        // An unknown name gives an empty string, which callers can test for, and no substitute
        // glyph.
        QVERIFY(icons::glyph("no_such_icon").isEmpty());
    }

    void glyphsAreHiddenUnlessNamed()
    {
        // A decoration is passed over; a glyph that means something is an image with a name.
        QLabel* decoration = icons::label(QStringLiteral("storage"), Qt::black, 18, _root);
        QAccessibleInterface* hidden = QAccessible::queryAccessibleInterface(decoration);
        QVERIFY(accessibility::isHidden(decoration));
        QVERIFY(hidden->state().invisible);
        QCOMPARE(hidden->role(), QAccessible::NoRole);
        QCOMPARE(hidden->text(QAccessible::Name), QString());

        // This overload takes a name before the parent, and that name alone turns the glyph from a
        // hidden decoration into a graphic that a screen reader announces.
        QLabel* sign = icons::label(QStringLiteral("warning"), Qt::red, 18, QStringLiteral("تنبيه"), _root);
        QAccessibleInterface* named = QAccessible::queryAccessibleInterface(sign);
        QVERIFY(!accessibility::isHidden(sign));
        QCOMPARE(named->role(), QAccessible::Graphic);
        QCOMPARE(named->text(QAccessible::Name), QStringLiteral("تنبيه"));
    }

    void checkableButtonsAsTabsOrListItems_data()
    {
        QTest::addColumn<int>("role");
        QTest::newRow("page tab") << int(QAccessible::PageTab);
        QTest::newRow("list item") << int(QAccessible::ListItem);
    }

    void checkableButtonsAsTabsOrListItems()
    {
        QFETCH(int, role);
        auto* button = new QPushButton;
        // The role is set before the parent, the text and the checkable flag, so what is set
        // afterwards must still show through the accessible interface.
        accessibility::setRole(button, QAccessible::Role(role));
        button->setParent(_root);
        button->setText(QStringLiteral("الإعدادات"));
        button->setCheckable(true);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("الإعدادات"));
        // A tab or list item is selected, not ticked: the button's checkable and checked states
        // must appear as selectable and selected, and checkable itself must not be reported.
        QVERIFY(iface->state().selectable);
        QVERIFY(!iface->state().checkable);
        QVERIFY(!iface->state().selected);

        // Pressed through its action, as a reader or an automation client does.
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(button->isChecked());
        // Read through the interface obtained before the press, so its state has to follow the
        // button and not be a picture from the time of the query.
        QVERIFY(iface->state().selected);
    }

private:
    // Made in init() and deleted in cleanup(), which takes the stack along as its child. The tests
    // delete nothing themselves.
    QWidget* _window = nullptr;
    PageStack* _stack = nullptr;
    QLabel* _root = nullptr;
};

QTEST_MAIN(TestUiKit)
#include "tst_ui_kit.moc"
