// Searches that read Arabic as people write it: folding of the typed and stored texts, the rows
// found only by folding placed after the design's own matches, the other keyboard layout's
// reading, and folded matching that stays right after every way the catalogue is written.
#include "data/database_helper.h"
#include "data/search/catalogue_listing.h"
#include "data/update/catalogue_sync.h"
#include "kit/core/await.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"
#include "util/text/arabic_fold.h"
#include "util/text/keyboard_layout.h"

#include <QtTest>
#include <sqlite3.h>

using namespace vantel;

namespace {

// Builds a row from the fields the searches look at; sold is what orders rows within a group of
// matches.
MedicineModel med(const QString& name, qint64 sold, const QString& arabic = QString(),
                  const QString& barcode = QString(), const QString& barcode2 = QString())
{
    MedicineModel m = testdb::medicine(name, sold, arabic, barcode);
    // Tests for null, not for empty: leaving the argument out keeps what testdb::medicine() set,
    // while "" would be stored as an empty barcode2.
    if (!barcode2.isNull())
        m.barcode2 = barcode2;
    m.price = "10";
    return m;
}

using testdb::names;

// An overload beside testdb::names for answers that come as maps. It keeps the order of the rows,
// which most tests here compare.
QStringList names(const QList<QVariantMap>& rows)
{
    QStringList out;
    for (const QVariantMap& r : rows)
        out << r.value("name").toString();
    return out;
}

// Goes through the same searchMedicines() call as the application's search and returns the names
// in the order found.
QStringList searched(const QString& text)
{
    return names(await(DatabaseHelper::instance().searchMedicines(text)).value);
}

// Both tables, with the spellings a pharmacist meets: hamza seats, ة and ه, ى and ي, tashkeel,
// tatweel, Arabic-Indic digits in barcodes, Latin letters beyond A–Z.
void seedSpellings()
{
    // All sold_times here and in the custom row below differ, so the order within a group of
    // matches has no ties. Keep them distinct when adding a row.
    const QList<MedicineModel> main{
        med("Aspirin Hamza", 90, "أسبرين"),
        med("Aspirin Plain", 20, "اسبرين بروتكت"),
        med("Aspirin Madda", 50, "آسبرين"),
        med("Cold Taa", 40, "كولدة"),
        med("Cold Haa", 10, "كولده"),
        med("Fever Maqsura", 30, "حمى"),
        med("Voltaren Marked", 60, "فُولْتَارِين"),
        med("Voltaren Tatweel", 15, "فولـتارين"),
        med("Wasla", 5, "ٱسبرين"),
        med("Eclair", 70, {}, "6221234"),
        med("Éclair Forte", 65),
        med("Indic Code", 25, {}, "٦٢٢٥٥٥"),
        med("Eastern Code", 24, {}, {}, "۷۷۸۸"),
    };
    QCOMPARE(testdb::insertMedicines("druglist", main), QString());
    // This row belongs to the other table and its 80 falls between the 90 and 50 of two main rows,
    // so the expected lists show that both tables are merged into one order.
    QCOMPARE(testdb::insertMedicines("custom_druglist", {med("Aspirin Yaa Hamza", 80, "أسبرئن")}), QString());
}

// `count` rows "<prefix> NNN" whose Arabic name is `arabic` + the number, sold_times = number.
QList<MedicineModel> numbered(const QString& prefix, const QString& arabic, int count, int soldBase)
{
    QList<MedicineModel> rows;
    // For "Plain", base 0 and i = 7 this gives "Plain 007", the Arabic text followed by 7, and
    // sold_times 7. The highest number is the best sold and comes first in a result.
    for (int i = 1; i <= count; ++i)
        rows << med(QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')), soldBase + i,
                    arabic + QString::number(i));
    return rows;
}

} // namespace

// Goes from the parts to the whole: the folding and keyboard functions by themselves, then
// searches on seeded rows, then searches after each kind of write. Each test and data row gets its
// own profile, so what the helper has remembered for folding does not carry over.
class TestArabicSearch : public QObject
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

    void foldsText_data();
    void foldsText();
    void otherLayoutReading_data();
    void otherLayoutReading();
    void foldedMatchesFollowTheDesignsOwn_data();
    void foldedMatchesFollowTheDesignsOwn();
    void limitAndCountCoverTheWholeList();
    void pagesRunOnFromDesignRowsIntoFoldedOnes();
    void calculatorAppendsFoldedRows();
    void layoutReadingAnswersOnlyWhenTheTextFindsNothing_data();
    void layoutReadingAnswersOnlyWhenTheTextFindsNothing();
    void foldedResultsFollowEveryWritePath();
    void aSaleDoesNotCallForReadingTheFoldedValuesAgain();
};

// folded is the full folding, digits is the text with nothing but its foreign digits replaced, and
// beyondAsciiCase tells whether the folding changes more than the case of A to Z.
void TestArabicSearch::foldsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("beyondAsciiCase");
    QTest::newRow("hamza seats on alef") << "أإآٱا"
                                         << "ااااا"
                                         << "أإآٱا" << true;
    QTest::newRow("alef maqsura and yaa hamza") << "ىئ"
                                                << "يي"
                                                << "ىئ" << true;
    QTest::newRow("taa marbuta") << "كولدة"
                                 << "كولده"
                                 << "كولدة" << true;
    QTest::newRow("waw hamza") << "ؤ"
                               << "و"
                               << "ؤ" << true;
    QTest::newRow("tashkeel and superscript alef") << "فُولْتَارِينًٌٍّٰ"
                                                   << "فولتارين"
                                                   << "فُولْتَارِينًٌٍّٰ" << true;
    QTest::newRow("tatweel") << "فولـتارين"
                             << "فولتارين"
                             << "فولـتارين" << true;
    // The one change here is to the digits, so both functions give the same result.
    QTest::newRow("Arabic-Indic digits") << "٠١٢٣٤٥٦٧٨٩"
                                         << "0123456789"
                                         << "0123456789" << true;
    QTest::newRow("Eastern Arabic digits") << "۰۱۲۳۴۵۶۷۸۹"
                                           << "0123456789"
                                           << "0123456789" << true;
    QTest::newRow("plain Arabic stays") << "بانادول"
                                        << "بانادول"
                                        << "بانادول" << false;
    // The folded text differs from the typed one, yet the flag is false, because changing the case
    // of A to Z does not count.
    QTest::newRow("A to Z only by case") << "PanADol 500"
                                         << "panadol 500"
                                         << "PanADol 500" << false;
    // The accents stay: É becomes é, not e. This is why "écl" and "ecl" find different rows in the
    // search tests.
    QTest::newRow("Latin beyond A to Z") << "ÉCLAIR Ñ"
                                         << "éclair ñ"
                                         << "ÉCLAIR Ñ" << true;
    QTest::newRow("capital sharp s") << "ẞ"
                                     << "ß"
                                     << "ẞ" << true;
    // The text is already in its folded form, so being outside ASCII does not set the flag by
    // itself.
    QTest::newRow("lower case beyond A to Z stays") << "éß"
                                                    << "éß"
                                                    << "éß" << false;
    QTest::newRow("empty") << ""
                           << ""
                           << "" << false;
}

void TestArabicSearch::foldsText()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QFETCH(QString, digits);
    QFETCH(bool, beyondAsciiCase);
    QCOMPARE(arabicfold::foldText(text), folded);
    QCOMPARE(arabicfold::foldDigits(text), digits);
    QCOMPARE(arabicfold::foldsBeyondAsciiCase(text), beyondAsciiCase);
    // The UTF-8 functions take a pointer and a length in bytes. The length has to come from the
    // byte array, because an Arabic letter is one QChar but two bytes.
    const QByteArray utf8 = text.toUtf8();
    // The check on raw bytes has to agree with the QString version for the same text.
    QCOMPARE(arabicfold::utf8FoldsBeyondAsciiCase(utf8.constData(), int(utf8.size())), beyondAsciiCase);
    // foldDigits() changes nothing but foreign digits, so a difference from the input means there
    // were some: "٦٢" becomes "62" and gives true, while "بانادول" stays and gives false.
    QCOMPARE(arabicfold::utf8HasForeignDigits(utf8.constData(), int(utf8.size())), digits != text);
}

void TestArabicSearch::otherLayoutReading_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reading");
    // Each letter stands for the Latin letter on the same key: ح is p, ش is a, ق is r, and so on
    // to the end of the word.
    QTest::newRow("trade name on the Arabic layout") << "حشقشؤثفشةخم"
                                                     << "paracetamol";
    // The two characters لا come from one key, so they have to be read together as b: seven
    // characters give the six letters of brufen.
    QTest::newRow("lam-alef key is b") << "لاقعبثى"
                                       << "brufen";
    // The opposite direction: h, s, f, v, d and k are the keys of ا, س, ب, ر, ي and ن.
    QTest::newRow("Arabic name on the Latin layout") << "hsfvdk"
                                                     << "اسبرين";
    // Case matters in this direction: H gives أ where h gives ا. The comma is a letter key too and
    // gives و.
    QTest::newRow("shifted key types hamza on alef") << "Hl,ifp"
                                                     << "أموهبح";
    QTest::newRow("digits and spaces stay") << "حشى 500"
                                            << "pan 500";
    // The text would read the same on both layouts, so the function returns an empty string and
    // not a copy of the input.
    QTest::newRow("only digits: no other reading") << "6221"
                                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestArabicSearch::otherLayoutReading()
{
    QFETCH(QString, typed);
    QFETCH(QString, reading);
    QCOMPARE(keyboardlayout::otherLayoutReading(typed), reading);
}

void TestArabicSearch::foldedMatchesFollowTheDesignsOwn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // The design's own matches first in their order, then the folded ones by sold_times.
    QTest::newRow("plain alef: exact match before a better sold folded one")
        << "اسبرين" << QStringList{"Aspirin Plain", "Aspirin Hamza", "Aspirin Yaa Hamza", "Aspirin Madda", "Wasla"};
    // The same five rows as for plain alef in another order: the row spelled with أ leads, and
    // Aspirin Plain drops to its place by sales, 20, among the folded ones.
    QTest::newRow("typed hamza: its own spelling first")
        << "أسبرين" << QStringList{"Aspirin Hamza", "Aspirin Yaa Hamza", "Aspirin Madda", "Aspirin Plain", "Wasla"};
    QTest::newRow("short prefix with hamza")
        << "أس" << QStringList{"Aspirin Hamza", "Aspirin Yaa Hamza", "Aspirin Madda", "Aspirin Plain", "Wasla"};
    // Cold Haa sold 10 and Cold Taa 40, yet the spelling that was typed comes first. The next row
    // types the other spelling and the order turns round.
    QTest::newRow("taa marbuta typed as haa") << "كولده" << QStringList{"Cold Haa", "Cold Taa"};
    QTest::newRow("haa typed as taa marbuta") << "كولدة" << QStringList{"Cold Taa", "Cold Haa"};
    QTest::newRow("yaa for alef maqsura") << "حمي" << QStringList{"Fever Maqsura"};
    QTest::newRow("tashkeel and tatweel ignored") << "فولتارين" << QStringList{"Voltaren Marked", "Voltaren Tatweel"};
    // The typed text carries a mark that no stored name has in that place, so both rows are found
    // by folding and ordered by sales, 60 before 15.
    QTest::newRow("tashkeel typed") << "فَولتارين" << QStringList{"Voltaren Marked", "Voltaren Tatweel"};
    QTest::newRow("Arabic-Indic digits find an ASCII barcode") << "٦٢٢١٢٣٤" << QStringList{"Eclair"};
    QTest::newRow("Eastern Arabic digits find an ASCII barcode") << "۶۲۲۱۲۳۴" << QStringList{"Eclair"};
    // Here the stored value is in foreign digits and the typed one is not, so folding the typed
    // text alone would not find the row.
    QTest::newRow("ASCII digits find an Arabic-Indic barcode") << "622555" << QStringList{"Indic Code"};
    QTest::newRow("ASCII digits find an Eastern Arabic barcode2") << "7788" << QStringList{"Eastern Code"};
    // The stored ٦٢٢٥٥٥ even begins with these very characters and is not found: a barcode has to
    // match as a whole, whereas a name matches by its beginning.
    QTest::newRow("part of a folded barcode finds nothing") << "٦٢٢" << QStringList{};
    QTest::newRow("Latin beyond A to Z, lower case typed") << "écl" << QStringList{"Éclair Forte"};
    QTest::newRow("Latin beyond A to Z, capitals typed") << "ÉCL" << QStringList{"Éclair Forte"};
    // Éclair Forte is missing because folding lowers the case of É but does not turn it into e.
    QTest::newRow("A to Z keep the design's answer") << "ecl" << QStringList{"Eclair"};
    // The % still works as a wildcard in the design's own search, and no folded rows are added:
    // Aspirin Hamza would be here otherwise.
    QTest::newRow("wildcards keep the design's meaning") << "اسب%" << QStringList{"Aspirin Plain"};
    // Folding leaves nothing of this text. An empty beginning would fit any name, so the expected
    // answer is no rows at all.
    QTest::newRow("only tashkeel typed finds nothing") << "َ" << QStringList{};
}

void TestArabicSearch::foldedMatchesFollowTheDesignsOwn()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    seedSpellings();
    // The quick search is checked first; the count and the pages below have to describe the same
    // list.
    QCOMPARE(searched(text), expected);
    // The management table's filter: the same list, page by page, and its count.
    QCOMPARE(await(db.getFilteredMedicinesCount(text)).value, qint64(expected.size()));
    // With five rows expected the offsets are 0 and 3, and the second page must hold the last two
    // names. With none expected, offset 0 still runs once and has to give an empty page.
    for (qint64 offset = 0; offset < qint64(expected.size()) + 1; offset += 3) {
        // Page size 15 covers every list here; offsets inside it start part-way.
        const QStringList page = names(await(db.getPaginatedMedicines(offset, text)).value);
        QCOMPARE(page, expected.mid(offset));
    }
}

// The search stops at 200 rows while the count covers all matches, so the two numbers differ here
// on purpose.
void TestArabicSearch::limitAndCountCoverTheWholeList()
{
    // 150 rows of the design's match and 100 more found only by folding, better sold.
    QCOMPARE(testdb::insertMedicines("druglist", numbered("Plain", "اسبرين ", 150, 0)), QString());
    // These rows sold 1001 to 1100, far more than any Plain row, so sorting by sales alone would
    // put them first.
    QCOMPARE(testdb::insertMedicines("druglist", numbered("Hamza", "أسبرين ", 100, 1000)), QString());
    const QStringList found = searched("اسبرين");
    QCOMPARE(found.size(), 200);
    QCOMPARE(found.first(), QStringLiteral("Plain 150"));
    QCOMPARE(found.at(149), QStringLiteral("Plain 001"));
    QCOMPARE(found.at(150), QStringLiteral("Hamza 100"));
    // The 150 Plain rows leave room for 50 of the 100 folded ones. The best sold are kept, from
    // 100 down to 051.
    QCOMPARE(found.last(), QStringLiteral("Hamza 051"));
    QCOMPARE(await(db.getFilteredMedicinesCount("اسبرين")).value, qint64(250));
    // The count does not depend on which spelling was typed, since the rows matched directly and
    // those added by folding make up the same 250.
    QCOMPARE(await(db.getFilteredMedicinesCount("أسبرين")).value, qint64(250));
    // Typed with hamza: the hamza rows are the design's own now.
    const QStringList hamza = searched("أسبرين");
    QCOMPARE(hamza.first(), QStringLiteral("Hamza 100"));
    // Positions 0 to 99 are the hamza rows, so this is the first row found by folding, the best
    // sold of the Plain ones.
    QCOMPARE(hamza.at(100), QStringLiteral("Plain 150"));
}

// The second page is the one that matters: rows 16 to 30 are the last 5 Plain rows followed by the
// first 10 Hamza ones, which come from the other table.
void TestArabicSearch::pagesRunOnFromDesignRowsIntoFoldedOnes()
{
    QCOMPARE(testdb::insertMedicines("druglist", numbered("Plain", "اسبرين ", 20, 0)), QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", numbered("Hamza", "أسبرين ", 20, 100)), QString());
    QStringList whole = searched("اسبرين");
    QCOMPARE(whole.size(), 40);
    QStringList paged;
    // Offsets 0, 15 and 30 give pages of 15, 15 and 10 rows.
    for (qint64 offset = 0; offset < 45; offset += 15)
        paged += names(await(db.getPaginatedMedicines(offset, "اسبرين")).value);
    // Equal to the unpaged list, so no row is lost or repeated where one group passes into the
    // other.
    QCOMPARE(paged, whole);
    QCOMPARE(await(db.getFilteredMedicinesCount("اسبرين")).value, qint64(40));
}

// The calculator has its own search call, getMapsCalculate(), and has to give the same rows in the
// same order as the main search for these texts.
void TestArabicSearch::calculatorAppendsFoldedRows()
{
    seedSpellings();
    QCOMPARE(names(await(db.getMapsCalculate("اسبرين")).value),
             (QStringList{"Aspirin Plain", "Aspirin Hamza", "Aspirin Yaa Hamza", "Aspirin Madda", "Wasla"}));
    QCOMPARE(names(await(db.getMapsCalculate("٦٢٢١٢٣٤")).value), QStringList{"Eclair"});
    QCOMPARE(names(await(db.getMapsCalculate("كولده")).value), (QStringList{"Cold Haa", "Cold Taa"}));
}

void TestArabicSearch::layoutReadingAnswersOnlyWhenTheTextFindsNothing_data()
{
    QTest::addColumn<QString>("typed");
    // Passed to quickSearch() as the permission to try the other layout when the typed text finds
    // nothing.
    QTest::addColumn<bool>("otherLayout");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("reading");
    QTest::newRow("trade name typed on the Arabic layout")
        << "حشقشؤثفشةخم" << true << QStringList{"Paracetamol"} << "paracetamol";
    QTest::newRow("prefix on the Arabic layout") << "حشقش" << true << QStringList{"Paracetamol"} << "para";
    // The reading goes through the folded search as well: Aspirin Plain matches it directly and
    // Aspirin Hamza is added by folding.
    QTest::newRow("Arabic name typed on the Latin layout")
        << "hsfvdk" << true << QStringList{"Aspirin Plain", "Aspirin Hamza"} << "اسبرين";
    // The same text as the first row with the switch off: no rows, and no reading reported.
    QTest::newRow("as typed, without the reading") << "حشقشؤثفشةخم" << false << QStringList{} << "";
    // The typed text is the beginning of بانادول, so its own match stands and the other layout is
    // not used, although it was allowed.
    QTest::newRow("the text as typed finds rows: no reading") << "بان" << true << QStringList{"Banadol"} << "";
    // The reading stays empty when it finds nothing either, so a reading that is not empty means
    // the records came from it.
    QTest::newRow("neither finds anything") << "ظظظ" << true << QStringList{} << "";
}

void TestArabicSearch::layoutReadingAnswersOnlyWhenTheTextFindsNothing()
{
    QFETCH(QString, typed);
    QFETCH(bool, otherLayout);
    QFETCH(QStringList, expected);
    QFETCH(QString, reading);
    QCOMPARE(
        testdb::insertMedicines("druglist", {med("Paracetamol", 10, "باراسيتامول"), med("Banadol", 5, "بانادول"),
                                             med("Aspirin Plain", 8, "اسبرين"), med("Aspirin Hamza", 7, "أسبرين")}),
        QString());
    const QuickSearchAnswer answer = await(db.quickSearch(typed, otherLayout)).value;
    QCOMPARE(names(answer.records), expected);
    // The reading is compared along with the records, since it tells the caller which text the
    // rows answer.
    QCOMPARE(answer.reading, reading);
}

// The steps build on each other: each one changes the catalogue in another way and then repeats
// the same search. Keep their order, as later steps expect the rows that earlier ones left.
void TestArabicSearch::foldedResultsFollowEveryWritePath()
{
    if (onSharedDatabase())
        QSKIP("another program writes the desktop file here; the server's own writers are in tst_shared_database");
    const QString hamzaText = QStringLiteral("اموكسيل");
    QCOMPARE(testdb::insertMedicines("druglist", {med("Base", 1, "قاعدة")}), QString());
    // Each search below comes after a search that already read the rows to fold, so a stale
    // reading would show.
    QCOMPARE(searched(hamzaText), QStringList{});

    // Add.
    MedicineModel added = med("Amoxil", 30, "أموكسيل");
    const DbResult<qint64> id = await(db.insertCustomMedicine(added));
    QVERIFY2(id.ok() && id.value > 0, qPrintable(id.sentence()));
    QCOMPARE(searched(hamzaText), QStringList{"Amoxil"});

    // Edit: the name that folded is gone, the new one folds.
    std::optional<MedicineModel> stored = await(db.getMedicineById(id.value, CatalogueTable::Custom)).value;
    // Stops the test if the row was not found, before the optional is used below.
    QVERIFY(stored);
    // Folds to اموكسيلين, which still begins with the search text, so the row has to remain in the
    // result after the edit.
    stored->arabic = QStringLiteral("إموكسيلين");
    QVERIFY(await(db.updateMedicine(*stored)).ok());
    QCOMPARE(searched(hamzaText), QStringList{"Amoxil"});
    // Does not begin with the search text even when folded, so a hit here would come from the old
    // name.
    stored->arabic = QStringLiteral("فلوموكس");
    QVERIFY(await(db.updateMedicine(*stored)).ok());
    QCOMPARE(searched(hamzaText), QStringList{});
    // Another alef form brings the row back, showing that a row that had left the folded matches
    // can enter them again.
    stored->arabic = QStringLiteral("آموكسيل");
    QVERIFY(await(db.updateMedicine(*stored)).ok());
    QCOMPARE(searched(hamzaText), QStringList{"Amoxil"});

    // Delete.
    QVERIFY(await(db.deleteMedicine(id.value, CatalogueTable::Custom)).ok());
    QCOMPARE(searched(hamzaText), QStringList{});

    // Import of the shipped catalogue.
    const QString csvPath = _profile->path() + QStringLiteral("/catalogue.csv");
    {
        // The inner block closes the file, which writes out its buffer, before the import reads
        // it.
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("original_id,name,arabic,oldprice,price,active,img,description,company,dosage_form,units,barcode,"
                  "route,pharmacology,sold_times,Date_updated,cosmo,barcode2,qrcode,uses,dose,custom,shortage\r\n");
        // The barcode is in Arabic-Indic digits, so that the search for 555 below depends on
        // folding the imported barcode as well as the name. The 3 is sold_times.
        csv.write(QStringLiteral("1,Imported Amoxil,أموكسيل,,10,,,,,,,٥٥٥,,,3,,,,,,,,\r\n").toUtf8());
    }
    // Removes the Base row, so druglist is empty when the import starts.
    QVERIFY(await(db.clearSpecificTable(QStringLiteral("druglist"))).ok());
    db.setCatalogueSource(csvPath);
    await(db.importCsvData());
    QCOMPARE(searched(hamzaText), QStringList{"Imported Amoxil"});
    QCOMPARE(searched("555"), QStringList{"Imported Amoxil"});

    // Instant update: the price service's catalogue replaces druglist.
    const QByteArray body = QStringLiteral("[{\"name\":\"Synced Amoxil\",\"arabic\":\"أموكسيل فورت\",\"sold_times\":4},"
                                           "{\"name\":\"Synced Other\",\"arabic\":\"بروفين\",\"sold_times\":2}]")
                                .toUtf8();
    const DbResult<cataloguesync::SyncResult> synced =
        await(DatabaseHelper::instance().rebuildCatalogue(body, QByteArrayLiteral("application/json")));
    QVERIFY2(synced.ok(), qPrintable(synced.sentence()));
    QCOMPARE(searched(hamzaText), QStringList{"Synced Amoxil"});
    // The imported row held this barcode. Finding nothing shows that the new catalogue replaced
    // the old rows and their folded barcodes and was not added to them.
    QCOMPARE(searched("555"), QStringList{});

    // Emptying one table, then every table.
    QCOMPARE(testdb::insertMedicines("custom_druglist", {med("Custom Amoxil", 9, "أموكسيل")}), QString());
    // Both rows are found by folding and come from different tables; sold_times 9 goes before 4.
    QCOMPARE(searched(hamzaText), (QStringList{"Custom Amoxil", "Synced Amoxil"}));
    QVERIFY(await(db.clearSpecificTable(QStringLiteral("druglist"))).ok());
    QCOMPARE(searched(hamzaText), QStringList{"Custom Amoxil"});
    const QString backupFolder = _profile->path() + QStringLiteral("/backups");
    QVERIFY(QDir().mkpath(backupFolder));
    // Taken while druglist is empty and the custom table holds Custom Amoxil, so the restore
    // further down must bring back exactly that row.
    await(db.backupDatabase(backupFolder));
    const QStringList backups = QDir(backupFolder).entryList(QDir::Files);
    // The file name contains the time and is not known beforehand, so it is read from the folder.
    // One entry also shows that the backup was made.
    QCOMPARE(backups.size(), 1);
    QVERIFY(await(db.clearAllTablesCompletely()).ok());
    QCOMPARE(searched(hamzaText), QStringList{});

    // Restore: the backup copied back into the open file by another program (the sqlite3
    // shell's .restore does exactly this).
    {
        // A connection of its own, apart from the helper's, so the changes below reach the file
        // without passing through any of the helper's methods.
        sqlite3* shell = nullptr;
        QCOMPARE(sqlite3_open(DatabaseHelper::databasePath().toUtf8().constData(), &shell), SQLITE_OK);
        // Waits up to 5 seconds for a lock held by the helper's connection, where SQLite would
        // otherwise report busy at once.
        QCOMPARE(sqlite3_exec(shell, "PRAGMA busy_timeout = 5000", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3* source = nullptr;
        QCOMPARE(sqlite3_open((backupFolder + QLatin1Char('/') + backups.first()).toUtf8().constData(), &source),
                 SQLITE_OK);
        // The destination comes first and the source second: the backup file is copied into the
        // application's database. A null result means the copy could not be started.
        sqlite3_backup* copy = sqlite3_backup_init(shell, "main", source, "main");
        QVERIFY(copy);
        // With -1 all pages are copied in a single step, and SQLITE_DONE means that none are left.
        QCOMPARE(sqlite3_backup_step(copy, -1), SQLITE_DONE);
        // Ends the copy and frees its object, which has to happen before the source connection is
        // closed.
        QCOMPARE(sqlite3_backup_finish(copy), SQLITE_OK);
        sqlite3_close(source);
        // The helper made no write of its own since the tables were emptied, so it has to notice
        // by itself that the file has changed.
        QCOMPARE(searched(hamzaText), QStringList{"Custom Amoxil"});

        // A row written by that other program, in plain SQL.
        QCOMPARE(sqlite3_exec(shell,
                              "INSERT INTO druglist (name, arabic, sold_times) VALUES ('Shell Amoxil', 'أموكسيلة', 50)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(shell);
    }
    // The row from plain SQL sold 50 and goes before the 9 of the restored one.
    QCOMPARE(searched(hamzaText), (QStringList{"Shell Amoxil", "Custom Amoxil"}));
    // The stored أموكسيلة folds to this text. Custom Amoxil does not match, being one letter
    // shorter than what was typed.
    QCOMPARE(searched("اموكسيله"), QStringList{"Shell Amoxil"});
}

// Uses the listing's own counters to tell a full reading of the values to fold from an update of
// single rows. The search results alone would look the same in both cases.
void TestArabicSearch::aSaleDoesNotCallForReadingTheFoldedValuesAgain()
{
    seedSpellings();
    // The counter is read through withListing(), which hands the helper's listing to the function;
    // result() then waits for the number.
    const auto reads = [this] {
        return db
            .withListing<int>([](catalogue::CatalogueListing& l) { return DbResult<int>::of(l.memory().wholeReads); })
            .result()
            .value;
    };
    const auto updates = [this] {
        return db.withListing<int>([](catalogue::CatalogueListing& l) { return DbResult<int>::of(l.memory().updates); })
            .result()
            .value;
    };
    // The first search that needs folding causes the one full reading. The numbers below are
    // compared with this state.
    QCOMPARE(searched("كولده"), (QStringList{"Cold Haa", "Cold Taa"}));
    QCOMPARE(reads(), 1);
    // An invoice saved: the catalogue is as it was.
    QVERIFY(await(db.insertReceipt({{"items", "[]"}, {"cost", 10.0}})).ok());
    QCOMPARE(searched("كولده"), (QStringList{"Cold Haa", "Cold Taa"}));
    QCOMPARE(reads(), 1);
    // Still 0: saving an invoice caused neither a full reading nor an update of rows.
    QCOMPARE(updates(), 0);
    // A catalogue row written: only that row read, and the new row is found.
    QCOMPARE(testdb::insertMedicines("custom_druglist", {med("Cold Own", 99, "كولدة بلس")}), QString());
    // Cold Haa matches as typed and stays first with sales of 10. The new row, with 99, goes ahead
    // of Cold Taa, with 40, among the folded ones.
    QCOMPARE(searched("كولده"), (QStringList{"Cold Haa", "Cold Own", "Cold Taa"}));
    QCOMPARE(reads(), 1);
    // The insert was taken in as one update while the count of full readings stayed at 1.
    QCOMPARE(updates(), 1);
}

// Needs no display, as it runs on a QCoreApplication. The include after it brings in the
// meta-object code for the class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestArabicSearch)
#include "tst_arabic_search.moc"
