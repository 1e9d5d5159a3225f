// The quick search at the counter, by keyboard and scanner alone: Down into the cards, Up and
// Down through them, Enter opening the details and Esc or Alt+Left coming back, Enter on a text
// that found one medicine, Esc emptying the field, and a scan wherever the focus is.
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "kit/core/database_gate.h"
#include "kit/gui/dashboard_fixture.h"
#include "pages/search/medication_page.h"
#include "pages/search/quick_search_page.h"
#include "pages/search/quick_search_state.h"
#include "ui/input/scanner_detector.h"
#include "ui/parts/page_stack.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <memory>
#include <optional>

using namespace vantel;

namespace {

// The three sales figures the tests seed for "Alpha" fall from 30 to 10, and the tests expect the
// cards in that order. No Arabic name is passed, so matches come from the Latin name or the
// barcode. `original_id` stays apart from `id`: drug 2 gets 102.
MedicineModel drug(const QString& name, qint64 id, qint64 soldTimes, const QString& barcode)
{
    MedicineModel m = testdb::medicine(name, soldTimes, QString(), barcode);
    m.id = id;
    m.original_id = 100 + id;
    return m;
}

// The target is looked up at each call, so once a key has moved the focus, the next press goes to
// the new widget: the field, the cards or the details page.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

} // namespace

// Each test gets a new dashboard over the same four medicines and works it through key events. The
// scanner's clock is replaced by `_now`, so the gap a helper puts between keys tells typing from
// scanning, not the speed of the machine: `type()` leaves 300 between keys, `scan()` leaves 6.
// Both change the search, so the database has to settle before cards or pages are checked.
class TestQuickSearchKeys : public QObject, DashboardFixture
{
    Q_OBJECT

private:
    // Read by the scanner through the clock set in `init()`. Only `type()` and `scan()` advance
    // it; `press()` alone leaves it where it stands.
    qint64 _now = 1000;

    QuickSearchPage* page() const { return _dashboard->quickSearchPage(); }
    QLineEdit* field() const { return page()->searchField(); }
    QListView* results() const { return page()->resultsView(); }
    int cards() const { return results()->model()->rowCount(); }
    PageStack* stack() const { return _app->pageStack(); }
    // The name of the medicine whose details are on top, "" when none are.
    QString openedName() const
    {
        // The cast gives null for any other page, which ends in "". A details page that doesn't
        // load in time gives "" as well, so the caller's comparison fails instead of reading a
        // record that isn't there.
        auto* details = qobject_cast<MedicationPage*>(stack()->topPage());
        if (!details || !QTest::qWaitFor([details] { return details->state() == MedicationPage::State::Loaded; }))
            return QString();
        return details->record()->name.value_or(QString());
    }

    // Types by hand (too slow to be a scan) and waits for the cards.
    [[nodiscard]] bool type(const QString& text)
    {
        // Failures leave as false for the caller's QVERIFY, because QVERIFY itself ends a function
        // with a plain return, which one returning bool can't use.
        field()->setFocus();
        if (!QTest::qWaitFor([this] { return field()->hasFocus(); }))
            return false;
        for (const QChar c : text) {
            // The clock moves before the key is sent, so the first key also stands clear of
            // whatever came before. Five letters take it from 1000 to 2500.
            _now += 300;
            // Only Latin-1 text can be typed this way; other characters would turn into a null
            // character.
            QTest::keyClick(field(), c.toLatin1());
        }
        return testdb::settle();
    }

    // Takes digits only. A code of 13 digits and its Return span 13 gaps of 6, so 78 from first
    // key to last.
    void scan(const QString& code)
    {
        for (const QChar c : code) {
            _now += 6;
            // The key code comes from the digit's value and the text keeps the character itself:
            // "٢" is sent as Key_2 with the text "٢", as an Arabic layout would do.
            QKeyEvent keyPress(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(QApplication::focusWidget(), &keyPress);
        }
        _now += 6;
        press(Qt::Key_Return);
    }

private slots:
    void initTestCase() { startup::configureApplication(*qApp); }

    void init()
    {
        QVERIFY(startServices(QStringLiteral("G-TEST")));
        // Seeded before the window shows, so the first start imports nothing.
        QCOMPARE(testdb::insertMedicines(
                     "druglist", {drug("Alpha one", 1, 30, "6220000000011"), drug("Alpha two", 2, 20, "6220000000022"),
                                  drug("Alpha three", 3, 10, "6220000000033"), drug("Beta", 4, 5, "777")}),
                 QString());
        // The clock is set on each newly opened page, starting from 1000 again. The lambda reads
        // `_now` through `this`, so later steps of the helpers are seen.
        QVERIFY(openDashboard([this] {
            _now = 1000;
            page()->scanner()->setClock([this] { return _now; });
        }));
    }

    void cleanup() { closeAll(); }

    void cardsByKeyboardAndBack_data()
    {
        // The moves start from row 0, and "alpha" gives rows 0 to 2.
        QTest::addColumn<QList<int>>("moves"); // after the Down that enters the cards
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("backKey");
        QTest::addColumn<int>("backModifiers");
        QTest::newRow("first card, Esc back") << QList<int>{} << "Alpha one" << int(Qt::Key_Escape) << 0;
        QTest::newRow("second card, Alt+Left back")
            << QList<int>{Qt::Key_Down} << "Alpha two" << int(Qt::Key_Left) << int(Qt::AltModifier);
        // Rows 0, 1, 2, then back to 1.
        QTest::newRow("down and up again")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << "Alpha two" << int(Qt::Key_Escape) << 0;
        // Rows 0, 1, 2, and the third Down stays on 2 without wrapping to the first card.
        QTest::newRow("past the last") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "Alpha three"
                                       << int(Qt::Key_Escape) << 0;
    }

    void cardsByKeyboardAndBack()
    {
        QFETCH(QList<int>, moves);
        QFETCH(QString, opened);
        QFETCH(int, backKey);
        QFETCH(int, backModifiers);
        QVERIFY(type(QStringLiteral("alpha")));
        QCOMPARE(cards(), 3);
        press(Qt::Key_Down);
        QVERIFY(results()->hasFocus());
        QCOMPARE(results()->currentIndex().row(), 0);
        for (int key : moves)
            press(Qt::Key(key));
        press(Qt::Key_Return);
        QCOMPARE(stack()->depth(), 1);
        QCOMPARE(openedName(), opened);

        // The back key goes to the focused widget, so it must wait until the focus is inside the
        // opened page; sent earlier it could still reach the search. Looking from the page's
        // parent also accepts focus in a widget beside the page.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    stack()->topPage()->parentWidget()->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key(backKey), Qt::KeyboardModifiers(backModifiers));
        QCOMPARE(stack()->depth(), 0);
        QCOMPARE(field()->text(), QStringLiteral("alpha")); // the search is as it was
        QCOMPARE(cards(), 3);
    }

    // Down twice reaches row 1 and the first Up row 0, still among the cards. Only an Up pressed
    // on row 0 leaves them.
    void upFromTheFirstCardReturnsToTheField()
    {
        QVERIFY(type(QStringLiteral("alpha")));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Up);
        QVERIFY(results()->hasFocus());
        press(Qt::Key_Up);
        QVERIFY(field()->hasFocus());
        QCOMPARE(stack()->depth(), 0);
    }

    void downWithoutCardsStaysInTheField()
    {
        QVERIFY(type(QStringLiteral("zzz")));
        QCOMPARE(cards(), 0);
        press(Qt::Key_Down);
        QVERIFY(field()->hasFocus());
    }

    void enterOnTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened"); // "" = stays on the search
        // "alpha th" would be the third medicine, so these eight characters leave only one.
        QTest::newRow("exactly one found") << "alpha tw"
                                           << "Alpha two";
        // Typed with 300 between the keys, so it opens through the text search and not as a scan.
        QTest::newRow("a barcode typed by hand") << "777"
                                                 << "Beta";
        QTest::newRow("three found") << "alpha"
                                     << "";
        QTest::newRow("none found") << "gamma"
                                    << "";
    }

    void enterOnTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        QVERIFY(type(text));
        press(Qt::Key_Return);
        // No wait is needed here: `type()` has already settled the search, so Enter acts on a
        // known number of cards.
        QCOMPARE(stack()->depth(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(openedName(), opened);
        else
            QCOMPARE(field()->text(), text);
    }

    // Enter pressed while the answer is held back must be remembered and acted on when the answer
    // comes. The keys are sent directly because `type()` ends by waiting for the database, which
    // the closed gate holds up.
    void enterBeforeTheAnswerWaitsForIt()
    {
        field()->setFocus();
        QTRY_VERIFY(field()->hasFocus());
        DatabaseGate gate;
        QTest::keyClicks(field(), QStringLiteral("beta"));
        press(Qt::Key_Return);
        QCOMPARE(stack()->depth(), 0);
        gate.open();
        QVERIFY(testdb::settle());
        QCOMPARE(stack()->depth(), 1);
        QCOMPARE(openedName(), QStringLiteral("Beta"));
    }

    void escEmptiesTheField_data()
    {
        QTest::addColumn<bool>("onTheCards");
        QTest::newRow("in the field") << false;
        QTest::newRow("on the cards") << true;
    }

    // From the cards, one Esc has to do both: empty the search and bring the focus back to the
    // field.
    void escEmptiesTheField()
    {
        QFETCH(bool, onTheCards);
        QVERIFY(type(QStringLiteral("alpha")));
        if (onTheCards)
            press(Qt::Key_Down);
        press(Qt::Key_Escape);
        QCOMPARE(field()->text(), QString());
        // The field and the state each hold the text, so both are checked; a field emptied alone
        // would leave the old search alive.
        QCOMPARE(_dashboard->quickSearchState()->text(), QString());
        QCOMPARE(cards(), 0);
        QVERIFY(field()->hasFocus());
    }

    void scanOpensTheOnlyMatchWhereverTheFocusIs_data()
    {
        QTest::addColumn<bool>("onTheCards");
        QTest::addColumn<QString>("code");
        QTest::newRow("focus in the field") << false << "6220000000022";
        QTest::newRow("focus on a card") << true << "6220000000022";
        // The same code as in the rows above, so the same medicine must open.
        QTest::newRow("focus on a card, Arabic-Indic digits") << true << QStringLiteral("٦٢٢٠٠٠٠٠٠٠٠٢٢");
    }

    // "alpha" is typed first so that a scan that merely added to the text would find nothing, and
    // so that there are cards to hold the focus.
    void scanOpensTheOnlyMatchWhereverTheFocusIs()
    {
        QFETCH(bool, onTheCards);
        QFETCH(QString, code);
        QVERIFY(type(QStringLiteral("alpha")));
        if (onTheCards) {
            press(Qt::Key_Down);
            QVERIFY(results()->hasFocus());
        }
        scan(code);
        QVERIFY(testdb::settle());
        QCOMPARE(stack()->depth(), 1);
        QCOMPARE(openedName(), QStringLiteral("Alpha two"));
        // Back on the search: the scanned code replaced what had been typed.
        press(Qt::Key_Escape);
        QCOMPARE(stack()->depth(), 0);
        // Plain digits are expected for the Arabic-Indic row too, so the scanned text is converted
        // before it reaches the field.
        QCOMPARE(field()->text(), QStringLiteral("6220000000022"));
    }
};

// The tests need widgets and focus, hence a full QApplication. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestQuickSearchKeys)
#include "tst_quick_search_keys.moc"
