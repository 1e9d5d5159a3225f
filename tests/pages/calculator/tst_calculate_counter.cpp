// The calculator at a busy counter: quantities typed on the selected line, packs and units,
// the invoice in progress kept as a draft across a restart, "تراجع" after emptying, the change
// from what the customer paid, and the question before saving an invoice worth nothing. Keys go
// to the real widgets as key events.
#include "data/database_helper.h"
#include "kit/core/database_gate.h"
#include "kit/core/test_profile.h"
#include "kit/gui/confirm_answer.h"
#include "kit/gui/page_fixture.h"
#include "pages/calculator/calculate_page.h"
#include "pages/calculator/invoice_lines_model.h"
#include "services/app_settings.h"
#include "services/auth_storage.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/input/scanner_detector.h"
#include "ui/parts/notification_bar.h"
#include "util/text/number_text.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <optional>

using namespace vantel;

using testdb::settle;

namespace {

// A catalogue row: name, source id, pack price, units in a pack and barcode.
MedicineModel drug(const QString& name, qint64 originalId, const QString& price, qint64 units,
                   const QString& barcode = QString())
{
    MedicineModel m = testdb::medicine(name, 0, QString(), barcode);
    m.original_id = originalId;
    m.price = price;
    m.units = units;
    return m;
}

// 30 tablets for 41.50: a unit costs 1.3833…
const QString kPackCode = QStringLiteral("6221234567890");

// What "الباقي" reads: the word, then the amount kept left to right.
QString changeText(const char* word, const char* amount)
{
    // U+2066 and U+2069 are invisible on screen but part of the compared string, so a label
    // without them does not match. The word is Arabic and needs fromUtf8; the amount is plain
    // ASCII.
    return QString::fromUtf8(word) + QStringLiteral(": ") + QChar(0x2066) + QLatin1String(amount) +
           QStringLiteral(" L.E.") + QChar(0x2069);
}

} // namespace

// Each test starts from the profile, three medicines and open page that init() makes. The helpers
// send keys to whichever widget has the focus, so a test first puts the focus where a user would
// have it, then waits with settle() or a QTRY macro for work that ends later.
class TestCalculateCounter : public QObject, PageFixture<CalculatePage>
{
    Q_OBJECT

private:
    std::optional<AuthStorage> _auth;
    std::optional<TestProfile> _profile;
    // The time the scanner detector reads, through the function set in openPage(). Only the
    // helpers and tests move it, so the gaps between keys do not depend on the speed of the
    // machine: 300 for a key typed by hand, 8 for a scanned one.
    qint64 _now = 1000;

    // These look the widget up through _page at each call, because a test may close the window and
    // open a new page. They need a live page, and the label readers also need the label to exist.
    QLineEdit* field() const { return _page->findChild<QLineEdit*>(QStringLiteral("searchField")); }
    QTableView* table() const { return _page->findChild<QTableView*>(QStringLiteral("receiptTable")); }
    QPushButton* button(const char* name) const { return _page->findChild<QPushButton*>(QLatin1String(name)); }
    QString totalLabel() const { return _page->findChild<QLabel*>(QStringLiteral("totalLabel"))->text(); }
    QString changeLabel() const { return _page->findChild<QLabel*>(QStringLiteral("changeLabel"))->text(); }
    QLineEdit* paidField() const { return _page->findChild<QLineEdit*>(QStringLiteral("paidField")); }
    // The display text of the cell as the model gives it, which includes the mark shown while
    // digits are being typed.
    QString cell(int row, InvoiceLinesModel::Column column) const
    {
        return table()->model()->index(row, column).data().toString();
    }
    // The invoice as "name×units" lines, top to bottom.
    QStringList lines() const
    {
        QStringList out;
        for (const receipts::InvoiceItem& item : _page->items())
            out << item.name + QStringLiteral("×") + QString::number(item.quantity);
        return out;
    }
    QString notification() const
    {
        const NotificationBar* bar = NotificationBar::current(_window);
        return bar ? bar->text() : QString();
    }
    // Both counts come from the database and not from the page, so they prove what was really
    // written. Drafts are written and removed a little after the change on screen, which is why
    // tests poll drafts() with QTRY_COMPARE.
    qint64 storedInvoices() const { return testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM receipts")); }
    qint64 drafts() const { return testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM invoice_drafts")); }

    // The page as the dashboard makes it, on the placeholder root, with the test's clock for the scanner.
    [[nodiscard]] bool openPage()
    {
        openWindow();
        setRootPage(new CalculatePage);
        _page->scanner()->setClock([this] { return _now; });
        if (!showWindow())
            return false;
        // Checks the model's signals and indexes through all the changes a test makes and reports
        // a broken rule as a test failure. The page is its parent, so it goes when the page does.
        new QAbstractItemModelTester(table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, _page);
        // Both conditions matter: keys go to the focused widget, so the search field must have the
        // focus first, and a test comparing lines() right after opening needs the stored draft to
        // have been read.
        return QTest::qWaitFor([this] { return _page->isDraftRead() && field()->hasFocus(); });
    }

    // Keys typed by hand (slowly, as far as the scanner is concerned) to the focused widget, each
    // carrying its text; "\b" is Backspace.
    void typeKeys(const QString& text)
    {
        for (const QChar c : text) {
            _now += 300;
            // Only ASCII digits get the codes Key_0 to Key_9. An Arabic-Indic digit such as ٢
            // passes its own code point, 0x662, as the key, so a widget can recognise it by its
            // text alone.
            const int key = c == QLatin1Char('\b')             ? int(Qt::Key_Backspace)
                            : c.isDigit() && c.unicode() < 128 ? Qt::Key_0 + c.digitValue()
                                                               : int(c.unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == QLatin1Char('\b') ? QString() : QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, press.text());
            // Read once for each character: a press that moves the focus still gets its release on
            // the same widget, and the next character goes to the new one.
            QWidget* target = QApplication::focusWidget();
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        _now += 300;
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // A scanner: the digits a few milliseconds apart, then Enter.
    [[nodiscard]] bool scan(const QString& code)
    {
        for (const QChar c : code) {
            _now += 8;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
            QWidget* target = QApplication::focusWidget();
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        }
        _now += 8;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return settle();
    }
    // Adds `name` with the keyboard: its text, then Enter on the top result.
    [[nodiscard]] bool addByKeys(const QString& text)
    {
        // A dialog just closed gives the window its focus back a moment later.
        _window->activateWindow();
        field()->setFocus(Qt::OtherFocusReason);
        if (!QTest::qWaitFor([this] { return field()->hasFocus(); }))
            return false;
        typeKeys(text);
        // Enter takes the top result, so the search started by the typing has to finish before it
        // is pressed.
        if (!settle())
            return false;
        press(Qt::Key_Return);
        return settle();
    }

private slots:
    // The order counts: the profile comes before anything that uses the database, and the
    // medicines are in place before the page opens. The three cover a pack of 30 units, a medicine
    // sold as a single unit, and one with no price. insertMedicines() gives an empty string when
    // it succeeds.
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _auth.emplace();
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Concor 5", 301, "41.5", 30, kPackCode),
                                                      drug("Brufen", 302, "12.5", 1, "6229999999999"),
                                                      drug("Gratis sample", 303, "0", 1)}),
                 QString());
        _now = 1000;
        QVERIFY(openPage());
    }

    void cleanup()
    {
        // The page goes first, while the profile it works on is still there.
        closeWindow();
        _profile.reset();
    }

    void typedQuantityOnTheSelectedLine_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("total");
        // Brufen costs 12.50 and has one unit in a pack, so 12 of them make 150.00 and 3 make
        // 37.50.
        QTest::newRow("western digits") << QStringLiteral("12") << qint64(12) << QStringLiteral("150.00 L.E.");
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢") << qint64(12) << QStringLiteral("150.00 L.E.");
        QTest::newRow("Eastern Arabic digits") << QStringLiteral("۱۲") << qint64(12) << QStringLiteral("150.00 L.E.");
        QTest::newRow("Backspace takes the last digit back")
            << QStringLiteral("125\b") << qint64(12) << QStringLiteral("150.00 L.E.");
        QTest::newRow("a zero first counts nothing")
            << QStringLiteral("03") << qint64(3) << QStringLiteral("37.50 L.E.");
        QTest::newRow("zero alone leaves the line") << QStringLiteral("0") << qint64(1) << QStringLiteral("12.50 L.E.");
    }

    // Follows typed digits from the cell, where they are only shown, to the invoice, which changes
    // on Enter.
    void typedQuantityOnTheSelectedLine()
    {
        QFETCH(QString, keys);
        QFETCH(qint64, quantity);
        QFETCH(QString, total);
        QVERIFY(addByKeys(QStringLiteral("bru")));
        press(Qt::Key_F2); // from the search field to the selected line
        QTRY_VERIFY(table()->hasFocus());
        typeKeys(keys);
        // The digits show in the line's cell, not in the search field.
        QCOMPARE(field()->text(), QString());
        // The trailing bar marks digits still being typed. The invoice keeps its quantity of 1
        // until Enter, whatever the cell shows.
        QVERIFY(cell(0, InvoiceLinesModel::QuantityColumn).endsWith(QStringLiteral("▏")));
        QCOMPARE(lines(), QStringList{"Brufen×1"});
        press(Qt::Key_Return);
        QCOMPARE(lines(), QStringList{QStringLiteral("Brufen×%1").arg(quantity)});
        QCOMPARE(cell(0, InvoiceLinesModel::QuantityColumn), QString::number(quantity));
        QCOMPARE(totalLabel(), total);
        // +/− go on from the typed quantity.
        press(Qt::Key_Up, Qt::ControlModifier);
        // In the row where zero was typed the line stayed at 1, so this step gives 2; after 12 it
        // gives 13.
        QCOMPARE(_page->items().first().quantity, quantity + 1);
    }

    void typedDigitsAreDroppedWithoutEnter_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("another line chosen") << "down";
        QTest::newRow("a scan") << "scan";
    }

    // Each way of leaving the line must forget the typed 7. The Enter pressed afterwards is the
    // proof: digits still held would be applied by it, to the first line or to the one chosen
    // since.
    void typedDigitsAreDroppedWithoutEnter()
    {
        QFETCH(QString, how);
        // Lines keep the order in which they were added, so Concor 5 is row 0 and Brufen row 1.
        // Enter on a search result adds one unit even for a medicine sold in packs of 30, so both
        // lines start at 1.
        QVERIFY(addByKeys(QStringLiteral("conc")));
        QVERIFY(addByKeys(QStringLiteral("bru")));
        table()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(table()->hasFocus());
        table()->selectRow(0);
        typeKeys(QStringLiteral("7"));
        if (how == "esc") {
            press(Qt::Key_Escape);
            QVERIFY(table()->hasFocus()); // Esc drops the digits only
        } else if (how == "down") {
            press(Qt::Key_Down);
        } else {
            // The scanner's digits came to the line as well: the scan adds its medicine instead.
            _now += 1000;
            QVERIFY(scan(QStringLiteral("6229999999999")));
        }
        press(Qt::Key_Return);
        QCOMPARE(_page->items().at(0).quantity, qint64(1));
        QCOMPARE(cell(0, InvoiceLinesModel::QuantityColumn), QStringLiteral("1"));
        // Brufen has one unit in a pack, so the scan takes its line from 1 to 2. In the other
        // cases nothing was added.
        QCOMPARE(_page->items().at(1).quantity, how == "scan" ? qint64(2) : qint64(1));
    }

    void packsAndUnits_data()
    {
        QTest::addColumn<QString>("steps"); // s: scan, c: a click's one unit, b: Ctrl+B, -: Ctrl+Down
        QTest::addColumn<bool>("scanAddsUnit");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("lineTotal");
        QTest::newRow("a scan adds a pack") << "s" << false << qint64(30) << "1 علبة"
                                            << "41.50 L.E. / علبة"
                                            << "41.50 L.E.";
        QTest::newRow("a scan adds a unit when set so") << "s" << true << qint64(1) << "1"
                                                        << "1.38 L.E."
                                                        << "1.38 L.E.";
        QTest::newRow("a click adds a unit") << "c" << false << qint64(1) << "1"
                                             << "1.38 L.E."
                                             << "1.38 L.E.";
        // The line total is 31 × 41.5 / 30 = 42.883…, shown as 42.88. The unit price needs four
        // places to agree with it: 1.383 × 31 rounds to 42.87, while 1.3833 × 31 rounds to 42.88.
        QTest::newRow("a pack and a unit") << "sc" << false << qint64(31) << "1 علبة + 1 وحدة"
                                           << "1.3833 L.E."
                                           << "42.88 L.E.";
        QTest::newRow("a unit, then the pack helper") << "cb" << false << qint64(31) << "1 علبة + 1 وحدة"
                                                      << "1.3833 L.E."
                                                      << "42.88 L.E.";
        QTest::newRow("two packs, one taken back") << "ss-" << false << qint64(30) << "1 علبة"
                                                   << "41.50 L.E. / علبة"
                                                   << "41.50 L.E.";
        // Taking a pack from a line of one pack would leave 0 units, so the line stays at 30.
        QTest::newRow("one pack is the least") << "s-" << false << qint64(30) << "1 علبة"
                                               << "41.50 L.E. / علبة"
                                               << "41.50 L.E.";
    }

    // Runs the letters of `steps` in order on one line, checks each cell, then saves and reads the
    // stored row. Every row of data ends with a single Concor 5 line, which is why the invoice
    // total must equal the line total.
    void packsAndUnits()
    {
        QFETCH(QString, steps);
        QFETCH(bool, scanAddsUnit);
        QFETCH(qint64, units);
        QFETCH(QString, quantity);
        QFETCH(QString, unitPrice);
        QFETCH(QString, lineTotal);
        // The page is already open here, so the setting has to reach the next scan without the
        // page being made again.
        QVERIFY(appsettings::saveScanAdds(scanAddsUnit ? appsettings::ScanAdds::Unit : appsettings::ScanAdds::Pack));
        for (const QChar step : steps) {
            if (step == QLatin1Char('s'))
                QVERIFY(scan(kPackCode));
            else if (step == QLatin1Char('c'))
                _page->addToInvoice(drug("Concor 5", 301, "41.5", 30, kPackCode));
            else if (step == QLatin1Char('b'))
                press(Qt::Key_B, Qt::ControlModifier);
            else
                press(Qt::Key_Down, Qt::ControlModifier);
        }
        QCOMPARE(lines(), QStringList{QStringLiteral("Concor 5×%1").arg(units)});
        QCOMPARE(cell(0, InvoiceLinesModel::QuantityColumn), quantity);
        QCOMPARE(cell(0, InvoiceLinesModel::UnitPriceColumn), unitPrice);
        QCOMPARE(cell(0, InvoiceLinesModel::LineTotalColumn), lineTotal);
        QCOMPARE(totalLabel(), lineTotal);

        // Stored as every invoice is: the quantity in units, the pack's and the unit's prices.
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(settle());
        const QList<QVariantMap> rows = testdb::query(QStringLiteral("SELECT items, cost FROM receipts"));
        QCOMPARE(rows.size(), 1);
        // The whole text is compared, so the order of the keys and the form of the numbers count
        // too. `price` is the pack's 41.5, `unitprice` is the price of one unit at full precision.
        QCOMPARE(rows[0].value("items").toString(),
                 QStringLiteral("[{\"id\":301,\"name\":\"Concor 5\",\"quantity\":%1,\"price\":41.5,\"unitprice\":%2}]")
                     .arg(units)
                     .arg(numtext::shortestReal(41.5 / 30)));
        // The cost is stored unrounded: 31 units give 42.8833…, and the 42.88 shown on screen
        // would not pass.
        QCOMPARE(rows[0].value("cost").toDouble(), 41.5 / 30 * double(units));
    }

    // On a line shown in packs the typed number means packs: 2 × 30 = 60 units, which cost 2 ×
    // 41.50 = 83.00.
    void typedQuantityOfAPackLineCountsPacks()
    {
        QVERIFY(scan(kPackCode));
        press(Qt::Key_F2);
        typeKeys(QStringLiteral("٢"));
        QCOMPARE(cell(0, InvoiceLinesModel::QuantityColumn), QStringLiteral("2 علبة▏"));
        press(Qt::Key_Return);
        QCOMPARE(lines(), QStringList{"Concor 5×60"});
        QCOMPARE(cell(0, InvoiceLinesModel::QuantityColumn), QStringLiteral("2 علبة"));
        QCOMPARE(totalLabel(), QStringLiteral("83.00 L.E."));
    }

    void unitPriceReadsAsTheLineTotal_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<bool>("byPack");
        QTest::addColumn<QString>("text");
        QTest::newRow("two places do") << 30.0 << qint64(3) << qint64(2) << false << "10.00 L.E.";
        // The price gets as many places as the total needs: 1.38 × 30 is 41.40 and 1.383 × 30 is
        // 41.49, while 1.3833 × 30 rounds to the right 41.50.
        QTest::newRow("30 units of 41.50 by the unit") << 41.5 << qint64(30) << qint64(30) << false << "1.3833 L.E.";
        QTest::newRow("30 units of 41.50 as a pack") << 41.5 << qint64(30) << qint64(30) << true << "41.50 L.E. / علبة";
        // 35 units are not a whole number of packs, so the price is given by the unit although the
        // line is marked byPack.
        QTest::newRow("a pack and some units") << 41.5 << qint64(30) << qint64(35) << true << "1.3833 L.E.";
        QTest::newRow("exact in two places") << 10.0 << qint64(8) << qint64(4) << false << "1.25 L.E.";
        // 3.33 × 2 is 6.66 but the line costs 6.67, so a third place is shown: 3.333 × 2 rounds to
        // 6.67.
        QTest::newRow("a third") << 10.0 << qint64(3) << qint64(2) << false << "3.333 L.E.";
    }

    // Builds the line by hand and calls the static text function, so neither the page nor the
    // catalogue has a part in the result.
    void unitPriceReadsAsTheLineTotal()
    {
        QFETCH(double, price);
        QFETCH(qint64, units);
        QFETCH(qint64, quantity);
        QFETCH(bool, byPack);
        QFETCH(QString, text);
        receipts::InvoiceItem line;
        line.price = price;
        line.units = units;
        line.unitprice = price / double(units);
        line.quantity = quantity;
        line.byPack = byPack;
        QCOMPARE(InvoiceLinesModel::unitPriceText(line), text);
        // What the customer reads multiplies to the line's total.
        if (!text.contains(QStringLiteral("علبة"))) {
            // The number stands before the first space. Pack texts are left out above because they
            // give the price of 30 units, which cannot be multiplied by a quantity counted in
            // units.
            const double shown = text.section(QLatin1Char(' '), 0, 0).toDouble();
            QCOMPARE(numtext::fixed(shown * double(quantity), 2), numtext::fixed(line.unitprice * double(quantity), 2));
        }
    }

    void draftSurvivesARestart()
    {
        QVERIFY(scan(kPackCode));
        QVERIFY(addByKeys(QStringLiteral("bru")));
        // Ctrl+Up acts on the selected line, here Brufen, which was added last: 41.50 + 2 × 12.50
        // = 66.50.
        press(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(lines(), (QStringList{"Concor 5×30", "Brufen×2"}));
        // The draft must be in the database before the window closes, or the reopened page would
        // have nothing to restore.
        QTRY_COMPARE(drafts(), qint64(1));

        // The price changes meanwhile: the draft keeps the price the customer was told.
        QCOMPARE(testdb::exec(QStringLiteral("UPDATE druglist SET price = '50' WHERE original_id = 301")), QString());
        closeWindow();
        DatabaseHelper::instance().close(); // the program ends
        QVERIFY(openPage());
        QCOMPARE(lines(), (QStringList{"Concor 5×30", "Brufen×2"}));
        // The pack wording shows that the draft keeps how the line was counted and not only its 30
        // units, which could as well have been added one by one.
        QCOMPARE(cell(0, InvoiceLinesModel::QuantityColumn), QStringLiteral("1 علبة"));
        QCOMPARE(cell(0, InvoiceLinesModel::UnitPriceColumn), QStringLiteral("41.50 L.E. / علبة"));
        // With the new price of 50 this would read 75.00.
        QCOMPARE(totalLabel(), QStringLiteral("66.50 L.E."));
        QVERIFY(table()->isVisible());

        // Saved, it is no draft any more: the next opening starts empty.
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(settle());
        QCOMPARE(storedInvoices(), qint64(1));
        QTRY_COMPARE(drafts(), qint64(0));
        closeWindow();
        QVERIFY(openPage());
        QCOMPARE(lines(), QStringList());
    }

    void draftOfAPageGoneWhileSavingIsRemoved()
    {
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QTRY_COMPARE(drafts(), qint64(1));
        // Made before Ctrl+S and opened after the page is deleted, so the save has to finish, and
        // remove the draft, without the page that started it.
        DatabaseGate gate;
        press(Qt::Key_S, Qt::ControlModifier);
        // _page is a QPointer and turns null here, so closeWindow() in cleanup() does not touch
        // the deleted page.
        delete _page; // another page chosen while the invoice is being stored
        gate.open();
        QVERIFY(settle());
        QCOMPARE(storedInvoices(), qint64(1));
        QTRY_COMPARE(drafts(), qint64(0));
    }

    // Parks two invoices, restarts, and takes the older one back. Parked invoices share the
    // invoice_drafts table with the page's own draft, so drafts() counts both kinds.
    void parkedInvoicesWaitForTheirCustomer()
    {
        QPushButton* parked = button("parkedInvoicesButton");
        QTRY_COMPARE(parked->text(), QStringLiteral("المعلقة (0)"));
        QVERIFY(!parked->isEnabled());
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QTest::mouseClick(button("parkInvoiceButton"), Qt::LeftButton);
        QCOMPARE(lines(), QStringList());
        QCOMPARE(notification(), QStringLiteral("تم تعليق الفاتورة، وتجدها في «المعلقة»."));
        QTRY_COMPARE(parked->text(), QStringLiteral("المعلقة (1)"));
        // The next customer's invoice, parked too.
        QVERIFY(scan(kPackCode));
        QTest::mouseClick(button("parkInvoiceButton"), Qt::LeftButton);
        QTRY_COMPARE(parked->text(), QStringLiteral("المعلقة (2)"));
        QTRY_COMPARE(drafts(), qint64(2)); // the parked ones; the page's own is empty

        // Kept across a restart; the first customer comes back.
        closeWindow();
        DatabaseHelper::instance().close();
        QVERIFY(openPage());
        QCOMPARE(lines(), QStringList());
        // The first button was destroyed with its page, so the pointer has to be looked up again.
        parked = button("parkedInvoicesButton");
        QTRY_COMPARE(parked->text(), QStringLiteral("المعلقة (2)"));
        QTest::mouseClick(parked, Qt::LeftButton);
        auto* menu = _page->findChild<QMenu*>(QStringLiteral("parkedInvoicesMenu"));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 2);
        // Newest first, each with its number of lines and its total.
        QVERIFY2(menu->actions().at(0)->text().contains(QStringLiteral("41.50 L.E.")),
                 qPrintable(menu->actions().at(0)->text()));
        QVERIFY2(menu->actions().at(1)->text().contains(QStringLiteral("1 أصناف")),
                 qPrintable(menu->actions().at(1)->text()));
        // Clicks the middle of the entry's rectangle, so the menu handles the mouse as it does for
        // a user. Entry 1 is the older invoice, the one with Brufen.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
        QCOMPARE(lines(), QStringList{"Brufen×1"});
        QCOMPARE(totalLabel(), QStringLiteral("12.50 L.E."));
        QTRY_COMPARE(parked->text(), QStringLiteral("المعلقة (1)"));
        QTRY_COMPARE(drafts(), qint64(2)); // one parked, and the page's own again
    }

    void emptyingOffersUndo()
    {
        // An invoice already empty has nothing to bring back.
        QTest::mouseClick(button("clearReceiptButton"), Qt::LeftButton);
        QCOMPARE(NotificationBar::current(_window), nullptr);

        QVERIFY(scan(kPackCode));
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QTest::mouseClick(button("clearReceiptButton"), Qt::LeftButton);
        QCOMPARE(lines(), QStringList());
        QCOMPARE(totalLabel(), QStringLiteral("0.00 L.E."));
        NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar && bar->actionButton());
        QCOMPARE(bar->text(), QStringLiteral("تم تفريغ الفاتورة."));
        QCOMPARE(bar->actionButton()->text(), QStringLiteral("تراجع"));
        // Waiting for the draft to go before the undo gives the last check its meaning: the one
        // draft found there was written again and is not the old one still waiting to be removed.
        QTRY_COMPARE(drafts(), qint64(0));

        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        QCOMPARE(lines(), (QStringList{"Concor 5×30", "Brufen×1"}));
        QCOMPARE(cell(0, InvoiceLinesModel::QuantityColumn), QStringLiteral("1 علبة"));
        // 41.50 for the pack and 12.50 for the single Brufen.
        QCOMPARE(totalLabel(), QStringLiteral("54.00 L.E."));
        QTRY_COMPARE(drafts(), qint64(1)); // the draft is back too
    }

    void paidShowsTheChange_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing typed") << ""
                                       << "";
        // The test makes a total of 3 × 12.50 = 37.50, so 50 leaves 12.50 and 40.25 leaves 2.75.
        // With 30 paid the missing 7.50 is shown under another word, not as a negative amount.
        QTest::newRow("more than the total") << "50" << changeText("الباقي", "12.50");
        QTest::newRow("Arabic-Indic digits") << "٥٠" << changeText("الباقي", "12.50");
        QTest::newRow("with piastres") << "40.25" << changeText("الباقي", "2.75");
        QTest::newRow("Arabic decimal separator") << "٤٠٫٢٥" << changeText("الباقي", "2.75");
        QTest::newRow("exactly the total") << "37.5" << changeText("الباقي", "0.00");
        QTest::newRow("less than the total") << "30" << changeText("ينقص", "7.50");
    }

    // Follows one payment from typing through saving to the next customer. Saving empties the
    // lines but not the total, the payment or the change; the first line of the next invoice
    // clears them.
    void paidShowsTheChange()
    {
        QFETCH(QString, paid);
        QFETCH(QString, change);
        QVERIFY(addByKeys(QStringLiteral("bru")));
        press(Qt::Key_F2);
        typeKeys(QStringLiteral("3"));
        press(Qt::Key_Return);
        QCOMPARE(totalLabel(), QStringLiteral("37.50 L.E."));
        paidField()->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(paidField()->hasFocus());
        typeKeys(paid);
        QCOMPARE(paidField()->text(), paid); // digits typed here stay here
        QCOMPARE(changeLabel(), change);
        QCOMPARE(lines(), QStringList{"Brufen×3"});

        // Saved: the total and the change stay on screen for the customer.
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(settle());
        QVERIFY(notification().startsWith(QStringLiteral("✅")));
        QCOMPARE(lines(), QStringList());
        QCOMPARE(totalLabel(), QStringLiteral("37.50 L.E."));
        QCOMPARE(changeLabel(), change);
        // The next customer's first line starts a new total, and a new payment.
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QCOMPARE(totalLabel(), QStringLiteral("12.50 L.E."));
        QCOMPARE(paidField()->text(), QString());
        QCOMPARE(changeLabel(), QString());
    }

    void invoiceWorthNothingAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("saved when confirmed") << int(ConfirmDialog::Answer::Yes) << qint64(1);
        QTest::newRow("kept when cancelled") << int(ConfirmDialog::Answer::No) << qint64(0);
        QTest::newRow("kept when closed") << int(ConfirmDialog::Answer::None) << qint64(0);
    }

    // Each answer is followed by a second save with a priced line, to show that the question
    // depends on the total and not on a single line worth nothing.
    void invoiceWorthNothingAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(qint64, stored);
        QVERIFY(addByKeys(QStringLiteral("grat")));
        QCOMPARE(totalLabel(), QStringLiteral("0.00 L.E."));
        QTest::mouseClick(button("saveReceiptButton"), Qt::LeftButton);
        // Checked without waiting, so the question has to be up by the time the click returns.
        QVERIFY(ConfirmDialog::current());
        QVERIFY(ConfirmDialog::current()->text().contains(QStringLiteral("0.00 L.E.")));
        // Answered as a person does, once the question has the keyboard (Esc included).
        ConfirmDialog::current()->activateWindow();
        // The cast gives both sides the same type, which QTRY_COMPARE needs. Keys sent before the
        // dialog is the active window could miss it.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(ConfirmDialog::current()));
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer(answer)));
        QVERIFY(settle());
        QCOMPARE(storedInvoices(), stored);
        QCOMPARE(lines(), stored ? QStringList() : QStringList{"Gratis sample×1"});

        // An invoice with a price is saved without a question.
        QVERIFY(addByKeys(QStringLiteral("bru")));
        QTest::mouseClick(button("saveReceiptButton"), Qt::LeftButton);
        QVERIFY(!ConfirmDialog::current());
        QVERIFY(settle());
        // One more invoice in every case. After a refusal the free sample is still on the invoice
        // and is stored together with Brufen, for 12.50 in all; after a confirmation Brufen is
        // alone on a new one.
        QCOMPARE(storedInvoices(), stored + 1);
    }
};

// Makes the QApplication the widgets need and runs the private slots as tests. The class is
// defined in a .cpp with Q_OBJECT, so the generated .moc has to be included below it.
QTEST_MAIN(TestCalculateCounter)
#include "tst_calculate_counter.moc"
