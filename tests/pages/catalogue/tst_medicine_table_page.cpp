// The management table driven inside the application window: paging and its footer, search, the
// fall-back to the first page, delete with its confirmation, that every action addresses the row's
// own table, the keys that reach the actions, and a file held by another program.
#include "data/db/db_error.h"
#include "kit/core/database_gate.h"
#include "kit/gui/confirm_answer.h"
#include "kit/gui/manual_clock.h"
#include "kit/gui/page_fixture.h"
#include "medicine_form_typing.h"
#include "pages/catalogue/add_medicine_page.h"
#include "pages/catalogue/edit_medicine_page.h"
#include "pages/catalogue/medicine_table_page.h"
#include "test_profile.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"
#include "ui/views/cell_buttons_delegate.h"
#include "widget_finder.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace vantel;

namespace {

// These values are the model's column numbers from 0 (ArabicCol) to 8 (ActionCol), so their order
// must match the order in the page's model. Loops from ArabicCol to BarcodeCol walk the seven text
// columns and use the same number to index their expected texts.
enum { ArabicCol, NameCol, PriceCol, ActiveCol, CompanyCol, UnitsCol, BarcodeCol, KindCol, ActionCol };

// `count` druglist rows "<prefix>NN", most sold first in name order.
QString seedCatalogue(int count, const QString& prefix = QStringLiteral("Amox"))
{
    // The number passed to testdb::medicine falls by one per row, so row 0 has the highest and the
    // sales order equals the name order. Tests can therefore work out which name heads a page.
    QList<MedicineModel> rows;
    for (int i = 0; i < count; ++i) {
        // Two digits keep names sortable and searches predictable: i = 7 gives "Amox07", so
        // "amox3" matches Amox30 and up but not Amox03.
        MedicineModel m = testdb::medicine(prefix + QString::number(i).rightJustified(2, QLatin1Char('0')), 1000 - i);
        m.original_id = 100 + i;
        m.price = QStringLiteral("10.5");
        m.arabic = QStringLiteral("أموكسيسيلين ") + QString::number(i);
        m.active = QStringLiteral("amoxicillin trihydrate");
        m.company = QStringLiteral("EIPICO");
        m.units = 12;
        m.barcode = QStringLiteral("62210001") + QString::number(i);
        rows << m;
    }
    // Hands on the error text of the insert. Callers compare it with QString(), so a failed seed
    // ends the test with its reason before the page is opened.
    return testdb::insertMedicines(QStringLiteral("druglist"), rows);
}

// Reads a row count from the given file, with the table name put into the SQL text because SQLite
// cannot bind an identifier as a parameter. COUNT(*) gives one row even when nothing matches, so
// an empty result means the query itself failed. That returns -1, which cannot be mistaken for the
// 0 of a deleted row.
qint64 countIn(const QString& file, const QString& table, qint64 id)
{
    const auto rows =
        testdb::queryFile(file, QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE id = %2").arg(table).arg(id));
    return rows.isEmpty() ? -1 : rows.first().value(QStringLiteral("n")).toLongLong();
}

} // namespace

// The fixture base supplies the window, the page stack and the page (_window, _stack, _page); this
// class adds a profile per test and helpers that find widgets by object name. A test normally
// seeds the tables, calls openPage(), acts through mouse or keys, waits, and then compares both
// the screen and the database. Seeding comes first because the page reads its rows when it opens.
// QObject must stay the first base, as moc requires.
class TestMedicineTablePage : public QObject, PageFixture<MedicineTablePage>
{
    Q_OBJECT

private:
    // Optional so that each test function, and each of its data rows, gets a newly built profile
    // in init() and drops it in cleanup().
    std::optional<TestProfile> _profile;

    // The application window with the table as its stack's root; waits for the first refresh.
    bool openPage()
    {
        openWindow();
        setRootPage(new MedicineTablePage);
        // The tester listens to the model's signals and fails the running test when the model
        // breaks the item model rules, for instance with wrong row counts around an insert or a
        // removal. As a child of the page it is deleted together with it.
        new QAbstractItemModelTester(table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, _page);
        return showWindow() && settled();
    }

    // Runs the event loop until the page has no refresh pending, and gives false when QTest's
    // default timeout passes first. It returns at once if nothing is loading, so a refresh that
    // starts only after some other answer, such as a delete, must be awaited separately before
    // this call. The check of _page keeps the wait from touching a page that has been destroyed.
    bool settled()
    {
        return QTest::qWaitFor([this] { return _page && !_page->isLoading(); });
    }

    // findChild also finds hidden widgets, so a result here says nothing about whether the table
    // can be seen. Tests of visibility use testing::visibleChild instead.
    QTableView* table() const { return _page->findChild<QTableView*>(QStringLiteral("medicineTable")); }
    int rowCount() const { return table()->model()->rowCount(); }
    QModelIndex cell(int row, int column) const { return table()->model()->index(row, column); }
    QString cellText(int row, int column) const { return cell(row, column).data().toString(); }
    QLineEdit* searchField() const { return _page->findChild<QLineEdit*>(QStringLiteral("searchField")); }
    // A footer that is not visible yields the marker "<no footer>", which keeps it apart from a
    // visible label with an empty text.
    QString footer() const
    {
        auto* label = testing::visibleChild<QLabel>(_page, QStringLiteral("footerLabel"));
        return label ? label->text() : QStringLiteral("<no footer>");
    }
    QToolButton* button(const char* name) const { return _page->findChild<QToolButton*>(QLatin1String(name)); }

    // Searches only the rows the model holds now, which is one page of the list, and returns the
    // first match. A medicine on another page gives -1 just as a deleted one does, so tests that
    // expect a row to be gone use data that fits on one page.
    int rowOf(const QString& name) const
    {
        for (int r = 0; r < rowCount(); ++r) {
            if (cellText(r, NameCol) == name)
                return r;
        }
        return -1;
    }
    // Where the painted action button `name` of a row is, in the table's viewport; an empty rect
    // when there is no such row or button.
    QRect actionRect(int row, const char* name) const
    {
        // The buttons are painted by the column's delegate and are not widgets, so findChild
        // cannot reach them. The delegate is asked for the button's index by name and then for its
        // rectangle; a missing delegate is treated like an unknown name.
        const auto* delegate = qobject_cast<CellButtonsDelegate*>(table()->itemDelegateForColumn(ActionCol));
        const int button = delegate ? delegate->buttonIndex(QLatin1String(name)) : -1;
        if (button < 0 || !cell(row, ActionCol).isValid())
            return {};
        return delegate->buttonRect(cell(row, ActionCol), button);
    }
    // Clicks a row's action button with the mouse.
    [[nodiscard]] bool clickAction(int row, const char* name)
    {
        const QRect rect = actionRect(row, name);
        // A rectangle that is not wholly inside the viewport would put the click where the user
        // could not see the button. Returning false makes the calling QVERIFY fail there, before a
        // later check fails for a less clear reason.
        if (rect.isEmpty() || !table()->viewport()->rect().contains(rect))
            return false;
        // The event goes to the viewport, because that is the widget that receives a view's mouse
        // input and the one whose coordinates the rectangle uses.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
        return true;
    }
    // The tooltip shown when the mouse rests on a row's action button.
    QString actionToolTip(int row, const char* name)
    {
        // Sends the help event directly, so there is no hover delay to wait for. The event carries
        // the position twice, in viewport and in screen coordinates. An empty string means that no
        // tooltip is showing.
        const QPoint pos = actionRect(row, name).center();
        QHelpEvent help(QEvent::ToolTip, pos, table()->viewport()->mapToGlobal(pos));
        QCoreApplication::sendEvent(table()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    QString badge(int row) const { return cellText(row, KindCol); }

    // Moves forward one page per click and waits for each refresh before the next click, so no
    // click lands on a page still loading. The index counts from 0 and must name an existing page
    // that is not before the current one. An index behind the current page skips the loop and
    // gives false.
    bool goToPage(int index)
    {
        while (_page->currentPage() < index) {
            QTest::mouseClick(button("nextPageButton"), Qt::LeftButton);
            if (!settled())
                return false;
        }
        return _page->currentPage() == index;
    }

    // Same ids in both tables on purpose: an action on the wrong table would hit a real row.
    QString seedBothTables()
    {
        // Catalogue rows that cover the three states of original_id: a real number, NULL (an empty
        // QVariant) and 0. Sales of 30, 20 and 8 interleave with the 10, 5 and 3 of the custom
        // rows, so the merged list mixes the tables: Catalog, NullOrig, Mine, ZeroOrig, Mine2,
        // MineNull.
        const QString e1 = testdb::insertRows(QStringLiteral("druglist"), {
                                                                              {{"id", 1},
                                                                               {"original_id", 5},
                                                                               {"name", "Catalog"},
                                                                               {"arabic", "كتالوج"},
                                                                               {"price", "20"},
                                                                               {"sold_times", 30}},
                                                                              {{"id", 2},
                                                                               {"original_id", QVariant()},
                                                                               {"name", "NullOrig"},
                                                                               {"arabic", "بلا"},
                                                                               {"price", "15"},
                                                                               {"sold_times", 20},
                                                                               {"img", "pic.png"},
                                                                               {"uses", "cough"}},
                                                                              // The price service may send 0.
                                                                              {{"id", 3},
                                                                               {"original_id", 0},
                                                                               {"name", "ZeroOrig"},
                                                                               {"arabic", "صفر"},
                                                                               {"price", "7"},
                                                                               {"sold_times", 8}},
                                                                          });
        // The custom rows carry 0 or NULL as original_id, values that the catalogue rows above
        // also have. Neither the id nor original_id can therefore tell which table a row came
        // from.
        const QString e2 = testdb::insertRows(QStringLiteral("custom_druglist"), {
                                                                                     {{"id", 1},
                                                                                      {"original_id", 0},
                                                                                      {"name", "Mine"},
                                                                                      {"arabic", "خاص"},
                                                                                      {"price", "5"},
                                                                                      {"sold_times", 10}},
                                                                                     {{"id", 2},
                                                                                      {"original_id", 0},
                                                                                      {"name", "Mine2"},
                                                                                      {"arabic", "خاص ٢"},
                                                                                      {"price", "6"},
                                                                                      {"sold_times", 5}},
                                                                                     {{"id", 3},
                                                                                      {"original_id", QVariant()},
                                                                                      {"name", "MineNull"},
                                                                                      {"arabic", "خاص بلا"},
                                                                                      {"price", "4"},
                                                                                      {"sold_times", 3}},
                                                                                 });
        // Joined error texts: the result is empty only if both inserts succeeded. The six rows fit
        // on one page, so rowOf() can find each of them.
        return e1 + e2;
    }

private slots:
    void initTestCase()
    {
        // Set once for the whole run, before the first window exists. Time on a manual clock moves
        // only when a test advances it, which no test here does.
        NotificationBar::setClock(std::make_shared<ManualClock>()); // notices stay up while a test looks at them
    }

    void init()
    {
        // Built before the test body seeds anything, because the rows must go into this test's own
        // database. A failing QVERIFY here makes QTest skip the test body.
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }

    void cleanup()
    {
        // Taken down in the reverse order of the set-up: the window with its page goes first,
        // while the profile is still there, and the profile after it.
        closeWindow();
        _profile.reset();
    }

    // The cases sit on the edges of a page size of 15: 15 rows fill one page exactly, 16 spill a
    // single row onto a second, and 37 split into 15, 15 and 7. pageIndex counts from 0 while the
    // footer counts from 1, so index 1 goes with "2 من 3".
    void pagesAndFooter_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<int>("rowsShown");
        QTest::addColumn<QString>("footerText");
        QTest::addColumn<bool>("previousEnabled");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("15 rows: one page")
            << 15 << 0 << 15 << QStringLiteral("إجمالي الأصناف: 15  |  الصفحة 1 من 1") << false << false;
        QTest::newRow("16 rows: first of two")
            << 16 << 0 << 15 << QStringLiteral("إجمالي الأصناف: 16  |  الصفحة 1 من 2") << false << true;
        QTest::newRow("16 rows: second of two")
            << 16 << 1 << 1 << QStringLiteral("إجمالي الأصناف: 16  |  الصفحة 2 من 2") << true << false;
        QTest::newRow("37 rows: second of three")
            << 37 << 1 << 15 << QStringLiteral("إجمالي الأصناف: 37  |  الصفحة 2 من 3") << true << true;
        QTest::newRow("37 rows: third of three")
            << 37 << 2 << 7 << QStringLiteral("إجمالي الأصناف: 37  |  الصفحة 3 من 3") << true << false;
    }

    // Seeds the given total, walks to the page with the next button and checks what is shown
    // there. The expected first name is worked out from the page: index 2 starts at row 2 * 15 =
    // 30, which is "Amox30". A page that repeated or skipped rows would start with a different
    // name.
    void pagesAndFooter()
    {
        QFETCH(int, total);
        QFETCH(int, pageIndex);
        QFETCH(int, rowsShown);
        QFETCH(QString, footerText);
        QFETCH(bool, previousEnabled);
        QFETCH(bool, nextEnabled);
        QCOMPARE(seedCatalogue(total), QString());
        QVERIFY(openPage());
        QVERIFY(goToPage(pageIndex));

        QCOMPARE(footer(), footerText);
        QCOMPARE(rowCount(), rowsShown);
        // Most sold first, continuing across pages.
        QCOMPARE(cellText(0, NameCol), QStringLiteral("Amox%1").arg(pageIndex * 15, 2, 10, QLatin1Char('0')));
        // Each button must be disabled at its own end of the list: previous on the first page,
        // next on the last. With a single page both are disabled.
        QCOMPARE(button("previousPageButton")->isEnabled(), previousEnabled);
        QCOMPARE(button("nextPageButton")->isEnabled(), nextEnabled);
        // The text for an empty result must not be showing while there are rows.
        QVERIFY(!testing::visibleChild<QLabel>(_page, QStringLiteral("emptyLabel")));
    }

    // Turning the page must change the existing model rows instead of resetting the model, since a
    // reset makes a view drop its selection and current cell. With 16 rows, going from 15 rows to
    // 1 has to appear as one removal and one data change.
    void anotherPageUpdatesTheRowsInPlace()
    {
        QCOMPARE(seedCatalogue(16), QString());
        QVERIFY(openPage());
        // The spies are created after openPage(), so the signals of the first fill are not
        // counted.
        QSignalSpy resets(table()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(table()->model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(table()->model(), &QAbstractItemModel::dataChanged);
        QVERIFY(goToPage(1));
        QCOMPARE(rowCount(), 1);
        QCOMPARE(cellText(0, NameCol), QStringLiteral("Amox15"));
        QCOMPARE(resets.size(), 0);
        // rowsRemoved carries the parent, the first and the last removed row, so arguments 1 and 2
        // are the range. One signal for all 14 rows shows that they were removed as a block and
        // not one at a time.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 1); // rows 1 to 14 went, row 0 now holds Amox15
        QCOMPARE(removed.first().at(2).toInt(), 14);
        QCOMPARE(changed.size(), 1);
    }

    // Uses one full record and one with most columns left out, to check the texts, fonts, colour,
    // widths and hover names of the cells. Sales of 9 and 1 fix the order: the full record is row
    // 0 and the sparse one row 1.
    void cellsShowTheRecord()
    {
        QCOMPARE(testdb::insertRows(QStringLiteral("druglist"),
                                    {
                                        {{"id", 1},
                                         {"original_id", 9},
                                         {"name", "Panadol Extra"},
                                         {"arabic", "بنادول اكسترا"},
                                         {"price", "45.5"},
                                         {"active", "paracetamol+caffeine"},
                                         {"company", "GSK"},
                                         {"units", 24},
                                         {"barcode", "6221"},
                                         {"sold_times", 9}},
                                        {{"id", 2}, {"original_id", 9}, {"name", "NoUnits"}, {"sold_times", 1}},
                                    }),
                 QString());
        QVERIFY(openPage());
        QTableView* t = table();
        const QStringList expected{QStringLiteral("بنادول اكسترا"), QStringLiteral("Panadol Extra"),
                                   QStringLiteral("45.5 L.E"),      QStringLiteral("paracetamol+caffeine"),
                                   QStringLiteral("GSK"),           QStringLiteral("24"),
                                   QStringLiteral("6221")};
        // The column number doubles as the index into the expected list, so a new column before
        // BarcodeCol needs an entry at the same place in that list.
        for (int c = ArabicCol; c <= BarcodeCol; ++c)
            QCOMPARE(cellText(0, c), expected.at(c));
        // Each text cell shows its whole text on hover.
        for (int c = ArabicCol; c <= BarcodeCol; ++c)
            QCOMPARE(cell(0, c).data(Qt::ToolTipRole).toString(), expected.at(c));
        // Name and price are the emphasised columns. The Arabic name is checked as not bold, so a
        // font applied to the whole row would fail.
        QVERIFY(cell(0, NameCol).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(cell(0, PriceCol).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!cell(0, ArabicCol).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(cell(0, PriceCol).data(Qt::ForegroundRole).value<QBrush>().color(), theme::red);
        // Absent texts show empty; absent units show 1.
        QCOMPARE(cellText(1, ArabicCol), QString());
        // A missing price must leave the cell empty, without a lone "L.E" unit behind it.
        QCOMPARE(cellText(1, PriceCol), QString());
        QCOMPARE(cellText(1, UnitsCol), QStringLiteral("1"));
        // Fixed widths for the text columns that cut with an ellipsis.
        QCOMPARE(t->columnWidth(ArabicCol), 90);
        QCOMPARE(t->columnWidth(NameCol), 100);
        QCOMPARE(t->columnWidth(ActiveCol), 110);
        QCOMPARE(t->columnWidth(CompanyCol), 80);
        QCOMPARE(t->columnWidth(BarcodeCol), 80);
        QCOMPARE(t->textElideMode(), Qt::ElideRight);
        // The kind column shows a badge, and its header text tells the reader what the badge is
        // about.
        QCOMPARE(t->model()->headerData(KindCol, Qt::Horizontal).toString(), QStringLiteral("النوع"));
        // Icon-only buttons are named on hover, and the cell names both for screen readers.
        QCOMPARE(actionToolTip(0, "editButton"), QStringLiteral("تعديل"));
        QCOMPARE(actionToolTip(0, "deleteButton"), QStringLiteral("حذف"));
        // The accessible text joins both button names with " / ", so a reader that sees only the
        // cell still hears both actions.
        QCOMPARE(cell(0, ActionCol).data(Qt::AccessibleTextRole).toString(), QStringLiteral("تعديل / حذف"));
    }

    // Goes from a filled list to a search without matches, so the test covers hiding a table and
    // footer that were already visible.
    void emptyResultShowsTextWithoutTableOrFooter()
    {
        QCOMPARE(seedCatalogue(3), QString());
        QVERIFY(openPage());
        testing::typeText(searchField(), QStringLiteral("zzz"));
        QVERIFY(settled());
        QVERIFY(testing::showsText(_page, QStringLiteral("لا توجد بيانات مطابقة للبحث الحالي.")));
        // Asks for a visible table, because table() would still find the hidden one.
        QVERIFY(!testing::visibleChild<QTableView>(_page, QStringLiteral("medicineTable")));
        QCOMPARE(footer(), QStringLiteral("<no footer>"));
        // An empty result counts as one page, not zero.
        QCOMPARE(_page->pageCount(), 1);
    }

    // "AMOX3" matches Amox30 to Amox36 of the 37 rows, which makes 7 rows on one page. That case
    // also shows that capitals typed in the box match names in mixed case.
    void typingReturnsToTheFirstPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("footerText");
        QTest::addColumn<QString>("firstName");
        // "a" still matches all 37 rows, so page 3 would exist: the return to page 1 is the search's doing.
        QTest::newRow("same rows") << QStringLiteral("a") << QStringLiteral("إجمالي الأصناف: 37  |  الصفحة 1 من 3")
                                   << QStringLiteral("Amox00");
        QTest::newRow("capitals match any case")
            << QStringLiteral("AMOX3") << QStringLiteral("إجمالي الأصناف: 7  |  الصفحة 1 من 1")
            << QStringLiteral("Amox30");
    }

    void typingReturnsToTheFirstPage()
    {
        QFETCH(QString, typed);
        QFETCH(QString, footerText);
        QFETCH(QString, firstName);
        QCOMPARE(seedCatalogue(37), QString());
        QVERIFY(openPage());
        // Starts from the last page, index 2, because from the first page a missing return could
        // not be noticed. The footer check that follows makes sure the move really happened.
        QVERIFY(goToPage(2));
        QCOMPARE(footer(), QStringLiteral("إجمالي الأصناف: 37  |  الصفحة 3 من 3"));

        testing::typeText(searchField(), typed);
        QVERIFY(settled());
        QCOMPARE(_page->currentPage(), 0);
        QCOMPARE(footer(), footerText);
        QCOMPARE(cellText(0, NameCol), firstName);
    }

    // The clear button follows the raw text of the box, while the search treats a box of spaces as
    // no search. Three spaces therefore show the button and still list all 20 rows.
    void blankSearchListsEverythingAndClearButtonFollowsText()
    {
        QCOMPARE(seedCatalogue(20), QString());
        QVERIFY(openPage());
        // The pointer is kept for the whole test, as the same button is shown and hidden and not
        // created anew.
        QToolButton* clear = button("clearSearchButton");
        QVERIFY(!clear->isVisible());

        testing::typeText(searchField(), QStringLiteral("   "));
        QVERIFY(settled());
        QVERIFY(clear->isVisible());
        QCOMPARE(footer(), QStringLiteral("إجمالي الأصناف: 20  |  الصفحة 1 من 2"));

        // The seeded names contain an x further in ("Amox00"), yet this text is expected to match
        // none of them and to bring up the message for an empty result.
        testing::typeText(searchField(), QStringLiteral("x"));
        QVERIFY(settled());
        QVERIFY(testing::showsText(_page, QStringLiteral("لا توجد بيانات مطابقة للبحث الحالي.")));

        // Clearing must start a new search as typing does. The footer and the 15 rows prove that
        // the list came back, not only that the box was emptied.
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(searchField()->text(), QString());
        QVERIFY(!clear->isVisible());
        QCOMPARE(footer(), QStringLiteral("إجمالي الأصناف: 20  |  الصفحة 1 من 2"));
        QCOMPARE(rowCount(), 15);
    }

    // Queries are answered later than the keys are typed, so an answer may arrive for a text that
    // is no longer in the box. The test types "be", erases it and types "al" without waiting, then
    // checks that only the answer for the last text was used.
    void overlappingRefreshesEndOnTheCurrentText()
    {
        QCOMPARE(seedCatalogue(20, QStringLiteral("Alpha")), QString());
        // With 20 Alpha and 4 Beta rows the totals differ: 20 in the footer belongs to "al", 4
        // would belong to "be" and 24 to an empty box.
        QCOMPARE(seedCatalogue(4, QStringLiteral("Beta")), QString());
        QVERIFY(openPage());
        // Whenever rows appear, they must belong to the text in the box at that moment.
        QStringList mismatches;
        // Runs on each finished refresh, so a wrong list that is later replaced by the right one
        // is still recorded. Checking only the final rows would miss it.
        connect(_page, &MedicineTablePage::refreshFinished, this, [&] {
            // Both sides are lower-cased, so the case of the typed text plays no part. An empty
            // box gives an empty prefix, which fits any name.
            const QString prefix = searchField()->text().trimmed().toLower();
            for (const MedicineModel& m : _page->rows()) {
                if (!m.name->toLower().startsWith(prefix))
                    mismatches << searchField()->text() + QStringLiteral(" → ") + *m.name;
            }
        });
        QSignalSpy finished(_page, &MedicineTablePage::refreshFinished);

        // Each keystroke starts a refresh before the previous one answered.
        testing::typeText(searchField(), QStringLiteral("be"));
        QTest::keyClick(searchField(), Qt::Key_Backspace);
        QTest::keyClick(searchField(), Qt::Key_Backspace);
        testing::typeText(searchField(), QStringLiteral("al"));
        // The text changed six times, twice for "be", twice for the erasing and twice for "al".
        // One finished signal is therefore proof that five answers were dropped.
        QVERIFY(settled());
        QCOMPARE(finished.count(), 1); // the older answers were dropped
        QCOMPARE(mismatches, QStringList());
        QCOMPARE(footer(), QStringLiteral("إجمالي الأصناف: 20  |  الصفحة 1 من 2"));
    }

    // Page two holds only Amox15. Once it is deleted 15 rows remain, which is one page, so index 1
    // no longer exists and the page has to show index 0 instead of an empty table.
    void deletingTheLastRowOfPageTwoFallsBackToPageOne()
    {
        QCOMPARE(seedCatalogue(16), QString());
        QVERIFY(openPage());
        QVERIFY(goToPage(1));
        QCOMPARE(rowCount(), 1);

        QVERIFY(clickAction(0, "deleteButton"));
        ConfirmDialog* dialog = ConfirmDialog::current();
        // The dialog is looked up straight after the click, without a wait, so it must already be
        // open when the click returns. Its texts are checked before it is answered, as the row's
        // name is what lets the user see which medicine is meant.
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("تأكيد الحذف"));
        QCOMPARE(dialog->text(), QStringLiteral("هل أنت متأكد من حذف الصنف \"Amox15\" نهائياً؟"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("حذف"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("إلغاء"));
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

        // The refresh begins only after the delete has been answered. Calling settled() straight
        // away could return while the delete is still running and leave the old rows to be
        // checked, so the start signal is awaited first.
        QTRY_COMPARE(started.count(), 1);
        QVERIFY(settled());
        QCOMPARE(footer(), QStringLiteral("إجمالي الأصناف: 15  |  الصفحة 1 من 1"));
        QCOMPARE(_page->currentPage(), 0);
        QCOMPARE(rowCount(), 15);
        // Looked up in the window, not in the page, since the window is what carries the notice.
        NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("تم حذف الصنف بنجاح"));
        QVERIFY(bar->alignment() & Qt::AlignHCenter);
        QCOMPARE(bar->durationMs(), 4000);
        // Asks the database itself, because a row missing from the screen does not prove that it
        // was deleted from the table.
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist WHERE name = 'Amox15'")), 0);
    }

    // The answers are stored as int and turned back into the enum in the test, which avoids
    // declaring a test column of the enum type.
    void declinedDeletionKeepsTheRow_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << int(ConfirmDialog::Answer::No);
        QTest::newRow("closed without answer") << int(ConfirmDialog::Answer::None);
    }

    void declinedDeletionKeepsTheRow()
    {
        QFETCH(int, answer);
        QCOMPARE(seedCatalogue(2), QString());
        QVERIFY(openPage());
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);
        QVERIFY(clickAction(0, "deleteButton"));
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer(answer)));
        // The absence of an effect can only be checked after pending work has had its chance.
        // Events run before the close so that the answer can queue its work, and again after it so
        // that results reach the page.
        QCoreApplication::processEvents();  // whatever the answer started has its turn
        DatabaseHelper::instance().close(); // nothing may be queued behind the answer
        QCoreApplication::processEvents();
        // No refresh, no notice and both rows still stored: declining must leave no trace in the
        // page or in the database.
        QCOMPARE(started.count(), 0);
        QVERIFY(!NotificationBar::current(_window));
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist")), 2);
    }

    // The row disappears from the table after the page has loaded it, so the screen still offers
    // it for deletion. The delete then affects no row, but the medicine is gone as the user asked,
    // so success is reported and the refresh brings the list down to 1.
    void confirmedDeletionOfAVanishedRowStillReportsSuccess()
    {
        QCOMPARE(seedCatalogue(2), QString());
        QVERIFY(openPage());
        // Must come after openPage(); run earlier, the row would not be listed and rowOf() would
        // give -1.
        QCOMPARE(testdb::exec(QStringLiteral("DELETE FROM druglist WHERE name = 'Amox00'")), QString());
        QVERIFY(clickAction(rowOf(QStringLiteral("Amox00")), "deleteButton"));
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_VERIFY(NotificationBar::current(_window));
        QCOMPARE(NotificationBar::current(_window)->text(), QStringLiteral("تم حذف الصنف بنجاح"));
        QVERIFY(settled());
        QCOMPARE(footer(), QStringLiteral("إجمالي الأصناف: 1  |  الصفحة 1 من 1"));
    }

    // A trigger that raises ABORT makes SQLite refuse the delete and return the given message,
    // which gives a certain failure without damaging a file. The notice must contain that message,
    // unlike the case of a held file, where a fixed Arabic sentence is shown.
    void failedDeletionReportsTheErrorAndKeepsTheRow()
    {
        QCOMPARE(seedCatalogue(2), QString());
        QCOMPARE(
            testdb::exec(QStringLiteral(
                "CREATE TRIGGER no_delete BEFORE DELETE ON druglist BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")),
            QString());
        QVERIFY(openPage());
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);
        QVERIFY(clickAction(0, "deleteButton"));
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_VERIFY(NotificationBar::current(_window));
        const QString shown = NotificationBar::current(_window)->text();
        QVERIFY2(shown.contains(QStringLiteral("disk I/O error")), qPrintable(shown));
        QVERIFY(shown != QStringLiteral("تم حذف الصنف بنجاح"));
        // A failed delete changes nothing, so it starts no refresh and the rows on screen stay as
        // they were.
        QCOMPARE(started.count(), 0);
        QCOMPARE(rowCount(), 2);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist")), 2);
    }

    // The badge is decided by the table the row came from, not by original_id. NullOrig and
    // ZeroOrig have no usable original_id and are still shown as catalogue rows; deriving the kind
    // from that column would label them custom.
    void kindBadgesFollowTheRowsTable()
    {
        QCOMPARE(seedBothTables(), QString());
        QVERIFY(openPage());
        QCOMPARE(badge(rowOf(QStringLiteral("Catalog"))), QStringLiteral("أساسي"));
        QCOMPARE(badge(rowOf(QStringLiteral("NullOrig"))), QStringLiteral("أساسي"));
        QCOMPARE(badge(rowOf(QStringLiteral("ZeroOrig"))), QStringLiteral("أساسي"));
        QCOMPARE(badge(rowOf(QStringLiteral("Mine"))), QStringLiteral("مخصص"));
        QCOMPARE(badge(rowOf(QStringLiteral("MineNull"))), QStringLiteral("مخصص"));
        QCOMPARE(cell(rowOf(QStringLiteral("Mine")), KindCol).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("مخصص"));
    }

    // Each id exists in both tables: deleting Mine means custom id 1, while druglist id 1 is
    // Catalog. The expected table is named with each case, so an action that went by the id alone
    // would be caught.
    void deleteAddressesTheRowsOwnTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("otherTable");
        QTest::addColumn<qint64>("id");
        QTest::newRow("custom row") << QStringLiteral("Mine") << QStringLiteral("custom_druglist")
                                    << QStringLiteral("druglist") << qint64(1);
        QTest::newRow("catalogue row") << QStringLiteral("Catalog") << QStringLiteral("druglist")
                                       << QStringLiteral("custom_druglist") << qint64(1);
        QTest::newRow("catalogue row without original_id") << QStringLiteral("NullOrig") << QStringLiteral("druglist")
                                                           << QStringLiteral("custom_druglist") << qint64(2);
        QTest::newRow("catalogue row with original_id 0") << QStringLiteral("ZeroOrig") << QStringLiteral("druglist")
                                                          << QStringLiteral("custom_druglist") << qint64(3);
        QTest::newRow("custom row without original_id")
            << QStringLiteral("MineNull") << QStringLiteral("custom_druglist") << QStringLiteral("druglist")
            << qint64(3);
    }

    void deleteAddressesTheRowsOwnTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(QString, otherTable);
        QFETCH(qint64, id);
        QCOMPARE(seedBothTables(), QString());
        QVERIFY(openPage());
        // Created before the click so that the refresh following the delete cannot be missed.
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);
        QVERIFY(clickAction(rowOf(name), "deleteButton"));
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_COMPARE(started.count(), 1);
        QVERIFY(settled());
        QCOMPARE(rowOf(name), -1);
        const QString file = _profile->databasePath();
        // Three checks together pin the effect: the row is gone from its own table, its namesake
        // id in the other table remains, and 5 of the 6 rows are left, so nothing else was
        // deleted.
        QCOMPARE(countIn(file, table, id), 0);
        QCOMPARE(countIn(file, otherTable, id), 1);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist")) +
                     testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM custom_druglist")),
                 5);
    }

    // Mine2 has id 2 in the custom table, and the catalogue's id 2 is NullOrig. Opening the wrong
    // table would load a real but different medicine, which the name check in the form notices.
    void editOpensTheRowsOwnTableAndRefreshesAfterSaving_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("otherTable");
        QTest::addColumn<qint64>("id");
        QTest::newRow("custom row") << QStringLiteral("Mine2") << QStringLiteral("custom_druglist")
                                    << QStringLiteral("druglist") << qint64(2);
        QTest::newRow("catalogue row without original_id") << QStringLiteral("NullOrig") << QStringLiteral("druglist")
                                                           << QStringLiteral("custom_druglist") << qint64(2);
        QTest::newRow("catalogue row with original_id 0") << QStringLiteral("ZeroOrig") << QStringLiteral("druglist")
                                                          << QStringLiteral("custom_druglist") << qint64(3);
        QTest::newRow("custom row without original_id")
            << QStringLiteral("MineNull") << QStringLiteral("custom_druglist") << QStringLiteral("druglist")
            << qint64(3);
    }

    // Follows one edit from the row's button to the database: the form opens on the right record,
    // a new name is saved, the form closes, and the list refreshes. The record with the same id in
    // the other table must keep its name.
    void editOpensTheRowsOwnTableAndRefreshesAfterSaving()
    {
        QFETCH(QString, name);
        QFETCH(QString, table);
        QFETCH(QString, otherTable);
        QFETCH(qint64, id);
        QCOMPARE(seedBothTables(), QString());
        QVERIFY(openPage());
        const QString file = _profile->databasePath();
        // The name is read before the edit, so the last check compares with what was really
        // stored. value(0) gives an empty record when the query returns nothing, so a missing row
        // shows up as an empty name and not as a crash.
        const QString otherBefore =
            testdb::queryFile(file, QStringLiteral("SELECT name FROM %1 WHERE id = %2").arg(otherTable).arg(id))
                .value(0)
                .value(QStringLiteral("name"))
                .toString();

        QVERIFY(clickAction(rowOf(name), "editButton"));
        auto* edit = qobject_cast<EditMedicinePage*>(_stack->topPage());
        QVERIFY(edit);
        // The form loads its record after it has opened. The name is compared and replaced only
        // when loading is over, since before that the field does not yet hold the record.
        QTRY_VERIFY(!edit->isLoading());
        auto* nameInput = edit->findChild<QLineEdit*>(QStringLiteral("nameInput"));
        QVERIFY(nameInput);
        QCOMPARE(nameInput->text(), name);
        nameInput->setText(QStringLiteral("Renamed"));
        // Watches from just before the save, so that the count of 1 below belongs to the save and
        // not to opening the form.
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);
        QTest::mouseClick(edit->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);

        // Depth 0 means that only the root page, the table, is left; the form has been taken off
        // the stack after a successful save.
        QTRY_COMPARE(_stack->depth(), 0);
        QCOMPARE(started.count(), 1);
        QVERIFY(settled());
        QVERIFY(rowOf(QStringLiteral("Renamed")) >= 0);
        QCOMPARE(testdb::queryFile(file, QStringLiteral("SELECT name FROM %1 WHERE id = %2").arg(table).arg(id))
                     .value(0)
                     .value(QStringLiteral("name"))
                     .toString(),
                 QStringLiteral("Renamed"));
        QCOMPARE(testdb::queryFile(file, QStringLiteral("SELECT name FROM %1 WHERE id = %2").arg(otherTable).arg(id))
                     .value(0)
                     .value(QStringLiteral("name"))
                     .toString(),
                 otherBefore);
    }

    // The seeded rows have sales figures of 1000, 999 and 998. A new medicine sorts below them, so
    // Zeta must be the fourth row, index 3, and carry the custom badge because it was saved in the
    // user's own table.
    void addedMedicineIsListedAsCustomAfterBetterSellers()
    {
        QCOMPARE(seedCatalogue(3), QString());
        QVERIFY(openPage());
        QTest::mouseClick(_page->findChild<QPushButton*>(QStringLiteral("addMedicineButton")), Qt::LeftButton);
        auto* add = qobject_cast<AddMedicinePage*>(_stack->topPage());
        QVERIFY(add);
        QCOMPARE(PageStack::titleBarOf(add)->title(), QStringLiteral("إضافة صنف دواء جديد"));
        testing::typeText(add->findChild<QLineEdit*>(QStringLiteral("nameInput")), QStringLiteral("Zeta"));
        testing::typeText(add->findChild<QLineEdit*>(QStringLiteral("arabicInput")), QStringLiteral("زيتا"));
        testing::typeText(add->findChild<QLineEdit*>(QStringLiteral("priceInput")), QStringLiteral("12"));
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);
        QTest::mouseClick(add->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);

        QTRY_COMPARE(_stack->depth(), 0);
        // The refresh must already have been started once by the time the form is off the stack,
        // so that settled() on the next step has something to wait for.
        QCOMPARE(started.count(), 1);
        QVERIFY(settled());
        QCOMPARE(NotificationBar::current(_window)->text(),
                 QStringLiteral("تم حفظ الصنف الجديد بنجاح في الجدول الخاص بك"));
        QCOMPARE(rowCount(), 4);
        QCOMPARE(rowOf(QStringLiteral("Zeta")), 3);
        QCOMPARE(badge(3), QStringLiteral("مخصص"));
    }

    // Both forms are covered. The edit form also loads a record, so it may be left while its query
    // is still unanswered.
    void backArrowCausesNoRefresh_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("add form") << false;
        QTest::newRow("edit form") << true;
    }

    // Leaving a form without saving changes no data, so the table must not be read again. The test
    // also makes sure that an answer arriving after the form is gone has no effect on the table
    // page.
    void backArrowCausesNoRefresh()
    {
        QFETCH(bool, edit);
        QCOMPARE(seedCatalogue(3), QString());
        QVERIFY(openPage());
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);
        if (edit)
            QVERIFY(clickAction(0, "editButton"));
        else
            QTest::mouseClick(_page->findChild<QPushButton*>(QStringLiteral("addMedicineButton")), Qt::LeftButton);
        QCOMPARE(_stack->depth(), 1);
        // Guards against the form being deleted while it is still pointed to: the pointer becomes
        // null when the form is destroyed. The wait further down allows for a deletion that
        // happens only once the event loop runs.
        QPointer<QWidget> form = _stack->topPage();
        QTest::mouseClick(PageStack::titleBarOf(form)->backButton(), Qt::LeftButton);
        QCOMPARE(_stack->depth(), 0);
        QTRY_VERIFY(form.isNull());
        DatabaseHelper::instance().close(); // let any answer of the gone form arrive
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
        QVERIFY(!_page->isLoading());
    }

    // Destroys the page while its query is running and then lets the answer arrive. The answer
    // must not reach the deleted object or put a notice into the window, which is still open.
    void answersForADestroyedPageAreDropped()
    {
        QCOMPARE(seedCatalogue(3), QString());
        QVERIFY(openPage());
        QSignalSpy finished(_page, &MedicineTablePage::refreshFinished);
        testing::typeText(searchField(), QStringLiteral("a")); // a refresh in flight
        // Confirms that the refresh is really pending. Without this the test could pass with no
        // answer left to drop.
        QVERIFY(_page->isLoading());
        QPointer<QWidget> gone = _page.data();
        // Deletes the page at once and not through the event loop, so that no events are processed
        // between the check above and the destruction.
        delete _page.data();
        QVERIFY(gone.isNull());
        DatabaseHelper::instance().close(); // the count has been answered by now
        // Two rounds, so that anything posted while the first one delivers the answer gets its
        // turn as well before the checks.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        QVERIFY(!NotificationBar::current(_window));
    }

    // ---- the keyboard: the painted buttons take no focus, the keys reach the same actions ----

    void keysReachTheActions_data()
    {
        // The value is "table" or "search", and the test maps it to the widget. Keys and modifiers
        // are held as int and cast back, and the outcome text selects the branch of checks that
        // applies.
        QTest::addColumn<QString>("focus"); // the widget that has the keyboard
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("outcome");
        const int none = Qt::NoModifier;
        QTest::newRow("Return edits the selected row") << "table" << int(Qt::Key_Return) << none << "edit";
        // The keypad's Enter is a different key code from Return and arrives with the keypad
        // modifier, so a handler that compares for Return without modifiers would miss it.
        QTest::newRow("keypad Enter edits the selected row")
            << "table" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "edit";
        QTest::newRow("Delete asks to delete the selected row") << "table" << int(Qt::Key_Delete) << none << "delete";
        QTest::newRow("Ctrl+N in the table opens the add form")
            << "table" << int(Qt::Key_N) << int(Qt::ControlModifier) << "add";
        QTest::newRow("Ctrl+N in the search field opens the add form")
            << "search" << int(Qt::Key_N) << int(Qt::ControlModifier) << "add";
        QTest::newRow("Page Down in the table turns the page") << "table" << int(Qt::Key_PageDown) << none << "pages";
        QTest::newRow("Page Down in the search field turns the page")
            << "search" << int(Qt::Key_PageDown) << none << "pages";
        // Delete and Return act on a row only when the table has the focus. In the search field
        // they belong to the text, so a user who is correcting a search must not be asked to
        // delete a medicine.
        QTest::newRow("Delete in the search field edits only the text")
            << "search" << int(Qt::Key_Delete) << none << "nothing";
        QTest::newRow("Return in the search field opens nothing")
            << "search" << int(Qt::Key_Return) << none << "nothing";
    }

    // Selects row 2 in every case, also when the search field gets the focus. A key that wrongly
    // reached the table's actions from there would thus have a row to act on and would be noticed.
    void keysReachTheActions()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, outcome);
        QCOMPARE(seedCatalogue(20), QString());
        QVERIFY(openPage());
        // A widget has keyboard focus only in the active window, so the window is activated before
        // setFocus(); otherwise hasFocus() would stay false.
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window));
        table()->setCurrentIndex(cell(2, NameCol)); // Amox02, chosen with the arrows or a click
        // The cast gives both branches of the conditional the common type QWidget*, since a table
        // view and a line edit do not convert to each other.
        QWidget* target = focus == "table" ? static_cast<QWidget*>(table()) : searchField();
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);

        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        if (outcome == "edit") {
            auto* edit = qobject_cast<EditMedicinePage*>(_stack->topPage());
            QVERIFY(edit);
            // The form must finish loading before its name field can show which record it was
            // opened for.
            QTRY_VERIFY(!edit->isLoading());
            QCOMPARE(edit->findChild<QLineEdit*>(QStringLiteral("nameInput"))->text(), QStringLiteral("Amox02"));
        } else if (outcome == "delete") {
            // The same question as the row's delete button, about the selected row.
            ConfirmDialog* dialog = ConfirmDialog::current();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("تأكيد الحذف"));
            QCOMPARE(dialog->text(), QStringLiteral("هل أنت متأكد من حذف الصنف \"Amox02\" نهائياً؟"));
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            // As with the button, the delete runs first and its refresh follows, so the start is
            // awaited before settled(). One of 20 rows is gone afterwards, leaving 19.
            QTRY_COMPARE(started.count(), 1);
            QVERIFY(settled());
            QCOMPARE(rowOf(QStringLiteral("Amox02")), -1);
            QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist")), 19);
        } else if (outcome == "add") {
            auto* add = qobject_cast<AddMedicinePage*>(_stack->topPage());
            QVERIFY(add);
            QCOMPARE(PageStack::titleBarOf(add)->title(), QStringLiteral("إضافة صنف دواء جديد"));
        } else if (outcome == "pages") {
            // 20 rows make two pages of 15 and 5. Page Down goes to index 1, a second one must
            // stay there, and Page Up returns to the first page with Amox00 at its top.
            QVERIFY(settled());
            QCOMPARE(_page->currentPage(), 1);
            QCOMPARE(footer(), QStringLiteral("إجمالي الأصناف: 20  |  الصفحة 2 من 2"));
            QTest::keyClick(target, Qt::Key_PageDown); // no page after the last
            QVERIFY(settled());
            QCOMPARE(_page->currentPage(), 1);
            QTest::keyClick(target, Qt::Key_PageUp);
            QVERIFY(settled());
            QCOMPARE(_page->currentPage(), 0);
            QCOMPARE(cellText(0, NameCol), QStringLiteral("Amox00"));
        } else {
            // Lets anything the key might have posted run before checking that no form, question,
            // refresh or deletion came of it.
            QCoreApplication::processEvents();
            QCOMPARE(_stack->depth(), 0);
            QVERIFY(!ConfirmDialog::current());
            QCOMPARE(started.count(), 0);
            QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist")), 20);
        }
    }

    // A screen reader reads the painted buttons of a row's action cell by their names (the
    // buttons' tooltips) and learns which keys reach them.
    void actionCellsNameTheirButtonsForScreenReaders()
    {
        QCOMPARE(seedBothTables(), QString());
        QVERIFY(openPage());
        // The delegate supplies the real list of buttons, so the check below covers however many
        // it paints.
        const auto* delegate = qobject_cast<CellButtonsDelegate*>(table()->itemDelegateForColumn(ActionCol));
        QVERIFY(delegate);
        // Goes through Qt's accessibility interface, the route a screen reader takes, and not
        // through the model's data. It therefore also checks that the view passes the texts on.
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table());
        QVERIFY(view && view->tableInterface());
        for (int row = 0; row < rowCount(); ++row) {
            QAccessibleInterface* actions = view->tableInterface()->cellAt(row, ActionCol);
            QVERIFY(actions);
            const QString name = actions->text(QAccessible::Name);
            QCOMPARE(name, QStringLiteral("تعديل / حذف"));
            // A button whose tooltip is missing from the cell's name would be unknown to a screen
            // reader user, so the name is compared with each button in turn.
            for (int b = 0; b < delegate->buttonCount(); ++b)
                QVERIFY2(name.contains(delegate->button(b).toolTip), qPrintable(name));
            // The description is where the keys are announced. Since the painted buttons cannot
            // take the focus, Enter and Delete are the way to reach them without a mouse.
            const QString keys = actions->text(QAccessible::Description);
            QVERIFY2(keys.contains(QStringLiteral("Enter")) && keys.contains(QStringLiteral("Delete")),
                     qPrintable(keys));
        }
    }

    // Another program holds the file: the delete fails after the wait, in the page's words and
    // the Arabic sentence for a held file; SQLite's English stays in the log.
    void deleteWhileAnotherProgramHoldsTheFile()
    {
        QCOMPARE(seedCatalogue(2), QString());
        QVERIFY(openPage());
        // Taken after the page has loaded, so only the delete meets the lock. isLocked() is
        // checked first, as the test would otherwise see an ordinary successful delete.
        DatabaseLock lock;
        QVERIFY2(lock.isLocked(), qPrintable(lock.error()));
        QSignalSpy started(_page, &MedicineTablePage::refreshStarted);
        QVERIFY(clickAction(0, "deleteButton"));
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        // The delete gives up only after waiting for the file, so the notice is allowed 20 seconds
        // in place of the macro's default of 5.
        QTRY_VERIFY_WITH_TIMEOUT(NotificationBar::current(_window), 20000);
        QCOMPARE(NotificationBar::current(_window)->text(),
                 QStringLiteral("حدث خطأ أثناء حذف الصنف: ") + dberror::sentence(dberror::Kind::Busy));
        // No Latin letter may appear, which would betray an English database message mixed into
        // the Arabic sentence.
        QVERIFY(!NotificationBar::current(_window)->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
        QCOMPARE(started.count(), 0);
        // Released before the count is read, so that the test's own query does not run against the
        // lock. Both rows must still be there.
        lock.release();
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist")), 2);
    }

    // Pictures of the page for a person to look at; only when VANTEL_SHOT_DIR names a folder.
    void screenshots()
    {
        // An unset and an empty variable both give an empty text here, and either one skips the
        // test instead of failing it.
        const QString dir = qEnvironmentVariable("VANTEL_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("VANTEL_SHOT_DIR not set");
        QCOMPARE(seedBothTables(), QString());
        // Adds 37 rows to the six above, 43 in all and so three pages. The Amox rows have the
        // higher sales and fill the first two pages.
        QCOMPARE(seedCatalogue(37), QString());
        // Returns whether the picture was saved, so a folder that does not exist fails the test at
        // the first shot. Sending only the layout events places the widgets without delivering a
        // database answer, which would end the loading state before it is pictured.
        const auto shot = [&](const char* name) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // layout only, no answers
            return _window->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
        };
        QVERIFY(openPage());
        QVERIFY(shot("table.png"));
        QVERIFY(goToPage(1));
        QVERIFY(shot("table-page2.png"));
        testing::typeText(searchField(), QStringLiteral("zz"));
        // Must be taken before settled(): the search for "zz" is still running here, and the empty
        // result replaces this view once the answer arrives.
        QVERIFY(shot("table-loading.png"));
        QVERIFY(settled());
        QVERIFY(shot("table-empty.png"));
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMedicineTablePage)
#include "tst_medicine_table_page.moc"
