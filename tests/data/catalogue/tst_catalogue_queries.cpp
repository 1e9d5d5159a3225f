// Catalogue search, paging, counting, reads by use and by id, and single-record edits.
#include "data/database_helper.h"
#include "data/search/catalogue_listing.h"
#include "kit/core/await.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"

#include <QtTest>

using namespace vantel;

namespace {

// Shorthand for one catalogue row, filled by position inside braces. A string left out or written
// as {} is a null QString, and a number left out is an empty optional; record() turns both into
// absent columns. The field order matters to the calls below: swapping two strings, say arabic and
// barcode, would still compile and put the values in the wrong columns.
struct Med
{
    QString name;
    std::optional<qint64> sold;
    QString arabic = QString();
    QString barcode = QString();
    QString barcode2 = QString();
    std::optional<qint64> originalId = std::nullopt;
    QString description = QString();
};

// Copies only the strings that are not null, so an absent column stays different from an empty
// text. The price is "10" on each record, a readable amount, which lets the tests of unreadable
// prices seed these rows without having them listed.
MedicineModel record(const Med& m)
{
    MedicineModel r;
    if (!m.name.isNull())
        r.name = m.name;
    r.sold_times = m.sold;
    if (!m.arabic.isNull())
        r.arabic = m.arabic;
    if (!m.barcode.isNull())
        r.barcode = m.barcode;
    if (!m.barcode2.isNull())
        r.barcode2 = m.barcode2;
    r.original_id = m.originalId;
    if (!m.description.isNull())
        r.description = m.description;
    r.price = "10";
    return r;
}

// A small catalogue over both tables.
void seedCatalogue()
{
    // The sold_times in both tables are all different (100, 80, 70, 60, 50, 10, 1 and one absent),
    // so an order by sales has one possible result and the expected lists can be written out.
    // Changing a number here reorders lists in several tests.
    const QList<MedicineModel> main{
        record({"Panadol", 50, "بانادول", "6221", "A-1", 101, "Relief of pain and fever"}),
        record({"Panadol Extra", 80, "بانادول اكسترا", {}, {}, 102, "pain relief"}),
        record({"Augmentin", 100, "أوجمنتين", "5000", "111", 103, "antibiotic"}),
        record({"Catafast", std::nullopt, "كتافاست", {}, {}, 104}),
        record({"Xpanadol", 10, {}, {}, {}, 105, "fever"}),
        record({"pANADOL syrup", 70, {}, {}, {}, 106}),
        record({"50% Cream", 1, {}, {}, {}, 107}),
    };
    QCOMPARE(testdb::insertMedicines("druglist", main), QString());
    // The one row of custom_druglist has original_id 0, the value that marks a user's own
    // medicine. Its barcode begins with Panadol's "6221", so a search for "6221" shows whether
    // barcodes are compared whole. With it the catalogue has eight rows.
    QCOMPARE(testdb::insertMedicines("custom_druglist",
                                     {record({"Panadol Cold", 60, "بانادول كولد", "6221999", {}, 0, "cold"})}),
             QString());
}

// Items "Item 001" … with sold_times equal to their number, in druglist.
void seedItems(int count)
{
    QList<MedicineModel> items;
    // Counting from 1 keeps the number in the name equal to sold_times. The number is padded to
    // three digits, so with 130 items "item 1" matches Item 100 to Item 130, which is 31 rows, and
    // not Item 001.
    for (int i = 1; i <= count; ++i)
        items << record({QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')), i});
    QCOMPARE(testdb::insertMedicines("druglist", items), QString());
}

using testdb::names;

} // namespace

// Runs each test against a profile of its own. A method ending in _data fills the table of cases
// for the method of the same name without the suffix, and Qt Test pairs them by that name, so both
// must be renamed together.
class TestCatalogueQueries : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    // Bound once, when the test object is built, and used by all the tests, while the profile
    // beneath it is replaced around each one.
    DatabaseHelper& db = DatabaseHelper::instance();

private slots:
    // Qt Test calls this before each test function and again before each row of its data, so
    // seeded rows never add up from one case to the next. When the check fails here, the test
    // itself is not run.
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup() { _profile.reset(); }

    // A search of blanks must return before the database is opened. The fresh profile makes this
    // visible: no opening is counted and no file appears on disk.
    void blankSearchTouchesNothing()
    {
        QVERIFY(await(db.searchMedicines("   ")).value.isEmpty());
        QVERIFY(await(db.searchMedicines("")).value.isEmpty());
        QCOMPARE(_profile->openings(), 0);
        QVERIFY(!QFileInfo::exists(DatabaseHelper::databasePath()));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The four names beginning with "pan" in any case, by sales: 80, 70, 60, 50. The third
        // comes from custom_druglist, so the two tables must be merged before sorting, not listed
        // one after the other. Xpanadol is left out because the text stands inside its name.
        const QStringList pan{"Panadol Extra", "pANADOL syrup", "Panadol Cold", "Panadol"};
        QTest::newRow("prefix, both tables, most sold first") << "pan" << pan;
        QTest::newRow("capitals") << "PAN" << pan;
        QTest::newRow("blanks around") << " \tpan  " << pan;
        QTest::newRow("inside a name only") << "adol" << QStringList{};
        QTest::newRow("arabic prefix") << "بانادول" << QStringList{"Panadol Extra", "Panadol Cold", "Panadol"};
        QTest::newRow("arabic inside only") << "كولد" << QStringList{};
        // Barcodes are compared whole, names by their beginning: "6221" finds Panadol but not
        // Panadol Cold, whose barcode is "6221999", and "622" finds neither.
        QTest::newRow("whole barcode") << "6221" << QStringList{"Panadol"};
        QTest::newRow("part of a barcode") << "622" << QStringList{};
        QTest::newRow("barcode2") << "111" << QStringList{"Augmentin"};
        QTest::newRow("barcode2 with capitals") << "a-1" << QStringList{};
        QTest::newRow("underscore is a wildcard") << "p_n" << pan;
        // The leading percent stands for any beginning, so Xpanadol now matches although "adol"
        // alone found nothing. With 10 sales it comes after the other four.
        QTest::newRow("percent is a wildcard") << "%dol" << pan + QStringList{"Xpanadol"};
        // The typed percent is a wildcard here too, and 50% Cream is the only name that begins
        // with "50". Augmentin's barcode "5000" is not found, since the wildcard does not reach
        // the barcode comparison.
        QTest::newRow("percent typed literally") << "50%" << QStringList{"50% Cream"};
        QTest::newRow("row without sold_times") << "cata" << QStringList{"Catafast"};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        seedCatalogue();
        QCOMPARE(names(await(db.searchMedicines(text)).value), expected);
    }

    // Finds the row of the user's own table by barcode and checks that the values arrive as
    // stored: original_id is a present 0, not an absent one, while units, which was never set,
    // stays absent and does not become 0.
    void searchKeepsEveryColumnAndTheTable()
    {
        seedCatalogue();
        const QList<MedicineModel> found = await(db.searchMedicines("6221999")).value;
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().original_id, OptInt(0));
        QCOMPARE(found.first().arabic, OptText("بانادول كولد"));
        QCOMPARE(found.first().description, OptText("cold"));
        QCOMPARE(found.first().price, OptText("10"));
        QVERIFY(!found.first().units.has_value());
    }

    // The limit must be applied after sorting. Of 250 items the 200 most sold are those from 250
    // down to 51; a limit taken before the sort could return other rows. The count has no such
    // limit and still gives 250.
    void searchStopsAt200MostSold()
    {
        seedItems(250);
        const QList<MedicineModel> found = await(db.searchMedicines("item")).value;
        QCOMPARE(found.size(), 200);
        QCOMPARE(found.first().sold_times, OptInt(250));
        QCOMPARE(found.last().sold_times, OptInt(51));
        QCOMPARE(await(db.getFilteredMedicinesCount("item")).value, 250);
    }

    // Unlike in the search, blank text here means the whole catalogue, and the count follows the
    // same rule. The row without sold_times comes after the one sold once, so absent sorts below
    // any number. All eight rows fit in the first page.
    void blankPageIsWholeCatalogueNullSoldLast()
    {
        seedCatalogue();
        const QList<MedicineModel> page = await(db.getPaginatedMedicines(0, "   ")).value;
        QCOMPARE(names(page), (QStringList{"Augmentin", "Panadol Extra", "pANADOL syrup", "Panadol Cold", "Panadol",
                                           "Xpanadol", "50% Cream", "Catafast"}));
        QCOMPARE(await(db.getFilteredMedicinesCount("  ")).value, 8);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 8);
    }

    void pagingAndCountAgree_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("blank") << "";
        // Gives 31 rows, so the pages hold 15, 15 and 1, and the loop must also handle a last page
        // that is not full.
        QTest::newRow("prefix") << "item 1";
        QTest::newRow("both tables") << "pan";
        QTest::newRow("wildcard") << "%";
        QTest::newRow("nothing") << "zzz";
    }

    // Reads page after page until an empty one and compares the result with the count. The seeded
    // tables share some sales numbers, such as Panadol and Item 050 with 50, so the order among
    // equals must stay the same between pages; otherwise a row could appear twice while another is
    // skipped.
    void pagingAndCountAgree()
    {
        QFETCH(QString, text);
        seedCatalogue();
        seedItems(130);

        const qint64 count = await(db.getFilteredMedicinesCount(text)).value;
        // The id alone is not enough as a key, because the two tables number their rows separately
        // and both can have an id 1.
        QSet<QPair<qint64, qint64>> seen; // (original_id == 0, id): one key per row of either table
        qint64 previousSold = std::numeric_limits<qint64>::max();
        bool sortedBySold = true;
        qint64 offset = 0;
        for (;;) {
            const QList<MedicineModel> page = await(db.getPaginatedMedicines(offset, text)).value;
            QVERIFY(page.size() <= 15);
            if (page.isEmpty())
                break;
            for (const MedicineModel& r : page) {
                seen.insert({r.isCustom() ? 1 : 0, r.id.value_or(-1)});
                // An absent sold_times counts as the smallest number, so the check accepts such
                // rows at the end and fails if a row with sales follows them.
                const qint64 sold = r.sold_times.value_or(std::numeric_limits<qint64>::min());
                sortedBySold = sortedBySold && sold <= previousSold;
                previousSold = sold;
            }
            // Advances by the rows actually received, so the final offset is the total number of
            // rows read, which the first check below compares with the count.
            offset += page.size();
        }
        // Both checks are needed: the offset shows how many rows were read, the size of the set
        // how many were different. One row repeated and one skipped would pass the first and fail
        // the second.
        QCOMPARE(offset, count);
        QCOMPARE(qint64(seen.size()), count);
        QVERIFY(sortedBySold);
    }

    // A row that cannot be turned into a record empties the whole list it belongs to, not just its
    // own place. Reads that do not build records, the counts and the raw maps, still see it.
    // SQLite makes this possible: 2.5 cannot become an integer without loss, so an integer column
    // keeps it as a real.
    void oneBadRowEmptiesReadsButNotRawMaps()
    {
        if (onSharedDatabase())
            QSKIP("the server keeps the kinds of its columns: a real in an integer column is refused on writing");
        seedCatalogue();
        // A real in `units` is a wrong kind for the record.
        QCOMPARE(testdb::insertRows("druglist", {{{"name", "Broken"},
                                                  {"units", 2.5},
                                                  {"sold_times", 1000},
                                                  {"description", "pain"},
                                                  {"original_id", 900}}}),
                 QString());
        const qint64 brokenId = testdb::scalar("SELECT id FROM druglist WHERE name = 'Broken'");

        QVERIFY(await(db.searchMedicines("bro")).value.isEmpty());
        // Only lists that contain the broken row are affected; this one does not reach it.
        QCOMPARE(names(await(db.searchMedicines("aug")).value), QStringList{"Augmentin"});
        QVERIFY(await(db.getPaginatedMedicines(0, "")).value.isEmpty());
        QVERIFY(await(db.getUses("pain")).value.isEmpty());
        // Eight seeded rows and the broken one: counting does not read the columns into a record.
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 9);
        QCOMPARE(await(db.getFilteredMedicinesCount("bro")).value, 1);

        // Reading the single row reports the failure, and the sentence names the column at fault.
        const DbResult<std::optional<MedicineModel>> byId = await(db.getMedicineById(brokenId, 900));
        QVERIFY2(byId.sentence().contains("units"), qPrintable(byId.sentence()));

        const QList<QVariantMap> raw = await(db.getMapsCalculate("Bro")).value;
        QCOMPARE(raw.size(), 1);
        QCOMPARE(raw.first().value("units").typeId(), QMetaType::Double);
    }

    void uses_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("anywhere in the description") << "pain" << QStringList{"Panadol Extra", "Panadol"};
        // The leading blank is part of the term. "Relief of pain and fever" contains it, while
        // "pain relief" begins with the word and so does not match.
        QTest::newRow("not trimmed") << " pain" << QStringList{"Panadol"};
        QTest::newRow("both tables") << "o" << QStringList{"Augmentin", "Panadol Cold", "Panadol"};
        // An empty term is contained in any description, but not in an absent one, so the three
        // rows without a description stay out.
        QTest::newRow("empty: every described row")
            << "" << QStringList{"Augmentin", "Panadol Extra", "Panadol Cold", "Panadol", "Xpanadol"};
    }

    void uses()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, expected);
        seedCatalogue();
        QCOMPARE(names(await(db.getUses(term)).value), expected);
    }

    // These rows come back as plain maps under the calculator's own matching rules. The three
    // added rows each lack a name, to show which other column lets a row in.
    void mapsCalculateRawRows()
    {
        seedCatalogue();
        QCOMPARE(testdb::insertRows("druglist", {{{"barcode", ""}, {"sold_times", 3}},
                                                 {{"barcode", "999"}, {"sold_times", 4}},
                                                 {{"arabic", "شراب"}, {"sold_times", 2}}}),
                 QString());

        // Empty term: every row with a name or an Arabic name, plus the empty barcode.
        const QList<QVariantMap> all = await(db.getMapsCalculate("")).value;
        // The expected list has ten of the eleven rows. The row with barcode "999" is missing: it
        // has no name or Arabic name, and its barcode is not equal to the empty term. The one
        // shown as "|" is the row whose barcode is empty.
        QStringList got;
        for (const QVariantMap& row : all)
            got << row.value("name").toString() + "|" + row.value("arabic").toString();
        QCOMPARE(got, (QStringList{"Augmentin|أوجمنتين", "Panadol Extra|بانادول اكسترا", "pANADOL syrup|",
                                   "Panadol Cold|بانادول كولد", "Panadol|بانادول", "Xpanadol|", "|", "|شراب",
                                   "50% Cream|", "Catafast|كتافاست"}));
        QCOMPARE(all.first().size(), 24);
        QCOMPARE(all.first().value("sold_times").typeId(), QMetaType::LongLong);
        QVERIFY(all.first().value("units").isNull());

        // The blanks around the term are dropped and case is ignored, giving the same four rows as
        // the search.
        QCOMPARE(await(db.getMapsCalculate(" PAN ")).value.size(), 4);
        QCOMPARE(await(db.getMapsCalculate("بانادول ك")).value.size(), 1);
        QCOMPARE(await(db.getMapsCalculate("6221")).value.size(), 1);
    }

    // Both tables hold an id 7, so the id alone does not say which row is meant. The second
    // argument decides: 0 means custom_druglist, and the other values used here, 3 and -1, mean
    // druglist.
    void tableChoiceByOriginalId()
    {
        QCOMPARE(testdb::insertRows("druglist", {{{"id", 7}, {"original_id", 3}, {"name", "Main7"}}}), QString());
        QCOMPARE(testdb::insertRows("custom_druglist", {{{"id", 7}, {"original_id", 0}, {"name", "Custom7"}}}),
                 QString());

        QCOMPARE(await(db.getMedicineById(7, 0)).value->name, OptText("Custom7"));
        QCOMPARE(await(db.getMedicineById(7, 3)).value->name, OptText("Main7"));
        QCOMPARE(await(db.getMedicineById(7, -1)).value->name, OptText("Main7"));
        // A missing row is not an error: the sentence is empty and the value holds nothing, so
        // callers must check the value before using it.
        const DbResult<std::optional<MedicineModel>> none = await(db.getMedicineById(8, 0));
        QCOMPARE(none.sentence(), QString());
        QVERIFY(!none.value.has_value());

        MedicineModel custom = *await(db.getMedicineById(7, 0)).value;
        custom.name = "Custom7 renamed";
        custom.custom = 1;
        QCOMPARE(await(db.updateMedicine(custom)).value, 1);
        MedicineModel noSource;
        noSource.id = 7;
        noSource.name = "Main7 renamed";
        QCOMPARE(await(db.updateMedicine(noSource)).value, 1); // absent original_id: druglist
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM custom_druglist WHERE name = 'Custom7 renamed'"), 1);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist WHERE name = 'Main7 renamed'"), 1);
        // The update writes the absent fields too: this record had no original_id, so the stored 3
        // was replaced by NULL.
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist WHERE original_id IS NULL"), 1);

        QCOMPARE(await(db.deleteMedicine(7, 0)).value, 1);
        QCOMPARE(await(db.deleteMedicine(7, 0)).value, 0);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 1);
        // The row's original_id is NULL by now, yet 3 still deletes it: the number only chooses
        // the table and is not compared with the row.
        QCOMPARE(await(db.deleteMedicine(7, 3)).value, 1);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 0);
    }

    // Every listing says which table each row comes from, whatever its original_id: the price
    // service may send 0 for a catalogue row, and a user's own row may have none. Edit and delete
    // by that table reach the row itself, never its namesake in the other table.
    void listedRowsKnowTheirTable_data()
    {
        // Both "twin" and the blank text select all four rows, so one expected list serves each
        // combination of plan and text.
        QTest::addColumn<int>("plan");
        QTest::addColumn<QString>("text");
        QTest::newRow("reference, search") << int(catalogue::ListingPlan::Reference) << "twin";
        QTest::newRow("index, search") << int(catalogue::ListingPlan::Automatic) << "twin";
        QTest::newRow("automatic, whole catalogue") << int(catalogue::ListingPlan::Automatic) << "";
        QTest::newRow("reference, whole catalogue") << int(catalogue::ListingPlan::Reference) << "";
    }

    void listedRowsKnowTheirTable()
    {
        QFETCH(int, plan);
        QFETCH(QString, text);
        // Ids 7 and 8 exist in both tables, and original_id is misleading on purpose: 0 on a
        // druglist row, absent on a custom one. The sales 9, 8, 7, 6 alternate between the tables,
        // so the expected order also shows that they are merged.
        QCOMPARE(
            testdb::insertRows("druglist", {{{"id", 7}, {"original_id", 0}, {"name", "Twin zero"}, {"sold_times", 9}},
                                            {{"id", 8}, {"original_id", 5}, {"name", "Twin main"}, {"sold_times", 7}}}),
            QString());
        QCOMPARE(testdb::insertRows("custom_druglist",
                                    {{{"id", 7}, {"original_id", QVariant()}, {"name", "Twin own"}, {"sold_times", 8}},
                                     {{"id", 8}, {"original_id", 0}, {"name", "Twin own 2"}, {"sold_times", 6}}}),
                 QString());
        const catalogue::ListingRequest request{catalogue::SearchTerms::from(text), 15, 0,
                                                catalogue::ListingPlan(plan)};
        const DbResult<QList<MedicineModel>> listed = await(db.withListing<QList<MedicineModel>>(
            [request](catalogue::CatalogueListing& listing) { return listing.records(request); }));
        QCOMPARE(listed.sentence(), QString());
        QStringList seen;
        for (const MedicineModel& m : listed.value)
            seen << *m.name + (m.source == CatalogueTable::Custom     ? QStringLiteral(" custom")
                               : m.source == CatalogueTable::Druglist ? QStringLiteral(" druglist")
                                                                      : QStringLiteral(" unknown"));
        QCOMPARE(seen,
                 (QStringList{"Twin zero druglist", "Twin own custom", "Twin main druglist", "Twin own 2 custom"}));
        QVERIFY(!listed.value.at(0).isCustom());
        // For code that still passes an original_id to choose the table, the row gives one that
        // leads to the right place: -1 for druglist although the stored value is 0, and 0 for
        // custom_druglist although none is stored.
        QCOMPARE(listed.value.at(0).tableOriginalId(), -1);
        QVERIFY(listed.value.at(1).isCustom());
        QCOMPARE(listed.value.at(1).tableOriginalId(), 0);

        // The listed catalogue row with original_id 0: read, written and deleted in druglist.
        MedicineModel zero = *await(db.getMedicineById(7, listed.value.at(0).table())).value;
        QCOMPARE(zero.name, OptText("Twin zero"));
        zero.name = "Twin zero renamed";
        QCOMPARE(await(db.updateMedicine(zero)).value, 1);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist WHERE name = 'Twin zero renamed'"), 1);
        QCOMPARE(await(db.deleteMedicine(7, listed.value.at(0).table())).value, 1);
        // The user's own row without original_id: the same in custom_druglist.
        MedicineModel own = *await(db.getMedicineById(7, listed.value.at(1).table())).value;
        QCOMPARE(own.name, OptText("Twin own"));
        own.name = "Twin own renamed";
        QCOMPARE(await(db.updateMedicine(own)).value, 1);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM custom_druglist WHERE name = 'Twin own renamed'"), 1);
        QCOMPARE(await(db.deleteMedicine(7, listed.value.at(1).table())).value, 1);
        // One row left in each table shows that each delete removed its own id 7 and not the
        // namesake.
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 1);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM custom_druglist"), 1);
    }

    // An insert that adds no row (a trigger drops it) yields no id, even when the connection's
    // last inserted id is that of an earlier insert.
    void insertThatAddsNoRowYieldsNoId()
    {
        // This insert leaves 1 as the connection's last inserted id. Without it, the 0 expected
        // below could not be told from a connection that had inserted nothing yet.
        QCOMPARE(await(db.insertCustomMedicine(record({"Earlier", 0}))).value, 1);
        QCOMPARE(testdb::exec("CREATE TRIGGER skip BEFORE INSERT ON custom_druglist BEGIN SELECT RAISE(IGNORE); END"),
                 QString());
        const DbResult<qint64> skipped = await(db.insertCustomMedicine(record({"Dropped", 0})));
        QCOMPARE(skipped.sentence(), QString());
        QCOMPARE(skipped.value, 0);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM custom_druglist"), 1);
    }

    // The row with id 41 comes first so that the new id must be 42, a number taken from the table
    // and not a fixed or default one.
    void insertCustomMedicine()
    {
        QCOMPARE(testdb::insertRows("custom_druglist", {{{"id", 41}, {"original_id", 0}}}), QString());
        MedicineModel added = record({"Own syrup", 0, "شراب خاص", "123"});
        added.original_id = 0;
        added.units = 2;
        const DbResult<qint64> id = await(db.insertCustomMedicine(added));
        QCOMPARE(id.sentence(), QString());
        QCOMPARE(id.value, 42);

        const std::optional<MedicineModel> back = await(db.getMedicineById(42, 0)).value;
        QVERIFY(back.has_value());
        // The record was sent without an id, so the assigned one is filled in before the two maps
        // are compared in full. It also makes the next insert use a key that is already taken.
        added.id = 42;
        QCOMPARE(back->toMap(), added.toMap());
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 0);

        // Errors reach the caller: the same key twice.
        const DbResult<qint64> again = await(db.insertCustomMedicine(added));
        QVERIFY2(again.sentence().contains("UNIQUE"), qPrintable(again.sentence()));
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM custom_druglist"), 2);
    }

    // Updating an id that does not exist reports 0 changed rows without an error and does not
    // insert the record: the total stays at eight.
    void updateOfMissingRowChangesNothing()
    {
        seedCatalogue();
        MedicineModel ghost = record({"Ghost", 1});
        ghost.id = 999;
        ghost.original_id = 0;
        const DbResult<qint64> r = await(db.updateMedicine(ghost));
        QCOMPARE(r.sentence(), QString());
        QCOMPARE(r.value, 0);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 8);
    }

    void unreadablePriceIsListed_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<bool>("listed");
        // What the cards and the calculator read as 0 (numtext::priceValue) is listed.
        QTest::newRow("absent") << QVariant() << true;
        // An empty but not null text, so this case stores "" where the one above stores NULL. The
        // test later checks that the two come back different.
        QTest::newRow("empty") << QVariant(QString(QLatin1String(""))) << true;
        QTest::newRow("letters after digits") << QVariant(QStringLiteral("12ab")) << true;
        QTest::newRow("Arabic-Indic as typed") << QVariant(QStringLiteral("١٢٫٥")) << true;
        QTest::newRow("decimal comma") << QVariant(QStringLiteral("12,5")) << true;
        QTest::newRow("two points") << QVariant(QStringLiteral("1.2.3")) << true;
        QTest::newRow("point only") << QVariant(QStringLiteral(".")) << true;
        QTest::newRow("blanks only") << QVariant(QStringLiteral("  ")) << true;
        QTest::newRow("NaN") << QVariant(QStringLiteral("NaN")) << true;
        QTest::newRow("Infinity") << QVariant(QStringLiteral("Infinity")) << true;
        // Larger than a double can hold, whose limit is about 1.8e308, so it counts as unreadable
        // although it is written correctly.
        QTest::newRow("too large") << QVariant(QStringLiteral("1e400")) << true;
        // What they read as an amount is not.
        QTest::newRow("decimal") << QVariant(QStringLiteral("12.5")) << false;
        QTest::newRow("whole") << QVariant(QStringLiteral("35")) << false;
        QTest::newRow("blanks around") << QVariant(QStringLiteral(" 7 ")) << false;
        QTest::newRow("exponent") << QVariant(QStringLiteral("1e3")) << false;
        QTest::newRow("negative") << QVariant(QStringLiteral("-5")) << false;
        QTest::newRow("leading point") << QVariant(QStringLiteral(".5")) << false;
    }

    // Puts the same price into one row of each table, so an unreadable one must be found twice and
    // a readable one not at all. This also checks that both tables are judged by the same rule.
    void unreadablePriceIsListed()
    {
        QFETCH(QVariant, price);
        QFETCH(bool, listed);
        seedCatalogue(); // prices "10": none listed
        for (const QString table : {"druglist", "custom_druglist"}) {
            QCOMPARE(
                testdb::insertRows(
                    table, {{{"name", "Checked"}, {"original_id", table == "druglist" ? 900 : 0}, {"price", price}}}),
                QString());
        }
        const DbResult<catalogue::CalculatorPage> found = await(db.getMedicinesWithUnreadablePrice(10));
        QCOMPARE(found.sentence(), QString());
        QCOMPARE(found.value.total, listed ? 2 : 0);
        const QStringList expected = listed ? QStringList{"Checked", "Checked"} : QStringList{};
        QCOMPARE(names(found.value.records), expected);
        if (listed) {
            // Own medicines first; each knows its table, so the edit form opens the right row.
            QCOMPARE(found.value.records[0].table(), CatalogueTable::Custom);
            QCOMPARE(found.value.records[1].table(), CatalogueTable::Druglist);
            // The price is returned as stored, not cleaned or set to 0, and an absent one stays
            // absent.
            QCOMPARE(found.value.records[0].price, price.isNull() ? OptText() : OptText(price.toString()));
        }
    }

    // Looking for them on a fresh profile makes no database file (a backup then says it is missing).
    void unreadablePricesOnAFreshProfileMakeNoFile()
    {
        const DbResult<catalogue::CalculatorPage> found = await(db.getMedicinesWithUnreadablePrice(10));
        QCOMPARE(found.sentence(), QString());
        QCOMPARE(found.value.total, 0);
        QVERIFY(found.value.records.isEmpty());
        QVERIFY(!QFileInfo::exists(DatabaseHelper::databasePath()));
    }

    // Every one is counted; the first `limit` are listed, own medicines first, then by name.
    void unreadablePricesCountedBeyondTheList_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QStringList>("listed");
        // Within each table the names are ordered without regard to case: "mine a" comes before
        // "Mine b" and "alpha" before "Beta". A comparison by character code would put the
        // capitals first.
        const QStringList all{"mine a", "Mine b", "alpha", "Beta", "gamma"};
        QTest::newRow("all fit") << qint64(10) << all;
        QTest::newRow("cut in the catalogue") << qint64(3) << all.mid(0, 3);
        QTest::newRow("cut in the own medicines") << qint64(1) << all.mid(0, 1);
        QTest::newRow("none listed") << qint64(0) << QStringList{};
    }

    // The total must not depend on the limit: it stays 5 even when the limit is 0 and the list is
    // empty. The medicine priced "5" is there to show that readable prices are not counted.
    void unreadablePricesCountedBeyondTheList()
    {
        QFETCH(qint64, limit);
        QFETCH(QStringList, listed);
        seedCatalogue();
        const auto priced = [](const QString& name, const QString& price) {
            MedicineModel r = testdb::medicine(name, 1);
            r.price = price;
            return r;
        };
        QCOMPARE(testdb::insertMedicines("druglist", {priced("gamma", "x"), priced("Beta", QStringLiteral("٥")),
                                                      priced("alpha", "5 LE"), priced("fine", "5")}),
                 QString());
        QCOMPARE(testdb::insertMedicines("custom_druglist", {priced("Mine b", "?"), priced("mine a", "12ab")}),
                 QString());
        const DbResult<catalogue::CalculatorPage> found = await(db.getMedicinesWithUnreadablePrice(limit));
        QCOMPARE(found.sentence(), QString());
        QCOMPARE(found.value.total, 5);
        QCOMPARE(names(found.value.records), listed);

        // Corrected, a medicine leaves the list.
        MedicineModel first = found.value.records.value(0, MedicineModel{});
        if (limit > 0) {
            first.price = QStringLiteral("12.5");
            // The listed record is sent back as it came, with only the price changed, and must
            // reach its own row in custom_druglist. The total then falls from 5 to 4.
            QCOMPARE(await(db.updateMedicine(first)).value, 1);
            QCOMPARE(await(db.getMedicinesWithUnreadablePrice(limit)).value.total, 4);
        }
    }
};

// Starts the tests with a core application, without a graphical interface. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCatalogueQueries)
#include "tst_catalogue_queries.moc"
