// The quick search page read as people type: folded matches after the exact ones, Arabic-Indic
// digits in a barcode, and the other keyboard layout's reading with its chip, all typed with key
// events into the real field of the real dashboard.
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "kit/gui/dashboard_fixture.h"
#include "pages/search/quick_search_page.h"
#include "ui/cards/result_card.h"
#include "ui/text/layout_reading_chip.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

using namespace vantel;

namespace {

MedicineModel medicine(const QString& name, qint64 sold, const QString& arabic = QString(),
                       const QString& barcode = QString())
{
    MedicineModel m = testdb::medicine(name, sold, arabic, barcode);
    m.original_id = 1;
    m.price = "10";
    return m;
}

// Types `text` into the focused field key by key (QTest::keyClicks knows only ASCII keys): each
// character as the text of a key event, as a keyboard layout sends it.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestQuickSearchFolding : public QObject, DashboardFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedSpellingsFindFoldedRowsAfterExactOnes_data();
    void typedSpellingsFindFoldedRowsAfterExactOnes();
    void otherLayoutReadingShowsItsChip();

private:
    void showDashboard();
    QuickSearchPage* page() const { return _dashboard->quickSearchPage(); }
    QLineEdit* field() const { return page()->searchField(); }
    QString label(const QString& objectName) const;
    QStringList shownNames() const;
    bool chipShown() const { return page()->readingChip()->isVisible(); }
};

void TestQuickSearchFolding::initTestCase()
{
    qputenv("TZ", "UTC");
    startup::configureApplication(*qApp);
}

void TestQuickSearchFolding::init()
{
    QVERIFY(startServices(QStringLiteral("G-TEST")));
    QCOMPARE(testdb::insertMedicines("druglist", {medicine("Aspirin Hamza", 90, "أسبرين"),
                                                  medicine("Aspirin Plain", 20, "اسبرين بروتكت"),
                                                  medicine("Cold Taa", 40, "كولدة"), medicine("Cold Haa", 10, "كولده"),
                                                  medicine("Paracetamol", 30, "باراسيتامول", "6221234"),
                                                  medicine("Panadol", 50, "بانادول")}),
             QString());
}

void TestQuickSearchFolding::cleanup() { closeAll(); }

void TestQuickSearchFolding::showDashboard() { QVERIFY(openDashboard()); }

QString TestQuickSearchFolding::label(const QString& objectName) const
{
    auto* l = page()->findChild<QLabel*>(objectName);
    return l ? l->text() : QStringLiteral("<no %1>").arg(objectName);
}

QStringList TestQuickSearchFolding::shownNames() const
{
    QStringList out;
    for (int row = 0; row < page()->resultsModel()->rowCount(); ++row)
        out << page()->resultsModel()->record(row).name.value_or(QString());
    return out;
}

void TestQuickSearchFolding::typedSpellingsFindFoldedRowsAfterExactOnes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("plain alef: exact first, hamza after though better sold")
        << "اسبرين" << QStringList{"Aspirin Plain", "Aspirin Hamza"};
    QTest::newRow("hamza typed") << "أسبرين" << QStringList{"Aspirin Hamza", "Aspirin Plain"};
    QTest::newRow("haa for taa marbuta") << "كولده" << QStringList{"Cold Haa", "Cold Taa"};
    QTest::newRow("Arabic-Indic digits of a barcode") << "٦٢٢١٢٣٤" << QStringList{"Paracetamol"};
    QTest::newRow("Eastern Arabic digits of a barcode") << "۶۲۲۱۲۳۴" << QStringList{"Paracetamol"};
}

void TestQuickSearchFolding::typedSpellingsFindFoldedRowsAfterExactOnes()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    showDashboard();
    field()->setFocus();
    typeText(field(), typed);
    QTRY_COMPARE(shownNames(), shown);
    QCOMPARE(label("matchChip"), QStringLiteral("مطابق: %1 صنف").arg(shown.size()));
    QVERIFY(!chipShown());
}

void TestQuickSearchFolding::otherLayoutReadingShowsItsChip()
{
    showDashboard();
    QVERIFY(!chipShown());
    field()->setFocus();
    // "paracetamol" typed while the Arabic layout is on.
    typeText(field(), QStringLiteral("حشقشؤثفشةخم"));
    QTRY_COMPARE(shownNames(), QStringList{"Paracetamol"});
    QVERIFY(chipShown());
    QPushButton* chip = page()->readingChip()->button();
    QCOMPARE(chip->text(), QStringLiteral("بحث عن: paracetamol"));
    QCOMPARE(field()->text(), QStringLiteral("حشقشؤثفشةخم"));
    QCOMPARE(label("matchChip"), QStringLiteral("مطابق: 1 صنف"));

    // One click returns to the text as typed, which finds nothing.
    QTest::mouseClick(chip, Qt::LeftButton);
    QTRY_VERIFY(!chipShown());
    QTRY_COMPARE(label("matchChip"), QStringLiteral("مطابق: 0 صنف"));
    QVERIFY(shownNames().isEmpty());
    QCOMPARE(label("emptyResultsLabel"), QStringLiteral("لا توجد نتائج مطابقة."));
    QCOMPARE(field()->text(), QStringLiteral("حشقشؤثفشةخم"));

    // The next keystroke searches with the reading again: an Arabic name on the Latin layout.
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field(), QStringLiteral("fhkh"));
    QTRY_COMPARE(shownNames(), QStringList{"Panadol"});
    QVERIFY(chipShown());
    QCOMPARE(chip->text(), QStringLiteral("بحث عن: بانا"));

    // A text that finds rows as typed shows no chip.
    QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field(), QStringLiteral("par"));
    QTRY_COMPARE(shownNames(), QStringList{"Paracetamol"});
    QVERIFY(!chipShown());
}

QTEST_MAIN(TestQuickSearchFolding)
#include "tst_quick_search_folding.moc"
