// The medicines of one use category: loading, empty text, card texts and order, opening details.
#include "kit/gui/page_fixture.h"
#include "pages/search/medication_page.h"
#include "pages/uses/item_use_page.h"
#include "pages/uses/use_medicine_list.h"
#include "test_profile.h"
#include "ui/parts/page_stack.h"
#include "ui/parts/spinner.h"
#include "ui/theme/theme.h"
#include "widget_finder.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace vantel;

namespace {

// Starts from testdb::medicine() and overwrites the fields these tests steer. `id` and
// `originalId` may be std::nullopt, which stands for a row without that number; the rows meant for
// custom_druglist pass 0 as `originalId`. The price is text, not a number, and its default "10" is
// why cards elsewhere are expected to end in "10.0 L.E.".
MedicineModel medicine(std::optional<qint64> id, std::optional<qint64> originalId, const QString& name,
                       std::optional<qint64> soldTimes, const QString& description,
                       const OptText& price = QStringLiteral("10"))
{
    MedicineModel m = testdb::medicine(name, soldTimes);
    m.id = id;
    m.original_id = originalId;
    m.description = description;
    m.price = price;
    return m;
}

// "" when the rows are in the table, the error otherwise.
QString seed(const QString& table, const QList<MedicineModel>& rows) { return testdb::insertMedicines(table, rows); }

// The first line of a card's text (name and sold times), what the user reads first.
QStringList firstLines(const QListView* list)
{
    // Reads through the model, so it covers the rows loaded so far and not the whole result. A
    // card text "Brufen (0)\nبروفين\n10.0 L.E." yields "Brufen (0)".
    QStringList lines;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        lines << list->model()->index(row, 0).data().toString().section(QLatin1Char('\n'), 0, 0);
    return lines;
}

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white; alpha is ignored. A small limit on this sum also accepts the slightly blended pixels of
// smoothed text, which an exact comparison would miss.
int colourDistance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

// Runs the page against real tables of a temporary profile. Each test that needs rows seeds them
// before it opens the page, because the page starts loading when it is opened, then waits with
// QTRY_VERIFY until isLoading() turns false, and only then reads the list. Expected values are the
// texts the model hands out, so a change to the card format touches many tests here.
class TestItemUsePage : public QObject, PageFixture<ItemUsePage>
{
    Q_OBJECT

private:
    // Optional so that init() can build a new profile for each test and cleanup() can destroy it;
    // rows seeded by one test are not there for the next.
    std::optional<TestProfile> _profile;

    QWidget* window() const { return _window; }

    // Pushes a new page for `key` under the same kind of title the uses index gives it. The
    // returned pointer is valid only while the page is on the stack; a test that goes back past it
    // needs a QPointer, as lateAnswerForAClosedPageIsDropped() does.
    ItemUsePage* open(const QString& key, const QString& arabic = QStringLiteral("تصنيف"))
    {
        auto* page = new ItemUsePage(key, arabic);
        pushPage(page, QStringLiteral("أدوية: ") + arabic, theme::green, Qt::white);
        return page;
    }

private slots:
    // The profile has to exist before the window and before any seeding. QtTest calls this ahead
    // of each data row too, so rows of one table do not see each other's medicines. If a check
    // fails here, the test function itself is not run.
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        openWindow();
        QVERIFY(showWindow());
    }

    // Undoes init() in reverse: the window is closed while the profile is still there, so no open
    // page outlives the data it reads.
    void cleanup()
    {
        closeWindow();
        _profile.reset();
    }

    // Two ways to the same empty text: no rows at all, or rows in both tables whose descriptions
    // do not contain the key.
    void loadsThenShowsTheEmptyTextWhenNothingMatches_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::newRow("empty catalogue") << false;
        QTest::newRow("other uses only") << true;
    }

    void loadsThenShowsTheEmptyTextWhenNothingMatches()
    {
        QFETCH(bool, seeded);
        const QList<MedicineModel> catalogue{medicine(1, 1, QStringLiteral("coldrex"), 5, QStringLiteral("for cold"))};
        const QList<MedicineModel> own{medicine(1, 0, QStringLiteral("mine"), 9, QStringLiteral("cough"))};
        const QList<MedicineModel> none;
        // seed() returns the error text, so comparing it with an empty string makes a failed
        // insert print its reason instead of a bare "false".
        QCOMPARE(seed(QStringLiteral("druglist"), seeded ? catalogue : none), QString());
        QCOMPARE(seed(QStringLiteral("custom_druglist"), seeded ? own : none), QString());
        ItemUsePage* page = open(QStringLiteral("whitening"));
        // Checked with no wait after opening: the answer must not arrive inside open(), or the
        // spinner could not be seen here. The empty text must be absent as well, since nothing is
        // known about the result yet.
        QVERIFY(page->isLoading());
        QVERIFY(testing::visibleChild<Spinner>(page, QStringLiteral("loadingIndicator")));
        QVERIFY(!testing::showsText(page, QStringLiteral("لا توجد أدوية مسجلة لهذا التصنيف حالياً.")));

        // Keeps the event loop running while it polls, which lets the answer reach the page; a
        // plain loop on isLoading() would block it.
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(testing::showsText(page, QStringLiteral("لا توجد أدوية مسجلة لهذا التصنيف حالياً.")));
        QVERIFY(!testing::visibleChild<Spinner>(page, QStringLiteral("loadingIndicator")));
        // isVisibleTo() asks whether the list itself or a parent below the window is hidden, so
        // the result does not depend on whether the window is on screen.
        QVERIFY(!page->listView()->isVisibleTo(window()));
        QVERIFY(page->medicines().isEmpty());
    }

    // A common use: the first page at once, the rest as the list scrolls, in the listing's order.
    void longListLoadsTheRestOnScrolling()
    {
        // Row i is named with three digits and sold 1000 - i times: the first is drug000 with
        // 1000, the last drug149 with 851. The fixed width and falling counts make the expected
        // first and last cards easy to state.
        QList<MedicineModel> rows;
        for (int i = 0; i < 150; ++i)
            rows << medicine(std::nullopt, i + 1, QStringLiteral("drug%1").arg(i, 3, 10, QLatin1Char('0')), 1000 - i,
                             QStringLiteral("for pain"));
        QCOMPARE(seed(QStringLiteral("druglist"), rows), QString());
        ItemUsePage* page = open(QStringLiteral("pain"));
        QTRY_VERIFY(!page->isLoading());
        // total() counts all matches from the start, while medicines() holds only what has been
        // fetched; the next check proves that a part is still to come.
        QCOMPARE(page->total(), 150);
        QVERIFY(page->medicines().size() < 150);
        QListView* list = page->listView();
        // Watches the model while rows are added and turns a broken row count or a wrong insert
        // signal into a test failure. Its parent is the page, so it goes away with it.
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, page);
        // Each round scrolls to the current end and waits for more rows. The number per round is
        // left open; what counts is that there is progress, and if there is none QTRY_VERIFY times
        // out and leaves the test, so the loop cannot run forever.
        while (list->model()->rowCount() < 150) {
            const int before = list->model()->rowCount();
            list->scrollToBottom();
            QTRY_VERIFY(list->model()->rowCount() > before);
        }
        QCOMPARE(list->model()->rowCount(), 150);
        QStringList lines = firstLines(list);
        QCOMPARE(lines.first(), QStringLiteral("Drug000 (1000)"));
        QCOMPARE(lines.last(), QStringLiteral("Drug149 (851)"));
        QCOMPARE(lines.size(), 150);
        // removeDuplicates() returns how many entries it dropped, so 0 means no medicine was
        // fetched twice where two portions meet. It changes the list, hence it comes after the
        // size check.
        QCOMPARE(lines.removeDuplicates(), 0);
    }

    void bodyIsACentredColumn550Wide()
    {
        QCOMPARE(seed(QStringLiteral("druglist"), {medicine(1, 1, QStringLiteral("a"), 1, QStringLiteral("acne"))}),
                 QString());
        ItemUsePage* page = open(QStringLiteral("acne"));
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->listView()->isVisibleTo(window()));
        // Found by its object name, which therefore has to stay "itemUseColumn".
        const QWidget* column = page->findChild<QWidget*>(QStringLiteral("itemUseColumn"));
        QCOMPARE(column->width(), 550);
        // One pixel of slack covers a page whose spare width is odd and cannot be split evenly.
        // geometry() is relative to the column's parent, so the comparison assumes that parent
        // starts at the page's left edge.
        QVERIFY(qAbs(column->geometry().center().x() - page->rect().center().x()) <= 1);
    }

    // Text that is missing or no number shows as 0.0, and blanks around a number are ignored. 2.25
    // is exactly representable in binary, so it is a true tie: rounding halves to even would give
    // 2.2, the card must show 2.3. 0.349 lies below the tie and stays at 0.3.
    void priceShowsOneDecimalWithExactHalvesUp_data()
    {
        QTest::addColumn<OptText>("price");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not a number") << OptText(QStringLiteral("abc")) << "0.0 L.E.";
        QTest::newRow("integral") << OptText(QStringLiteral("7")) << "7.0 L.E.";
        QTest::newRow("exact half goes up") << OptText(QStringLiteral("2.25")) << "2.3 L.E.";
        QTest::newRow("one decimal") << OptText(QStringLiteral("12.5")) << "12.5 L.E.";
        QTest::newRow("missing") << OptText() << "0.0 L.E.";
        QTest::newRow("empty") << OptText(QString(QLatin1String(""))) << "0.0 L.E.";
        QTest::newRow("blanks around") << OptText(QStringLiteral(" 3 ")) << "3.0 L.E.";
        QTest::newRow("below the half") << OptText(QStringLiteral("0.349")) << "0.3 L.E.";
    }

    void priceShowsOneDecimalWithExactHalvesUp()
    {
        QFETCH(OptText, price);
        QFETCH(QString, shown);
        QCOMPARE(seed(QStringLiteral("druglist"),
                      {medicine(1, 1, QStringLiteral("panadol"), 4, QStringLiteral("analgesic"), price)}),
                 QString());
        ItemUsePage* page = open(QStringLiteral("analgesic"));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->listView()->model()->rowCount(), 1);
        const QString text = page->listView()->model()->index(0, 0).data().toString();
        // The price is the third line of the card, index 2. It stays third without an Arabic name,
        // because that line is then left blank rather than dropped.
        QCOMPARE(text.section(QLatin1Char('\n'), 2, 2), shown);
    }

    // Only the first letter is raised: "panadol extra" becomes "Panadol extra". Missing sold times
    // read as 0, a missing Arabic name leaves an empty second line, and a missing name leaves the
    // blank before the bracket, as in " (3)".
    void cardShowsCapitalisedNameSoldTimesAndArabicName_data()
    {
        QTest::addColumn<OptText>("name");
        QTest::addColumn<OptInt>("soldTimes");
        QTest::addColumn<OptText>("arabic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all there") << OptText(QStringLiteral("panadol extra")) << OptInt(12)
                                   << OptText(QStringLiteral("بنادول اكسترا"))
                                   << QStringLiteral("Panadol extra (12)\nبنادول اكسترا\n10.0 L.E.");
        QTest::newRow("sold times missing")
            << OptText(QStringLiteral("brufen")) << OptInt() << OptText(QStringLiteral("بروفين"))
            << QStringLiteral("Brufen (0)\nبروفين\n10.0 L.E.");
        QTest::newRow("already capital") << OptText(QStringLiteral("Cataflam")) << OptInt(0) << OptText()
                                         << QStringLiteral("Cataflam (0)\n\n10.0 L.E.");
        QTest::newRow("name missing") << OptText() << OptInt(3) << OptText(QStringLiteral("دواء"))
                                      << QStringLiteral(" (3)\nدواء\n10.0 L.E.");
    }

    void cardShowsCapitalisedNameSoldTimesAndArabicName()
    {
        QFETCH(OptText, name);
        QFETCH(OptInt, soldTimes);
        QFETCH(OptText, arabic);
        QFETCH(QString, expected);
        // medicine() takes a plain QString and cannot express a missing name, so name and Arabic
        // name are set afterwards.
        MedicineModel m = medicine(1, 1, QString(), soldTimes, QStringLiteral("analgesic"));
        m.name = name;
        m.arabic = arabic;
        QCOMPARE(seed(QStringLiteral("druglist"), {m}), QString());
        ItemUsePage* page = open(QStringLiteral("analgesic"));
        QTRY_VERIFY(!page->isLoading());
        const QModelIndex index = page->listView()->model()->index(0, 0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), expected);
        // Screen readers get the same text as the eye, so the two roles must change together.
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), expected);
    }

    // Matches from both tables form one list by falling sold times. The key is found anywhere in
    // the description and in either case, so "Hypertension in adults" matches "hypertens". Zeta
    // with 40 and Eta with 45 would stand near the top but describe something else and stay out.
    // Delta has no sold times, counts as 0 and comes last.
    void userAddedMedicineTakesItsPlaceBySoldTimes()
    {
        QCOMPARE(seed(QStringLiteral("druglist"),
                      {medicine(1, 11, QStringLiteral("gamma"), 10, QStringLiteral("Hypertension in adults")),
                       medicine(2, 12, QStringLiteral("alpha"), 50, QStringLiteral("for hypertension")),
                       medicine(3, 13, QStringLiteral("delta"), std::nullopt, QStringLiteral("hypertensive crisis")),
                       medicine(4, 14, QStringLiteral("zeta"), 40, QStringLiteral("dry cough"))}),
                 QString());
        QCOMPARE(seed(QStringLiteral("custom_druglist"),
                      {medicine(1, 0, QStringLiteral("beta"), 30, QStringLiteral("hypertension, own stock")),
                       medicine(2, 0, QStringLiteral("eta"), 45, QStringLiteral("cold"))}),
                 QString());
        ItemUsePage* page = open(QStringLiteral("hypertens"));
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->listView()->isVisibleTo(window()));
        QCOMPARE(firstLines(page->listView()), (QStringList{"Alpha (50)", "Beta (30)", "Gamma (10)", "Delta (0)"}));
        // medicines() runs in the order of the cards: index 1 is Beta, the row from
        // custom_druglist.
        QVERIFY(page->medicines().at(1).isCustom());
    }

    void keyIsUsedExactlyAsTheCategoryHoldsIt()
    {
        // "colon." must not find "colonic": the dot is part of the key.
        QCOMPARE(seed(QStringLiteral("druglist"),
                      {medicine(1, 1, QStringLiteral("spasmo"), 8, QStringLiteral("for irritable colon. relief")),
                       medicine(2, 2, QStringLiteral("other"), 9, QStringLiteral("colonic spasm"))}),
                 QString());
        // The unwanted row has 9 sales against 8, so if it matched it would even take the first
        // place.
        ItemUsePage* page = open(QStringLiteral("colon."));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(firstLines(page->listView()), QStringList{QStringLiteral("Spasmo (8)")});
    }

    void tapOpensTheDetailsOfThatRecord_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<QString>("detailsName");
        // The row numbers follow from the sold times seeded in the test: 40, 30, 20 and 10 give
        // rows 0 to 3, alternating between the two tables.
        QTest::newRow("catalogue record") << 0 << false << "druglist seven";
        QTest::newRow("user's record with the same id") << 1 << false << "custom seven";
        QTest::newRow("catalogue record without source id") << 2 << false << "no source nine";
        QTest::newRow("user's record by Enter") << 3 << true << "custom nine";
    }

    void tapOpensTheDetailsOfThatRecord()
    {
        QFETCH(int, row);
        QFETCH(bool, byKeyboard);
        QFETCH(QString, detailsName);
        // Ids 7 and 9 exist in both tables, so an id alone does not tell the records apart; the
        // page must also pass on which table the row came from. Record 9 of druglist has no
        // original id, so opening must not depend on one.
        QCOMPARE(seed(QStringLiteral("druglist"),
                      {medicine(7, 1234, QStringLiteral("druglist seven"), 40, QStringLiteral("antacid")),
                       medicine(9, std::nullopt, QStringLiteral("no source nine"), 20, QStringLiteral("antacid"))}),
                 QString());
        QCOMPARE(seed(QStringLiteral("custom_druglist"),
                      {medicine(7, 0, QStringLiteral("custom seven"), 30, QStringLiteral("antacid")),
                       medicine(9, 0, QStringLiteral("custom nine"), 10, QStringLiteral("antacid"))}),
                 QString());
        ItemUsePage* page = open(QStringLiteral("antacid"));
        QTRY_VERIFY(!page->isLoading());
        QListView* list = page->listView();
        QCOMPARE(list->model()->rowCount(), 4);
        const QModelIndex index = list->model()->index(row, 0);
        if (byKeyboard) {
            // The key goes to the current item, so both the focus and the current index are needed
            // before Enter is sent.
            list->setFocus();
            list->setCurrentIndex(index);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            // An item view takes its mouse input on the viewport, and visualRect() is in viewport
            // coordinates too; sending the click to the list itself would miss the row.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        }

        // The details are pushed within the click itself, so there is no wait: depth 1 is the
        // list, depth 2 the details.
        QCOMPARE(_stack->depth(), 2);
        auto* details = qobject_cast<MedicationPage*>(_stack->topPage());
        QVERIFY(details);
        // Waits for any end of loading, then compares the state, so a failed load is reported at
        // once as the wrong state and not as a timeout.
        QTRY_VERIFY(details->state() != MedicationPage::State::Loading);
        QCOMPARE(details->state(), MedicationPage::State::Loaded);
        QCOMPARE(details->record()->name, OptText(detailsName));

        // Back returns to the same list, as it was.
        QTest::mouseClick(PageStack::titleBarOf(details)->backButton(), Qt::LeftButton);
        // The same page object must be back on top, not a new one for the same key.
        QCOMPARE(_stack->topPage(), page);
        QCOMPARE(list->model()->rowCount(), 4);
    }

    void cardsRunLeftToRightInARightToLeftWindow()
    {
        QCOMPARE(seed(QStringLiteral("druglist"), {medicine(1, 1, QStringLiteral("panadol"), 4,
                                                            QStringLiteral("analgesic"), QStringLiteral("25"))}),
                 QString());
        ItemUsePage* page = open(QStringLiteral("analgesic"));
        QTRY_VERIFY(!page->isLoading());
        QListView* list = page->listView();
        const QRect card = list->visualRect(list->model()->index(0, 0));
        // Takes the card as it is drawn, since a wrong direction would show in the painting and
        // not in the model's data.
        const QImage image = list->viewport()->grab(card).toImage();
        // The dark blue name sits at the left end, the red price at the right end.
        int nameLeft = image.width(), nameRight = -1, redRight = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (colourDistance(c, theme::darkBlue) < 40) {
                    nameLeft = qMin(nameLeft, x);
                    nameRight = qMax(nameRight, x);
                }
                if (colourDistance(c, theme::red) < 40)
                    redRight = qMax(redRight, x);
            }
        }
        // The limits are fractions of the image, so they hold at other card widths and pixel
        // ratios. For a card 600 wide the name must start before 100 and end before 300, and the
        // price must reach past 500. If a colour is not found, the start values make a check fail:
        // nameLeft stays at the full width and redRight at -1.
        QVERIFY2(nameLeft < image.width() / 6, qPrintable(QString::number(nameLeft)));
        QVERIFY2(nameRight < image.width() / 2, qPrintable(QString::number(nameRight)));
        QVERIFY2(redRight > image.width() * 5 / 6, qPrintable(QString::number(redRight)));
    }

    void lateAnswerForAClosedPageIsDropped()
    {
        QCOMPARE(seed(QStringLiteral("druglist"),
                      {medicine(1, 1, QStringLiteral("zyrtec"), 3, QStringLiteral("antihistamine"))}),
                 QString());
        // One page left with the back arrow and one destroyed outright, both before their answers.
        ItemUsePage* left = open(QStringLiteral("histamin"));
        // The page may be destroyed at some later moment after going back, so only a guarded
        // pointer can tell when it is gone.
        QPointer<ItemUsePage> leftGuard = left;
        QTest::mouseClick(PageStack::titleBarOf(left)->backButton(), Qt::LeftButton);
        QCOMPARE(_stack->depth(), 0);
        // This page is not put on the stack, so the test owns it and can delete it directly.
        auto* destroyed = new ItemUsePage(QStringLiteral("histamin"), QStringLiteral("مضادات الحساسية"));
        QPointer<ItemUsePage> destroyedGuard = destroyed;
        delete destroyed;
        QVERIFY(!destroyedGuard);

        // The database answers in order, so once a later page has its list the earlier answers
        // have come back too, and found nobody to deliver to.
        ItemUsePage* later = open(QStringLiteral("histamin"));
        QTRY_VERIFY(!later->isLoading());
        QCOMPARE(firstLines(later->listView()), QStringList{QStringLiteral("Zyrtec (3)")});
        // Waited for and not checked at once, because leaving a page need not delete it in the
        // same step. After that only the later page may be on the stack: a late answer must not
        // bring anything back.
        QTRY_VERIFY(!leftGuard);
        QCOMPARE(_stack->depth(), 1);
        QCOMPARE(_stack->topPage(), later);
    }
};

// Provides main() with the application object the widgets need. The class with Q_OBJECT is
// declared in this source file, so the moc output has to be included below it, or its meta-object
// code would be missing at link time.
QTEST_MAIN(TestItemUsePage)
#include "tst_item_use_page.moc"
