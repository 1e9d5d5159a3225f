// The alternatives on a medicine's details page, over the dashboard: every one reachable (twelve
// at once, the rest as the list scrolls), cheapest first or by name, each with its price beside the
// opened medicine's, opening its own details on a click or Enter, and "أضف للفاتورة" (or
// Ctrl+Enter) putting it into the calculator's invoice.
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "kit/core/database_gate.h"
#include "kit/gui/dashboard_fixture.h"
#include "pages/calculator/calculate_page.h"
#include "pages/search/alternatives/alternative_card_delegate.h"
#include "pages/search/alternatives/alternatives_model.h"
#include "pages/search/alternatives/alternatives_view.h"
#include "pages/search/medication_page.h"
#include "pages/search/quick_search_page.h"
#include "ui/input/shortcut_help.h"
#include "ui/parts/page_stack.h"
#include "util/text/number_text.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace vantel;

namespace {

using D = AlternativeCardDelegate;

// The id stays unset, so it has to be looked up after the insert, as openDetails() does. Rows for
// custom_druglist are passed an originalId of 0, the value openDetails() gives the page for that
// table.
MedicineModel med(const QString& name, const QString& price, const QString& active, qint64 originalId)
{
    MedicineModel m;
    m.name = name;
    m.price = price;
    m.active = active;
    m.original_id = originalId;
    m.units = 2;
    return m;
}

// The 34 alternatives of "Panadol": 30 catalogue products and 4 of the pharmacy's own, at prices
// that are neither in name order nor in row order.
QStringList paracetamolNames()
{
    QStringList names;
    // Padded to two digits, "Para 00" to "Para 29", so that sorting the names as text gives the
    // same order as counting.
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("Para %1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 4; ++i)
        names << QStringLiteral("Own Para %1").arg(i);
    return names;
}

// For i from 0 to 33 no two prices are equal: 11 and 37 share no factor, so the whole parts
// differ, and the quarters add less than 1. The lowest are i = 0 at "3.00", i = 27 (297 % 37 = 1)
// at "4.00" and i = 17 (187 % 37 = 2, plus two quarters) at "5.50".
QString paracetamolPrice(int i) { return numtext::fixed(3 + (i * 11) % 37 + 0.25 * (i % 3), 2); }

// Keeps the order of the records, since callers check the order with it. A missing name becomes an
// empty string instead of being skipped, so the lengths still agree.
QStringList namesOf(const QList<MedicineModel>& records)
{
    QStringList names;
    for (const MedicineModel& m : records)
        names << m.name.value_or(QString());
    return names;
}

} // namespace

// The exact totals asserted below need a database that holds just what init() seeds, so services
// and dashboard are started before each test function and closed after it.
class TestAlternativesView : public QObject, DashboardFixture
{
    Q_OBJECT

private:
    // Depth 0 is the bare dashboard, and a details page on top adds one; the tests tell by this
    // where a click or key has led.
    PageStack* stack() const { return _app->pageStack(); }

    // The details of the first row named `name`, opened over the quick search and loaded.
    MedicationPage* openDetails(const QString& name)
    {
        // The name is bound once for each half of the union. The second half answers a literal 0
        // as original_id, because that is what sends MedicationPage::open() to custom_druglist.
        const QList<QVariantMap> rows = testdb::query("SELECT id, original_id FROM druglist WHERE name = ? UNION ALL "
                                                      "SELECT id, 0 FROM custom_druglist WHERE name = ?",
                                                      {name, name});
        // Failure is answered as nullptr, since QVERIFY returns without a value and can't stand in
        // a function with a result. Callers check the page before using it.
        if (rows.isEmpty())
            return nullptr;
        MedicationPage* page =
            MedicationPage::open(_dashboard->quickSearchPage(), rows.first().value("id").toLongLong(),
                                 rows.first().value("original_id").toLongLong());
        // The record is read asynchronously, so the event loop has to run until the page is
        // Loaded.
        if (!page || !QTest::qWaitFor([page] { return page->state() == MedicationPage::State::Loaded; }))
            return nullptr;
        return page;
    }

    // list() and delegate() follow alternativesView() unchecked, so the tests verify that it isn't
    // null straight after openDetails().
    static QListView* list(MedicationPage* page) { return page->alternativesView()->list(); }
    static D* delegate(MedicationPage* page) { return page->alternativesView()->delegate(); }

    // Scrolls to the end of the list until every alternative has come.
    static bool loadAll(MedicationPage* page)
    {
        // The scroll belongs inside the condition: rows that arrive move the end of the list
        // further down, so a single scroll could stop short of the total. qWaitFor repeats it
        // until the counts agree and answers false on timeout.
        return QTest::qWaitFor([page] {
            list(page)->scrollToBottom();
            return page->alternatives().size() == page->alternativesTotal();
        });
    }

    QString openedName() const
    {
        // An empty answer means that no details page is on top or that it did not load in time.
        // The record is read only after Loaded, when there is one.
        auto* details = qobject_cast<MedicationPage*>(stack()->topPage());
        if (!details || !QTest::qWaitFor([details] { return details->state() == MedicationPage::State::Loaded; }))
            return QString();
        return details->record()->name.value_or(QString());
    }

private slots:
    void initTestCase() { startup::configureApplication(*qApp); }

    void init()
    {
        QVERIFY(startServices());
        // Seeded before the window shows, so the first start imports nothing.
        QList<MedicineModel> catalogueRows{med("Panadol", "20", "paracetamol", 500)};
        // Names and prices share one index across both tables: 0 to 29 go to druglist with
        // original ids 1000 to 1029, 30 to 33 to custom_druglist.
        const QStringList names = paracetamolNames();
        for (int i = 0; i < 30; ++i)
            catalogueRows << med(names[i], paracetamolPrice(i), "paracetamol", 1000 + i);
        // A different active ingredient: if it were matched as well, the total would be 35 instead
        // of 34.
        catalogueRows << med("Brufen", "20", "ibuprofen", 2000);
        QCOMPARE(testdb::insertMedicines("druglist", catalogueRows), QString());
        QList<MedicineModel> own;
        for (int i = 30; i < 34; ++i)
            own << med(names[i], paracetamolPrice(i), "paracetamol", 0);
        QCOMPARE(testdb::insertMedicines("custom_druglist", own), QString());
        QVERIFY(openDashboard());
    }

    void cleanup() { closeAll(); }

    void everyAlternativeCheapestFirst()
    {
        MedicationPage* page = openDetails("Panadol");
        QVERIFY(page && page->alternativesView());
        // Twelve at once, and the badge counts them all.
        QCOMPARE(list(page)->model()->rowCount(), 12);
        QCOMPARE(page->alternativesTotal(), 34);
        QCOMPARE(page->findChild<QLabel*>("alternativesCount")->text(), QStringLiteral("34"));
        QVERIFY(loadAll(page));
        QCOMPARE(list(page)->model()->rowCount(), 34);

        QStringList shown = namesOf(page->alternatives());
        // Compared as numbers, because as text "14.25" would come before "3.00".
        QList<double> prices;
        for (const MedicineModel& m : page->alternatives())
            prices << numtext::priceValue(m.price);
        // Checked before shown is sorted, so that a failure prints the names in the order the page
        // listed them.
        QVERIFY2(std::is_sorted(prices.begin(), prices.end()), qPrintable(shown.join(", ")));
        shown.sort();
        // With both sides sorted, a name that one batch repeated and another left out shows as a
        // difference, which a row count of 34 could hide.
        QStringList expected = paracetamolNames();
        expected.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(page->findChild<QLabel*>("alternativesCount")->text(), QStringLiteral("34"));
    }

    void orderByName()
    {
        MedicationPage* page = openDetails("Panadol");
        QVERIFY(page && page->alternativesView());
        QComboBox* order = page->alternativesView()->orderBox();
        QVERIFY(order);
        QCOMPARE(order->currentText(), QStringLiteral("الأرخص أولاً"));
        // The spy has to exist before the choice changes. QSignalSpy::wait() counts signals that
        // arrive while it waits, so orderShown must come from the event loop after
        // setCurrentIndex() has returned.
        QSignalSpy shown(page->alternativesView(), &AlternativesView::orderShown);
        order->setCurrentIndex(order->findText(QStringLiteral("حسب الاسم")));
        QVERIFY(shown.wait());
        // The new order begins with its own first twelve rows, so the list is scrolled to its end
        // again before the names are compared.
        QCOMPARE(list(page)->model()->rowCount(), 12);
        QVERIFY(loadAll(page));
        QStringList expected = paracetamolNames();
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(namesOf(page->alternatives()), expected);

        // Back to the prices: the cheapest first again.
        order->setCurrentIndex(order->findText(QStringLiteral("الأرخص أولاً")));
        // This wait() needs a fresh signal; the one already recorded for the name order doesn't
        // satisfy it.
        QVERIFY(shown.wait());
        QVERIFY(loadAll(page));
        QList<double> prices;
        for (const MedicineModel& m : page->alternatives())
            prices << numtext::priceValue(m.price);
        QVERIFY(std::is_sorted(prices.begin(), prices.end()));
    }

    void priceDifference_data()
    {
        // The first two columns are price texts as stored, "text" is the line expected on the
        // card, and "kind" is an int because that is how the model's role is read below.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("alternative");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        const int cheaper = int(D::Difference::Cheaper);
        const int dearer = int(D::Difference::Dearer);
        const int same = int(D::Difference::Same);
        const int unknown = int(D::Difference::Unknown);
        // 40 - 27.5 = 12.5, written with two decimals and without a sign; the wording says which
        // of the two is cheaper.
        QTest::newRow("cheaper") << "40"
                                 << "27.5" << QStringLiteral("أرخص بـ 12.50 جنيه") << cheaper;
        QTest::newRow("dearer") << "10"
                                << "13" << QStringLiteral("أغلى بـ 3.00 جنيه") << dearer;
        QTest::newRow("same, written otherwise") << "10"
                                                 << " 10.00 " << QStringLiteral("بنفس السعر") << same;
        // 0.004 rounds to 0.00 at two decimals, so the kind has to be Same too, not Dearer by an
        // amount of zero.
        QTest::newRow("under half a piastre is the same") << "10"
                                                          << "10.004" << QStringLiteral("بنفس السعر") << same;
        // 10.125 has an exact binary form, so the difference is a true half, 0.125. It becomes
        // 0.13, where rounding to even would give 0.12.
        QTest::newRow("an exact half goes up") << "10"
                                               << "10.125" << QStringLiteral("أغلى بـ 0.13 جنيه") << dearer;
        // Without a number on either side there is nothing to compare, so this row and the next
        // expect no text and the kind Unknown.
        QTest::newRow("no price of its own") << "10"
                                             << "n/a" << QString() << unknown;
        QTest::newRow("the opened one has no price") << ""
                                                     << "10" << QString() << unknown;
    }

    void priceDifference()
    {
        QFETCH(QString, opened);
        QFETCH(QString, alternative);
        QFETCH(QString, text);
        // init() seeds no medicine with this ingredient, so "Other" is the sole alternative and
        // row 0 is the card under test.
        QCOMPARE(testdb::insertMedicines("druglist", {med("Subject", opened, "ketoprofen", 3000),
                                                      med("Other", alternative, "ketoprofen", 3001)}),
                 QString());
        MedicationPage* page = openDetails("Subject");
        QVERIFY(page && page->alternativesView());
        const QModelIndex card = list(page)->model()->index(0, 0);
        QCOMPARE(card.data(D::DifferenceRole).toString(), text);
        QTEST(card.data(D::DifferenceKindRole).toInt(), "kind");
        // Painted on the card, and read with it.
        const QList<D::Line> lines = D::layout(card, QRect(0, 0, 380, 400));
        // layout() works from the index and a rectangle, so nothing has to be painted for this
        // check. A line for the difference must exist exactly when there is a text for it.
        const bool painted =
            std::any_of(lines.begin(), lines.end(), [](const D::Line& l) { return l.role == D::DifferenceRole; });
        QCOMPARE(painted, !text.isEmpty());
        QVERIFY(card.data(Qt::AccessibleDescriptionRole).toString().contains(text));
    }

    void opensTheAlternative_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Enter of the keypad") << "keypad";
    }

    void opensTheAlternative()
    {
        QFETCH(QString, how);
        MedicationPage* page = openDetails("Panadol");
        QVERIFY(page && page->alternativesView());
        QListView* view = list(page);
        // Row 1 is the second cheapest, "Para 27" at 4.00. Its name is taken now, before another
        // page comes on top.
        const QModelIndex second = view->model()->index(1, 0);
        const QString name = page->alternatives().at(1).name.value_or(QString());
        if (how == "click") {
            // cardRect() is waited for because a click worked out from an empty rectangle would
            // miss the card.
            QTRY_VERIFY(!delegate(page)->cardRect(view, second).isEmpty());
            // On the card's names, away from its button.
            const QRect card = delegate(page)->cardRect(view, second);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, card.topLeft() + QPoint(24, 16));
        } else {
            // The keys go to the list, so it must hold the focus. Focusing can choose a current
            // card by itself, hence the wanted one is made current afterwards.
            view->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(view->hasFocus());
            view->setCurrentIndex(second);
            // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter with
            // KeypadModifier; both have to open the card.
            QTest::keyClick(view, how == "keypad" ? Qt::Key_Enter : Qt::Key_Return,
                            how == "keypad" ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(openedName(), name);
        QCOMPARE(stack()->depth(), 2);
        // Its own alternatives leave it out and show the first medicine among them.
        auto* opened = qobject_cast<MedicationPage*>(stack()->topPage());
        // The first medicine costs 20 and 14 of the others cost less, so it stands beyond the
        // first twelve rows and is found only once the rest has come.
        QVERIFY(loadAll(opened));
        QVERIFY(!namesOf(opened->alternatives()).contains(name));
        QVERIFY(namesOf(opened->alternatives()).contains("Panadol"));
        // Back comes to the first medicine's details.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(stack()->depth(), 1);
        QCOMPARE(openedName(), QStringLiteral("Panadol"));
    }

    void addsTheAlternativeToTheInvoice_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("from"); // the dashboard page the details were opened over
        QTest::newRow("its button, over the quick search") << false << 0;
        QTest::newRow("Ctrl+Enter, over the quick search") << true << 0;
        QTest::newRow("its button, over the uses") << false << 5;
    }

    void addsTheAlternativeToTheInvoice()
    {
        QFETCH(bool, byKey);
        QFETCH(int, from);
        // Starting from another dashboard page shows that adding switches to the calculator from
        // there as well.
        _dashboard->selectPage(from);
        MedicationPage* page = openDetails("Panadol");
        QVERIFY(page && page->alternativesView());
        QListView* view = list(page);
        const QModelIndex third = view->model()->index(2, 0);
        // A copy, because the details page has left the stack by the time the invoice is compared.
        // Row 2 is "Para 17" at 5.50.
        const MedicineModel chosen = page->alternatives().at(2);
        QCOMPARE(third.data(D::AddRole).toString(), QStringLiteral("أضف للفاتورة"));
        if (byKey) {
            view->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(view->hasFocus());
            view->setCurrentIndex(third);
            QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
        } else {
            // The click is aimed at the button's own rectangle, since one elsewhere on the card
            // opens the details instead.
            QTRY_VERIFY(!delegate(page)->addButtonRect(view, third).isEmpty());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              delegate(page)->addButtonRect(view, third).center());
        }
        // The calculator shows the invoice with the alternative as its line.
        QTRY_COMPARE(stack()->depth(), 0);
        QCOMPARE(_dashboard->selectedIndex(), 2);
        auto* calculator = qobject_cast<CalculatePage*>(_dashboard->currentPage());
        QVERIFY(calculator);
        QCOMPARE(calculator->items().size(), 1);
        QCOMPARE(calculator->items().first().name, chosen.name.value_or(QString()));
        QCOMPARE(calculator->items().first().price, numtext::priceValue(chosen.price));
    }

    void keysAndNamesForScreenReaders()
    {
        MedicationPage* page = openDetails("Panadol");
        QVERIFY(page && page->alternativesView());
        QListView* view = list(page);
        QVERIFY(view->focusPolicy() & Qt::TabFocus);
        QCOMPARE(view->accessibleName(), QStringLiteral("بدائل ومثائل دوائية متطابقة"));
        QCOMPARE(page->alternativesView()->orderBox()->accessibleName(), QStringLiteral("ترتيب البدائل"));

        // A card is named after its medicine and read with its price, its difference and its keys.
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        // Focus alone has to give the list a current card, as focusChild() below is expected to
        // answer that card.
        QTRY_VERIFY(view->currentIndex().isValid());
        QAccessibleInterface* listReader = QAccessible::queryAccessibleInterface(view);
        QVERIFY(listReader);
        QAccessibleInterface* focused = listReader->focusChild();
        QVERIFY(focused);
        const MedicineModel& first = page->alternatives().first();
        // Just the start is compared, since the card's name may carry more after the medicine's
        // name.
        QVERIFY2(focused->text(QAccessible::Name).startsWith(first.name.value_or(QString())),
                 qPrintable(focused->text(QAccessible::Name)));
        const QString description = focused->text(QAccessible::Description);
        // The first card costs 3.00 against the opened medicine's 20, so the "cheaper by" text
        // must be part of its description.
        QVERIFY2(description.contains(QStringLiteral("أرخص بـ ")), qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("Ctrl+Enter")), qPrintable(description));

        // The F1 sheet lists the page's keys.
        QStringList keys;
        for (const shortcuthelp::Entry& entry : shortcuthelp::pageShortcuts(view))
            keys << entry.keys;
        QCOMPARE(keys, (QStringList{"Enter", "Ctrl+Enter"}));
    }
};

// The Q_OBJECT class is defined in this source file, so the generated .moc has to be included
// after it; without that the meta-object is missing at link time.
QTEST_MAIN(TestAlternativesView)
#include "tst_alternatives_view.moc"
