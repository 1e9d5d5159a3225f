// The prescription calculator driven as the pharmacist uses it: type, click cards, change
// quantities, save; then the texts on screen and the invoice row in the database file.
#include "data/db/db_error.h"
#include "data/db/statement.h"
#include "kit/core/database_gate.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_profile.h"
#include "kit/gui/page_fixture.h"
#include "pages/calculator/calculate_page.h"
#include "services/auth_storage.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"
#include "ui/views/cell_buttons_delegate.h"
#include "util/debug_log.h"
#include "util/text/date_text.h"
#include "util/text/number_text.h"
#include "widget_finder.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <optional>
#include <sqlite3.h>

using namespace vantel;

using testdb::settle;

namespace {

const QString kEmptyNotice = QStringLiteral("الروشتة فارغة حالياً! قم بإضافة أصناف أولاً.");
// A prefix, with its closing space: the reason for the failure is appended to it.
const QString kSaveFailed = QStringLiteral("❌ حدث خطأ أثناء الحفظ: ");
const QString kSaveText = QStringLiteral("حفظ الفاتورة");
const QString kSavingText = QStringLiteral("جارٍ حفظ الفاتورة...");

// The whole label under the search, including the blanks inside the brackets, so a change in its
// format fails too and not just a wrong number.
QString countText(int n)
{
    return QStringLiteral("نتائج البحث المحملة: ( ") + QString::number(n) + QStringLiteral(" )");
}

// A catalogue row for seeding: name, source id, price text and units; everything else absent.
MedicineModel drug(const QString& name, std::optional<qint64> originalId, const QString& price, OptInt units,
                   std::optional<qint64> soldTimes = std::nullopt)
{
    // An originalId or soldTimes of nullopt stays absent in the row, which is not the same as
    // storing 0; some tests depend on the difference.
    MedicineModel m = testdb::medicine(name, soldTimes);
    m.original_id = originalId;
    m.price = price;
    m.units = units;
    return m;
}

// Another program with the database file open in a write transaction: every writer of ours
// waits for it (up to the connection's busy timeout) until it lets go.
class OtherProgram
{
public:
    // SQLite takes the path as UTF-8. Without the CREATE flag a wrong path fails instead of making
    // a new file. The constructor cannot report a failure, so the caller must check holds() before
    // relying on the lock.
    explicit OtherProgram(const QString& file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            _holds = sqlite3_exec(_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherProgram()
    {
        // The transaction is ended before the handle is closed. sqlite3_close_v2() accepts a null
        // handle, and after a failed open it frees the handle that SQLite may still have given
        // out.
        release();
        sqlite3_close_v2(_db);
    }
    // A copy would roll back and close the same handle a second time.
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool holds() const { return _holds; }
    // Can be called more than once: _holds turns the later calls, including the destructor's, into
    // nothing. The transaction wrote nothing, so rolling it back loses nothing.
    void release()
    {
        if (_holds)
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        _holds = false;
    }

private:
    sqlite3* _db = nullptr;
    bool _holds = false;
};

// How long the application's connection waits for another program's lock (5 s as shipped):
// longer than any test needs while it holds a save open, or short when the wait is to fail.
bool setBusyTimeout(int milliseconds)
{
    // The timeout belongs to a connection, so it is set on the application's own connection
    // through DatabaseHelper. result() blocks until that has run, which means the new limit is in
    // force on return; call it before the database is held up, not after.
    return DatabaseHelper::instance()
        .withDatabase<bool>([milliseconds](sqlite3* db) {
            sqlite3_busy_timeout(db, milliseconds);
            return DbResult<bool>::of(true);
        })
        .result()
        .ok();
}

} // namespace

// Drives the page through its widgets and checks two ends: what the screen shows and what the
// receipts table holds. The usual path is to seed rows, search(), clickResult() to add a line,
// clickButton() to change it, then save and read storedReceipts(). Where the order of events
// matters, a DatabaseGate, an OtherProgram or a FaultyVfs fault holds up or breaks the database in
// between, so the test can act while an answer is outstanding.
class TestCalculatePage : public QObject, PageFixture<CalculatePage>
{
    Q_OBJECT

private:
    std::optional<AuthStorage> _auth; // a fresh application state for each test
    std::optional<TestProfile> _profile;

    // Looked up by object name at each use, as the page is a new one in each test and is deleted
    // in the middle of one of them.
    QPushButton* saveButton() const { return _page->findChild<QPushButton*>(QStringLiteral("saveReceiptButton")); }

    QLineEdit* field() const { return _page->findChild<QLineEdit*>(QStringLiteral("searchField")); }
    QListView* results() const { return _page->findChild<QListView*>(QStringLiteral("resultsList")); }
    QTableView* table() const { return _page->findChild<QTableView*>(QStringLiteral("receiptTable")); }
    int lineCount() const { return table()->model()->rowCount(); }
    QString countLabel() const { return _page->findChild<QLabel*>(QStringLiteral("resultsCountLabel"))->text(); }
    QString totalLabel() const { return _page->findChild<QLabel*>(QStringLiteral("totalLabel"))->text(); }
    // Columns are counted as they are seen, from the invoice's left edge.
    int logical(int column) const { return table()->horizontalHeader()->logicalIndex(column); }
    QString cellText(int row, int column) const
    {
        // `column` is a position on screen: 0 number, 1 name, 2 quantity, 3 unit price, 4 line
        // total, 5 remove.
        return table()->model()->index(row, logical(column)).data().toString();
    }
    // A missing line reads as a marker text, so a failed comparison says that the line is gone
    // instead of showing an empty cell.
    QString quantityAt(int row) const { return row < lineCount() ? cellText(row, 2) : QStringLiteral("<no line>"); }
    // Where the painted button `name` of a line is, in the table's viewport; an empty rect when
    // there is no such line or button.
    QRect buttonRect(int row, int column, const QString& name) const
    {
        // The buttons are painted by a delegate and are not widgets, so findChild() cannot reach
        // them; the delegate is asked where it draws them.
        const auto* delegate = qobject_cast<CellButtonsDelegate*>(table()->itemDelegateForColumn(logical(column)));
        const QModelIndex index = table()->model()->index(row, logical(column));
        if (!delegate || !index.isValid() || delegate->buttonIndex(name) < 0)
            return {};
        return delegate->buttonRect(index, delegate->buttonIndex(name));
    }
    // Clicks a line's button with the mouse, as the pharmacist does.
    [[nodiscard]] bool clickButton(int row, int column, const QString& name)
    {
        // An empty rectangle means there is no such line or button. Clicking its centre would hit
        // some other spot, so this returns false instead. True says that the click was sent, not
        // that it changed anything.
        const QRect rect = buttonRect(row, column, name);
        if (rect.isEmpty())
            return false;
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
        return true;
    }
    // The tooltip shown when the mouse rests on a line's button.
    QString toolTipOf(int row, int column, const QString& name)
    {
        const QPoint pos = buttonRect(row, column, name).center();
        // The help event that Qt sends when the mouse rests is made by hand, so the test does not
        // have to wait for the hover delay. It carries the position in the viewport and the same
        // point on the screen.
        QHelpEvent help(QEvent::ToolTip, pos, table()->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(table()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    QString notification() const
    {
        const NotificationBar* bar = NotificationBar::current(_window);
        return bar ? bar->text() : QString();
    }

    // Types `text` into an emptied search field, as the user would, and waits for its answer.
    [[nodiscard]] bool search(const QString& text)
    {
        // Selecting and deleting first makes the new text replace the old one. Emptying is a
        // change of the text too, so the page sees an empty field before the first new letter.
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Delete);
        QTest::keyClicks(field(), text);
        return settle();
    }

    [[nodiscard]] bool clickResult(int row)
    {
        const QModelIndex index = results()->model()->index(row, 0);
        if (!index.isValid())
            return false;
        // A row outside the visible part has a rectangle outside the viewport, where a click would
        // miss it, so the list is scrolled first.
        results()->scrollTo(index);
        QTest::mouseClick(results()->viewport(), Qt::LeftButton, {}, results()->visualRect(index).center());
        return true;
    }

    QList<QVariantMap> storedReceipts() const
    {
        // Reads the file directly rather than through the page. typeof() is asked for as well,
        // because converting the value in the test would hide whether SQLite stored an integer, a
        // real or a text.
        QString error;
        const auto rows =
            testdb::queryFile(_profile->databasePath(),
                              QStringLiteral("SELECT id, items, cost, typeof(cost) AS cost_type, customer_id, "
                                             "typeof(customer_id) AS id_type, customer, user, date, uid, "
                                             "readable_date FROM receipts ORDER BY id"),
                              &error);
        if (!error.isEmpty())
            qWarning() << error;
        return rows;
    }

private slots:
    void init()
    {
        // The catalogue is left empty here and the tests add their rows with the page already
        // open. A search therefore has to read the tables when it is asked and cannot rely on what
        // they held at opening.
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _auth.emplace();
        openWindow();
        setRootPage(new CalculatePage);
        QVERIFY(showWindow());
        // Both models are checked against Qt's rules throughout each test. The testers are
        // children of the page and go with it.
        new QAbstractItemModelTester(table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, _page);
        new QAbstractItemModelTester(results()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, _page);
    }

    void cleanup()
    {
        // A test that fails early may leave a disk fault set. It is removed before anything else,
        // so that neither the closing page nor the next test meets it.
        FaultyVfs::clear();
        closeWindow();
        _profile.reset();
    }

    void opensEmptyWithTheFieldFocused()
    {
        // The focus arrives once the window has become active, which may be after it is shown,
        // hence the retry.
        QTRY_VERIFY(field()->hasFocus());
        QCOMPARE(field()->placeholderText(), QStringLiteral("ابحث ..."));
        QCOMPARE(countLabel(), countText(0));
        QVERIFY(testing::showsText(_page, QStringLiteral("البحث عن أصناف الدواء")));
        QVERIFY(testing::showsText(_page, QStringLiteral("Receipt Items & Invoice Details")));
        QVERIFY(testing::showsText(
            _page,
            QStringLiteral("No medications added to the receipt yet.\nSearch and select from the right panel.")));
        QVERIFY(testing::showsText(_page, QStringLiteral("Total Receipt Price:")));
        QCOMPARE(totalLabel(), QStringLiteral("0.00 L.E."));
        QVERIFY(testing::showsText(_page, QStringLiteral("تفريغ / اعادة تحميل")));
        QVERIFY(testing::showsText(_page, QStringLiteral("حفظ الفاتورة")));
        // With no lines the table is hidden and the text checked above is shown.
        QVERIFY(!table()->isVisible());
        QCOMPARE(results()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(results()->verticalScrollBar()->isVisible());
        QVERIFY(!_page->findChild<QAction*>(QStringLiteral("clearSearchAction"))->isVisible());

        // Search panel on the right (4 parts), invoice panel on the left (6 parts), read left to right.
        const QWidget* searchPanel = _page->findChild<QWidget*>(QStringLiteral("searchPanel"));
        const QWidget* invoicePanel = _page->findChild<QWidget*>(QStringLiteral("invoicePanel"));
        QVERIFY(searchPanel->x() > invoicePanel->x());
        // Widths in the ratio 4 to 6 give equal products, as 400 × 6 = 600 × 4. The tolerance of
        // 96 is a search panel 16 pixels off its share, which leaves room for margins and
        // rounding.
        QVERIFY(qAbs(searchPanel->width() * 6 - invoicePanel->width() * 4) < 6 * 16);
        QCOMPARE(invoicePanel->layoutDirection(), Qt::LeftToRight);
        const QStringList headers{"#", "اسم الصنف", "الكمية", "سعر الوحدة", "اجمالي", "حذف"};
        // The headers are compared by position on screen, so a changed column order fails as well
        // as a changed text.
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(table()->model()->headerData(logical(c), Qt::Horizontal).toString(), headers.at(c));
    }

    void blankTextEmptiesResultsWithoutQuerying_data()
    {
        QTest::addColumn<QString>("blank");
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("tab and blank") << QStringLiteral("\t ");
    }

    void blankTextEmptiesResultsWithoutQuerying()
    {
        QFETCH(QString, blank);
        // Asked for, blank text would list every row ("%" matches every name).
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Panadol", 10, "20", 1), drug("Brufen", 11, "15", 1)}),
                 QString());
        // Starts from one result, so there is something on screen for the blank text to remove.
        QVERIFY(search(QStringLiteral("pan")));
        QCOMPARE(countLabel(), countText(1));

        // search() is not used for the blank text because it waits for answers, and the first
        // check must come before any could arrive.
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Delete);
        QTest::keyClicks(field(), blank);
        QCOMPARE(countLabel(), countText(0)); // at once, without waiting for any answer
        QVERIFY(settle());
        // Checked again once the database is idle: a query sent by mistake would have brought both
        // rows back by now.
        QCOMPARE(countLabel(), countText(0));
        QCOMPARE(results()->model()->rowCount(), 0);
    }

    void searchListsBothTablesMostSoldFirst()
    {
        // The sold counts run against the order of insertion, and one match is in the other table,
        // so neither table order nor listing one table after the other gives the expected 50, 20,
        // 5. The capital in "Pan" checks that case is ignored, and the lower-case name that the
        // card capitalises it.
        QCOMPARE(testdb::insertMedicines("druglist",
                                         {drug("panadol extra", 71, "30", 3, 5), drug("Panadol night", 72, "20", 1, 50),
                                          drug("Brufen", 73, "10", 1, 90)}),
                 QString());
        QCOMPARE(testdb::insertMedicines("custom_druglist", {drug("Pancreon", 0, "40", 2, 20)}), QString());
        QVERIFY(search(QStringLiteral("Pan")));
        QCOMPARE(countLabel(), countText(3));
        QStringList firstLines;
        // A card is one text with line breaks; its first line holds the name and the sold count.
        for (int r = 0; r < results()->model()->rowCount(); ++r)
            firstLines << results()->model()->index(r, 0).data().toString().section('\n', 0, 0);
        QCOMPARE(firstLines, (QStringList{"Panadol night (50) ", "Pancreon (20) ", "Panadol extra (5) "}));

        // The clear button appears with text, and empties field and results.
        QAction* clear = _page->findChild<QAction*>(QStringLiteral("clearSearchAction"));
        QVERIFY(clear->isVisible());
        clear->trigger();
        QCOMPARE(field()->text(), QString());
        QCOMPARE(countLabel(), countText(0));
        QVERIFY(!clear->isVisible());
    }

    void cardTexts_data()
    {
        QTest::addColumn<MedicineModel>("record");
        QTest::addColumn<QString>("text");

        MedicineModel full = drug("panadol extra", 1207, "30", 3, 12);
        full.arabic = QStringLiteral("بانادول اكسترا");
        full.active = QStringLiteral("paracetamol+caffeine");
        full.company = QStringLiteral("gsk egypt");
        full.oldprice = QStringLiteral("27.5");
        // Three units at 30 give a unit price of 10.00. The unit price has two decimals and the
        // prices below it one, the company is in capitals, and the old price takes a last line of
        // its own.
        QTest::newRow("every field") << full
                                     << QStringLiteral(
                                            "Panadol extra (12) \nبانادول اكسترا\nparacetamol+caffeine (GSK EGYPT)\n"
                                            "3 units * u. price: 10.00 L.E.\n30.0 L.E.\n27.5 L.E.");
        // The card shows the stored 0, but the unit price is worked out with 1 unit: 25 / 1 =
        // 25.00.
        QTest::newRow("units 0 shown, unit price on 1")
            << drug("pan zero", 1, "25", 0)
            << QStringLiteral("Pan zero (0) \n\n\n0 units * u. price: 25.00 L.E.\n25.0 L.E.");
        // Null strings for company and old price. Missing Arabic name and ingredient leave blank
        // lines, while a missing old price leaves out its line; missing units show as 1 and a
        // missing price as 0.
        MedicineModel bare = testdb::medicine("pan bare");
        bare.company = QString();
        bare.oldprice = QString();
        QTest::newRow("missing values") << bare
                                        << QStringLiteral("Pan bare (0) \n\n\n1 units * u. price: 0.00 L.E.\n0.0 L.E.");
        // 0.125 is exact in binary, so it is a true half at two decimals and must become 0.13. At
        // one decimal it is no half and gives 0.1. The company alone, without an ingredient, still
        // gets its brackets.
        MedicineModel halves = drug("pan half", 2, "0.125", 1);
        halves.company = QStringLiteral("x");
        QTest::newRow("exact halves round up")
            << halves << QStringLiteral("Pan half (0) \n\n (X)\n1 units * u. price: 0.13 L.E.\n0.1 L.E.");
        // A price text that is not a number counts as 0, and the card is still listed.
        QTest::newRow("price not a number")
            << drug("pan text", 3, "n/a", 4)
            << QStringLiteral("Pan text (0) \n\n\n4 units * u. price: 0.00 L.E.\n0.0 L.E.");
    }

    void cardTexts()
    {
        QFETCH(MedicineModel, record);
        QFETCH(QString, text);
        QCOMPARE(testdb::insertMedicines("druglist", {record}), QString());
        QVERIFY(search(QStringLiteral("pan")));
        QCOMPARE(results()->model()->rowCount(), 1);
        const QModelIndex index = results()->model()->index(0, 0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), text);
        // A screen reader is given the same text as the screen shows.
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), text);
    }

    void sameResultTwiceRaisesOneLine()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Augmentin 1g", 501, "90", 2)}), QString());
        // The second round finds the same row again. One unit costs 90 / 2 = 45, so one line with
        // a quantity of 2 comes to 90.00.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(search(QStringLiteral("aug")));
            QCOMPARE(countLabel(), countText(1));
            QVERIFY(clickResult(0));
            // Adding empties the search and hands the focus back to the field.
            QCOMPARE(field()->text(), QString());
            QCOMPARE(countLabel(), countText(0));
            QTRY_VERIFY(field()->hasFocus());
        }
        QCOMPARE(lineCount(), 1);
        QVERIFY(table()->isVisible());
        QCOMPARE(cellText(0, 0), QStringLiteral("1"));
        QCOMPARE(cellText(0, 1), QStringLiteral("Augmentin 1g"));
        QCOMPARE(quantityAt(0), QStringLiteral("2"));
        QCOMPARE(totalLabel(), QStringLiteral("90.00 L.E."));
    }

    void differentMedicinesWithoutSourceIdStayApart()
    {
        // Two user-added medicines and a catalogue row without a source id: all store id 0.
        QCOMPARE(testdb::insertMedicines("custom_druglist", {drug("Cream A", 0, "10", 1), drug("Cream B", 0, "20", 1)}),
                 QString());
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Cream C", std::nullopt, "30", 1)}), QString());
        // "cream b" is asked for twice. With id 0 on all three rows, a line looked up by id alone
        // would merge them into one; the right outcome is three lines with quantities 1, 2, 1.
        for (const QString& name : {QStringLiteral("cream a"), QStringLiteral("cream b"), QStringLiteral("cream c"),
                                    QStringLiteral("cream b")}) {
            QVERIFY(search(name));
            QCOMPARE(countLabel(), countText(1));
            QVERIFY(clickResult(0));
        }
        QCOMPARE(lineCount(), 3);
        QCOMPARE((QStringList{cellText(0, 1), cellText(1, 1), cellText(2, 1)}),
                 (QStringList{"Cream A", "Cream B", "Cream C"}));
        QCOMPARE((QStringList{quantityAt(0), quantityAt(1), quantityAt(2)}), (QStringList{"1", "2", "1"}));

        // Each line's buttons address its own line.
        QVERIFY(clickButton(2, 2, "increaseQuantityButton"));
        QTRY_COMPARE(quantityAt(2), QStringLiteral("2"));
        QCOMPARE((QStringList{quantityAt(0), quantityAt(1)}), (QStringList{"1", "2"}));
        QVERIFY(clickButton(0, 5, "removeItemButton"));
        QTRY_COMPARE(lineCount(), 2);
        QCOMPARE((QStringList{cellText(0, 1), cellText(1, 1)}), (QStringList{"Cream B", "Cream C"}));
        // The lines after a removed one are numbered anew.
        QCOMPARE((QStringList{cellText(0, 0), cellText(1, 0)}), (QStringList{"1", "2"}));
        // Two of Cream B at 20 and two of Cream C at 30.
        QCOMPARE(totalLabel(), QStringLiteral("100.00 L.E."));

        QTest::mouseClick(_page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
        QVERIFY(settle());
        const QList<QVariantMap> rows = storedReceipts();
        QCOMPARE(rows.size(), 1);
        // The stored text is compared whole: key order, no blanks between keys and values, whole
        // prices written with ".0", and the lines in the order they have on screen.
        QCOMPARE(rows[0].value("items").toString(),
                 QStringLiteral("[{\"id\":0,\"name\":\"Cream B\",\"quantity\":2,\"price\":20.0,\"unitprice\":20.0},"
                                "{\"id\":0,\"name\":\"Cream C\",\"quantity\":2,\"price\":30.0,\"unitprice\":30.0}]"));
    }

    void unitsZeroCountAsOne()
    {
        // Dividing the price by the stored 0 would give no usable amount, so the invoice counts
        // such a row as one unit, as the card does.
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Zyrtec", 9, "25", 0)}), QString());
        QVERIFY(search(QStringLiteral("zyr")));
        QVERIFY(clickResult(0));
        QCOMPARE(cellText(0, 3), QStringLiteral("25.00 L.E."));
        QCOMPARE(cellText(0, 4), QStringLiteral("25.00 L.E."));
    }

    void savedInvoiceRow()
    {
        // The quotes and Arabic letters in the name check the stored JSON: quotes must be escaped
        // and the Arabic kept as it is. Three units at 30 make 10 each, and adding twice makes 20.
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Ketofan \"50\" كيتوفان", 3105, "30", 3)}), QString());
        for (int i = 0; i < 2; ++i) {
            QVERIFY(search(QStringLiteral("keto")));
            QVERIFY(clickResult(0));
        }
        QCOMPARE(quantityAt(0), QStringLiteral("2"));
        QCOMPARE(cellText(0, 3), QStringLiteral("10.00 L.E."));
        QCOMPARE(cellText(0, 4), QStringLiteral("20.00 L.E."));
        QCOMPARE(totalLabel(), QStringLiteral("20.00 L.E."));

        // The time is taken on both sides of the save, so the moment inside the invoice's uid can
        // be checked without knowing it exactly.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QTest::mouseClick(_page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
        QVERIFY(settle());
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QList<QVariantMap> rows = storedReceipts();
        QCOMPARE(rows.size(), 1);
        const QVariantMap& row = rows.first();
        QCOMPARE(
            row.value("items").toString(),
            QStringLiteral(
                "[{\"id\":3105,\"name\":\"Ketofan \\\"50\\\" كيتوفان\",\"quantity\":2,\"price\":30.0,\"unitprice\":10.0}]"));
        QCOMPARE(row.value("cost").toDouble(), 20.0);
        // The cost is a whole number here but must still be stored as a real.
        QCOMPARE(row.value("cost_type").toString(), QStringLiteral("real"));
        // The test chooses no customer and signs nobody in, so these are the values an invoice
        // gets by default.
        QCOMPARE(row.value("customer_id").toLongLong(), 1);
        QCOMPARE(row.value("id_type").toString(), QStringLiteral("integer"));
        QCOMPARE(row.value("customer").toString(), QStringLiteral("عميل نقدي صيدلية"));
        QCOMPARE(row.value("user").toString(), QStringLiteral("مستعرض عام"));
        // The date column stays NULL; the moment of the sale is in the uid and in readable_date.
        QVERIFY(row.value("date").isNull());
        const QRegularExpressionMatch uid =
            QRegularExpression(QStringLiteral("^REC-(\\d+)$")).match(row.value("uid").toString());
        // Checked before captured() is used, which would give an empty text and a time of 0.
        QVERIFY(uid.hasMatch());
        const qint64 millis = uid.captured(1).toLongLong();
        // The digits of the uid are milliseconds since the epoch, taken between the click and the
        // end of the save.
        QVERIFY(millis >= before && millis <= after);
        // The readable date is the same moment as the uid.
        QCOMPARE(row.value("readable_date").toString(), datetext::stamp12h(QDateTime::fromMSecsSinceEpoch(millis)));

        // The teal notice names the table's id, and the invoice starts again; its total stays
        // on screen for the customer until the next line is added.
        const NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        // The number in the notice comes from the stored row's id and not from the uid.
        QCOMPARE(bar->text(), QStringLiteral("✅ تم حفظ الفاتورة برقم (") + row.value("id").toString() +
                                  QStringLiteral(") بنجاح في قاعدة البيانات!"));
        QCOMPARE(bar->background(), theme::teal);
        QCOMPARE(lineCount(), 0);
        QVERIFY(testing::showsText(
            _page,
            QStringLiteral("No medications added to the receipt yet.\nSearch and select from the right panel.")));
        // The label and the page's total differ on purpose after a save: the label still shows
        // 20.00 while total() is already 0.
        QCOMPARE(totalLabel(), QStringLiteral("20.00 L.E."));
        QCOMPARE(_page->total(), 0.0);
        QVERIFY(search(QStringLiteral("keto")));
        QVERIFY(clickResult(0));
        // 10.00 and not 30.00: the new invoice starts from nothing, whatever the label showed
        // before.
        QCOMPARE(totalLabel(), QStringLiteral("10.00 L.E."));
    }

    void quantityButtons()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Congestal", 44, "12.5", 1)}), QString());
        QVERIFY(search(QStringLiteral("cong")));
        QVERIFY(clickResult(0));
        // Icon-only buttons: named on hover and for screen readers.
        QCOMPARE(toolTipOf(0, 2, "decreaseQuantityButton"), QStringLiteral("إنقاص الكمية"));
        QCOMPARE(toolTipOf(0, 2, "increaseQuantityButton"), QStringLiteral("زيادة الكمية"));
        QCOMPARE(table()->model()->index(0, logical(2)).data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("إنقاص الكمية / زيادة الكمية"));

        // The line changes in place: never rebuilt, so the row under the mouse stays the same row.
        QSignalSpy resets(table()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(table()->model(), &QAbstractItemModel::dataChanged);
        // A persistent index follows its row through changes and becomes invalid when the row is
        // removed or the model is reset, so it tells an edited line from a rebuilt one.
        const QPersistentModelIndex line = table()->model()->index(0, logical(1));

        // Decrease at 1, then increase: the clicks are handled in order, so a 2 proves that the
        // decrease changed nothing (it neither went to 0 nor removed the line).
        QVERIFY(clickButton(0, 2, "decreaseQuantityButton"));
        // A decrease at 1 must not even announce a change.
        QCOMPARE(changes.size(), 0);
        QVERIFY(clickButton(0, 2, "increaseQuantityButton"));
        QTRY_COMPARE(quantityAt(0), QStringLiteral("2"));
        QCOMPARE(lineCount(), 1);
        QVERIFY(clickButton(0, 2, "increaseQuantityButton"));
        QTRY_COMPARE(quantityAt(0), QStringLiteral("3"));
        // 3 × 12.5.
        QCOMPARE(cellText(0, 4), QStringLiteral("37.50 L.E."));
        QCOMPARE(totalLabel(), QStringLiteral("37.50 L.E."));
        QVERIFY(clickButton(0, 2, "decreaseQuantityButton"));
        QTRY_COMPARE(quantityAt(0), QStringLiteral("2"));
        QCOMPARE(totalLabel(), QStringLiteral("25.00 L.E."));
        // One signal for each change that took effect: 1 to 2, 2 to 3 and 3 to 2. The decrease at
        // 1 is not among them.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(resets.size(), 0);
        QVERIFY(line.isValid());

        // A press that leaves the button before its release clicks nothing, as with a button widget.
        const QRect increase = buttonRect(0, 2, "increaseQuantityButton");
        QTest::mousePress(table()->viewport(), Qt::LeftButton, {}, increase.center());
        // The release lands 40 pixels below the centre of the button, outside it, so the press
        // must be forgotten.
        QTest::mouseRelease(table()->viewport(), Qt::LeftButton, {}, increase.center() + QPoint(0, 40));
        QCOMPARE(quantityAt(0), QStringLiteral("2"));

        QCOMPARE(toolTipOf(0, 5, "removeItemButton"), QStringLiteral("حذف الصنف"));
        QCOMPARE(table()->model()->index(0, logical(5)).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("حذف الصنف"));
        QVERIFY(clickButton(0, 5, "removeItemButton"));
        QTRY_COMPARE(lineCount(), 0);
        // The index is invalid because its row was removed, and the count of resets shows that the
        // table was not rebuilt to do it. Removing the last line sets the label to 0.00, unlike a
        // save, which leaves it standing.
        QVERIFY(!line.isValid());
        QCOMPARE(resets.size(), 0);
        QCOMPARE(totalLabel(), QStringLiteral("0.00 L.E."));
    }

    void emptySaveShowsNoticeAndStoresNothing_data()
    {
        QTest::addColumn<bool>("afterASave");
        QTest::newRow("nothing added") << false;
        // After a save the label may still show the old total, so this case checks that the
        // decision rests on the lines and not on what is displayed.
        QTest::newRow("right after a save") << true;
    }

    void emptySaveShowsNoticeAndStoresNothing()
    {
        QFETCH(bool, afterASave);
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Antinal", 12, "18", 1)}), QString());
        if (afterASave) {
            QVERIFY(search(QStringLiteral("anti")));
            QVERIFY(clickResult(0));
            QTest::mouseClick(_page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
            QVERIFY(settle());
        }
        // Counted before the click, so the comparison works with and without an earlier save.
        const qsizetype stored = storedReceipts().size();
        QTest::mouseClick(_page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
        // The notice is expected straight after the click, as an empty invoice needs no answer
        // from the database.
        const NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), kEmptyNotice);
        QVERIFY(bar->alignment() & Qt::AlignHCenter);
        QCOMPARE(bar->durationMs(), 4000);
        // An invoice stored by mistake would be written by the end of this wait, so the count
        // after it means something.
        QVERIFY(settle());
        QCOMPARE(storedReceipts().size(), stored);
        // Checks the setup as well: the first save really did store a row in the second case.
        QCOMPARE(stored, afterASave ? 1 : 0);
    }

    void costIsStoredUnrounded()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Vitacid C", 66, "0.1", 1)}), QString());
        QVERIFY(search(QStringLiteral("vita")));
        QVERIFY(clickResult(0));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(clickButton(0, 2, "increaseQuantityButton"));
            // The line starts at 1, so the first click makes 2 and the second makes 3.
            QTRY_COMPARE(quantityAt(0), QString::number(i + 2));
        }
        QCOMPARE(totalLabel(), QStringLiteral("0.30 L.E."));
        QTest::mouseClick(_page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
        QVERIFY(settle());
        const QList<QVariantMap> rows = storedReceipts();
        QCOMPARE(rows.size(), 1);
        // Three times 0.1 is 0.30000000000000004 in a double. The label rounds it to 0.30, but the
        // stored cost must keep the full value. The shortest text that reads back as the same
        // double makes the difference visible, where a comparison of doubles might allow for it.
        QCOMPARE(numtext::shortestReal(rows[0].value("cost").toDouble()), QStringLiteral("0.30000000000000004"));
    }

    void clearEmptiesOnlyTheInvoice()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Ator 20", 81, "60", 3), drug("Ator 40", 82, "90", 3)}),
                 QString());
        QVERIFY(search(QStringLiteral("ator")));
        QVERIFY(clickResult(0));
        // Adding the first result emptied the search, so it is typed again to have something that
        // clearing the invoice must leave alone.
        QVERIFY(search(QStringLiteral("ator")));
        QCOMPARE(countLabel(), countText(2));
        QTest::mouseClick(_page->findChild<QPushButton*>("clearReceiptButton"), Qt::LeftButton);
        QCOMPARE(lineCount(), 0);
        QCOMPARE(totalLabel(), QStringLiteral("0.00 L.E."));
        QCOMPARE(field()->text(), QStringLiteral("ator"));
        QCOMPARE(countLabel(), countText(2));
    }

    void failedSaveKeepsTheInvoice()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Nexium", 91, "120", 2)}), QString());
        QVERIFY(search(QStringLiteral("nex")));
        QVERIFY(clickResult(0));
        // The disk fails the save's first write.
        FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Write, 1);
        QTest::mouseClick(_page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
        QVERIFY(settle());
        QVERIFY(FaultyVfs::clear());
        QVERIFY(notification().startsWith(QStringLiteral("❌ حدث خطأ أثناء الحفظ: ")));
        // Longer than the prefix alone: some reason has to follow it.
        QVERIFY(notification().size() > QStringLiteral("❌ حدث خطأ أثناء الحفظ: ").size());
        QCOMPARE(lineCount(), 1);
        // One of Nexium at 120 / 2 units. The line and the total stay, so nothing has to be
        // entered again after a failed save.
        QCOMPARE(totalLabel(), QStringLiteral("60.00 L.E."));
        QCOMPARE(storedReceipts().size(), 0);

        // The same invoice can be saved again.
        QTest::mouseClick(_page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
        QVERIFY(settle());
        QCOMPARE(storedReceipts().size(), 1);
        QVERIFY(notification().startsWith(QStringLiteral("✅")));
        QCOMPARE(lineCount(), 0);
    }

    void aRowThatCannotBeReadKeepsThePreviousResults()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Panadol", 1, "20", 1)}), QString());
        QVERIFY(search(QStringLiteral("pan")));
        QCOMPARE(countLabel(), countText(1));
        // A real where an integer belongs: the whole answer is refused, not just that row.
        QCOMPARE(testdb::insertRows("druglist", {{{"name", "Pancake"}, {"original_id", 2}, {"units", 2.5}}}),
                 QString());
        // "pan" becomes "pa", which matches both rows and starts a new query. Its answer contains
        // the unreadable row and fails, so the list still shows the result for "pan" although the
        // field says "pa".
        QTest::keyClick(field(), Qt::Key_Backspace);
        QVERIFY(settle());
        QCOMPARE(field()->text(), QStringLiteral("pa"));
        QCOMPARE(countLabel(), countText(1));
        QCOMPARE(results()->model()->index(0, 0).data().toString().section('\n', 0, 0), QStringLiteral("Panadol (0) "));
    }

    void secondSaveClickWhileStoringStoresOnce()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Panadol", 1, "20", 1)}), QString());
        QVERIFY(search(QStringLiteral("pan")));
        QVERIFY(clickResult(0));
        // The gate is closed before the first click, so the save is still open when the second
        // click comes.
        DatabaseGate gate;
        QPushButton* save = _page->findChild<QPushButton*>("saveReceiptButton");
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        gate.open();
        QVERIFY(settle());
        QCOMPARE(storedReceipts().size(), 1);
        QCOMPARE(lineCount(), 0);
        // Once stored, the next save finds the invoice empty.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(notification(), kEmptyNotice);
    }

    void staleSearchAnswersAreDropped()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Panadol", 1, "20", 1), drug("Paracetamol", 2, "5", 1)}),
                 QString());
        auto* model = results()->model();
        // Each applied answer resets the model, so the number of resets is the number of answers
        // that reached the list.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);

        // Two texts typed while the database is busy: only the newer one's answer is applied.
        DatabaseGate gate;
        // "pa" matches both rows and "pan" just one. A single reset with a count of 1 shows that
        // the answer to the last text was applied and the earlier ones were not.
        QTest::keyClicks(field(), QStringLiteral("pa"));
        QTest::keyClicks(field(), QStringLiteral("n"));
        gate.open();
        QVERIFY(settle());
        QCOMPARE(resets.size(), 1);
        QCOMPARE(countLabel(), countText(1));

        // A text emptied before its answer comes: the answer must not bring the results back.
        gate.close();
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Delete);
        QTest::keyClicks(field(), QStringLiteral("par"));
        // Clearing while the answer for "par" is still held back leaves no newer query to replace
        // it, so the emptied field itself must make that answer stale.
        _page->findChild<QAction*>(QStringLiteral("clearSearchAction"))->trigger();
        QCOMPARE(countLabel(), countText(0));
        gate.open();
        QVERIFY(settle());
        QCOMPARE(countLabel(), countText(0));
        QCOMPARE(model->rowCount(), 0);
    }

    void lateAnswersForAGonePageAreDropped()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Panadol", 1, "20", 1)}), QString());
        QVERIFY(search(QStringLiteral("pan")));
        QVERIFY(clickResult(0));

        // Both a search and a save are waiting when the page is deleted, so both of their answers
        // arrive with no page to receive them. Running on with freed memory would crash here.
        DatabaseGate gate;
        QTest::keyClicks(field(), QStringLiteral("pan"));
        QTest::mouseClick(_page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
        delete _page; // the dashboard discards the page when another one is selected
        // _page watches the object and becomes null when it is deleted.
        QVERIFY(_page.isNull());
        gate.open();
        QVERIFY(settle());
        // The insert itself was already under way and completes; nobody is told.
        QCOMPARE(storedReceipts().size(), 1);
        QCOMPARE(NotificationBar::current(_window), nullptr);
    }

    void saveUnderWayLocksTheInvoice_data()
    {
        // The two cases stop the save at different points: with the file locked the insert has
        // begun and waits inside SQLite, while behind the gate it has not started. The page must
        // behave the same in both.
        QTest::addColumn<bool>("otherProgram");
        QTest::newRow("another program holds the file") << true;
        QTest::newRow("the database thread is busy") << false;
    }

    void saveUnderWayLocksTheInvoice()
    {
        QFETCH(bool, otherProgram);
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Panadol", 1, "20", 1), drug("Brufen", 2, "15", 1)}),
                 QString());
        QVERIFY(search(QStringLiteral("pan")));
        QVERIFY(clickResult(0));
        // The result for Brufen is fetched before the database is held up, because no search would
        // be answered afterwards and the test needs a card to click.
        QVERIFY(search(QStringLiteral("bru")));
        QCOMPARE(countLabel(), countText(1));

        // Only the one that the case needs is created. As optionals of the test they are also
        // destroyed, and so let go, when a check fails and the function returns early.
        std::optional<OtherProgram> other;
        std::optional<DatabaseGate> gate;
        if (otherProgram) {
            // Ten minutes, so the wait for the lock cannot run out while the checks below are
            // made. It is set before the lock is taken.
            QVERIFY(setBusyTimeout(600000));
            other.emplace(_profile->databasePath());
            QVERIFY(other->holds());
        } else {
            gate.emplace();
        }
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // The save has to be marked as under way by the click itself, not by a later event, or a
        // second click could slip in between.
        QVERIFY(_page->isSaving());
        QCOMPARE(saveButton()->text(), kSavingText);
        QVERIFY(!saveButton()->isEnabled());
        QVERIFY(!_page->findChild<QWidget*>(QStringLiteral("invoicePanel"))->isEnabled());

        // Every way to change the lines is refused while they are being stored: an edit made now
        // would be emptied with the stored lines without ever being stored.
        QVERIFY(clickButton(0, 2, "increaseQuantityButton"));
        QVERIFY(clickButton(0, 5, "removeItemButton"));
        QTest::mouseClick(_page->findChild<QPushButton*>("clearReceiptButton"), Qt::LeftButton);
        QVERIFY(clickResult(0));
        // Calls the page directly, past the disabled widgets: the page itself has to refuse the
        // line, as the card clicked above also leads to an add from outside the invoice panel.
        _page->addToInvoice(drug("Brufen", 2, "15", 1));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // Lets a click that was queued rather than refused take effect before the lines are
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(lineCount(), 1);
        QCOMPARE(quantityAt(0), QStringLiteral("1"));
        QCOMPARE(totalLabel(), QStringLiteral("20.00 L.E."));

        if (other)
            other->release();
        else
            gate->open();
        QTRY_VERIFY(!_page->isSaving());
        QVERIFY(settle());
        const QList<QVariantMap> rows = storedReceipts();
        QCOMPARE(rows.size(), 1);
        // Exactly the line that was there at the moment of the click, with its quantity of 1.
        QCOMPARE(rows[0].value("items").toString(),
                 QStringLiteral("[{\"id\":1,\"name\":\"Panadol\",\"quantity\":1,\"price\":20.0,\"unitprice\":20.0}]"));
        QVERIFY(notification().startsWith(QStringLiteral("✅")));
        QCOMPARE(lineCount(), 0);
        QCOMPARE(saveButton()->text(), kSaveText);
        QVERIFY(saveButton()->isEnabled());

        // Open again for the next invoice.
        QVERIFY(search(QStringLiteral("bru")));
        QVERIFY(clickResult(0));
        QCOMPARE(lineCount(), 1);
    }

    void saveOnALockedDatabaseSaysSoInArabic()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Nexium", 91, "120", 2)}), QString());
        QVERIFY(search(QStringLiteral("nex")));
        QVERIFY(clickResult(0));
        // A short wait, so the lock runs into the timeout within the test: SQLite gives up after
        // about 100 ms and reports the database as busy.
        QVERIFY(setBusyTimeout(100));
        OtherProgram other(_profile->databasePath());
        QVERIFY(other.holds());

        // Capturing starts just before the click and is read after the save has ended, so the
        // failure's log lines fall between the two.
        debuglog::startCapture();
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!_page->isSaving());
        const QStringList log = debuglog::take();
        // The user sees the sentence for the kind of error, not the message from SQLite.
        QCOMPARE(notification(), kSaveFailed + dberror::sentence(dberror::Kind::Busy));
        // SQLite's English words go to the debug log only.
        QVERIFY2(log.join(QLatin1Char('\n')).contains(QStringLiteral("database is locked")),
                 qPrintable(log.join(QLatin1Char('\n'))));
        QCOMPARE(lineCount(), 1);
        QCOMPARE(saveButton()->text(), kSaveText);

        // With the lock gone the same line can be saved by a second click, without being added
        // again.
        other.release();
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(settle());
        QCOMPARE(storedReceipts().size(), 1);
        QCOMPARE(lineCount(), 0);
    }

    void saveEndingWithoutAnAnswerUnlocks()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {drug("Antinal", 12, "18", 1)}), QString());
        QVERIFY(search(QStringLiteral("anti")));
        QVERIFY(clickResult(0));
        // Work dropped before it ran (a database thread shutting down) ends its future without
        // a result.
        QPromise<DbResult<qint64>> dropped;
        // A started promise gives a future that is running, which is what the page sees at the
        // click. finish() then ends it with no result added, so code that reads the result without
        // checking that there is one would fail.
        dropped.start();
        // Puts the test's own future in place of the real insert. The store takes the invoice and
        // returns a future of the new row's id or an error.
        _page->setReceiptStore([future = dropped.future()](const QVariantMap&) { return future; });
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(_page->isSaving());
        // Finished after the click, so the page is already waiting when the future ends.
        dropped.finish();
        QTRY_VERIFY(!_page->isSaving());
        QCOMPARE(notification(), kSaveFailed + QStringLiteral("لم تكتمل عملية الحفظ، حاول مرة أخرى."));
        QCOMPARE(lineCount(), 1);
        QCOMPARE(saveButton()->text(), kSaveText);

        // The next click saves: the page is not left waiting for an answer that never comes.
        _page->setReceiptStore({});
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(settle());
        QCOMPARE(storedReceipts().size(), 1);
        QCOMPARE(lineCount(), 0);
    }

    void lineNamesAreCapitalised_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower") << QStringLiteral("panadol extra") << QStringLiteral("Panadol extra");
        // The capital of ß is two letters, so the name grows by one character and replacing the
        // first character in place would not do.
        QTest::newRow("sharp s grows") << QStringLiteral("ßpan") << QStringLiteral("SSpan");
        // This letter takes two QChars. Both must be read together to find its capital; the first
        // of them alone has none.
        QTest::newRow("surrogate pair") << QStringLiteral("𐐨pan") << QStringLiteral("𐐀pan");
    }

    void lineNamesAreCapitalised()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(testdb::insertMedicines("druglist", {drug(stored, 7, "10", 1)}), QString());
        // Set directly and not typed, because the key helpers of QTest send Latin-1 characters and
        // could not carry the last name.
        field()->setText(stored);
        QVERIFY(settle());
        QCOMPARE(countLabel(), countText(1));
        QVERIFY(clickResult(0));
        // The capital is for display; the catalogue keeps the name as it was stored.
        QCOMPARE(cellText(0, 1), shown);
        // The stored name in full on hover; that is also what the invoice stores.
        QCOMPARE(table()->model()->index(0, logical(1)).data(Qt::ToolTipRole).toString(), stored);
    }
};

// Supplies the application object and the test runner; the generated code for the class is
// included right after it.
QTEST_MAIN(TestCalculatePage)
#include "tst_calculate_page.moc"
