// A medicine's alternatives as the data layer lists them: every one of either table, the medicine
// itself left out, in a fixed order (cheapest first by the price read as a number, or by name,
// ties by name, table and id), page by page without a row repeated or skipped.
#include "data/database_helper.h"
#include "kit/core/await.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"
#include "util/text/number_text.h"

#include <QtTest>
#include <algorithm>

using namespace vantel;
using catalogue::AlternativesOrder;

namespace {

MedicineModel med(const QString& name, const std::optional<QString>& price, const QString& active = "paracetamol",
                  std::optional<qint64> originalId = std::nullopt)
{
    MedicineModel m;
    m.name = name;
    m.price = price;
    m.active = active;
    m.original_id = originalId;
    return m;
}

qint64 lastId(const QString& table) { return testdb::scalar(QStringLiteral("SELECT MAX(id) FROM ") + table); }

// Every page of `limit` rows from the start, joined.
QList<MedicineModel> allPages(const catalogue::AlternativesOf& of, AlternativesOrder order, qint64 limit,
                              qint64* total = nullptr)
{
    QList<MedicineModel> all;
    for (qint64 offset = 0;; offset += limit) {
        const DbResult<catalogue::CalculatorPage> page =
            await(DatabaseHelper::instance().getAlternatives(of, order, offset, limit));
        if (!page.ok()) {
            qWarning() << "page failed:" << page.sentence();
            return {};
        }
        if (total)
            *total = page.value.total;
        all += page.value.records;
        if (page.value.records.size() < limit)
            return all;
    }
}

} // namespace

class TestMedicineDetails : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    DatabaseHelper& db = DatabaseHelper::instance();

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup() { _profile.reset(); }

    void allThirtyFourAlternativesCheapestFirst()
    {
        // 30 catalogue products and 5 of the pharmacy's own share the ingredient; one other does not.
        QList<MedicineModel> catalogueRows;
        for (int i = 0; i < 30; ++i)
            catalogueRows << med(QStringLiteral("Para %1").arg(i, 2, 10, QLatin1Char('0')),
                                 QString::number(5 + (i * 7) % 30) + ".25", "paracetamol", 1000 + i);
        catalogueRows << med("Brufen", "3", "ibuprofen", 2000);
        QCOMPARE(testdb::insertMedicines("druglist", catalogueRows), QString());
        const qint64 opened = testdb::scalar("SELECT id FROM druglist WHERE name = 'Para 07'");
        QList<MedicineModel> own;
        for (int i = 0; i < 5; ++i)
            own << med(QStringLiteral("Own %1").arg(i), QString::number(4 + i * 9), "paracetamol", 0);
        QCOMPARE(testdb::insertMedicines("custom_druglist", own), QString());

        const DbResult<catalogue::MedicineDetails> details = await(db.getMedicineDetails(opened, 1007));
        QVERIFY(details.ok());
        QCOMPARE(details.value.alternatives.size(), catalogue::kAlternativesPageSize);
        QCOMPARE(details.value.alternativesTotal, 34);
        QVERIFY(details.value.alternativesOf);

        qint64 total = 0;
        const QList<MedicineModel> all = allPages(*details.value.alternativesOf, AlternativesOrder::Cheapest,
                                                  catalogue::kAlternativesPageSize, &total);
        QCOMPARE(total, 34);
        QCOMPARE(all.size(), 34);
        QVERIFY(!testdb::names(all).contains("Para 07"));
        QVERIFY(!testdb::names(all).contains("Brufen"));
        // The details' first page is the start of the same order.
        QCOMPARE(testdb::names(details.value.alternatives), testdb::names(all.mid(0, 12)));
        for (int i = 1; i < all.size(); ++i)
            QVERIFY2(numtext::priceValue(all[i - 1].price) <= numtext::priceValue(all[i].price),
                     qPrintable(testdb::names(all).join(", ")));
        // Each one knows its table, so it opens from the right one.
        QCOMPARE(std::count_if(all.begin(), all.end(), [](const MedicineModel& m) { return m.isCustom(); }), 5);
    }

    void order_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Numbers, not texts: "9" before "10" and "10.5"; blanks around read as the pages read them;
        // what the pages read as no number (none, a word, Arabic-Indic digits) last; ties by name
        // (case aside, then capitals first), then the catalogue's row before the own one.
        QTest::newRow("cheapest first") << int(AlternativesOrder::Cheapest)
                                        << QStringList{"Nine", "Ten",  "Blanks",        "Ten Half", "Twin",
                                                       "Twin", "twin", "Arabic Digits", "No Price", "Not A Number"};
        QTest::newRow("by name") << int(AlternativesOrder::ByName)
                                 << QStringList{"Arabic Digits", "Blanks",   "Nine", "No Price", "Not A Number",
                                                "Ten",           "Ten Half", "Twin", "Twin",     "twin"};
    }

    void order()
    {
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        QCOMPARE(testdb::insertMedicines(
                     "druglist", {med("Subject", "11"), med("Ten", "10"), med("Nine", "9"), med("Ten Half", "10.5"),
                                  med("No Price", std::nullopt), med("Not A Number", "n/a"), med("Blanks", " 10.25 "),
                                  med("Arabic Digits", QStringLiteral("٩.٥")), med("Twin", "12"), med("twin", "12")}),
                 QString());
        const qint64 subject = testdb::scalar("SELECT id FROM druglist WHERE name = 'Subject'");
        QCOMPARE(testdb::insertMedicines("custom_druglist", {med("Twin", "12", "paracetamol", 0)}), QString());

        const catalogue::AlternativesOf of{"paracetamol", CatalogueTable::Druglist, subject};
        // Pages of 3: the order holds across pages.
        const QList<MedicineModel> all = allPages(of, AlternativesOrder(order), 3);
        QCOMPARE(testdb::names(all), expected);
        // The two rows named "Twin": the catalogue's first, whichever order.
        const auto twins =
            std::find_if(all.begin(), all.end(), [](const MedicineModel& m) { return m.name == "Twin"; });
        QVERIFY(twins != all.end() && std::next(twins) != all.end());
        QVERIFY(!twins->isCustom());
        QVERIFY(std::next(twins)->isCustom());
    }

    void theMedicineItselfIsLeftOutOfItsOwnTableOnly_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::newRow("a catalogue medicine") << false;
        QTest::newRow("an own medicine") << true;
    }

    void theMedicineItselfIsLeftOutOfItsOwnTableOnly()
    {
        QFETCH(bool, custom);
        // A catalogue row without original_id and an own row, both under id 1: the other one is an
        // alternative, the opened one is not.
        QCOMPARE(testdb::insertMedicines("druglist", {med("Catalogue Row", "5")}), QString());
        QCOMPARE(testdb::insertMedicines("custom_druglist", {med("Own Row", "6", "paracetamol", 0)}), QString());
        QCOMPARE(lastId("druglist"), 1);
        QCOMPARE(lastId("custom_druglist"), 1);

        const DbResult<catalogue::MedicineDetails> details = await(db.getMedicineDetails(1, custom ? 0 : -1));
        QVERIFY(details.ok());
        QCOMPARE(details.value.record->name, std::optional<QString>(custom ? "Own Row" : "Catalogue Row"));
        QCOMPARE(testdb::names(details.value.alternatives), QStringList{custom ? "Catalogue Row" : "Own Row"});
        QCOMPARE(details.value.alternativesTotal, 1);
    }

    void aMalformedAlternativeFailsItsPageButNotTheMedicine()
    {
        if (onSharedDatabase())
            QSKIP("the server keeps the kinds of its columns: a real in an integer column is refused on writing");
        QCOMPARE(testdb::insertMedicines("druglist", {med("Subject", "5", "paracetamol", 1), med("Fine", "6")}),
                 QString());
        // A real in `units` is a wrong kind for the record.
        QCOMPARE(testdb::insertRows("druglist", {{{"name", "Broken"}, {"active", "paracetamol"}, {"units", 2.5}}}),
                 QString());
        const qint64 subject = testdb::scalar("SELECT id FROM druglist WHERE name = 'Subject'");
        const DbResult<catalogue::MedicineDetails> details = await(db.getMedicineDetails(subject, 1));
        QVERIFY(details.ok());
        QCOMPARE(details.value.record->name, std::optional<QString>("Subject"));
        QVERIFY(details.value.alternatives.isEmpty());
        QVERIFY(!details.value.alternativesOf);
        QVERIFY(!details.value.alternativesFailure.isEmpty());
    }
};

QTEST_MAIN(TestMedicineDetails)
#include "tst_medicine_details.moc"
