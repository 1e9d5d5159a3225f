// The medicine details page over a real database and a local price service: the record read
// from the table its original_id names, the three states, prices and detail rows, which
// alternatives are listed and how they come page by page, picture addresses, and answers that
// come too late. (tst_alternatives_view: the alternatives over the dashboard.)
#include "app/startup.h"
#include "data/db/statement.h"
#include "kit/core/database_gate.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_profile.h"
#include "kit/fake_service/fake_price_service.h"
#include "kit/gui/page_fixture.h"
#include "pages/search/alternatives/alternative_card_delegate.h"
#include "pages/search/medication_page.h"
#include "services/price_service.h"
#include "ui/parts/page_stack.h"
#include "ui/text/text_sheet.h"
#include "ui/views/picture_box.h"
#include "ui/views/price_chart.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <optional>

using namespace vantel;

namespace {

// Test rows are written as positional aggregates, so the order of these fields matters: moving one
// would shift values in the tests, often without a compile error. {} leaves a column absent, which
// differs from QString(""), a value that is present and empty. For example {1, 7, "A", {}, "x",
// "12.5", {}, 3} has no Arabic name and no old price, and has 3 units.
struct Med
{
    std::optional<qint64> id{};
    std::optional<qint64> originalId{};
    std::optional<QString> name{};
    std::optional<QString> arabic{};
    std::optional<QString> active{};
    std::optional<QString> price{};
    std::optional<QString> oldprice{};
    std::optional<qint64> units{};
    std::optional<qint64> soldTimes{};
    std::optional<QString> company{};
    std::optional<QString> img{};
};

MedicineModel record(const Med& m)
{
    // Copies just the columns that Med has. Dosage form, barcode, uses and description stay absent
    // unless a test sets them on the result, as openFilled() does.
    MedicineModel r;
    r.id = m.id;
    r.original_id = m.originalId;
    r.name = m.name;
    r.arabic = m.arabic;
    r.active = m.active;
    r.price = m.price;
    r.oldprice = m.oldprice;
    r.units = m.units;
    r.sold_times = m.soldTimes;
    r.company = m.company;
    r.img = m.img;
    return r;
}

// Inserts one row and answers its id.
qint64 insert(const QString& table, const Med& m)
{
    // An error is logged and not asserted, because QVERIFY can't be used in a function that
    // answers a value. The test then fails where it uses the row.
    const QString error = testdb::insertMedicines(table, {record(m)});
    if (!error.isEmpty())
        qWarning() << "insert failed:" << error;
    // The highest id is the new row's as long as no test gives an explicit id below one already in
    // the table. The table name is joined into the statement because SQL can't bind an identifier
    // as a parameter.
    return testdb::scalar(QStringLiteral("SELECT MAX(id) FROM ") + table);
}

// A text of the page by name: a label's, or one a sheet paints.
std::optional<TextSheet::Text> shownText(const QWidget* page, const QString& name)
{
    // A label is looked for first. Its text and font are put into the struct that sheets use, so
    // callers needn't know which of the two shows the text; the colour is left at its default.
    if (const auto* label = page->findChild<QLabel*>(name))
        return TextSheet::Text{name, label->text(), label->font(), QColor()};
    for (const TextSheet* sheet : page->findChildren<TextSheet*>()) {
        // A negative index means that this sheet doesn't have the name, and the search goes on
        // with the next sheet.
        if (const int index = sheet->indexOf(name); index >= 0)
            return sheet->textAt(index);
    }
    return std::nullopt;
}

QString labelText(const QWidget* page, const QString& name)
{
    // A missing text answers "<no ...>" with its name filled in, so it can't pass for one that is
    // there but empty, such as specValue0 in fallbackTextsForAbsentFields().
    const std::optional<TextSheet::Text> text = shownText(page, name);
    return text ? text->text : QStringLiteral("<no %1>").arg(name);
}

// The sheet that paints the text `name`, and the text's index in it.
std::pair<TextSheet*, int> sheetOf(const QWidget* page, const QString& name)
{
    // Looks through painted sheets and not labels, and hands out a non-const pointer because the
    // callers send mouse and key events to the sheet.
    for (TextSheet* sheet : page->findChildren<TextSheet*>()) {
        if (const int index = sheet->indexOf(name); index >= 0)
            return {sheet, index};
    }
    return {nullptr, -1};
}

// The cards the alternatives list shows (one item each); 0 without the list.
int alternativeCardCount(const MedicationPage* page)
{
    const auto* list = page->findChild<QListView*>("alternativesList");
    return list && list->model() ? list->model()->rowCount() : 0;
}

// Sorted, so that a test can say which medicines are listed without depending on their order. A
// test of the order has to read page->alternatives() itself.
QStringList alternativeNames(const MedicationPage* page)
{
    QStringList names;
    for (const MedicineModel& a : page->alternatives())
        names.append(a.name.value_or(QString()));
    names.sort();
    return names;
}

} // namespace

// A profile, a local price service and a window are made for each test function and taken down
// after it. The tests depend on that: some expect the first inserted row to get id 1, others
// compare the service's whole list of requests.
class TestMedicationPage : public QObject, PageFixture<>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsTheTableThatOriginalIdNames_data();
    void readsTheTableThatOriginalIdNames();
    void druglistRowWithoutOriginalIdShowsThatRow();
    void loadingShowsOnlyTheProgressIndicator();
    void notFoundState();
    void fallbackTextsForAbsentFields();
    void prices_data();
    void prices();
    void alternativesOfACatalogueRecord();
    void alternativesOfACustomRecord();
    void emptyOrAbsentActiveHasNoAlternatives_data();
    void emptyOrAbsentActiveHasNoAlternatives();
    void alternativesComeTwelveAtATime();
    void alternativeCards();
    void detailsStandBeforeAlternativesInReadingOrder();
    void pictureAddress_data();
    void pictureAddress();
    void largePictureIsKeptAtTheSizeItIsShown();
    void pictureIsNamedAfterTheMedicine_data();
    void pictureIsNamedAfterTheMedicine();
    void answerAfterCloseIsDropped();
    void failedStatementShowsErrorWithWayBack();
    void priceHistoryShowsItsChartAndChanges_data();
    void priceHistoryShowsItsChartAndChanges();
    void paintedTextsReachScreenReaders();
    void valuesAreSelectedAndCopied_data();
    void valuesAreSelectedAndCopied();
    void doubleClickSelectsAWord();
    void aLineBreakInAValueStartsANewLine();

private:
    // Doesn't wait: the page comes back while it is still loading, and each test waits for the
    // state it expects.
    MedicationPage* open(qint64 id, qint64 originalId);
    // A loaded page of a medicine with every field filled.
    MedicationPage* openFilled();

    // Held in an optional and a unique_ptr so that init() and cleanup() can create and destroy
    // them around each test function, in an order of their choosing.
    std::optional<TestProfile> _profile;
    std::unique_ptr<FakePriceService> _service;
};

void TestMedicationPage::initTestCase()
{
    // Set before the application is configured, so that dates and times don't depend on the zone
    // of the machine that runs the tests.
    qputenv("TZ", "UTC");
    startup::configureApplication(*qApp);
}

void TestMedicationPage::init()
{
    // The profile comes first and the window last, so that by the time a page can open, both the
    // database location and the service address are those of the test.
    _profile.emplace();
    QVERIFY(_profile->isValid());
    _service = std::make_unique<FakePriceService>();
    QVERIFY(_service->start() != 0);
    // The service must have started before its address is read, and the variable must be set
    // before a page asks for a picture; otherwise the request wouldn't reach the local service.
    qputenv("VANTEL_PRICE_SERVICE_URL", _service->baseUrl().toUtf8());
    openWindow();
    QVERIFY(showWindow());
}

void TestMedicationPage::cleanup()
{
    // The reverse of init(): the window and its pages go first, as they may still be using the
    // service and the profile's database.
    closeWindow();
    _service.reset();
    qunsetenv("VANTEL_PRICE_SERVICE_URL");
    _profile.reset();
}

MedicationPage* TestMedicationPage::open(qint64 id, qint64 originalId)
{
    // The bottom widget of the stack serves as the page the details are opened from. The stack
    // owns the opened page: popping it destroys it, so a pointer from here must not be used after
    // that.
    return MedicationPage::open(_stack->widget(0), id, originalId);
}

void TestMedicationPage::readsTheTableThatOriginalIdNames_data()
{
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("badge");
    QTest::newRow("druglist") << false << "Catalogue Panadol" << QStringLiteral("صنف أساسي بالدليل");
    QTest::newRow("custom_druglist") << true << "Shop Syrup" << QStringLiteral("صنف مخصص للمحل");
}

void TestMedicationPage::readsTheTableThatOriginalIdNames()
{
    QFETCH(bool, custom);
    QFETCH(QString, name);
    QFETCH(QString, badge);
    // Both tables hold a row with id 1; only original_id decides which one is read.
    QCOMPARE(insert("druglist", {1, 7, "Catalogue Panadol", "بنادول", "paracetamol", "12.5", {}, 3}), 1);
    QCOMPARE(insert("custom_druglist", {1, 0, "Shop Syrup", "شراب المحل", "honey", "30", {}, 1}), 1);

    // An original id of 0 selects custom_druglist; 7 selects druglist and is also that row's own
    // original_id.
    MedicationPage* page = open(1, custom ? 0 : 7);
    QVERIFY(page);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    TitleBar* bar = PageStack::titleBarOf(page);
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->title(), name);
    QCOMPARE(labelText(page, "tradeNameLabel"), name);
    QCOMPARE(labelText(page, "badgeLabel"), badge);
}

void TestMedicationPage::druglistRowWithoutOriginalIdShowsThatRow()
{
    // A catalogue row without original_id and a custom row under the same id: the picked
    // catalogue row is opened with tableOriginalId() and must be the one shown.
    const qint64 id = insert("druglist", {{}, {}, "No Source Id", {}, "cetirizine", "8"});
    // The twin takes the same id in the other table, so a page that read the wrong table would
    // show "Custom Twin" instead of finding nothing.
    insert("custom_druglist", {id, 0, "Custom Twin", {}, "loratadine", "9"});
    MedicineModel picked;
    picked.id = id;
    // An absent original_id is answered as -1 and not as 0, because 0 would send the page to
    // custom_druglist.
    QCOMPARE(picked.tableOriginalId(), -1);

    MedicationPage* page = open(id, picked.tableOriginalId());
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    QCOMPARE(page->record()->name, std::optional<QString>("No Source Id"));
    QCOMPARE(PageStack::titleBarOf(page)->title(), QStringLiteral("No Source Id"));
    QCOMPARE(labelText(page, "badgeLabel"), QStringLiteral("صنف أساسي بالدليل"));
}

void TestMedicationPage::loadingShowsOnlyTheProgressIndicator()
{
    const qint64 id = insert("druglist", {{}, 3, "Brufen", {}, "ibuprofen", "20"});
    // Holds the page's read back until gate.open(), so that the Loading state can be examined for
    // as long as the checks need. It has to be in place before the page opens.
    DatabaseGate gate;
    MedicationPage* page = open(id, 3);
    QCOMPARE(page->state(), MedicationPage::State::Loading);
    QVERIFY(!PageStack::titleBarOf(page)->isVisible());
    auto* busy = page->findChild<QWidget*>("loadingIndicator");
    QVERIFY(busy && busy->isVisible());
    // The details are not merely hidden while loading: no text named priceBox exists yet.
    QVERIFY(!shownText(page, "priceBox"));

    gate.open();
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    QVERIFY(PageStack::titleBarOf(page)->isVisible());
}

void TestMedicationPage::notFoundState()
{
    // No row has been inserted, so the id is missing from druglist, the table that original id 5
    // selects. The title bar still has to show, without a title, because it holds the way back.
    MedicationPage* page = open(404, 5);
    QTRY_COMPARE(page->state(), MedicationPage::State::NotFound);
    TitleBar* bar = PageStack::titleBarOf(page);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->title(), QString());
    QVERIFY(bar->backButton()->isVisible());
    QCOMPARE(labelText(page, "notFoundLabel"),
             QStringLiteral("عذراً، لم يتم العثور على بيانات هذا الصنف في قاعدة البيانات."));
    QVERIFY(page->findChild<QLabel*>("notFoundLabel")->font().bold());
}

void TestMedicationPage::fallbackTextsForAbsentFields()
{
    MedicineModel bare;
    bare.original_id = 11;
    bare.company = QString(""); // present but empty: shown empty, not "-"
    QCOMPARE(testdb::insertMedicines("druglist", {bare}), QString());
    const qint64 id = testdb::scalar("SELECT MAX(id) FROM druglist");

    MedicationPage* page = open(id, 11);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    // The title bar and the trade name label have different fallbacks for the same absent name: a
    // general Arabic heading here, an English notice below.
    QCOMPARE(PageStack::titleBarOf(page)->title(), QStringLiteral("تفاصيل الصنف الدوائي"));
    QCOMPARE(labelText(page, "arabicNameLabel"), QStringLiteral("الاسم العربي غير متوفر"));
    QCOMPARE(labelText(page, "tradeNameLabel"), QStringLiteral("English Name Unavailable"));
    QCOMPARE(labelText(page, "activeLabel"), QStringLiteral("المادة الفعالة: غير محددة"));
    // An absent price puts nothing before the suffix, which leaves the leading blank. The unit
    // price counts it as 0 and prints 0.00.
    QCOMPARE(labelText(page, "priceBox"), QStringLiteral(" LE"));
    QCOMPARE(labelText(page, "unitPriceCaption") + labelText(page, "unitPriceLabel"),
             QStringLiteral("سعر الوحدة الواحدة المفرّدة: 0.00 L.E."));
    QCOMPARE(labelText(page, "specsHeading"), QStringLiteral(" تفاصيل الدواء "));
    const QStringList labels{
        QStringLiteral("الشركة المصنعة / الموزعة"),     QStringLiteral("الشكل الدوائي (Dosage)"),
        QStringLiteral("عدد الوحدات داخل العبوة"),      QStringLiteral("رقم الباركود الدولي (Barcode)"),
        QStringLiteral("الاستخدامات الدوائية الشائعة"), QStringLiteral("تفاصيل إضافية للوصفة")};
    // Matched with the labels above by index. The company is present but empty, absent units count
    // as 1, and the other absent values show "-".
    const QStringList values{QString(), "-", QStringLiteral("1 شريط / وحدة"), "-", "-", "-"};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(labelText(page, QStringLiteral("specLabel%1").arg(i)), labels[i]);
        QCOMPARE(labelText(page, QStringLiteral("specValue%1").arg(i)), values[i]);
    }
    QVERIFY(!shownText(page, "oldPriceLabel"));
}

void TestMedicationPage::prices_data()
{
    // The first three columns are values as stored, with absent kept apart from empty; the
    // remaining four are the texts expected on the page.
    QTest::addColumn<std::optional<QString>>("price");
    QTest::addColumn<std::optional<qint64>>("units");
    QTest::addColumn<std::optional<QString>>("oldprice");
    QTest::addColumn<QString>("priceBox");
    QTest::addColumn<QString>("unitPrice");
    QTest::addColumn<QString>("oldPrice"); // "" = no old price line
    QTest::addColumn<QString>("unitsRow");

    using S = std::optional<QString>;
    using I = std::optional<qint64>;
    const QString unit = QStringLiteral("سعر الوحدة الواحدة المفرّدة: ");
    const QString old = QStringLiteral("السعر القديم: ");
    const QString packs = QStringLiteral(" شريط / وحدة");
    // 12.5 / 3 = 4.166..., shown as 4.17. Without an old price there is no line for it.
    QTest::newRow("12.5 over 3") << S("12.5") << I(3) << S() << "12.5 LE" << unit + "4.17 L.E."
                                 << ""
                                 << "3" + packs;
    // The price box shows the stored text as it is, blanks included, while the unit price is
    // worked out from the number inside it.
    QTest::newRow("blanks kept in the box") << S(" 12.5 ") << I(3) << S() << " 12.5  LE" << unit + "4.17 L.E."
                                            << ""
                                            << "3" + packs;
    // The two prices are compared as text: "10" and "10.0" are the same number, yet the old price
    // line appears. In the next row the texts are identical and the line is left out.
    QTest::newRow("old 10 against 10.0") << S("10.0") << I(1) << S("10") << "10.0 LE" << unit + "10.00 L.E."
                                         << old + "10 LE"
                                         << "1" + packs;
    QTest::newRow("old equal to price text") << S("10") << I(1) << S("10") << "10 LE" << unit + "10.00 L.E."
                                             << ""
                                             << "1" + packs;
    QTest::newRow("old empty") << S("10") << I(2) << S("") << "10 LE" << unit + "5.00 L.E."
                               << ""
                               << "2" + packs;
    // Text that is not a number still shows in the box, but counts as 0 in the division.
    QTest::newRow("not a number") << S("abc") << I(2) << S() << "abc LE" << unit + "0.00 L.E."
                                  << ""
                                  << "2" + packs;
    // The old price shows because "5" differs from the absent price. Zero units must not end in a
    // division by zero, and the units row still shows the stored 0.
    QTest::newRow("absent price, zero units") << S() << I(0) << S("5") << " LE" << unit + "0.00 L.E." << old + "5 LE"
                                              << "0" + packs;
    // A negative count is replaced by 1 for the division alone, 9 / 1 = 9.00; the units row keeps
    // showing -3.
    QTest::newRow("negative units divide by 1") << S("9") << I(-3) << S() << "9 LE" << unit + "9.00 L.E."
                                                << ""
                                                << "-3" + packs;
    // 0.125 is exact in binary, so this is a true half; it becomes 0.13 and not 0.12.
    QTest::newRow("half rounds up") << S("0.125") << I(1) << S() << "0.125 LE" << unit + "0.13 L.E."
                                    << ""
                                    << "1" + packs;
}

void TestMedicationPage::prices()
{
    QFETCH(std::optional<QString>, price);
    QFETCH(std::optional<qint64>, units);
    QFETCH(std::optional<QString>, oldprice);
    const qint64 id = insert("druglist", {{}, 2, "Priced", {}, "x", price, oldprice, units});

    MedicationPage* page = open(id, 2);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    QTEST(labelText(page, "priceBox"), "priceBox");
    // Caption and amount are two separate texts on the page, joined here because the data holds
    // the whole sentence.
    QTEST(labelText(page, "unitPriceCaption") + labelText(page, "unitPriceLabel"), "unitPrice");
    QFETCH(QString, oldPrice);
    // An absent old price line is read as an empty string, which is what "" in the data stands
    // for. Where the line exists, it must be struck through as well.
    const std::optional<TextSheet::Text> oldLabel = shownText(page, "oldPriceLabel");
    QCOMPARE(oldLabel ? oldLabel->text : QString(), oldPrice);
    QVERIFY(!oldLabel || oldLabel->font.strikeOut());
    QTEST(labelText(page, "specValue2"), "unitsRow");
}

void TestMedicationPage::alternativesOfACatalogueRecord()
{
    // The opened row itself must be left out of the list. Its id is used again below for a row in
    // the other table.
    const qint64 own = insert("druglist", {{}, 7, "Amoxil", {}, "Amoxicillin", "30"});
    insert("druglist", {{}, 8, "Emox", {}, "Amoxicillin", "25"});
    insert("druglist", {{}, {}, "Ospamox", {}, "Amoxicillin", "28"});   // no original_id: a candidate
    insert("druglist", {{}, 9, "Lower Case", {}, "amoxicillin", "20"}); // equality is case-sensitive
    insert("druglist", {{}, 10, "Other", {}, "Ampicillin", "20"});
    // The same row id in the other table is another medicine: listed.
    insert("custom_druglist", {own, 0, "Custom Same Id", {}, "Amoxicillin", "31"});
    insert("custom_druglist", {own + 100, 0, "Custom Other", {}, "Amoxicillin", "32"});

    MedicationPage* page = open(own, 7);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    // Four of the six other rows are listed; "Lower Case" and "Other" fall out because of their
    // ingredient. The badge and the number of cards have to agree with that.
    QCOMPARE(alternativeNames(page), (QStringList{"Custom Other", "Custom Same Id", "Emox", "Ospamox"}));
    QCOMPARE(labelText(page, "alternativesCount"), QStringLiteral("4"));
    QCOMPARE(alternativeCardCount(page), 4);
}

void TestMedicationPage::alternativesOfACustomRecord()
{
    insert("druglist", {{}, 7, "Amoxil", {}, "Amoxicillin", "30"});
    insert("druglist", {{}, {}, "Ospamox", {}, "Amoxicillin", "28"});
    const qint64 own = insert("custom_druglist", {{}, 0, "My Amox", {}, "Amoxicillin", "26"});
    insert("custom_druglist", {{}, 0, "My Other Amox", {}, "Amoxicillin", "27"});

    MedicationPage* page = open(own, 0);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    QCOMPARE(labelText(page, "badgeLabel"), QStringLiteral("صنف مخصص للمحل"));
    // Only the opened custom row is left out. Catalogue rows are listed with or without an
    // original_id, next to the other custom row.
    QCOMPARE(alternativeNames(page), (QStringList{"Amoxil", "My Other Amox", "Ospamox"}));
}

void TestMedicationPage::emptyOrAbsentActiveHasNoAlternatives_data()
{
    QTest::addColumn<std::optional<QString>>("active");
    QTest::addColumn<QString>("activeLine");
    // A present but empty ingredient leaves the caption with nothing after it, while an absent one
    // is described as not specified. Neither may bring up alternatives.
    QTest::newRow("empty") << std::optional<QString>("") << QStringLiteral("المادة الفعالة: ");
    QTest::newRow("absent") << std::optional<QString>() << QStringLiteral("المادة الفعالة: غير محددة");
}

void TestMedicationPage::emptyOrAbsentActiveHasNoAlternatives()
{
    QFETCH(std::optional<QString>, active);
    // Other rows with an empty active ingredient would match "active = ''" if the statement ran.
    insert("druglist", {{}, 20, "Blank A", {}, QString(""), "1"});
    insert("custom_druglist", {{}, 0, "Blank B", {}, QString(""), "1"});
    const qint64 id = insert("druglist", {{}, 21, "Subject", {}, active, "5"});

    MedicationPage* page = open(id, 21);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    QVERIFY(page->alternatives().isEmpty());
    QCOMPARE(labelText(page, "alternativesCount"), QStringLiteral("0"));
    QCOMPARE(labelText(page, "noAlternativesLabel"), QStringLiteral("لا توجد أصناف بديلة مسجلة بنفس التركيبة حالياً."));
    QTEST(labelText(page, "activeLabel"), "activeLine");
}

void TestMedicationPage::alternativesComeTwelveAtATime()
{
    // Keeps the id of "Ibu 0", the medicine that is opened. The 15 rows therefore leave 14
    // alternatives: 12 at once and 2 after scrolling.
    qint64 first = 0;
    for (int i = 0; i < 15; ++i) {
        const qint64 id = insert("druglist", {{}, 100 + i, QStringLiteral("Ibu %1").arg(i), {}, "Ibuprofen", "10"});
        if (i == 0)
            first = id;
    }
    MedicationPage* page = open(first, 100);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    QCOMPARE(page->alternatives().size(), 12);
    QCOMPARE(alternativeCardCount(page), 12);
    // The badge counts them all, loaded or not.
    QCOMPARE(labelText(page, "alternativesCount"), QStringLiteral("14"));
    // The rest as the list scrolls to its end; the same price orders them by name.
    auto* list = page->findChild<QListView*>("alternativesList");
    QVERIFY(list);
    // The comma operator scrolls before each count. The rows arrive asynchronously, so scrolling
    // once and counting straight away would not be enough.
    QTRY_VERIFY((list->scrollToBottom(), alternativeCardCount(page) == 14));
    // Collected here and not with alternativeNames(), which sorts and would hide a wrong order.
    QStringList names;
    for (const MedicineModel& a : page->alternatives())
        names.append(a.name.value_or(QString()));
    // Names are ordered as text, so "Ibu 10" comes before "Ibu 2". The order has to hold across
    // the end of the first batch, which falls after "Ibu 7".
    QCOMPARE(names, (QStringList{"Ibu 1", "Ibu 10", "Ibu 11", "Ibu 12", "Ibu 13", "Ibu 14", "Ibu 2", "Ibu 3", "Ibu 4",
                                 "Ibu 5", "Ibu 6", "Ibu 7", "Ibu 8", "Ibu 9"}));
}

void TestMedicationPage::alternativeCards()
{
    const qint64 id = insert("druglist", {{}, 1, "Subject", {}, "Ibuprofen", "40"});
    insert("druglist", {{}, 2, "Brufen", "بروفين", "Ibuprofen", "12.5", "10", 3, 5, "abbott"});
    insert("druglist", {{}, 3, {}, {}, "Ibuprofen", {}, "12.5"});            // all absent but the old price
    insert("druglist", {{}, 4, "Zero Units", {}, "Ibuprofen", "7", "7", 0}); // old = price text: hidden

    MedicationPage* page = open(id, 1);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    const auto* list = page->findChild<QListView*>("alternativesList");
    QVERIFY(list && list->model());
    // Makes sure that the loop below runs over the three cards; with an empty model its checks
    // would be passed over.
    QCOMPARE(list->model()->rowCount(), 3);

    using D = AlternativeCardDelegate;
    QStringList seen;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const auto text = [&index](D::Role role) { return index.data(role).toString(); };
        // Where the card puts its lines: left to right whatever the page's direction, the price at
        // the right of the name, the old price struck through under it, the Arabic name read right
        // to left.
        const QList<D::Line> lines = D::layout(index, QRect(0, 0, 360, 400));
        // Finds the line laid out for a role. It answers nullopt when the card leaves the line
        // out, which lets the checks tell a missing line from an empty text.
        const auto line = [&lines](D::Role role) {
            const auto it =
                std::find_if(lines.begin(), lines.end(), [role](const D::Line& l) { return l.role == role; });
            return it == lines.end() ? std::optional<D::Line>() : std::optional<D::Line>(*it);
        };
        QVERIFY(line(D::NameRole) && line(D::PriceRole));
        // A window without a calculator offers no "أضف للفاتورة".
        QVERIFY(!line(D::AddRole));
        // The price starts to the right of where the name ends, so the two can't overlap.
        QVERIFY(line(D::PriceRole)->rect.left() > line(D::NameRole)->rect.right());
        QCOMPARE(line(D::NameRole)->direction, Qt::LeftToRight);
        if (line(D::ArabicRole))
            QCOMPARE(line(D::ArabicRole)->direction, Qt::RightToLeft);
        if (const auto old = line(D::OldPriceRole)) {
            QVERIFY(old->font.strikeOut());
            QVERIFY(old->rect.top() > line(D::PriceRole)->rect.top());
        }
        // A screen reader names the card after the medicine and reads the rest with it.
        QCOMPARE(index.data(Qt::DisplayRole).toString(), text(D::NameRole));
        const QString description = index.data(Qt::AccessibleDescriptionRole).toString();
        QVERIFY2(description.contains(text(D::PriceRole)), qPrintable(description));
        QVERIFY2(text(D::OldPriceRole).isEmpty() ||
                     description.contains(QStringLiteral("السعر القديم: ") + text(D::OldPriceRole)),
                 qPrintable(description));
        // One string per card, so that a mismatch prints the whole card. "-" marks a card without
        // an old price.
        seen.append(QStringList{text(D::NameRole), text(D::ArabicRole), text(D::CompanyRole), text(D::UnitPriceRole),
                                text(D::PriceRole),
                                text(D::OldPriceRole).isEmpty() ? QStringLiteral("-") : text(D::OldPriceRole)}
                        .join(QLatin1Char('|')));
    }
    // This test is about what the cards say, so both lists are sorted and the order of the rows
    // plays no part.
    seen.sort();
    // First card: 12.5 / 3 = 4.17, with the 5 sales in brackets and the company in capitals.
    // Second: absent values give 0 sales, 1 unit and a price of 0.0, yet the old price still
    // shows. Third: zero units divide by 1, so 7.00, while the text says 0 units. The price is
    // reformatted, "7" to "7.0", but the old price keeps its stored text, as "10 LE" shows.
    QStringList expected{
        QStringLiteral("Brufen (5)|بروفين|ABBOTT|U.Price: 4.17 LE (3 units)|12.5 LE|10 LE"),
        QStringLiteral(" (0)|||U.Price: 0.00 LE (1 units)|0.0 LE|12.5 LE"),
        QStringLiteral("Zero Units (0)|||U.Price: 7.00 LE (0 units)|7.0 LE|-"),
    };
    expected.sort();
    QCOMPARE(seen, expected);
}

void TestMedicationPage::detailsStandBeforeAlternativesInReadingOrder()
{
    const qint64 id = insert("druglist", {{}, 1, "Subject", {}, "Ibuprofen", "40"});
    MedicationPage* page = open(id, 1);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    auto* details = page->findChild<QWidget*>("detailsColumn");
    auto* alternatives = page->findChild<QWidget*>("alternativesPanel");
    auto* region = page->findChild<QWidget*>("detailsRegion");
    // Positions and widths are compared only after both parts are visible, when the layout has
    // placed them.
    QTRY_VERIFY(details->isVisible() && alternatives->isVisible());
    // Right to left: the details column stands at the right, with 5 shares against 4.
    QVERIFY(details->mapTo(page, QPoint()).x() > alternatives->mapTo(page, QPoint()).x());
    QCOMPARE(region->width(), 950);
    // The width is taken two levels above the column and not from the column itself, as that is
    // the widget compared with the alternatives panel here.
    QVERIFY(details->parentWidget()->parentWidget()->width() > alternatives->width());
}

void TestMedicationPage::pictureAddress_data()
{
    QTest::addColumn<std::optional<QString>>("img");
    QTest::addColumn<QString>("requestedPath"); // "" = no request
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("icon");
    using S = std::optional<QString>;
    // The states are stored as int, and the test converts the box's state in the same way before
    // comparing.
    const int picture = int(PictureBox::State::Picture);
    const int icon = int(PictureBox::State::Icon);
    QTest::newRow("leading slash removed") << S("/pics/a.png") << "/pics/a.png" << false << picture << "";
    QTest::newRow("no leading slash") << S("pics/a.png") << "/pics/a.png" << false << picture << "";
    // The service's port isn't known until init() has started it, so the data holds $PORT and
    // pictureAddress() fills in the number.
    QTest::newRow("http used whole") << S("http://127.0.0.1:$PORT/abs/b.png") << "/abs/b.png" << false << picture << "";
    // Without an address nothing is requested and the box shows the pharmacy icon. A request that
    // fails or brings no picture ends with a different icon, as the last two rows expect.
    QTest::newRow("empty: no request") << S("") << "" << false << icon << "local_pharmacy";
    QTest::newRow("absent: no request") << S() << "" << false << icon << "local_pharmacy";
    QTest::newRow("not found") << S("pics/missing.png") << "/pics/missing.png" << false << icon
                               << "image_not_supported";
    QTest::newRow("not a picture") << S("pics/c.png") << "/pics/c.png" << true << icon << "image_not_supported";
}

void TestMedicationPage::pictureAddress()
{
    QFETCH(std::optional<QString>, img);
    QFETCH(QString, requestedPath);
    QFETCH(bool, malformed);
    if (img)
        img->replace("$PORT", QString::number(_service->port()));
    FakePriceService::Behaviour behaviour;
    behaviour.malformed = malformed;
    // Set before the page opens, so that it already applies to the page's own picture request.
    _service->setBehaviour(FakePriceService::Endpoint::Picture, behaviour);
    const qint64 id = insert("druglist", {{}, 1, "Pictured", {}, "x", "1", {}, {}, {}, {}, img});

    MedicationPage* page = open(id, 1);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    PictureBox* box = page->pictureBox();
    QCOMPARE(box->size(), QSize(220, 220));
    QFETCH(int, state);
    // The state is waited for because the picture is fetched separately: the page can be Loaded
    // while its answer is still on the way.
    QTRY_COMPARE(int(box->state()), state);
    QTEST(box->iconName(), "icon");

    // A request of our own behind the page's shows whether the page asked for anything.
    bool answered = false;
    // Passed along as the receiver of the answer. It is declared after the flag, so it is
    // destroyed before the flag if a check returns early.
    QObject context;
    priceservice::fetchPicture("/sentinel.png", &context, [&answered](const ServiceAnswer&) { answered = true; });
    QTRY_VERIFY(answered);
    QStringList paths;
    for (const auto& r : _service->requests())
        paths.append(r.path);
    // The request made here is taken out and the rest is compared as a whole list, so asking twice
    // for the same picture would fail too.
    paths.removeAll("/sentinel.png");
    QCOMPARE(paths, requestedPath.isEmpty() ? QStringList() : QStringList{requestedPath});
}

void TestMedicationPage::largePictureIsKeptAtTheSizeItIsShown()
{
    // A photograph of several megapixels: decoded off the UI thread and kept at the box's size.
    QImage photo(QSize(3200, 2400), QImage::Format_RGB32);
    // One flat colour: scaling leaves it unchanged and PNG is lossless, so the centre pixel can be
    // compared exactly at the end.
    photo.fill(QColor(20, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(photo.save(&buffer, "PNG"));
    // The service answers picture requests with this PNG, whatever its usual picture would be.
    _service->setAnswer(FakePriceService::Endpoint::Picture, FakeAnswer(200, "image/png", png));
    const qint64 id = insert("druglist", {{}, 1, "Photo", {}, "x", "1", {}, {}, {}, {}, QString("big.png")});

    MedicationPage* page = open(id, 1);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    PictureBox* box = page->pictureBox();
    QTRY_COMPARE(box->state(), PictureBox::State::Picture);
    // The shape is kept: 3200 x 2400 scaled to a width of 220 gives a height of 2400 * 220 / 3200
    // = 165. The stored size is in device pixels, so at a ratio of 2 it would be 440 x 330.
    QCOMPARE(box->picture().size(), QSize(220, 165) * box->devicePixelRatioF());
    QCOMPARE(box->picture().pixelColor(box->picture().rect().center()), QColor(20, 120, 200));
}

void TestMedicationPage::pictureIsNamedAfterTheMedicine_data()
{
    // The expected accessible name falls back from the trade name to the Arabic one and then to a
    // general wording. The description tells whether a picture is shown, was not given, or could
    // not be had.
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<std::optional<QString>>("arabic");
    QTest::addColumn<std::optional<QString>>("img");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("description");
    using S = std::optional<QString>;
    QTest::newRow("picture, trade name") << S("Panadol") << S("بنادول") << S("pics/p.png") << "Panadol"
                                         << QStringLiteral("صورة الصنف");
    QTest::newRow("no picture, Arabic name only")
        << S() << S("بنادول") << S() << QStringLiteral("بنادول") << QStringLiteral("لا توجد صورة");
    QTest::newRow("picture missing, no names")
        << S() << S() << S("pics/missing.png") << QStringLiteral("صورة الصنف") << QStringLiteral("الصورة غير متاحة");
}

void TestMedicationPage::pictureIsNamedAfterTheMedicine()
{
    QFETCH(std::optional<QString>, name);
    QFETCH(std::optional<QString>, arabic);
    QFETCH(std::optional<QString>, img);
    QFETCH(QString, description);
    const qint64 id = insert("druglist", {{}, 1, name, arabic, "x", "1", {}, {}, {}, {}, img});
    MedicationPage* page = open(id, 1);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    PictureBox* box = page->pictureBox();
    // Leaving Loading covers each data row: with no address there is nothing to wait for, and
    // otherwise the answer has to arrive before the description is final.
    QTRY_VERIFY(box->state() != PictureBox::State::Loading);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible);
    QTEST(accessible->text(QAccessible::Name), "accessibleName");
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void TestMedicationPage::answerAfterCloseIsDropped()
{
    const qint64 late = insert("druglist", {{}, 1, "Late", {}, "x", "1", {}, {}, {}, {}, QString("late.png")});
    const qint64 next = insert("druglist", {{}, 2, "Next", {}, "y", "1", {}, {}, {}, {}, QString("next.png")});

    // A QPointer turns null when the page is destroyed, so the test can wait for that; a plain
    // pointer would be left dangling after the pop.
    QPointer<MedicationPage> page;
    {
        // The gate has a block of its own so that the page is opened, closed and destroyed while
        // its read is still held back. The read can go on once the block is left.
        DatabaseGate gate;
        page = open(late, 1);
        QCOMPARE(page->state(), MedicationPage::State::Loading);
        _stack->pop(); // the user leaves before the answer comes
        QTRY_VERIFY(page.isNull());
    }
    // This work is queued behind the held read, so when it has run, the read for the closed page
    // has been dealt with too.
    bool drained = false;
    QObject context;
    afterQueuedDatabaseWork(&context, [&drained] { drained = true; });
    QTRY_VERIFY(drained);

    // Had the late answer been applied, its picture would have been asked for before this one.
    MedicationPage* second = open(next, 2);
    QTRY_COMPARE(second->state(), MedicationPage::State::Loaded);
    // The request for the second picture is waited for first; after that, the absence of one for
    // the late picture means something.
    QTRY_COMPARE(_service->requestsTo("/next.png").size(), 1);
    QCOMPARE(_service->requestsTo("/late.png").size(), 0);
    // Just the second page is on the stack; the late answer hasn't brought the first one back.
    QCOMPARE(_stack->depth(), 1);
}

void TestMedicationPage::failedStatementShowsErrorWithWayBack()
{
    // Inserted before the fault is set, so that the fault meets the page's read and not the
    // insert.
    const qint64 id = insert("druglist", {{}, 1, "Broken", {}, "x", "1"});
    // The disk fails the page's first read.
    FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Read, 1);
    MedicationPage* page = open(id, 1);
    QTRY_COMPARE(page->state(), MedicationPage::State::Failed);
    // Lifted as soon as the failure has been seen, so that it doesn't affect what follows.
    QVERIFY(FaultyVfs::clear());
    auto* error = page->findChild<QLabel*>("errorLabel");
    QVERIFY(error);
    QTRY_VERIFY(error->isVisible());
    QVERIFY(!error->text().isEmpty());
    TitleBar* bar = PageStack::titleBarOf(page);
    QVERIFY(bar->isVisible() && bar->backButton()->isVisible());
    // The back button has to work from the error state too: one click empties the stack.
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    QCOMPARE(_stack->depth(), 0);
}

void TestMedicationPage::priceHistoryShowsItsChartAndChanges_data()
{
    QTest::addColumn<bool>("custom");
    QTest::newRow("catalogue medicine, by vendor id") << false;
    QTest::newRow("own medicine, by row id") << true;
}

void TestMedicationPage::priceHistoryShowsItsChartAndChanges()
{
    QFETCH(bool, custom);
    const QString table = custom ? QStringLiteral("custom_druglist") : QStringLiteral("druglist");
    const qint64 id = insert(table, {{}, custom ? 0 : 7, "Panadol", {}, "paracetamol", "15"});
    // A medicine's price changes are filed under its table's name and a key: the original_id, 7,
    // for druglist, and the row's own id for custom_druglist.
    const qint64 key = custom ? id : 7;
    // Two changes of this medicine, one of another medicine, one of the other table under the same key.
    const QString add =
        QStringLiteral("INSERT INTO price_history (catalogue, medicine_key, name, old_price, new_price, "
                       "changed_at, source) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // The table that this data row doesn't use. A change stored there under the same key must not
    // be mixed in.
    const QString other = custom ? QStringLiteral("druglist") : QStringLiteral("custom_druglist");
    QCOMPARE(testdb::exec(add, {table, key, "Panadol", "10", "12", "2026-03-01T10:00:00.000", "update"}), QString());
    QCOMPARE(testdb::exec(add, {table, key, "Panadol", "12", "15", "2026-06-01T09:30:00.000", "edit"}), QString());
    QCOMPARE(testdb::exec(add, {table, key + 100, "Other", "1", "2", "2026-04-01T10:00:00.000", "update"}), QString());
    QCOMPARE(testdb::exec(add, {other, key, "Twin", "3", "4", "2026-05-01T10:00:00.000", "update"}), QString());

    MedicationPage* page = open(id, custom ? 0 : 7);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    // Of the four changes inserted, the page may take the two whose table and key both match.
    QCOMPARE(page->priceHistory().size(), 2);
    auto* chart = page->findChild<PriceChart*>(QStringLiteral("priceChart"));
    QVERIFY(chart);
    // The price before the first change, each new price, and today's price.
    QList<double> prices;
    for (const PriceChart::Point& p : chart->points())
        prices << p.price;
    // 10 is the old price of the first change, 12 and 15 are the new prices, and the second 15 is
    // the price in the record itself, which carries the line on to today.
    QCOMPARE(prices, (QList<double>{10, 12, 15, 15}));
    // Newest first, the new price beside the old one, and where the change came from.
    const QWidget* newest = page->findChild<QWidget*>(QStringLiteral("priceChange0"));
    QVERIFY(newest);
    // Row 0 is the change from 12 to 15, although it was inserted second. Read from right to left,
    // the arrow goes from the old price to the new one.
    QCOMPARE(labelText(newest, "changePrices"), QStringLiteral("15 ← 12"));
    QCOMPARE(labelText(newest, "changeSource"), QStringLiteral("تعديل يدوي"));
    QCOMPARE(labelText(newest, "changeDate"), QStringLiteral("2026/06/01 09:30"));
    QCOMPARE(labelText(page->findChild<QWidget*>(QStringLiteral("priceChange1")), "changeSource"),
             QStringLiteral("تحديث فوري"));
    // A third row would mean that the other medicine's change or the other table's had been taken
    // in.
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("priceChange2")));
    QVERIFY(!page->findChild<QLabel*>(QStringLiteral("noPriceChanges")));

    // A medicine without changes says so instead of drawing an empty chart.
    MedicationPage* quiet = open(insert(table, {{}, custom ? 0 : 8, "Quiet", {}, "x", "3"}), custom ? 0 : 8);
    QTRY_COMPARE(quiet->state(), MedicationPage::State::Loaded);
    QVERIFY(!quiet->findChild<PriceChart*>());
    QVERIFY(quiet->findChild<QLabel*>(QStringLiteral("noPriceChanges")));
}

MedicationPage* TestMedicationPage::openFilled()
{
    // Med has no fields for the dosage form, barcode, uses and description, so they are set on the
    // model afterwards. The old price, 40, differs from 42 so that its line is there to be tested.
    MedicineModel m = record({{},
                              4,
                              "Panadol Extra",
                              QStringLiteral("بنادول اكسترا"),
                              "paracetamol",
                              "42",
                              "40",
                              2,
                              3,
                              "Sadat City Pharma"});
    m.dosage_form = QStringLiteral("Effervescent tablet");
    m.barcode = QStringLiteral("6222235357474");
    m.uses = QStringLiteral("ادوية البرد، ادوية السخونة");
    m.description = QStringLiteral("Analgesic and antipyretic for headache, toothache, period pain and fever.");
    if (const QString error = testdb::insertMedicines("druglist", {m}); !error.isEmpty())
        qWarning() << "insert failed:" << error;
    MedicationPage* page = open(testdb::scalar("SELECT MAX(id) FROM druglist"), 4);
    // Answers nullptr on timeout, and the tests check for it before they use the page.
    if (!QTest::qWaitFor([page] { return page->state() == MedicationPage::State::Loaded; }))
        return nullptr;
    return page;
}

void TestMedicationPage::paintedTextsReachScreenReaders()
{
    MedicationPage* page = openFilled();
    QVERIFY(page);
    const QList<TextSheet*> sheets = page->findChildren<TextSheet*>();
    QVERIFY(sheets.size() >= 2);
    QStringList heard;
    for (TextSheet* sheet : sheets) {
        // The sheet has to be shown and to have a width first; before that its texts have no place
        // on the screen to compare.
        QTRY_VERIFY(sheet->isVisible() && sheet->width() > 0);
        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(sheet);
        QVERIFY(panel);
        // Reached from the window down, as a reader walks it.
        QVERIFY(panel->parent() && panel->parent()->indexOfChild(panel) >= 0);
        // What the sheet paints is collected here and what a reader gets is collected in the next
        // list. They are compared in order, so a text that is missing, repeated or out of place
        // fails.
        QStringList painted;
        for (int i = 0; i < sheet->count(); ++i)
            painted.append(sheet->textAt(i).text);
        QStringList read;
        // The sheet's area in screen coordinates, because QAccessibleInterface::rect() answers in
        // those.
        const QRect onScreen(sheet->mapToGlobal(QPoint()), sheet->size());
        for (int i = 0; i < panel->childCount(); ++i) {
            QAccessibleInterface* child = panel->child(i);
            QVERIFY(child && child->isValid());
            QCOMPARE(child->parent(), panel);
            // Parent, child and index have to agree in both directions, since a reader moves up,
            // down and sideways through them.
            QCOMPARE(panel->indexOfChild(child), i);
            // A painted text has no QObject behind it, so an object here marks a real widget. It
            // isn't one of the sheet's texts and is left out of the comparison.
            if (child->object()) // a widget inside the sheet, as the picture box
                continue;
            QCOMPARE(child->role(), QAccessible::StaticText);
            // Where the text is painted, so a reader's highlight and touch exploration find it.
            const QRect box = child->rect();
            QVERIFY2(!box.isEmpty() && onScreen.contains(box), qPrintable(child->text(QAccessible::Name)));
            // The way back from a point to the text: the middle of its rectangle must lead to the
            // same child.
            QCOMPARE(panel->childAt(box.center().x(), box.center().y()), child);
            QVERIFY(!child->state().invisible);
            read.append(child->text(QAccessible::Name));
        }
        QCOMPARE(read, painted);
        heard += read;
    }
    // Comparing the two lists would not notice a text that is neither painted nor read, so some
    // expected values are looked up by their wording.
    for (const QString& text :
         {QStringLiteral("بنادول اكسترا"), QStringLiteral("Panadol Extra"), QStringLiteral("42 LE"),
          QStringLiteral("السعر القديم: 40 LE"), QStringLiteral("6222235357474"), QStringLiteral("Sadat City Pharma")})
        QVERIFY2(heard.contains(text), qPrintable(text));
    // The picture box is still reached through the card that holds it.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(page->pictureBox()->parentWidget());
    bool found = false;
    for (int i = 0; i < card->childCount(); ++i)
        found = found || card->child(i)->object() == page->pictureBox();
    QVERIFY(found);
}

void TestMedicationPage::valuesAreSelectedAndCopied_data()
{
    // Values can be selected; a row's caption and the badge can't, and for those the same drag
    // must leave everything as it was.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selectable");
    QTest::newRow("Arabic name, right to left") << "arabicNameLabel" << true;
    QTest::newRow("trade name, left to right") << "tradeNameLabel" << true;
    QTest::newRow("barcode in a right-to-left row") << "specValue3" << true;
    QTest::newRow("company") << "specValue0" << true;
    QTest::newRow("uses, Arabic beside its caption") << "specValue4" << true;
    QTest::newRow("a row's caption") << "specLabel0" << false;
    QTest::newRow("the kind badge") << "badgeLabel" << false;
}

void TestMedicationPage::valuesAreSelectedAndCopied()
{
    QFETCH(QString, name);
    QFETCH(bool, selectable);
    MedicationPage* page = openFilled();
    QVERIFY(page);
    const auto [sheet, index] = sheetOf(page, name);
    QVERIFY(sheet);
    // An empty rectangle would give the drag no real start and end, so the layout is waited for.
    QTRY_VERIFY(sheet->isVisible() && !sheet->rectAt(index).isEmpty());
    // A known text on the clipboard shows in the unselectable cases that the copy key left it
    // alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // A drag from one end of the text to past the other, as over a selectable label.
    const QRect box = sheet->rectAt(index);
    // The left edge is the start of a left-to-right text but the end of a right-to-left one, so
    // the same drag covers both directions. It ends 5 pixels past the right edge, and the
    // outermost character has to be included all the same.
    const QPoint from(box.left(), box.center().y());
    const QPoint to(box.right() + 5, box.center().y());
    QTest::mousePress(sheet, Qt::LeftButton, {}, from);
    QTest::mouseMove(sheet, to);
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, to);
    QTest::keyClick(sheet, Qt::Key_C, Qt::ControlModifier);

    const QString text = sheet->textAt(index).text;
    // The whole text is expected, not a part of it; with an unselectable text both the selection
    // and the copy come to nothing.
    QCOMPARE(sheet->selectedText(), selectable ? text : QString());
    QCOMPARE(QGuiApplication::clipboard()->text(), selectable ? text : QStringLiteral("before"));
    QCOMPARE(sheet->textAt(index).selectable, selectable);
}

void TestMedicationPage::doubleClickSelectsAWord()
{
    MedicationPage* page = openFilled();
    QVERIFY(page);
    const auto [sheet, index] = sheetOf(page, QStringLiteral("tradeNameLabel"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible() && !sheet->rectAt(index).isEmpty());
    // "Panadol Extra" is centred: a little right of the middle lies in "Extra".
    const QRect box = sheet->rectAt(index);
    // 20 pixels right of the centre passes the blank between the words, and the selection must
    // then stop at it.
    QTest::mouseDClick(sheet, Qt::LeftButton, {}, QPoint(box.center().x() + 20, box.center().y()));
    QCOMPARE(sheet->selectedText(), QStringLiteral("Extra"));
}

void TestMedicationPage::aLineBreakInAValueStartsANewLine()
{
    MedicineModel m = record({{}, 5, "Lined", {}, "x", "1"});
    // Kept to a single line, because its height serves below as the measure of one line.
    m.uses = QStringLiteral("one line");
    m.description = QStringLiteral("first line\r\nsecond line");
    QCOMPARE(testdb::insertMedicines("druglist", {m}), QString());
    MedicationPage* page = open(testdb::scalar("SELECT MAX(id) FROM druglist"), 5);
    QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
    const auto [sheet, description] = sheetOf(page, QStringLiteral("specValue5"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible() && !sheet->rectAt(description).isEmpty());
    // specValue4 is the uses row, the one-line text set above.
    const int oneLine = sheet->rectAt(sheet->indexOf(QStringLiteral("specValue4"))).height();
    // One pixel is allowed for rounding: if one line is 17 high, two must reach at least 33.
    QVERIFY2(sheet->rectAt(description).height() >= 2 * oneLine - 1,
             qPrintable(QStringLiteral("%1 against %2").arg(sheet->rectAt(description).height()).arg(oneLine)));
    // The carriage return and line feed become a single line feed, so no stray character is left
    // at the end of the first line.
    QCOMPARE(sheet->textAt(description).text, QStringLiteral("first line\nsecond line"));
}

// As the class with Q_OBJECT stands in this source file, its .moc is included at the very end,
// after the class is complete.
QTEST_MAIN(TestMedicationPage)
#include "tst_medication_page.moc"
