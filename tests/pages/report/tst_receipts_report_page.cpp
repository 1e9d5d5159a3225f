// The invoice report over a real database file: banner figures, invoice rows with their fallbacks,
// each invoice's item table, and the confirmed delete.
#include "data/db/db_error.h"
#include "data/db/statement.h"
#include "kit/core/database_gate.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_profile.h"
#include "kit/gui/confirm_answer.h"
#include "kit/gui/page_fixture.h"
#include "kit/gui/scripted_file_chooser.h"
#include "pages/report/invoice_items_delegate.h"
#include "pages/report/receipts_report_model.h"
#include "pages/report/receipts_report_page.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/print_flow.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"
#include "ui/views/cell_buttons_delegate.h"
#include "widget_finder.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>
#include <QToolTip>
#include <QWheelEvent>

using namespace vantel;

using testdb::settle;

// Registering the enum lets QTest::addColumn and QFETCH carry it in the declined-delete table. The
// macro has to stand at global scope, ahead of that use.
Q_DECLARE_METATYPE(ConfirmDialog::Answer)

namespace {

// One row for insert(). The tests fill it by brace initialisation, so the order of the fields is
// part of every call: swapping two of them would still compile and store values in the wrong
// columns.
struct Receipt
{
    // QVariant rather than plain types, so that a test can leave a value missing with QVariant()
    // and exercise the report's fallbacks.
    QVariant items, cost, user, date, uid, readable;
};

// Returns the error text, empty on success, which is why callers compare it with QString(). No id
// is given, so the database numbers the rows itself; the customer is the same for every row
// because these tests do not look at it.
QString insert(const Receipt& r)
{
    return testdb::exec(
        QStringLiteral("INSERT INTO receipts (items, cost, customer_id, customer, user, date, uid, readable_date) "
                       "VALUES (?, ?, 1, 'عميل نقدي صيدلية', ?, ?, ?, ?)"),
        {r.items, r.cost, r.user, r.date, r.uid, r.readable});
}

} // namespace

// Every test runs against its own profile, made in init() and dropped in cleanup(). The usual
// order is insert() first, then openPage(), because the page reads the invoices once as it opens;
// the checks then go through the table's model, the delegates and the named labels. QObject has to
// stay the first base, as moc requires.
class TestReceiptsReportPage : public QObject, PageFixture<ReceiptsReportPage>
{
    Q_OBJECT

private:
    // Optional so that init() can build a new profile for each test and cleanup() can destroy it
    // at a chosen moment, after the window is gone.
    std::optional<TestProfile> _profile;

    // The application window with the report as its stack's root; false if it never showed.
    [[nodiscard]] bool showPage()
    {
        // The window comes first because the page is placed into it. Nothing here waits for the
        // database, so a test that holds the load back can still look at the page while it is
        // loading.
        openWindow();
        setRootPage(new ReceiptsReportPage);
        return showWindow();
    }

    // The same, then waits for the first load.
    [[nodiscard]] bool openPage()
    {
        if (!showPage())
            return false;
        // Attached before the wait, so the tester also watches the signals of the first load. It
        // stays on the model for the rest of the test and turns a broken model contract into a
        // test failure. As a child of the page it is deleted along with it.
        new QAbstractItemModelTester(table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, _page);
        return settle();
    }

    // Looked up afresh on each call, so the helpers built on it need a living page.
    QTableView* table() const { return _page->findChild<QTableView*>(QStringLiteral("receiptsTable")); }
    int rowCount() const { return table()->model()->rowCount(); }
    QModelIndex cell(int row, int column) const { return table()->model()->index(row, column); }
    QString label(const QString& name) const { return _page->findChild<QLabel*>(name)->text(); }
    QStringList rowTexts(int row) const
    {
        QStringList texts;
        // Column 4 holds the item table, read by itemTable(), and column 6 the delete button.
        // Leaving out column 4 puts the invoice value at position 4 of the result, although it is
        // column 5 of the model.
        for (int c : {0, 1, 2, 3, 5})
            texts << cell(row, c).data().toString();
        return texts;
    }
    // The item table of one invoice: header then one "name|quantity|price" entry per line.
    QStringList itemTable(int row) const
    {
        // The three headings come first in the same flat list, so an invoice without readable
        // items gives exactly three entries.
        QStringList lines = ReceiptsReportModel::itemHeaders();
        // Each item is itself a list of display texts: "t", "3" and "3.8 ج" become the single
        // entry "t|3|3.8 ج".
        for (const QVariant& item : cell(row, 4).data(ReceiptsReportModel::ItemsRole).toList())
            lines << item.toStringList().join('|');
        return lines;
    }
    // The delete button's place in viewport coordinates. An empty rectangle stands for a missing
    // row, an unknown button or a different delegate, and clickDelete() turns that into false.
    QRect deleteRect(int row) const
    {
        const auto* delegate = qobject_cast<CellButtonsDelegate*>(table()->itemDelegateForColumn(6));
        // A failed cast gives the same -1 as an unknown button name, so one test below covers
        // both.
        const int button = delegate ? delegate->buttonIndex(QStringLiteral("deleteInvoiceButton")) : -1;
        if (button < 0 || !cell(row, 6).isValid())
            return {};
        return delegate->buttonRect(cell(row, 6), button);
    }
    // Clicks an invoice's delete button with the mouse; false when it is not on screen.
    [[nodiscard]] bool clickDelete(int row)
    {
        const QRect rect = deleteRect(row);
        // The whole button must lie inside the viewport. The helper does not scroll, so a row
        // further down has to be brought into view before it can be clicked.
        if (rect.isEmpty() || !table()->viewport()->rect().contains(rect))
            return false;
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
        return true;
    }
    // Sends one wheel event to the viewport. The delta is in eighths of a degree, so 120 is one
    // notch of a common mouse wheel and a negative value scrolls down. sendEvent() delivers at
    // once, so the scroll offset can be read straight afterwards.
    void wheel(const QPoint& pos, int delta)
    {
        QWheelEvent event(pos, table()->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(table()->viewport(), &event);
    }
    // Asks for the tooltip as a resting mouse would, without moving the pointer or waiting for the
    // hover delay. An empty string means that no tooltip came up.
    QString toolTipAt(const QPoint& pos)
    {
        QHelpEvent help(QEvent::ToolTip, pos, table()->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(table()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    // Counts in the database file, not in the page's model, so a test can tell a row that was
    // really deleted from one that merely left the list.
    qint64 storedCount() const
    {
        return testdb::queryFile(_profile->databasePath(), QStringLiteral("SELECT COUNT(*) AS n FROM receipts"))
            .value(0)
            .value("n")
            .toLongLong();
    }

private slots:
    void init()
    {
        // emplace() destroys an earlier profile, if there is one, before it builds the new one.
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }

    void cleanup()
    {
        // This also runs after a failed check, when a fault may still be armed. The fault goes
        // first so that closing does not run into it; the window closes before the profile,
        // because the page works on the profile's database.
        FaultyVfs::clear();
        closeWindow();
        _profile.reset();
    }

    void noInvoices()
    {
        QVERIFY(openPage());
        QVERIFY(!_page->isLoading());
        // An empty database still gives a formatted zero and a count, not blank labels.
        QCOMPARE(label("salesTotalValue"), QStringLiteral("0.00 جنيه"));
        QCOMPARE(label("invoiceCountValue"), QStringLiteral("0 فاتورة"));
        QVERIFY(testing::showsText(_page, QStringLiteral("إجمالي المبيعات المحفوظة")));
        QVERIFY(testing::showsText(_page, QStringLiteral("عدد الفواتير الصادرة")));
        QVERIFY(testing::showsText(_page, QStringLiteral("لا توجد فواتير محفوظة في قاعدة البيانات حتى الآن.")));
        // The message takes the table's place; the two are not shown together.
        QVERIFY(!table()->isVisible());
    }

    void invoiceRowsWithTheirFallbacks()
    {
        // The item carries both a price of 30 and a unit price of 10. The line expected further
        // down is 20.0, which is 2 × 10, so the amount comes from the quantity and the unit price
        // and "price" is left aside.
        const QString calculator =
            QStringLiteral("[{\"id\":12,\"name\":\"بانادول\",\"quantity\":2,\"price\":30.0,\"unitprice\":10.0}]");
        QCOMPARE(insert({calculator, 20.0, "د. سارة", QVariant(), "REC-1797170709123", "2026-12-13 04:05 PM"}),
                 QString());
        // No cost, user, uid or readable date: the row that exercises most of the fallbacks at
        // once.
        QCOMPARE(insert({"[]", QVariant(), QVariant(), "2026-01-02", QVariant(), QVariant()}), QString());
        // 0.125 is exact in binary, so it is a true half at two decimals: the report must show
        // 0.13, where rounding half to even would give 0.12.
        QCOMPARE(insert({QVariant(), 0.125, "x", QVariant(), QVariant(), QVariant()}), QString());
        QCOMPARE(insert({"[{\"name\":\"t\",\"quantity\":3,\"unitprice\":1.25}]", 1.25 * 3, "y", QVariant(), "REC-5",
                         QVariant()}),
                 QString());
        QVERIFY(openPage());

        QCOMPARE(rowCount(), 4);
        QVERIFY(table()->isVisible());
        const QStringList headers{"مسلسل",          "كود الفاتورة",  "المستخدم", "التاريخ",
                                  "اصناف الفاتورة", "قيمة الفاتورة", "حذف"};
        // Covers the first seven columns. The print column is tested in
        // everyInvoiceOffersPrintAndPdf().
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(table()->model()->headerData(c, Qt::Horizontal).toString(), headers.at(c));
        QCOMPARE(table()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(table()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // Newest first; missing uid → id, missing user → "غير معروف", missing readable date → date.
        QCOMPARE(rowTexts(0), (QStringList{"1", "REC-5", "y", "", "3.75 جنيه"}));
        // The first text is the place in the list, counted from 1, and not the id. The third
        // invoice stored stands second, so it reads "2", followed by its id "3" as the code.
        QCOMPARE(rowTexts(1), (QStringList{"2", "3", "x", "", "0.13 جنيه"}));
        QCOMPARE(rowTexts(2), (QStringList{"3", "2", "غير معروف", "2026-01-02", "0.00 جنيه"}));
        QCOMPARE(rowTexts(3), (QStringList{"4", "REC-1797170709123", "د. سارة", "2026-12-13 04:05 PM", "20.00 جنيه"}));

        // The sum is 23.875, again an exact half, which rounds up to 23.88.
        QCOMPARE(label("salesTotalValue"), QStringLiteral("23.88 جنيه")); // 3.75 + 0.125 + 0 + 20
        QCOMPARE(label("invoiceCountValue"), QStringLiteral("4 فاتورة"));
        QVERIFY(!testing::showsText(_page, QStringLiteral("لا توجد فواتير محفوظة في قاعدة البيانات حتى الآن.")));

        const QStringList header{"الصنف", "الكمية", "السعر"};
        // Item amounts have one decimal where invoice values have two: 3 × 1.25 = 3.75 reads 3.8
        // here and 3.75 in the row.
        QCOMPARE(itemTable(0), header + QStringList{"t|3|3.8 ج"});
        QCOMPARE(itemTable(1), header); // a missing items value counts as []
        QCOMPARE(itemTable(3), header + QStringList{"بانادول|2|20.0 ج"});
        const auto* items = qobject_cast<InvoiceItemsDelegate*>(table()->itemDelegateForColumn(4));
        QVERIFY(items);
        QCOMPARE(items->boxRect(cell(0, 4)).width(), 320);
        QCOMPARE(toolTipAt(deleteRect(0).center()), QStringLiteral("حذف الفاتورة نهائياً"));
        // The accessible text repeats the tooltip, so a screen reader can name a button that the
        // delegate merely paints.
        QCOMPARE(cell(0, 6).data(Qt::AccessibleTextRole).toString(), QStringLiteral("حذف الفاتورة نهائياً"));
        // Screen readers read the items table line by line.
        QCOMPARE(cell(3, 4).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("الصنف | الكمية | السعر\nبانادول | 2 | 20.0 ج"));
    }

    // "lines" leaves out the headings, which the test adds itself. An empty list therefore means
    // that the invoice shows its headings alone; unreadable items must not make the load fail.
    void itemTables_data()
    {
        QTest::addColumn<QVariant>("items");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("not JSON") << QVariant("[{oops") << QStringList{};
        QTest::newRow("an object") << QVariant("{\"name\":\"x\",\"quantity\":1,\"unitprice\":2}") << QStringList{};
        // 2 × 0.125 = 0.25, which becomes 0.3; rounding half to even would give 0.2.
        QTest::newRow("exact half rounds up")
            << QVariant("[{\"name\":\"h\",\"quantity\":2,\"unitprice\":0.125}]") << QStringList{"h|2|0.3 ج"};
        // A missing name is empty, a missing quantity counts as 1 and a missing unit price as 0.
        // In the first item the quantity is shown as 2.9, while the amount is 4.0, twice the unit
        // price of 2.
        QTest::newRow("fallbacks")
            << QVariant(
                   "[{\"quantity\":2.9,\"unitprice\":2},{\"name\":\"q\",\"unitprice\":1.5},{\"name\":\"u\",\"quantity\":4}]")
            << QStringList{"|2.9|4.0 ج", "q|1|1.5 ج", "u|4|0.0 ج"};
    }

    void itemTables()
    {
        QFETCH(QVariant, items);
        QFETCH(QStringList, lines);
        // The stored cost of 7.5 matches none of the item lists. The row must show it as it is, so
        // the invoice value does not depend on whether the items can be read.
        QCOMPARE(insert({items, 7.5, "u", QVariant(), "REC-1", "d"}), QString());
        QVERIFY(openPage());
        QCOMPARE(itemTable(0), QStringList({"الصنف", "الكمية", "السعر"}) + lines);
        // The rest of the row as usual.
        QCOMPARE(rowTexts(0), (QStringList{"1", "REC-1", "u", "d", "7.50 جنيه"}));
    }

    void longItemListsScrollInsideTheirBox()
    {
        const QString longName = QStringLiteral("Augmentin 1g extended release film coated tablets, box of fourteen");
        // One long name and eleven short ones make twelve items; their prices, 90 + 11 × 1, add up
        // to the cost of 101.
        QStringList lines{QStringLiteral("{\"name\":\"%1\",\"quantity\":1,\"unitprice\":90}").arg(longName)};
        for (int i = 1; i < 12; ++i)
            lines << QStringLiteral("{\"name\":\"item %1\",\"quantity\":1,\"unitprice\":1}").arg(i);
        QCOMPARE(insert({"[" + lines.join(',') + "]", 101.0, "u", QVariant(), "REC-1", "d"}), QString());
        QVERIFY(openPage());
        // Three headings and twelve items: the model hands over the full list, and the limit on
        // what is visible lies in the delegate.
        QCOMPARE(itemTable(0).size(), 3 + 12);

        auto* items = qobject_cast<InvoiceItemsDelegate*>(table()->itemDelegateForColumn(4));
        QVERIFY(items);
        const QRect cellRect = table()->visualRect(cell(0, 4));
        const QRect box = items->boxRect(cell(0, 4));
        // Twelve lines do not fit: the box fills the row's height and scrolls.
        QCOMPARE(box.height(), cellRect.height() - 8);
        // The cut first name shows in full on hover.
        const QRect firstName = items->nameRect(cell(0, 4), 0);
        // Nothing has been scrolled yet, so the first line must be inside the box; otherwise the
        // hover below would point at a hidden line.
        QVERIFY(box.contains(firstName.center()));
        QCOMPARE(toolTipAt(firstName.center()), longName);
        // The names stand at the reading start of the right-to-left report.
        QVERIFY(firstName.center().x() > box.center().x());

        // The report's own position is noted first, because a wheel event that the box did not
        // take would move the whole table instead.
        const int before = table()->verticalScrollBar()->value();
        wheel(box.center(), -120);
        QVERIFY(items->scrollOffset(cell(0, 4)) > 0);
        QCOMPARE(table()->verticalScrollBar()->value(), before); // the box scrolled, not the report
        // One notch back must land exactly on the start of the list.
        wheel(box.center(), 120);
        QCOMPARE(items->scrollOffset(cell(0, 4)), 0);
    }

    void confirmedDeleteRemovesAndReloads()
    {
        QCOMPARE(insert({"[]", 5.0, "a", QVariant(), "REC-A", "1"}), QString());
        QCOMPARE(insert({"[]", 7.0, "b", QVariant(), "REC-B", "2"}), QString());
        QVERIFY(openPage());
        QCOMPARE(rowTexts(0).at(1), QStringLiteral("REC-B"));
        // The reload after the delete updates the rows in place.
        QSignalSpy resets(table()->model(), &QAbstractItemModel::modelReset);
        // Both spies are created after the first load, so they count just what the delete and its
        // reload do: one removal and no reset. A reset would drop the table's selection and
        // current cell.
        QSignalSpy removed(table()->model(), &QAbstractItemModel::rowsRemoved);

        QVERIFY(clickDelete(0));
        // The click returns while the dialog is still open, so the test can inspect it and press
        // its buttons directly.
        ConfirmDialog* dialog = ConfirmDialog::current();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("تأكيد الحذف"));
        QCOMPARE(dialog->text(), QStringLiteral("هل أنت متأكد من رغبتك في حذف هذه الفاتورة نهائياً من التقارير؟"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("حذف"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("إلغاء"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // Two waits, because the reload starts once the delete has finished. With a single wait
        // the checks below could still see the old rows.
        QVERIFY(settle()); // the delete
        QVERIFY(settle()); // the reload it starts

        QCOMPARE(storedCount(), 1);
        QCOMPARE(rowCount(), 1);
        // The remaining invoice moves up and is numbered 1 again.
        QCOMPARE(rowTexts(0), (QStringList{"1", "REC-A", "a", "1", "5.00 جنيه"}));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(label("salesTotalValue"), QStringLiteral("5.00 جنيه"));
        QCOMPARE(label("invoiceCountValue"), QStringLiteral("1 فاتورة"));
        const NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("تم حذف الفاتورة وتحديث التقارير بنجاح."));
        QVERIFY(bar->alignment() & Qt::AlignHCenter);
        QCOMPARE(bar->durationMs(), 4000);
    }

    void declinedDeleteLeavesTheInvoice_data()
    {
        QTest::addColumn<ConfirmDialog::Answer>("answer");
        QTest::newRow("cancel") << ConfirmDialog::Answer::No;
        QTest::newRow("closed without answering") << ConfirmDialog::Answer::None;
    }

    void declinedDeleteLeavesTheInvoice()
    {
        QFETCH(ConfirmDialog::Answer, answer);
        QCOMPARE(insert({"[]", 5.0, "a", QVariant(), "REC-A", "1"}), QString());
        QVERIFY(openPage());
        QVERIFY(clickDelete(0));
        ConfirmDialog* dialog = ConfirmDialog::current();
        QVERIFY(dialog);
        // Closing the dialog without pressing a button must count as a refusal, just like the
        // cancel button.
        if (answer == ConfirmDialog::Answer::No)
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            dialog->close();
        // The dialog may need a few turns of the event loop to go away, hence the retrying check.
        QTRY_VERIFY(!ConfirmDialog::current());
        // Gives a delete that was started by mistake the time to finish, so that the count below
        // would reveal it.
        QVERIFY(settle());
        QCOMPARE(storedCount(), 1);
        QCOMPARE(rowCount(), 1);
        QCOMPARE(NotificationBar::current(_window), nullptr);
    }

    void failedDeleteIsReported()
    {
        QCOMPARE(insert({"[]", 5.0, "a", QVariant(), "REC-A", "1"}), QString());
        QVERIFY(openPage());
        // Armed after the page has loaded, so the first write it meets belongs to the delete.
        FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Write, 1);
        QVERIFY(clickDelete(0));
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_VERIFY(NotificationBar::current(_window));
        // The fault is lifted before storedCount() goes to the same file.
        QVERIFY(FaultyVfs::clear());
        const QString text = NotificationBar::current(_window)->text();
        // The fixed words take 19 characters with the closing space, so a length above 20 demands
        // at least two characters of an actual reason after them.
        QVERIFY2(text.startsWith(QStringLiteral("تعذر حذف الفاتورة: ")) && text.size() > 20, qPrintable(text));
        QCOMPARE(storedCount(), 1);
        QCOMPARE(rowCount(), 1);
        // A failed delete leaves the list in place; the message goes to the notification bar
        // alone.
        QVERIFY(table()->isVisible());
    }

    // Another program holds the file: the page's words and the Arabic sentence for a held file,
    // never SQLite's English.
    void deleteWhileAnotherProgramHoldsTheFile()
    {
        QCOMPARE(insert({"[]", 5.0, "a", QVariant(), "REC-A", "1"}), QString());
        QVERIFY(openPage());
        // Taken after the page has loaded, because the first load needs the file as well.
        DatabaseLock lock;
        QVERIFY2(lock.isLocked(), qPrintable(lock.error()));
        QVERIFY(clickDelete(0));
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        // The delete may wait for the lock before it gives up, so this allows 20 seconds instead
        // of the macro's usual five.
        QTRY_VERIFY_WITH_TIMEOUT(NotificationBar::current(_window), 20000);
        // Released before storedCount() reads the file.
        lock.release();
        QCOMPARE(NotificationBar::current(_window)->text(),
                 QStringLiteral("تعذر حذف الفاتورة: ") + dberror::sentence(dberror::Kind::Busy));
        QCOMPARE(storedCount(), 1);
        QCOMPARE(rowCount(), 1);
    }

    void failedLoadOffersARetry()
    {
        QCOMPARE(insert({"[]", 5.0, "a", QVariant(), "REC-A", "1"}), QString());
        // Armed after the insert and before the page opens, so that the page's first load is what
        // fails.
        FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Read, 1);
        // This still succeeds: settle() waits for the load to end, whatever its outcome.
        QVERIFY(openPage());
        QVERIFY(FaultyVfs::clear());
        QVERIFY(!_page->isLoading());
        QVERIFY(!_page->findChild<QProgressBar*>(QStringLiteral("loadingIndicator"))->isVisible());
        QVERIFY(label("loadErrorLabel").startsWith(QStringLiteral("تعذر تحميل الفواتير: ")));
        QVERIFY(_page->findChild<QLabel*>(QStringLiteral("loadErrorLabel"))->isVisible());

        // The fault is gone by now, so the same page can load on the second try without being
        // rebuilt.
        QTest::mouseClick(_page->findChild<QPushButton*>(QStringLiteral("retryButton")), Qt::LeftButton);
        QVERIFY(settle());
        QVERIFY(table()->isVisible());
        QCOMPARE(rowCount(), 1);
        QCOMPARE(label("invoiceCountValue"), QStringLiteral("1 فاتورة"));
    }

    void loadingIndicatorWhileReading()
    {
        // The gate must exist before the page is shown, or the load could finish before the
        // checks. For the same reason this uses showPage(): openPage() would wait for a load that
        // cannot end while the gate is closed.
        DatabaseGate gate;
        QVERIFY(showPage());
        QVERIFY(_page->isLoading());
        QVERIFY(_page->findChild<QProgressBar*>(QStringLiteral("loadingIndicator"))->isVisible());
        QVERIFY(!_page->findChild<QWidget*>(QStringLiteral("summaryBanner"))->isVisible());
        gate.open();
        QVERIFY(settle());
        QVERIFY(!_page->isLoading());
        QVERIFY(_page->findChild<QWidget*>(QStringLiteral("summaryBanner"))->isVisible());
    }

    void lateAnswerForAGonePageIsDropped()
    {
        QCOMPARE(insert({"[]", 5.0, "a", QVariant(), "REC-A", "1"}), QString());
        QVERIFY(openPage());
        QVERIFY(clickDelete(0));
        ConfirmDialog* dialog = ConfirmDialog::current();
        QVERIFY(dialog);
        // Closed between opening the dialog and confirming, so that the delete is requested but
        // cannot finish while the page still exists.
        DatabaseGate gate;
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); // the delete now waits for the database
        delete _page;                                               // the user switched pages meanwhile
        // _page is a guarded pointer that turns null when the page dies, so cleanup() is not left
        // with a dangling one.
        QVERIFY(_page.isNull());
        gate.open();
        QVERIFY(settle());
        QCOMPARE(storedCount(), 0); // the delete itself went through
        // The result arrives with no page left to report it, so the window must stay without a
        // message.
        QCOMPARE(NotificationBar::current(_window), nullptr);
    }

    // A period narrows the list, the banner's figures and what is exported.
    void periodNarrowsListBannerAndExports_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("codes"); // newest first
        QTest::addColumn<QString>("total");
        // Both ends of the period are included: REC-B is stored at 11:30 PM on the very day that
        // is both start and end. Its 7.125 rounds up to 7.13.
        QTest::newRow("one day") << QDate(2026, 12, 2) << QDate(2026, 12, 2) << QStringList{"REC-B"}
                                 << QStringLiteral("7.13 جنيه");
        QTest::newRow("two days") << QDate(2026, 12, 1) << QDate(2026, 12, 2) << QStringList{"REC-B", "REC-A"}
                                  << QStringLiteral("12.13 جنيه");
        QTest::newRow("the whole month") << QDate(2026, 12, 1) << QDate(2026, 12, 31)
                                         << QStringList{"REC-C", "REC-B", "REC-A"} << QStringLiteral("32.13 جنيه");
        QTest::newRow("nothing in it") << QDate(2027, 1, 1) << QDate(2027, 1, 31) << QStringList{}
                                       << QStringLiteral("0.00 جنيه");
        // A reversed period is not swapped round: it matches nothing, and the page explains it in
        // a label of its own.
        QTest::newRow("start after end") << QDate(2026, 12, 3) << QDate(2026, 12, 1) << QStringList{}
                                         << QStringLiteral("0.00 جنيه");
    }

    void periodNarrowsListBannerAndExports()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, codes);
        QFETCH(QString, total);
        const QString line = QStringLiteral("[{\"name\":\"Panadol\",\"quantity\":1,\"unitprice\":5}]");
        // The date column stays empty, so the period has to work from the readable date, whose
        // text also holds a time of day.
        QCOMPARE(insert({line, 5.0, "a", QVariant(), "REC-A", "2026-12-01 09:00 AM"}), QString());
        QCOMPARE(insert({line, 7.125, "b", QVariant(), "REC-B", "2026-12-02 11:30 PM"}), QString());
        QCOMPARE(insert({line, 20.0, "c", QVariant(), "REC-C", "2026-12-31 08:00 AM"}), QString());
        QVERIFY(openPage());
        QCOMPARE(label("invoiceCountValue"), QStringLiteral("3 فاتورة"));

        // The period is off until the user ticks it; then the dates apply.
        auto* check = _page->findChild<QCheckBox*>("dateFilterCheck");
        QVERIFY(!_page->findChild<QDateEdit*>("fromDateEdit")->isEnabled());
        _page->findChild<QDateEdit*>("fromDateEdit")->setDate(from);
        _page->findChild<QDateEdit*>("toDateEdit")->setDate(to);
        // Year first, as every date of the report, in the right-to-left window too.
        QCOMPARE(_page->findChild<QDateEdit*>("fromDateEdit")->text(), from.toString("yyyy-MM-dd"));
        QCOMPARE(_page->findChild<QDateEdit*>("toDateEdit")->text(), to.toString("yyyy-MM-dd"));
        // Dates set while the box is unticked must not filter anything yet.
        QCOMPARE(rowCount(), 3);
        // Clicks near the left edge at half height; the check that follows confirms that the click
        // landed on the box.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QVERIFY(check->isChecked());
        QVERIFY(_page->findChild<QDateEdit*>("fromDateEdit")->isEnabled());

        // There is no wait after the tick: the list, the total and the count must already be right
        // when the click returns.
        QStringList shown;
        for (int r = 0; r < rowCount(); ++r)
            shown << cell(r, 1).data().toString();
        QCOMPARE(shown, codes);
        QCOMPARE(label("salesTotalValue"), total);
        QCOMPARE(label("invoiceCountValue"), QString::number(codes.size()) + QStringLiteral(" فاتورة"));
        // For 3 December to 1 December the label must show; for a valid period, even one without
        // invoices, it must stay hidden.
        QCOMPARE(_page->findChild<QLabel*>("periodProblemLabel")->isVisible(), from > to);
        if (codes.isEmpty())
            QVERIFY(testing::showsText(_page, QStringLiteral("لا توجد فواتير في الفترة المختارة.")));

        // The CSV holds the invoices shown and no other.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("out.csv");
        // Stands in for the system's file dialog: it answers with this path and records each
        // request, so the test can see whether and how it was asked.
        const auto chooser = ScriptedFileChooser::answering(path);
        _page->setFileChooser(chooser);
        QTest::mouseClick(_page->findChild<QPushButton*>("exportCsvButton"), Qt::LeftButton);
        // With nothing to export the page must say so before asking for a file, hence no request
        // and no file on disk.
        if (codes.isEmpty()) {
            QTRY_VERIFY(NotificationBar::current(_window));
            QCOMPARE(NotificationBar::current(_window)->text(), QStringLiteral("لا توجد فواتير معروضة للتصدير."));
            QVERIFY(chooser->requests().isEmpty());
            QVERIFY(!QFile::exists(path));
        } else {
            QTRY_VERIFY(QFile::exists(path));
            QCOMPARE(chooser->requests().size(), 1);
            // The suggested name carries the period, for example 2026-12-01 and 2026-12-02 for the
            // two-day case.
            QCOMPARE(
                QFileInfo(chooser->requests().first().suggested).fileName(),
                QStringLiteral("تقرير_الفواتير_%1_%2.csv").arg(from.toString("yyyy-MM-dd"), to.toString("yyyy-MM-dd")));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
            // One heading line and one line per invoice, in the order of the list.
            QCOMPARE(rows.size(), 1 + codes.size());
            for (int i = 0; i < codes.size(); ++i)
                QVERIFY2(rows[1 + i].startsWith(codes[i] + ","), qPrintable(rows[1 + i]));
        }
        _page->setFileChooser(ui::FileChooser::system());

        // Unticked, everything is back.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QCOMPARE(rowCount(), 3);
        QCOMPARE(label("salesTotalValue"), QStringLiteral("32.13 جنيه"));
    }

    // Each stored invoice offers print and PDF beside its delete button.
    // The calendar of a period's dates is Arabic, its week from Saturday, its weekend Friday and
    // Saturday (or the days the preferences keep); a year typed into the date takes.
    void periodCalendarAndTypedYear_data()
    {
        // An invalid QVariant leaves the setting unwritten, which is how the default weekend is
        // tested.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QList<int>>("weekend");
        QTest::newRow("the region's weekend") << QVariant() << QList<int>{Qt::Friday, Qt::Saturday};
        // Qt numbers the days from Monday = 1 to Sunday = 7, and the preferences keep them as
        // texts.
        QTest::newRow("a weekend from the preferences") << QVariant(QStringList{"7"}) << QList<int>{Qt::Sunday};
        // 9 is no day and "x" no number. With nothing usable left, the default weekend applies
        // instead of a week without one.
        QTest::newRow("nonsense in the preferences")
            << QVariant(QStringList{"9", "x"}) << QList<int>{Qt::Friday, Qt::Saturday};
    }
    void periodCalendarAndTypedYear()
    {
        QFETCH(QVariant, stored);
        QFETCH(QList<int>, weekend);
        // Written before the page opens, so that it is in place when the calendar is set up.
        if (stored.isValid())
            QSettings().setValue(QStringLiteral("calendar/weekend"), stored);
        QVERIFY(openPage());
        auto* from = _page->findChild<QDateEdit*>("fromDateEdit");
        QCalendarWidget* calendar = from->calendarWidget();
        QCOMPARE(calendar->locale().language(), QLocale::Arabic);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Saturday);
        // Goes through all seven days, so a working day shown in red fails just as a weekend day
        // that is not.
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
            const QColor shown = calendar->weekdayTextFormat(Qt::DayOfWeek(day)).foreground().color();
            QCOMPARE(shown == theme::red, weekend.contains(day));
        }

        auto* check = _page->findChild<QCheckBox*>("dateFilterCheck");
        // The date fields are disabled until the period is ticked and would take no keys before
        // that.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        from->setFocus();
        from->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(from, "2025");
        // Leaving the field ends the edit, so the date is checked as it stands once the user has
        // moved on.
        QTest::keyClick(from, Qt::Key_Tab);
        QCOMPARE(from->date().year(), 2025);
        QCOMPARE(from->text().left(4), QStringLiteral("2025"));
        QSettings().remove(QStringLiteral("calendar/weekend"));
    }

    void everyInvoiceOffersPrintAndPdf()
    {
        QCOMPARE(insert({"[]", 5.0, "a", QVariant(), "REC-A", "1"}), QString());
        QVERIFY(openPage());
        QCOMPARE(table()->model()->headerData(ReceiptsReportModel::PrintColumn, Qt::Horizontal).toString(),
                 QStringLiteral("طباعة"));
        const auto* delegate =
            qobject_cast<CellButtonsDelegate*>(table()->itemDelegateForColumn(ReceiptsReportModel::PrintColumn));
        QVERIFY(delegate);
        // The positions matter: button 0 prints and button 1 saves the PDF.
        QCOMPARE(delegate->buttonCount(), 2);
        QCOMPARE(delegate->button(0).toolTip, QStringLiteral("طباعة الفاتورة"));
        QCOMPARE(delegate->button(1).toolTip, QStringLiteral("حفظ الفاتورة PDF"));
        // With two buttons in one cell, the accessible text joins both tooltips with an Arabic
        // comma, in the order of the buttons.
        QCOMPARE(cell(0, ReceiptsReportModel::PrintColumn).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("طباعة الفاتورة، حفظ الفاتورة PDF"));
    }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The moc include
// after it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestReceiptsReportPage)
#include "tst_receipts_report_page.moc"
