// The quick search page inside the real dashboard: typing, the match chip and the cards with
// their numbers, click-to-clear, barcode search, the 200 limit, late answers, page switches and
// opening a card's details.
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "kit/core/database_gate.h"
#include "kit/gui/dashboard_fixture.h"
#include "pages/search/medication_page.h"
#include "pages/search/quick_search_page.h"
#include "pages/search/quick_search_state.h"
#include "services/auth_storage.h"
#include "ui/cards/result_card.h"
#include "ui/parts/page_stack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <optional>

using namespace vantel;

namespace {

// Builds a record with just a name and an original_id; the other fields keep the MedicineModel
// defaults. The expected card texts lean on those defaults: an untouched record shows 0 sold, 1
// unit and a price of 0.0.
MedicineModel medicine(const QString& name, std::optional<qint64> originalId = 1)
{
    MedicineModel m;
    m.name = name;
    m.original_id = originalId;
    return m;
}

} // namespace

// QObject has to stay the first base, because moc requires it. The fixture base brings _dashboard
// and _app. The tests share one order: insert records, call showDashboard(), then type into the
// field, so the records are stored before the page first reads them.
class TestQuickSearch : public QObject, DashboardFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyFieldThenTyping();
    // Qt Test pairs this with cardTexts() through the _data suffix and runs the test once per row,
    // with init() and cleanup() around each row.
    void cardTexts_data();
    void cardTexts();
    void clickIntoTheFieldClears();
    void rightClickOpensTheMenuAndKeepsTheText();
    void barcodeSearch_data();
    void barcodeSearch();
    void atMost200Cards();
    void lateAnswerForAClearedTextIsDropped();
    void stateSurvivesPageSwitches();
    void lastUpdateDateFollowsTheStore();
    void cardOpensTheDetailsOfThatRecord_data();
    void cardOpensTheDetailsOfThatRecord();

private:
    void showDashboard();
    // Goes through _dashboard, so this and the helpers built on it are for use after
    // showDashboard().
    QuickSearchPage* page() const { return _dashboard->quickSearchPage(); }
    QLineEdit* field() const { return page()->searchField(); }
    QString text(const QString& objectName) const;
    bool visible(const QString& objectName) const;
    int cards() const { return page()->resultsView()->model()->rowCount(); }
    ResultCard card(int row) const;
};

void TestQuickSearch::initTestCase()
{
    // Card dates are formatted from epoch seconds, so the zone is fixed before anything converts a
    // time. 1700000000 is 22:13 on 14/11/2023 in UTC; in a zone two hours east the same record
    // would read 15/11/2023.
    qputenv("TZ", "UTC");
    startup::configureApplication(*qApp);
}

void TestQuickSearch::init() { QVERIFY(startServices(QStringLiteral("G-TEST"))); }

void TestQuickSearch::cleanup() { closeAll(); }

void TestQuickSearch::showDashboard() { QVERIFY(openDashboard()); }

// A label that isn't found yields a text such as "<no matchChip>", so the comparison fails and
// names the missing object instead of dereferencing null.
QString TestQuickSearch::text(const QString& objectName) const
{
    auto* label = page()->findChild<QLabel*>(objectName);
    if (label)
        return label->text();
    return QStringLiteral("<no %1>").arg(objectName);
}

// isVisible() also needs every parent to be shown, so a widget on a page that is switched away
// counts as hidden. So does a name that isn't found.
bool TestQuickSearch::visible(const QString& objectName) const
{
    auto* w = page()->findChild<QWidget*>(objectName);
    return w && w->isVisible();
}

// Reads the card from the model, not from the painted view, so rows scrolled out of sight, such as
// row 199, can be checked too.
ResultCard TestQuickSearch::card(int row) const
{
    QAbstractItemModel* model = page()->resultsView()->model();
    return model->data(model->index(row, 0), ResultCardModel::CardRole).value<ResultCard>();
}

void TestQuickSearch::emptyFieldThenTyping()
{
    // insertMedicines() reports through its returned text; an empty one is the expected result.
    QCOMPARE(testdb::insertMedicines("druglist", {medicine("Panadol"), medicine("Profen")}), QString());
    showDashboard();
    QCOMPARE(text("pageHeading"), QStringLiteral("فانتل (دليل الأدوية والبدائل)"));
    // The total is polled because it arrives after the dashboard has opened.
    QTRY_COMPARE(text("totalCountLabel"), QStringLiteral("إجمالي الدليل: 2 صنف"));
    QCOMPARE(text("lastUpdateCaption") + text("lastUpdateLabel"),
             QStringLiteral("آخر تحديث أسعار: لم يتم التحديث بعد"));
    QCOMPARE(text("emptyResultsLabel"), QStringLiteral("ابتدئ بكتابة اسم الصنف..."));
    QVERIFY(visible("emptyResultsLabel"));
    QVERIFY(!visible("matchChip"));
    QCOMPARE(field()->placeholderText(), QStringLiteral("Trade Name Search "));
    QVERIFY(field()->alignment() & Qt::AlignHCenter);
    QTRY_VERIFY(visible("messageButton") && visible("secondMessageButton"));

    QTest::keyClicks(field(), "p");
    // Checked without polling: the buttons must go and the chip must appear with the keystroke
    // itself. Only the number in the chip may come later, with the search result.
    QVERIFY(!visible("messageButton"));
    QVERIFY(!visible("secondMessageButton"));
    QVERIFY(visible("matchChip"));
    QTRY_COMPARE(text("matchChip"), QStringLiteral("مطابق: 2 صنف"));
    QCOMPARE(cards(), 2);
    QVERIFY(visible("resultsList"));
    QCOMPARE(page()->resultsView()->model()->data(page()->resultsView()->model()->index(0, 0), Qt::AccessibleTextRole),
             page()->resultsView()->model()->data(page()->resultsView()->model()->index(0, 0), Qt::DisplayRole));

    // The keys are added to the "p" already there, so the search is for "pzz", which neither name
    // contains. The label that held the typing hint now has to carry the "no results" text.
    QTest::keyClicks(field(), "zz");
    QTRY_COMPARE(text("matchChip"), QStringLiteral("مطابق: 0 صنف"));
    QCOMPARE(text("emptyResultsLabel"), QStringLiteral("لا توجد نتائج مطابقة."));
    QVERIFY(visible("emptyResultsLabel"));
}

void TestQuickSearch::cardTexts_data()
{
    // line1, line3 and line4 are texts joined from several card fields, in the way cardTexts()
    // joins them; the other columns match one field each.
    QTest::addColumn<MedicineModel>("record");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line3");
    QTest::addColumn<QString>("line4");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("oldPrice");
    QTest::addColumn<QString>("date");

    // Each row starts from the same record and changes only the fields it is about, so the
    // remaining columns show the default texts.
    const auto make = [](auto&& fill) {
        MedicineModel m = medicine("Card Case");
        fill(m);
        return m;
    };
    // 25 / 4 gives the unit price 6.25. The price is formatted with one decimal, while the old
    // price keeps its stored digits: "20", not "20.0".
    QTest::newRow("25 / 20 / 4") << make([](MedicineModel& m) {
        m.price = "25";
        m.oldprice = "20";
        m.units = 4;
    }) << "Card Case (0) "
                                 << ""
                                 << "4 units * u. price: 6.25 L.E."
                                 << "25.0 L.E."
                                 << "20 L.E."
                                 << "";
    // With 0 units nothing is divided: the unit price is the full price, 9.50, and the count is
    // still shown as 0.
    QTest::newRow("units 0, price 9.5") << make([](MedicineModel& m) {
        m.price = "9.5";
        m.units = 0;
    }) << "Card Case (0) "
                                        << ""
                                        << "0 units * u. price: 9.50 L.E."
                                        << "9.5 L.E."
                                        << ""
                                        << "";
    // "0" is a valid time, the first second of 1970, and must give a date. It differs from a
    // record without a usable date, whose date text is empty.
    QTest::newRow("Date_updated 0") << make([](MedicineModel& m) { m.Date_updated = "0"; }) << "Card Case (0) "
                                    << ""
                                    << "1 units * u. price: 0.00 L.E."
                                    << "0.0 L.E."
                                    << ""
                                    << "01/01/1970";
    // Text that is not a number must not stop the card from being built: the price "x1" counts as
    // 0 and the date "abc" leaves the date empty.
    QTest::newRow("Date_updated letters") << make([](MedicineModel& m) {
        m.Date_updated = "abc";
        m.price = "x1";
    }) << "Card Case (0) "
                                          << ""
                                          << "1 units * u. price: 0.00 L.E."
                                          << "0.0 L.E."
                                          << ""
                                          << "";
    // Blanks around the price are ignored. 7.25 / 2 = 3.625 must become 3.63 and 7.25 must become
    // 7.3. Both values are exact halves in binary, so rounding half to even would give 3.62 and
    // 7.2 instead.
    QTest::newRow("blanks, half up") << make([](MedicineModel& m) {
        m.price = " 7.25 ";
        m.units = 2;
        m.Date_updated = "1700000000";
    }) << "Card Case (0) "
                                     << ""
                                     << "2 units * u. price: 3.63 L.E."
                                     << "7.3 L.E."
                                     << ""
                                     << "14/11/2023";
    // The company is stored in lower case and shown in capitals and brackets after the active
    // ingredient. An old price that is set but empty shows nothing.
    QTest::newRow("sold, active, company") << make([](MedicineModel& m) {
        m.sold_times = 12;
        m.active = "Paracetamol";
        m.company = "gsk";
        m.oldprice = "";
    }) << "Card Case (12) "
                                           << "Paracetamol (GSK)"
                                           << "1 units * u. price: 0.00 L.E."
                                           << "0.0 L.E."
                                           << ""
                                           << "";
    // The space before the bracket belongs to the company text, so it remains when there is no
    // active ingredient in front of it.
    QTest::newRow("company without active") << make([](MedicineModel& m) { m.company = "pfizer"; }) << "Card Case (0) "
                                            << " (PFIZER)"
                                            << "1 units * u. price: 0.00 L.E."
                                            << "0.0 L.E."
                                            << ""
                                            << "";
}

void TestQuickSearch::cardTexts()
{
    QFETCH(MedicineModel, record);
    QCOMPARE(testdb::insertMedicines("druglist", {record}), QString());
    showDashboard();
    // Lower-case "card" has to find "Card Case", so each row also relies on the search ignoring
    // case.
    QTest::keyClicks(field(), "card");
    QTRY_COMPARE(cards(), 1);

    const ResultCard c = card(0);
    // QTEST compares with the named column of the current row. soldTimes brings its own blanks and
    // brackets, as in " (0) ", so nothing is put between the two parts.
    QTEST(c.name + c.soldTimes, "line1");
    QTEST(c.active + c.company, "line3");
    QTEST(c.units + " units * u. price: " + c.unitPrice + " L.E.", "line4");
    QTEST(c.price, "price");
    QTEST(c.oldPrice, "oldPrice");
    QTEST(c.date, "date");

    // What is painted: every text, the old price struck through, nothing else struck.
    const QList<ResultCard::Run> runs = c.layout(QRectF(0, 0, 480, ResultCard::height()));
    QStringList painted;
    for (const ResultCard::Run& run : runs) {
        painted.append(run.text);
        // The emptiness check matters for cards without an old price: there no run at all may be
        // struck through.
        QCOMPARE(run.font.strikeOut(), !c.oldPrice.isEmpty() && run.text == c.oldPrice);
    }
    QVERIFY(painted.contains(c.price));
    // Works in both directions: an old price must be painted when there is one, and an empty one
    // must not leave an empty run in the layout.
    QCOMPARE(painted.contains(c.oldPrice), !c.oldPrice.isEmpty());
    QVERIFY(painted.contains(c.unitPrice));
    QVERIFY(painted.contains(c.units));
    // Screen readers get the whole card.
    const QString spoken = page()->resultsView()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString();
    QFETCH(QString, line4);
    QVERIFY(spoken.contains(line4));
}

void TestQuickSearch::clickIntoTheFieldClears()
{
    QCOMPARE(testdb::insertMedicines("druglist", {medicine("Panadol")}), QString());
    showDashboard();
    QTest::keyClicks(field(), "pan");
    QTRY_COMPARE(cards(), 1);
    QVERIFY(visible("matchChip"));

    QTest::mouseClick(field(), Qt::LeftButton);
    // At once, without waiting for anything.
    QCOMPARE(field()->text(), QString());
    QCOMPARE(cards(), 0);
    QVERIFY(!visible("matchChip"));
    QCOMPARE(text("emptyResultsLabel"), QStringLiteral("ابتدئ بكتابة اسم الصنف..."));
    // The state object is checked as well as the widget, since a text left there would no longer
    // agree with the empty field.
    QCOMPARE(_dashboard->quickSearchState()->text(), QString());

    // A click into the empty field changes nothing; typing starts a new search.
    QTest::mouseClick(field(), Qt::LeftButton);
    QCOMPARE(field()->text(), QString());
    QTest::keyClicks(field(), "pa");
    QTRY_COMPARE(cards(), 1);
}

void TestQuickSearch::rightClickOpensTheMenuAndKeepsTheText()
{
    QCOMPARE(testdb::insertMedicines("druglist", {medicine("Panadol")}), QString());
    showDashboard();
    QTest::keyClicks(field(), "pan");
    QTRY_COMPARE(cards(), 1);

    // The context menu pops up on its own: it is read and closed as soon as it shows.
    bool menuShown = false;
    bool copyEnabled = false;
    QTimer closer;
    // The timer polls because the menu may hold up the code below in an event loop of its own;
    // timeouts are still delivered there, so the menu can be read and closed. The flags are
    // declared before the timer and therefore outlive it.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        menuShown = true;
        const QList<QAction*> actions = popup->actions();
        const QString copyKey = QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText);
        // Copy is recognised by its object name or by the shortcut at the end of its text; either
        // is enough, so a menu that leaves out one of them still passes.
        copyEnabled = std::any_of(actions.begin(), actions.end(), [&copyKey](const QAction* a) {
            const bool copy = a->objectName() == QLatin1String("edit-copy") || a->text().endsWith(copyKey);
            return copy && a->isEnabled();
        });
        popup->close();
    });
    closer.start(10);

    // Copy is enabled only while something is selected, so the selection made here shows whether
    // the right click left it alone.
    field()->selectAll();
    QTest::mouseClick(field(), Qt::RightButton, {}, field()->rect().center());
    QCOMPARE(field()->text(), QStringLiteral("pan"));
    const QPoint centre = field()->rect().center();
    // QTest::mouseClick() sends just press and release. The context menu event normally comes from
    // the platform, so it is sent by hand.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, centre, field()->mapToGlobal(centre));
    QApplication::sendEvent(field(), &menuEvent);
    QTRY_VERIFY(menuShown);
    QVERIFY(copyEnabled); // the selection is still there to copy
    QCOMPARE(field()->text(), QStringLiteral("pan"));
    QCOMPARE(cards(), 1);
    QCOMPARE(_dashboard->quickSearchState()->text(), QStringLiteral("pan"));
}

void TestQuickSearch::barcodeSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("barcode") << "6221234567890" << QStringList{"By Barcode"};
    QTest::newRow("barcode2") << "5000000000001" << QStringList{"By Second Barcode"};
    // The blanks are ignored for the lookup only; the state keeps the text exactly as typed, which
    // barcodeSearch() compares first.
    QTest::newRow("blanks around") << " 6221234567890 " << QStringList{"By Barcode"};
    // A barcode matches only as a whole: the first six digits of 6221234567890 find nothing.
    QTest::newRow("part of a barcode") << "622123" << QStringList{};
}

void TestQuickSearch::barcodeSearch()
{
    MedicineModel a = medicine("By Barcode");
    a.barcode = "6221234567890";
    MedicineModel b = medicine("By Second Barcode");
    // The second record differs in both field and table, so its row passes only if barcode2 and
    // custom_druglist are searched.
    b.barcode2 = "5000000000001";
    QCOMPARE(testdb::insertMedicines("druglist", {a}), QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", {b}), QString());
    showDashboard();

    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    QTest::keyClicks(field(), typed);
    QTRY_COMPARE(_dashboard->quickSearchState()->text(), typed);
    // Wait for the answer to the last keystroke, whatever it holds.
    bool drained = false;
    // Polling the card count wouldn't do here: a row that expects no cards would pass before any
    // answer had come. This callback runs after the searches already queued.
    afterQueuedDatabaseWork(this, [&drained] { drained = true; });
    QTRY_VERIFY(drained);
    QStringList names;
    for (int i = 0; i < cards(); ++i)
        names.append(card(i).name);
    QCOMPARE(names, found);
}

void TestQuickSearch::atMost200Cards()
{
    QList<MedicineModel> many;
    // The names run from "Amox 000" to "Amox 229", and each sold count equals the number in the
    // name, so the expected order can be read from the name.
    for (int i = 0; i < 230; ++i) {
        MedicineModel m = medicine(QStringLiteral("Amox %1").arg(i, 3, 10, QLatin1Char('0')));
        m.sold_times = i;
        many.append(m);
    }
    QCOMPARE(testdb::insertMedicines("druglist", many), QString());
    showDashboard();
    QTest::keyClicks(field(), "AMOX");
    // The chip counts the cards shown, 200, not the 230 records that match.
    QTRY_COMPARE(text("matchChip"), QStringLiteral("مطابق: 200 صنف"));
    QCOMPARE(cards(), 200);
    QCOMPARE(card(0).name + card(0).soldTimes, QStringLiteral("Amox 229 (229) "));
    // Best sellers come first, so the cards run from 229 down to 229 - 199 = 30, and the 30 least
    // sold records are cut off.
    QCOMPARE(card(199).name, QStringLiteral("Amox 030"));
}

void TestQuickSearch::lateAnswerForAClearedTextIsDropped()
{
    QCOMPARE(testdb::insertMedicines("druglist", {medicine("Panadol")}), QString());
    showDashboard();
    // Waiting for the total lets that opening query finish before the gate closes, leaving the
    // searches typed below as the work under test.
    QTRY_COMPARE(text("totalCountLabel"), QStringLiteral("إجمالي الدليل: 1 صنف"));
    {
        // Holds database work back until the end of this block. The wait for drained has to stay
        // outside it, as the queued searches can't finish while the gate exists.
        DatabaseGate gate;
        QTest::keyClicks(field(), "pan");           // three searches wait behind the gate
        QTest::mouseClick(field(), Qt::LeftButton); // the field is emptied before they answer
        QCOMPARE(field()->text(), QString());
    }
    bool drained = false;
    afterQueuedDatabaseWork(this, [&drained] { drained = true; });
    QTRY_VERIFY(drained);
    // By now the searches for "p", "pa" and "pan" have all run, and each matches Panadol. A single
    // card here would mean that an outdated answer was accepted.
    QCOMPARE(cards(), 0);
    QVERIFY(!visible("matchChip"));
    QCOMPARE(field()->text(), QString());
    QCOMPARE(text("emptyResultsLabel"), QStringLiteral("ابتدئ بكتابة اسم الصنف..."));
}

void TestQuickSearch::stateSurvivesPageSwitches()
{
    QCOMPARE(testdb::insertMedicines("druglist", {medicine("Panadol"), medicine("Panadrex")}), QString());
    showDashboard();
    QTest::keyClicks(field(), "panad");
    QTRY_COMPARE(cards(), 2);

    QTest::mouseClick(_dashboard->findChild<QAbstractButton*>("sidebarEntry2"), Qt::LeftButton);
    QVERIFY(!page()->isVisible());
    QTest::mouseClick(_dashboard->findChild<QAbstractButton*>("sidebarEntry0"), Qt::LeftButton);
    QVERIFY(page()->isVisible());
    // Compared without polling: text, cards and chip must still be there when the page returns,
    // not come back through a new search.
    QCOMPARE(field()->text(), QStringLiteral("panad"));
    QCOMPARE(cards(), 2);
    QCOMPARE(text("matchChip"), QStringLiteral("مطابق: 2 صنف"));
}

void TestQuickSearch::lastUpdateDateFollowsTheStore()
{
    QCOMPARE(testdb::insertMedicines("druglist", {medicine("Panadol")}), QString());
    showDashboard();
    // Saved while the dashboard is already open. The label is compared right after, so it has to
    // follow the store's change without a reload or a page switch.
    QVERIFY(AuthStorage::instance().saveLastUpdateDate(QStringLiteral("2025-03-01 09:15 AM")));
    QCOMPARE(text("lastUpdateCaption") + text("lastUpdateLabel"),
             QStringLiteral("آخر تحديث أسعار: 2025-03-01 09:15 AM"));
}

void TestQuickSearch::cardOpensTheDetailsOfThatRecord_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<std::optional<qint64>>("originalId");
    // The rows cover an original_id that is set, missing and 0, so opening a card can't depend on
    // the field having a value.
    QTest::newRow("druglist with original_id") << "druglist" << std::optional<qint64>(5);
    QTest::newRow("druglist without original_id") << "druglist" << std::optional<qint64>();
    QTest::newRow("custom_druglist") << "custom_druglist" << std::optional<qint64>(0);
}

void TestQuickSearch::cardOpensTheDetailsOfThatRecord()
{
    QFETCH(QString, table);
    QFETCH(std::optional<qint64>, originalId);
    // The same id in the other table holds a different medicine.
    MedicineModel picked = medicine("Picked", originalId);
    // Both records get id 1 in different tables, so a lookup by id alone, or in the wrong table,
    // could load "Twin". Only "Picked" matches the typed text, which leaves one card to click.
    picked.id = 1;
    MedicineModel twin = medicine("Twin", table == "druglist" ? std::optional<qint64>(0) : std::optional<qint64>(9));
    twin.id = 1;
    QCOMPARE(testdb::insertMedicines(table, {picked}), QString());
    QCOMPARE(testdb::insertMedicines(table == "druglist" ? "custom_druglist" : "druglist", {twin}), QString());
    showDashboard();
    QTest::keyClicks(field(), "pick");
    QTRY_COMPARE(cards(), 1);

    QListView* view = page()->resultsView();
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view around it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QCOMPARE(_app->pageStack()->depth(), 1);
    auto* details = qobject_cast<MedicationPage*>(_app->pageStack()->topPage());
    QVERIFY(details);
    // The page opens at once but its record arrives later; record() is dereferenced only after the
    // state is Loaded.
    QTRY_COMPARE(details->state(), MedicationPage::State::Loaded);
    QCOMPARE(details->record()->name, std::optional<QString>("Picked"));

    // Back: the quick search is as it was.
    QTest::mouseClick(PageStack::titleBarOf(details)->backButton(), Qt::LeftButton);
    QCOMPARE(_app->pageStack()->depth(), 0);
    QCOMPARE(field()->text(), QStringLiteral("pick"));
    QCOMPARE(cards(), 1);
}

// Creates the QApplication before initTestCase() runs, which is why qApp can be used there. The
// moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestQuickSearch)
#include "tst_quick_search.moc"
