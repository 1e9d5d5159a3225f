// What the listing keeps in memory about the catalogue (the stored values that fold beyond A–Z,
// the descriptions of the uses listing) follows each write of the program's own paths: after
// every write the searches and the uses lookups equal what the plain statements find on the rows
// as they stand, and a write of one row reads only that row again while a write of a whole table
// reads everything again.
#include "data/database_helper.h"
#include "data/search/catalogue_listing.h"
#include "data/update/catalogue_sync.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"
#include "util/text/arabic_fold.h"

#include <QtTest>

using namespace vantel;

namespace {

// Rows that sell equally are ordered with druglist before custom_druglist and then by id, so the
// order is total and two lists can be compared item by item. SELECT * on both sides of UNION ALL
// needs the two tables to have the same number of columns.
const QString kAllRowsSql = "SELECT *, 0 AS listing_table FROM druglist UNION ALL SELECT *, 1 FROM custom_druglist "
                            "ORDER BY sold_times DESC, listing_table, id";
// One placeholder for each table, both bound to the same pattern. LIKE ignores the case of A–Z,
// and a NULL description matches nothing.
const QString kUsesSql = "SELECT *, 0 AS listing_table FROM druglist WHERE description LIKE ? UNION ALL "
                         "SELECT *, 1 FROM custom_druglist WHERE description LIKE ? "
                         "ORDER BY sold_times DESC, listing_table, id";

// Texts that fold (hamza seats, ة, ى, tashkeel, Arabic-Indic digits) and plain ones.
const QStringList kSearches{"اموكسيل", "امو", "كولده", "مستشفي", "فولتارين", "555", "٥٥٥", "Amox", "cold", "بروفين"};
// With LIKE, "hypertens" reaches "hypertension", "Hypertens" and "HYPERTENSIVE crisis" alike.
const QStringList kUses{"hypertens", "pain"};

// An id is unique only within its table, so the table number goes in front: id 3 gives "0:3" in
// druglist and "1:3" in custom_druglist.
QString key(const QVariantMap& row)
{
    return row.value("listing_table").toString() + QLatin1Char(':') + row.value("id").toString();
}

// Only the stored value is folded here; the caller passes a text folded already. A value that is
// not held as a string never matches.
bool foldStarts(const QVariant& v, const QString& folded)
{
    return v.typeId() == QMetaType::QString && arabicfold::foldText(v.toString()).startsWith(folded);
}

// Barcodes must be equal as a whole once their digits are folded: "٥٥٥" matches "555", while
// "5551" does not.
bool foldEquals(const QVariant& v, const QString& digits)
{
    return v.typeId() == QMetaType::QString && arabicfold::foldDigits(v.toString()) == digits;
}

// The search worked out the slow way: the design's rows by its statement, then every other row
// that matches once folded, each in listing order.
QStringList expectedSearch(const QString& text)
{
    // Both passes work from the same trimmed text, the first through the statement's bound values
    // and the second through the folded forms below.
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(text);
    QString error;
    const QList<QVariantMap> design =
        testdb::query(catalogue::referenceSearchSql(), catalogue::conditionArgs(terms), &error);
    // The error becomes an entry of the expected list, so a failed statement shows up as a
    // difference and cannot pass for a search that found nothing.
    if (!error.isEmpty())
        return {"error: " + error};
    // Keys of the rows already listed, so that the second pass does not add them again.
    QSet<QString> own;
    QStringList out;
    for (const QVariantMap& row : design) {
        own.insert(key(row));
        out << row.value("name").toString();
    }
    const QString folded = arabicfold::foldText(terms.trimmed);
    const QString digits = arabicfold::foldDigits(terms.trimmed);
    for (const QVariantMap& row : testdb::query(kAllRowsSql)) {
        // Names match by their folded beginning, barcodes only as a whole. For the search "555",
        // the seeded barcode "٥٥٥" of Custom Amoxil matches here.
        const bool matches = foldStarts(row.value("name"), folded) || foldStarts(row.value("arabic"), folded) ||
                             foldEquals(row.value("barcode"), digits) || foldEquals(row.value("barcode2"), digits);
        if (matches && !own.contains(key(row)))
            out << row.value("name").toString();
    }
    return out;
}

// The term is placed between % signs, so it may stand anywhere in the description. A % or _ inside
// the term would act as a wildcard; the terms in kUses have neither.
QStringList expectedUses(const QString& term)
{
    QStringList out;
    for (const QVariantMap& row : testdb::query(kUsesSql, {"%" + term + "%", "%" + term + "%"}))
        out << row.value("name").toString();
    return out;
}

using testdb::names;

MedicineModel med(const QString& name, qint64 sold, const QString& arabic, const QString& barcode = QString(),
                  const QString& description = QString())
{
    MedicineModel m = testdb::medicine(name, sold, arabic, barcode);
    m.price = "10";
    // A null QString, the default, leaves the description as testdb::medicine made it, while an
    // empty but non-null one would be set.
    if (!description.isNull())
        m.description = description;
    return m;
}

// How often the index was read whole and how often only written rows were read again.
struct Reads
{
    int whole = 0;
    int rows = 0;
};

// The counters belong to the listing object, so they are read through withListing, and result()
// waits for the answer. They start again when the listing is made afresh.
Reads reads()
{
    return DatabaseHelper::instance()
        .withListing<Reads>([](catalogue::CatalogueListing& l) {
            const catalogue::MemoryStatistics memory = l.memory();
            return DbResult<Reads>::of({memory.wholeReads, memory.updates});
        })
        .result()
        .value;
}

enum class Write {
    AddHamza,
    AddTashkeel,
    AddAlefMaqsura,
    EditToPlainAndBack,
    DeleteFolding,
    BarcodeToIndicDigits,
    EditMatchedDescription,
    PopularityChange,
    Sale,
    EmptyTable,
    InstantUpdate,
    DeleteEveryRow,
    DeleteWithoutWhere,
};

} // namespace

class TestCatalogueMemory : public QObject
{
    Q_OBJECT

    std::optional<TestProfile> _profile;
    // Bound once when the test object is built, before init() makes the first profile, and used
    // for every data row.
    DatabaseHelper& db = DatabaseHelper::instance();

    // The sold counts all differ and the tables interleave: Custom Amoxil with 45 falls between
    // Amoxil with 50 and Cold Taa with 40. Cold Taa and Cold Haa differ in their Arabic names only
    // by the last letter, ة or ه.
    void seed()
    {
        QCOMPARE(testdb::insertMedicines("druglist", {med("Amoxil", 50, "أموكسيل", "555", "antibiotic"),
                                                      med("Cold Taa", 40, "كولدة", QString(), "pain"),
                                                      med("Cold Haa", 10, "كولده", QString(), "pain and fever"),
                                                      med("Voltaren", 30, "فُولْتَارِين", QString(), "pain, inflammation"),
                                                      med("Plain", 20, "بروفين", "123", "hypertension")}),
                 QString());
        QCOMPARE(testdb::insertMedicines("custom_druglist", {med("Custom Amoxil", 45, "آموكسيل", "٥٥٥", "Hypertens"),
                                                             med("Hospital", 5, "مستشفى", QString(), "none")}),
                 QString());
    }

    // Every search and uses lookup against the rows as they stand; the first call also fills the
    // memory, so that a later stale reading would show.
    void check(const char* after)
    {
        // The lists are compared with their order, so a right row in the wrong place fails too.
        // The message names the write and the text searched.
        for (const QString& text : kSearches)
            QVERIFY2(names(db.searchMedicines(text).result().value) == expectedSearch(text),
                     qPrintable(QStringLiteral("%1, search %2").arg(QLatin1String(after), text)));
        for (const QString& term : kUses)
            QVERIFY2(names(db.getUses(term).result().value) == expectedUses(term),
                     qPrintable(QStringLiteral("%1, uses %2").arg(QLatin1String(after), term)));
    }

    // Looks in both tables and takes the first row of that name, or gives nullopt when there is
    // none. Callers change one field of the full record and hand the rest back as it was read.
    std::optional<MedicineModel> stored(const QString& name)
    {
        const QList<QVariantMap> rows = testdb::query(
            "SELECT id, 0 AS t FROM druglist WHERE name = ?1 UNION ALL SELECT id, 1 FROM custom_druglist WHERE name = ?1",
            {name});
        if (rows.isEmpty())
            return std::nullopt;
        // The table has to go along with the id, since the same id may exist in both tables.
        return db
            .getMedicineById(rows.first().value("id").toLongLong(),
                             rows.first().value("t").toInt() == 0 ? CatalogueTable::Druglist : CatalogueTable::Custom)
            .result()
            .value;
    }

    // A failing QVERIFY or QCOMPARE in here leaves only this method, so the caller has to ask
    // whether the test has failed.
    void write(Write w)
    {
        switch (w) {
        case Write::AddHamza:
            // With 60 sold, the new row goes ahead of Amoxil with 50, and its description adds it
            // to the uses of "hypertens" as well.
            QVERIFY(db.insertCustomMedicine(med("Amoxil Forte", 60, "أموكسيل فورت", QString(), "hypertension"))
                        .result()
                        .ok());
            break;
        case Write::AddTashkeel:
            QVERIFY(db.insertCustomMedicine(med("Voltaren Gel", 35, "فُولتارين جل")).result().ok());
            break;
        case Write::AddAlefMaqsura:
            QVERIFY(db.insertCustomMedicine(med("Clinic", 3, "مستشفى العيون", QString(), "pain")).result().ok());
            break;
        case Write::EditToPlainAndBack: {
            std::optional<MedicineModel> m = stored("Amoxil");
            QVERIFY(m);
            // The same name with a plain alef: the row no longer holds a hamza seat.
            m->arabic = QStringLiteral("اموكسيل");
            QVERIFY(db.updateMedicine(*m).result().ok());
            // Compares the state between the two edits; without this call only the final name
            // would be tested.
            check("plain");
            m->arabic = QStringLiteral("إموكسيلين");
            QVERIFY(db.updateMedicine(*m).result().ok());
            break;
        }
        case Write::DeleteFolding: {
            const std::optional<MedicineModel> m = stored("Custom Amoxil");
            QVERIFY(m && m->id);
            QVERIFY(db.deleteMedicine(*m->id, CatalogueTable::Custom).result().ok());
            break;
        }
        case Write::BarcodeToIndicDigits: {
            std::optional<MedicineModel> m = stored("Plain");
            QVERIFY(m);
            // Plain now answers to "555" and "٥٥٥" together with Amoxil and Custom Amoxil, and no
            // longer to its old barcode 123.
            m->barcode = QStringLiteral("٥٥٥");
            QVERIFY(db.updateMedicine(*m).result().ok());
            break;
        }
        case Write::EditMatchedDescription: {
            std::optional<MedicineModel> m = stored("Plain");
            QVERIFY(m);
            // Before this edit "hypertens" finds Custom Amoxil and Plain; afterwards only Custom
            // Amoxil is left.
            m->description = QStringLiteral("no longer this use");
            QVERIFY(db.updateMedicine(*m).result().ok());
            check("description gone");
            m = stored("Cold Haa");
            QVERIFY(m);
            // One edit moves the row between uses: "pain and fever" goes, so it leaves "pain" and
            // joins "hypertens".
            m->description = QStringLiteral("HYPERTENSIVE crisis");
            QVERIFY(db.updateMedicine(*m).result().ok());
            break;
        }
        case Write::PopularityChange: {
            // Its place in the listing order moves past the others.
            std::optional<MedicineModel> m = stored("Cold Haa");
            QVERIFY(m);
            // From 10 to 1000 sold, the row goes from sixth of the seven seeded rows to first.
            m->sold_times = 1000;
            QVERIFY(db.updateMedicine(*m).result().ok());
            break;
        }
        case Write::Sale:
            QVERIFY(db.insertReceipt({{"items", "[]"}, {"cost", 10.0}}).result().ok());
            break;
        case Write::EmptyTable:
            QVERIFY(db.clearSpecificTable("druglist").result().ok());
            break;
        case Write::DeleteEveryRow:
            // The WHERE clause keeps SQLite from emptying the table in one step, so the rows are
            // deleted one by one, unlike in the next case.
            QCOMPARE(testdb::exec("DELETE FROM druglist WHERE id > 0"), QString());
            break;
        case Write::DeleteWithoutWhere:
            // SQLite may empty the table at once, telling no row.
            QCOMPARE(testdb::exec("DELETE FROM druglist"), QString());
            break;
        case Write::InstantUpdate: {
            // The first entry has a name that folds and a description with "pain", so it bears on
            // both the searches and the uses; the second is plain and has no description.
            const QByteArray body =
                QStringLiteral("[{\"name\":\"Synced Amoxil\",\"arabic\":\"أموكسيلة\",\"sold_times\":4,"
                               "\"description\":\"pain\"},"
                               "{\"name\":\"Synced Other\",\"arabic\":\"بروفين\",\"sold_times\":2}]")
                    .toUtf8();
            const DbResult<cataloguesync::SyncResult> synced =
                DatabaseHelper::instance().rebuildCatalogue(body, QByteArrayLiteral("application/json")).result();
            QVERIFY2(synced.ok(), qPrintable(synced.sentence()));
            break;
        }
        }
    }

private slots:
    // Runs before each data row, so every write starts from a new profile and not from the rows an
    // earlier one left.
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup() { _profile.reset(); }

    void memoryFollowsEachWrite_data()
    {
        QTest::addColumn<Write>("write");
        // 0: the memory is kept as it is; 1: only the written rows are read again; 2: read whole;
        // 3: read whole by a listing made afresh (the write starts the connection anew).
        QTest::addColumn<int>("reading");
        QTest::newRow("add a medicine with a hamza seat") << Write::AddHamza << 1;
        QTest::newRow("add a medicine with tashkeel") << Write::AddTashkeel << 1;
        QTest::newRow("add a medicine with alef maqsura") << Write::AddAlefMaqsura << 1;
        QTest::newRow("edit an Arabic name to plain and back") << Write::EditToPlainAndBack << 1;
        QTest::newRow("delete a row that folds") << Write::DeleteFolding << 1;
        QTest::newRow("barcode to Arabic-Indic digits") << Write::BarcodeToIndicDigits << 1;
        QTest::newRow("edit descriptions a use matches") << Write::EditMatchedDescription << 1;
        QTest::newRow("popularity of a row that folds") << Write::PopularityChange << 1;
        QTest::newRow("a sale") << Write::Sale << 0;
        QTest::newRow("empty a table") << Write::EmptyTable << 3;
        QTest::newRow("instant update") << Write::InstantUpdate << 3;
        QTest::newRow("every row of a table deleted") << Write::DeleteEveryRow << 2;
        QTest::newRow("a table deleted without WHERE") << Write::DeleteWithoutWhere << 2;
    }
    void memoryFollowsEachWrite()
    {
        QFETCH(Write, write);
        QFETCH(int, reading);
        seed();
        check("seeded");
        const Reads before = reads();
        // All the searches and uses of the first check together cost one whole reading. The
        // comparisons below count from this state.
        QCOMPARE(before.whole, 1);
        // The fetched value named write hides the method, hence this->.
        this->write(write);
        // Stops here if the write failed, since the counters would then be judged for a write that
        // was not completed.
        if (QTest::currentTestFailed())
            return;
        // Must come before the counters are read again: a listing made afresh has read nothing
        // until it is used.
        check("written");
        const Reads after = reads();
        // The counters began again with the new listing, so they are compared with fixed numbers
        // and not with those taken before the write.
        if (reading == 3) {
            QCOMPARE(after.whole, 1);
            QCOMPARE(after.rows, 0);
            return;
        }
        // Deleting every row takes the count from 1 to 2; adding one medicine leaves it at 1.
        QCOMPARE(after.whole, before.whole + (reading == 2 ? 1 : 0));
        if (reading == 1) {
            // Asks only for an increase, because some cases write more than once with a check in
            // between.
            QVERIFY(after.rows > before.rows);
        } else if (reading == 0) {
            QCOMPARE(after.rows, before.rows);
        }
    }
};

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCatalogueMemory)
#include "tst_catalogue_memory.moc"
