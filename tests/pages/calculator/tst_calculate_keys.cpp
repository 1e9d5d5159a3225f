// The prescription calculator without the mouse: results chosen with Up/Down, lines added with
// Enter, quantities and deletions on the selected line, Ctrl+S, Esc, and the barcode scanner
// wherever the focus is on the page. Every key goes to the real widgets as a key event.
#include "kit/core/database_gate.h"
#include "kit/core/test_profile.h"
#include "kit/gui/page_fixture.h"
#include "pages/calculator/calculate_page.h"
#include "services/auth_storage.h"
#include "ui/input/scanner_detector.h"
#include "ui/input/shortcut_help.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "util/text/keyboard_layout.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <optional>

using namespace vantel;

using testdb::settle;

namespace {

// A catalogue row: name, source id, price for one unit, sales and barcode.
MedicineModel drug(const QString& name, qint64 originalId, const QString& price, qint64 soldTimes,
                   const QString& barcode = QString())
{
    // The third argument is an empty string here; the barcode goes in fourth, so a row made
    // without one keeps the default empty barcode.
    MedicineModel m = testdb::medicine(name, soldTimes, QString(), barcode);
    m.original_id = originalId;
    m.price = price;
    // One unit makes the price of a unit equal to the stored price, so invoice sums can be read
    // straight from the catalogue: two Brufen at "10" cost 20.
    m.units = 1;
    return m;
}

// A key press as a keyboard sends it: to the focused widget, a shortcut first when one matches.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The focused widget is looked up at the moment of the press, so when one key moves the focus,
    // the next goes to the new widget. Some widget must hold the focus when this is called.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

} // namespace

// Tests for the keyboard and scanner paths of the page. init() builds a profile, a small catalogue
// and a shown page; the helpers then type, scan or press keys and read the outcome back from the
// page's items, its selection and the notification bar. The scanner reads its time from _now, so
// typing and scanning differ by how far the helpers advance that number, not by how fast the test
// machine runs.
class TestCalculateKeys : public QObject, PageFixture<CalculatePage>
{
    Q_OBJECT

private:
    // emplace() in init() destroys the object of the previous test before it makes the new one.
    std::optional<AuthStorage> _auth; // a fresh application state for each test
    std::optional<TestProfile> _profile;
    // Milliseconds on the scanner's clock. It stands still unless a helper or a test advances it:
    // 300 for a typed character, 8 for a scanned one. press() alone does not move it.
    qint64 _now = 1000;

    // The widgets are found by object name at each call rather than kept, because init() makes a
    // new page for each test and a stored pointer would outlive the old one.
    QLineEdit* field() const { return _page->findChild<QLineEdit*>(QStringLiteral("searchField")); }
    QListView* results() const { return _page->findChild<QListView*>(QStringLiteral("resultsList")); }
    QTableView* table() const { return _page->findChild<QTableView*>(QStringLiteral("receiptTable")); }
    // Turns the name in a data row into the widget to focus. "field", "line" and "results" are
    // short names of this test; other names are taken as a push button's object name. A name that
    // matches nothing gives a null pointer, which focus() would use unchecked.
    QWidget* widget(const QString& name) const
    {
        if (name == "field")
            return field();
        if (name == "line")
            return table();
        if (name == "results")
            return results();
        return _page->findChild<QPushButton*>(name);
    }
    int resultCount() const { return results()->model()->rowCount(); }
    // The invoice as "name×quantity" lines, top to bottom.
    QStringList lines() const
    {
        QStringList out;
        for (const receipts::InvoiceItem& item : _page->items())
            out << item.name + QStringLiteral("×") + QString::number(item.quantity);
        return out;
    }
    // The selected row, or -1 when there is none. selectedRows() reports a row when its whole
    // width is selected, so a single selected cell would also read as -1.
    int selectedLine() const
    {
        const QModelIndexList rows = table()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    QString notification() const
    {
        // With no bar on the window the text is empty, so a test that expects a notice fails on
        // the comparison instead of on a null pointer.
        const NotificationBar* bar = NotificationBar::current(_app->window());
        return bar ? bar->text() : QString();
    }

    [[nodiscard]] bool focus(QWidget* w)
    {
        // Focus depends on the window being active, which the platform may report later, so the
        // wait runs the event loop until the widget has it. The result must be checked: keys sent
        // without the focus would go elsewhere.
        w->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([w] { return w->hasFocus(); });
    }

    // Types `text` into the field by hand (slowly, as far as the scanner is concerned) and waits
    // for its results.
    [[nodiscard]] bool type(const QString& text)
    {
        // The text is inserted at the cursor and the field is not emptied first, so a caller
        // starting a new search relies on the previous add having cleared it.
        if (!focus(field()))
            return false;
        for (const QChar c : text) {
            // 300 ms between characters is far from the 8 ms of scan(), which keeps these keys
            // from being taken for a barcode.
            _now += 300;
            // toLatin1() limits this helper to Latin-1 text. Arabic letters would be lost here and
            // go through typeLetters() instead.
            QTest::keyClick(field(), c.toLatin1());
        }
        // A text that finds nothing asks again for its other-layout reading: two rounds.
        return settle() && settle();
    }

    // A scanner: the digits a few milliseconds apart, then Enter, each to the focused widget.
    void scan(const QString& code)
    {
        // Sends one press and one release for each digit. The focused widget is asked for again
        // each time, since the page may move the focus in the middle of a scan. The events can
        // live on the stack because sendEvent() delivers them before it returns and takes no
        // ownership.
        for (const QChar c : code) {
            _now += 8;
            // digitValue() reads a digit of any script, so "٥" gives 5 and the key code Qt::Key_5
            // while the event's text stays "٥". For a character that is not a digit it gives -1,
            // so `code` must hold digits alone.
            const int digit = c.digitValue();
            QKeyEvent keyPress(QEvent::KeyPress, Qt::Key_0 + digit, Qt::NoModifier, QString(c));
            QKeyEvent keyRelease(QEvent::KeyRelease, Qt::Key_0 + digit, Qt::NoModifier, QString(c));
            QWidget* target = QApplication::focusWidget();
            QApplication::sendEvent(target, &keyPress);
            QApplication::sendEvent(target, &keyRelease);
        }
        // The closing Enter keeps the pace of the digits, so it belongs to the same burst and not
        // to a person pressing Enter afterwards.
        _now += 8;
        press(Qt::Key_Return);
    }

    // Letters of any script as key events carrying their text (the Arabic layout's keys).
    void typeLetters(const QString& text)
    {
        // The key code is 0 and the letter travels in the event's text, which is what a line edit
        // inserts. Unlike scan(), this sends to the field whatever has the focus.
        for (const QChar c : text) {
            _now += 300;
            QKeyEvent keyPress(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent keyRelease(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field(), &keyPress);
            QApplication::sendEvent(field(), &keyRelease);
        }
    }

    // Adds `name` (a text that finds it first) with the keyboard alone.
    [[nodiscard]] bool addByKeys(const QString& text)
    {
        // Without a result Enter would show the "no match" notice instead of adding a line, so
        // that case is reported as a failure here. True means that Enter was sent; callers check
        // the invoice itself with lines().
        if (!type(text) || resultCount() == 0)
            return false;
        press(Qt::Key_Return);
        return true;
    }

private slots:
    void init()
    {
        // The profile has to exist before the rows are inserted, and the rows are in place before
        // the page opens.
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _auth.emplace();
        // The sold counts settle the order of the results. "pan" matches three of the four rows,
        // with 50, 20 and 5 sold, and the middle one comes from the other table. Brufen has sold
        // most but does not match, so it must not appear.
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Panadol night", 72, "20", 50, "6221111111111"),
                                                      drug("Panadol extra", 71, "30", 5, "6222222222222"),
                                                      drug("Brufen", 73, "10", 90, "6223333333333")}),
                 QString());
        QCOMPARE(testdb::insertMedicines("custom_druglist", {drug("Pancreon", 0, "40", 20, "12345")}), QString());
        openWindow();
        setRootPage(new CalculatePage);
        // Time starts again at the same value for each test, before the new page's scanner is
        // given the clock. The lambda reads _now at each call, so later advances are seen.
        _now = 1000;
        _page->scanner()->setClock([this] { return _now; });
        QVERIFY(showWindow());
        QTRY_VERIFY(field()->hasFocus());
        // Checks the model's signals and indexes at each change and reports a breach as a test
        // failure. The page is its parent, so it goes when the page does.
        new QAbstractItemModelTester(table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, _page);
    }

    void cleanup()
    {
        // The window closes first, while the profile its page works on still exists.
        closeWindow();
        _profile.reset();
    }

    // The rows cover no choice, moves in both directions and both ends of a list of three. Each
    // gives the keys pressed after the search and the medicine that Enter must then add.
    void enterAddsTheChosenResult_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("added");
        // "pan" lists Panadol night (50 sold), Pancreon (20), Panadol extra (5).
        QTest::newRow("none chosen: the top one") << QList<int>{} << "Panadol night";
        // The first Down goes from no choice to the top row, so it adds the same medicine as no
        // key at all; the second Down is the first to reach another row.
        QTest::newRow("Down chooses the first") << QList<int>{Qt::Key_Down} << "Panadol night";
        QTest::newRow("Down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down} << "Pancreon";
        // Five Downs on three results: the choice reaches the third row and stays there, without
        // wrapping to the top.
        QTest::newRow("Down past the end stays on the last")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "Panadol extra";
        QTest::newRow("Down, Down, Up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << "Panadol night";
        QTest::newRow("Up before the first stays on it") << QList<int>{Qt::Key_Down, Qt::Key_Up} << "Panadol night";
    }

    void enterAddsTheChosenResult()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, added);
        QVERIFY(type(QStringLiteral("pan")));
        QCOMPARE(resultCount(), 3);
        for (int key : keys)
            press(Qt::Key(key));
        QVERIFY(field()->hasFocus()); // Up and Down choose without leaving the field
        press(Qt::Key_Return);

        // Adding also closes the search: the text and results go, the focus stays in the field for
        // the next medicine, and the new line is selected.
        QCOMPARE(lines(), QStringList{added + QStringLiteral("×1")});
        QCOMPARE(field()->text(), QString());
        QCOMPARE(resultCount(), 0);
        QVERIFY(field()->hasFocus());
        QCOMPARE(selectedLine(), 0);
    }

    void theLineJustAddedIsSelected()
    {
        // "bru" and "pancr" each match a single row, so the choice in the results plays no part
        // here.
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QVERIFY(addByKeys(QStringLiteral("pancr")));
        QCOMPARE(lines(), (QStringList{"Brufen×1", "Pancreon×1"}));
        QCOMPARE(selectedLine(), 1);
        // One more of the first line: that line is selected again.
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QCOMPARE(lines(), (QStringList{"Brufen×2", "Pancreon×1"}));
        QCOMPARE(selectedLine(), 0);
        QVERIFY(field()->hasFocus());
    }

    void enterWithoutResultsSaysSo()
    {
        // type() waits for both rounds of the search, so when Enter comes the page already knows
        // that neither reading of the text finds anything.
        QVERIFY(type(QStringLiteral("zzz")));
        press(Qt::Key_Return);
        QCOMPARE(lines(), QStringList());
        QCOMPARE(notification(), QStringLiteral("لا يوجد صنف مطابق لـ: zzz"));
        QCOMPARE(field()->text(), QStringLiteral("zzz")); // kept to be corrected
    }

    void selectedLineKeys_data()
    {
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<QList<int>>("keys"); // pressed with Ctrl
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        // The invoice: Brufen×1, Pancreon×2 (selected), Panadol extra×1.
        for (const QString& focusOn : {QStringLiteral("field"), QStringLiteral("line")}) {
            // The same four cases run with the focus in two places, and this suffix keeps their
            // row names apart.
            const QByteArray at = (QStringLiteral(" (focus on the ") + focusOn + ")").toUtf8();
            QTest::newRow("Ctrl+Up raises" + at) << focusOn << QList<int>{Qt::Key_Up, Qt::Key_Up}
                                                 << QStringList{"Brufen×1", "Pancreon×4", "Panadol extra×1"} << 1;
            // Three presses from a quantity of 2 give 1, 1 and 1: the last two change nothing, and
            // the line is not removed.
            QTest::newRow("Ctrl+Down lowers, never below 1" + at)
                << focusOn << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
                << QStringList{"Brufen×1", "Pancreon×1", "Panadol extra×1"} << 1;
            // Row 1 is removed and Panadol extra moves up into it, so the selected row number
            // stays 1 although the line is another one.
            QTest::newRow("Ctrl+Delete removes, the next line is selected" + at)
                << focusOn << QList<int>{Qt::Key_Delete} << QStringList{"Brufen×1", "Panadol extra×1"} << 1;
            // Four presses for three lines. Pancreon goes, then Panadol extra, which took its
            // place; the selection must then fall back to Brufen for the third press to remove it.
            // The fourth finds an empty invoice.
            QTest::newRow("Ctrl+Delete until empty" + at)
                << focusOn << QList<int>{Qt::Key_Delete, Qt::Key_Delete, Qt::Key_Delete, Qt::Key_Delete}
                << QStringList{} << -1;
        }
    }

    void selectedLineKeys()
    {
        QFETCH(QString, focusOn);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QVERIFY(addByKeys(QStringLiteral("pancr")));
        QVERIFY(addByKeys(QStringLiteral("panadol e")));
        // Adding Pancreon a second time raises it to 2 and also moves the selection back to row 1,
        // which the keys below start from.
        QVERIFY(addByKeys(QStringLiteral("pancr")));
        QCOMPARE(lines(), (QStringList{"Brufen×1", "Pancreon×2", "Panadol extra×1"}));
        QCOMPARE(selectedLine(), 1);
        QVERIFY(focus(widget(focusOn)));

        for (int key : keys)
            press(Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(lines(), after);
        QCOMPARE(selectedLine(), selectedAfter);
        // The total is summed again from the lines and compared with the page's own. After two
        // Ctrl+Up it is 10 + 4 × 40 + 30 = 200.
        double total = 0;
        for (const receipts::InvoiceItem& item : _page->items())
            total += item.unitprice * double(item.quantity);
        QCOMPARE(_page->total(), total);
    }

    void ctrlDeleteInTheFieldLeavesItsText()
    {
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QVERIFY(type(QStringLiteral("pan")));
        // In a line edit Ctrl+Delete removes the word after the cursor. With the cursor at the
        // start the field would lose "pan" if the key reached it, so the unchanged text shows that
        // the invoice took the key.
        field()->setCursorPosition(0);
        press(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(lines(), QStringList());
        QCOMPARE(field()->text(), QStringLiteral("pan"));
    }

    void ctrlSSavesTheInvoice_data()
    {
        QTest::addColumn<QString>("focusOn");
        QTest::newRow("from the field") << "field";
        QTest::newRow("from a line") << "line";
        QTest::newRow("from the clear button") << "clearReceiptButton";
    }

    void ctrlSSavesTheInvoice()
    {
        QFETCH(QString, focusOn);
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QVERIFY(focus(widget(focusOn)));
        press(Qt::Key_S, Qt::ControlModifier);
        // The row is read from the database file and not from the page, so the store must have
        // finished first.
        QVERIFY(settle());
        QString error;
        const QList<QVariantMap> rows =
            testdb::queryFile(_profile->databasePath(), QStringLiteral("SELECT items, cost FROM receipts"), &error);
        QCOMPARE(error, QString());
        QCOMPARE(rows.size(), 1);
        // Two of Brufen at 10 each.
        QCOMPARE(rows.first().value("cost").toDouble(), 20.0);
        QVERIFY(rows.first().value("items").toString().contains(QStringLiteral("\"quantity\":2")));
        QTRY_COMPARE(lines(), QStringList()); // a stored invoice is cleared
    }

    void ctrlSOnAnEmptyInvoiceSaysSo()
    {
        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(notification(), QStringLiteral("الروشتة فارغة حالياً! قم بإضافة أصناف أولاً."));
    }

    void escEmptiesTheField_data()
    {
        QTest::addColumn<QString>("focusOn");
        QTest::newRow("in the field") << "field";
        QTest::newRow("on a line") << "line";
    }

    void escEmptiesTheField()
    {
        QFETCH(QString, focusOn);
        // There must be a line for the "on a line" case to have something to focus; it also shows
        // that Esc leaves the invoice alone.
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QVERIFY(type(QStringLiteral("pan")));
        QCOMPARE(resultCount(), 3);
        QVERIFY(focus(widget(focusOn)));
        press(Qt::Key_Escape);
        QCOMPARE(field()->text(), QString());
        QCOMPARE(resultCount(), 0);
        QVERIFY(field()->hasFocus());
        QCOMPARE(lines(), QStringList{"Brufen×1"}); // the invoice stays
    }

    void scanAddsWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("after");
        // In both outcomes the scanned medicine is on the last line, either raised to 2 or newly
        // added. The test relies on this to work out the row that must be selected.
        const QStringList brufenAgain{"Panadol night×1", "Brufen×2"};
        const QStringList pancreonAdded{"Panadol night×1", "Brufen×1", "Pancreon×1"};
        QTest::newRow("focus on an invoice line") << "line"
                                                  << "6223333333333" << brufenAgain;
        // The catalogue holds ASCII digits, so the scanned digits must be converted before the
        // lookup: "١٢٣٤٥" has to find the barcode 12345.
        QTest::newRow("focus on an invoice line, Arabic-Indic digits")
            << "line" << QStringLiteral("١٢٣٤٥") << pancreonAdded;
        // The field already holds "pan" when the digits arrive. The code looked up must be 12345
        // and not "pan12345".
        QTest::newRow("focus in the field holding a text") << "field"
                                                           << "12345" << pancreonAdded;
        QTest::newRow("focus on the results") << "results"
                                              << "6223333333333" << brufenAgain;
        QTest::newRow("focus on the save button")
            << "saveReceiptButton" << QStringLiteral("۶۲۲۳۳۳۳۳۳۳۳۳۳") << brufenAgain;
    }

    void scanAddsWhereverTheFocusIs()
    {
        QFETCH(QString, focusOn);
        QFETCH(QString, code);
        QFETCH(QStringList, after);
        QVERIFY(addByKeys(QStringLiteral("panadol n")));
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QVERIFY(type(QStringLiteral("pan"))); // a search on screen that the scan replaces
        QVERIFY(focus(widget(focusOn)));

        scan(code);
        QVERIFY(settle());
        QCOMPARE(lines(), after);
        QCOMPARE(selectedLine(), int(after.size()) - 1); // the scanned medicine's line
        QCOMPARE(field()->text(), QString());
        QVERIFY(field()->hasFocus());
        // The button is usable and the lines are still there, so the Enter that ends a scan did
        // not save the invoice while the button had the focus.
        QCOMPARE(_page->findChild<QPushButton*>("saveReceiptButton")->isEnabled(), true);
    }

    void scanScanScanBuildsTheInvoice()
    {
        // The first code comes back as the third scan and raises its line instead of adding
        // another: 2 × 20 + 40 + 10 = 90.
        for (const QString code : {"6221111111111", "12345", "6221111111111", "6223333333333"}) {
            scan(code);
            QVERIFY(settle());
        }
        QCOMPARE(lines(), (QStringList{"Panadol night×2", "Pancreon×1", "Brufen×1"}));
        QCOMPARE(_page->total(), 90.0);
        QCOMPARE(field()->text(), QString());
        QVERIFY(field()->hasFocus());
    }

    void scanOfAnUnknownCodeSaysSo()
    {
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QVERIFY(focus(table()));
        // No row has this barcode. The line already on the invoice must survive and the notice
        // must name the code.
        scan(QStringLiteral("99999999"));
        QVERIFY(settle());
        QCOMPARE(lines(), QStringList{"Brufen×1"});
        QCOMPARE(notification(), QStringLiteral("لا يوجد صنف مطابق لـ: 99999999"));
    }

    void enterBeforeTheAnswerWaitsForIt()
    {
        // While the gate is closed no database answer comes, so Enter is pressed with the search
        // still open. The page has to remember it and add the top result when the answer arrives.
        DatabaseGate gate;
        QVERIFY(focus(field()));
        QTest::keyClicks(field(), QStringLiteral("bru"));
        press(Qt::Key_Return);
        QCOMPARE(lines(), QStringList()); // nothing to add yet
        gate.open();
        QVERIFY(settle());
        QCOMPARE(lines(), QStringList{"Brufen×1"});
        QCOMPARE(field()->text(), QString());
    }

    void scanAnsweredAfterTheNextTextKeepsThatText()
    {
        DatabaseGate gate;
        scan(QStringLiteral("12345"));
        // The next customer's medicine is typed before the scan's answer came.
        _now += 500;
        QTest::keyClicks(field(), QStringLiteral("pan"));
        gate.open();
        QVERIFY(settle());
        QCOMPARE(lines(), QStringList{"Pancreon×1"});
        // The scanned digits were still in the field when "pan" was typed after them. The answer
        // adds its medicine but must not clear a field whose text has changed since.
        QCOMPARE(field()->text(), QStringLiteral("12345pan"));
        QCOMPARE(resultCount(), 0); // "12345pan" finds nothing
        QCOMPARE(selectedLine(), 0);
    }

    void otherLayoutReadingWithItsChip()
    {
        // "brufen" typed with the Arabic layout on finds nothing as typed, and Brufen as read.
        const QString arabic = keyboardlayout::otherLayoutReading(QStringLiteral("brufen"));
        // Guards the setup: with an empty reading the test would type nothing and prove nothing.
        QVERIFY(!arabic.isEmpty());
        QVERIFY(focus(field()));
        typeLetters(arabic);
        QTRY_COMPARE(resultCount(), 1);
        auto* chip = _page->findChild<QPushButton*>(QStringLiteral("layoutReadingButton"));
        QVERIFY(chip && chip->isVisible());
        // The chip names the text that was searched for, which differs from the letters in the
        // field.
        QCOMPARE(chip->text(), QStringLiteral("بحث عن: brufen"));
        press(Qt::Key_Return);
        QCOMPARE(lines(), QStringList{QStringLiteral("Brufen×1")});
        QVERIFY(!chip->isVisible());

        // One click on the chip: the text as typed, which finds nothing, and the chip goes.
        typeLetters(arabic);
        QTRY_VERIFY(chip->isVisible());
        // The click turns the other reading off for this text. The letters in the field stay as
        // typed, so the search now runs on them and finds nothing.
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_VERIFY(!chip->isVisible());
        QVERIFY(settle());
        QCOMPARE(resultCount(), 0);
        QCOMPARE(field()->text(), arabic);
        QVERIFY(field()->hasFocus());
    }

    void keysAreListedForTheHelpSheet()
    {
        // Compares the listed keys by their text. The page may list more than these; the test
        // fails when one of them is absent and prints which.
        QStringList keys;
        for (const shortcuthelp::Entry& entry : shortcuthelp::pageShortcuts(_page))
            keys << entry.keys;
        for (const QString key : {"Up", "Down", "Enter", "Ctrl+Up", "Ctrl+Down", "Ctrl+Delete", "Ctrl+S", "Esc"})
            QVERIFY2(keys.contains(key), qPrintable(key));
        const QString tip = _page->findChild<QPushButton*>("saveReceiptButton")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("حفظ الفاتورة")) && tip.contains(QStringLiteral("Ctrl+S")),
                 qPrintable(tip));
    }
};

// Makes the QApplication the widgets need and runs the private slots as tests. The .moc file is
// included after it because a Q_OBJECT class declared in a .cpp file has its generated code
// compiled there.
QTEST_MAIN(TestCalculateKeys)
#include "tst_calculate_keys.moc"
