// What the listings build ahead on the idle database thread after the file opens (the folded
// rows, the descriptions of the uses listing) answers exactly as what a listing made afresh reads
// whole, whatever comes while it is built: operations that make it give way and start again, this
// program's writes, another program's write.
#include "data/database_helper.h"
#include "data/search/catalogue_listing.h"
#include "kit/core/test_profile.h"

#include <QtTest>
#include <sqlite3.h>

using namespace vantel;

namespace {

// More rows than the listings leave to the first search; every third Arabic name holds a hamza
// and every fourth description a use in another case, so that both memories hold many rows.
const QString kSeedSql = QStringLiteral(
    "INSERT INTO druglist (original_id, name, arabic, barcode, description, sold_times) "
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
    "SELECT i, 'Amox ' || i, CASE i % 3 WHEN 0 THEN 'أموكسيل ' || i WHEN 1 THEN 'اموكسيلة ' || i "
    "ELSE 'بروفين' END, '622' || i, CASE i % 4 WHEN 0 THEN 'hypertension' WHEN 1 THEN 'pain' WHEN 2 THEN NULL "
    "ELSE 'Hypertens crisis' END, i % 97 FROM n");

const QStringList kSearches{"أموكسيل", "اموكسيله", "امو", "Amox 12", "بروفين", "٦٢٢١٢"};
const QStringList kUses{"hypertens", "pain", "crisis"};

enum class Meanwhile {
    Nothing,
    Operations,   // searches one after the other while the memory is built
    OwnInsert,    // a medicine with a hamza and a use, added by the program
    OwnEdit,      // a description edited by the program
    OtherProgram, // a row written by another program (the sqlite3 shell)
};

QStringList names(const QList<MedicineModel>& records)
{
    QStringList out;
    for (const MedicineModel& m : records)
        out << m.name.value_or(QString());
    return out;
}

// Every answer that the memory takes part in.
QStringList answers()
{
    DatabaseHelper& db = DatabaseHelper::instance();
    QStringList out;
    for (const QString& text : kSearches) {
        out << "search " + text + ": " + names(db.searchMedicines(text).result().value).join(',');
        out << "count " + text + ": " + QString::number(db.getFilteredMedicinesCount(text).result().value);
        const DbResult<catalogue::CalculatorPage> page = db.getCalculatePage(text, 0, 60).result();
        out << "calculator " + text + ": " + QString::number(page.value.total) + " " +
                   names(page.value.records).join(',');
    }
    for (const QString& term : kUses)
        out << "uses " + term + ": " + names(db.getUses(term).result().value).join(',');
    return out;
}

} // namespace

class TestCatalogueBuildAhead : public QObject
{
    Q_OBJECT

    std::optional<TestProfile> _profile;

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup() { _profile.reset(); }

    void builtAheadAnswersAsReadWhole_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::newRow("nothing") << Meanwhile::Nothing;
        QTest::newRow("operations while it is built") << Meanwhile::Operations;
        QTest::newRow("the program adds a medicine") << Meanwhile::OwnInsert;
        QTest::newRow("the program edits a description") << Meanwhile::OwnEdit;
        QTest::newRow("another program writes a row") << Meanwhile::OtherProgram;
    }
    void builtAheadAnswersAsReadWhole()
    {
        QFETCH(Meanwhile, meanwhile);
        DatabaseHelper& db = DatabaseHelper::instance();
        QCOMPARE(testdb::exec(kSeedSql), QString());
        // A new opening: the memory is built once the thread is idle.
        db.close();
        QCOMPARE(db.getTotalMedicinesCount().result().value, 12000);
        switch (meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::Operations:
            for (int i = 0; i < 40; ++i)
                db.searchMedicines(QStringLiteral("Amox %1").arg(i)).waitForFinished();
            break;
        case Meanwhile::OwnInsert: {
            MedicineModel m = testdb::medicine(QStringLiteral("Amox Forte"), 500, QStringLiteral("أموكسيل فورت"));
            m.price = QStringLiteral("10");
            m.description = QStringLiteral("HYPERTENSION and pain");
            QVERIFY(db.insertCustomMedicine(m).result().ok());
            break;
        }
        case Meanwhile::OwnEdit: {
            std::optional<MedicineModel> m = db.getMedicineById(8, CatalogueTable::Druglist).result().value;
            QVERIFY(m);
            m->description = QStringLiteral("a new crisis");
            QVERIFY(db.updateMedicine(*m).result().ok());
            break;
        }
        case Meanwhile::OtherProgram: {
            // It waits for the program's reads as the sqlite3 shell would with .timeout.
            sqlite3* other = nullptr;
            QCOMPARE(sqlite3_open(_profile->databasePath().toUtf8().constData(), &other), SQLITE_OK);
            sqlite3_busy_timeout(other, 10000);
            const int written = sqlite3_exec(other,
                                             "INSERT INTO druglist (name, arabic, description, sold_times) VALUES "
                                             "('Shell Amox', 'أموكسيلة شل', 'pain crisis', 1000)",
                                             nullptr, nullptr, nullptr);
            sqlite3_close(other);
            QCOMPARE(written, SQLITE_OK);
            break;
        }
        }
        const QStringList builtAhead = answers();
        // The same answers from a listing made afresh, which reads everything at its first use.
        QVERIFY(db.withDatabase<bool>([&db](sqlite3*) {
                      const DbStatus reset = db.resetConnectionOnDbThread(nullptr);
                      return reset.ok() ? DbResult<bool>::of(true) : DbResult<bool>::fail(reset.failure);
                  })
                    .result()
                    .ok());
        const QStringList whole = answers();
        QCOMPARE(builtAhead, whole);
        // And they are not empty: the memory had rows to give.
        for (const QString& head : {QStringLiteral("uses hypertens: "), QStringLiteral("search أموكسيل: ")}) {
            const QStringList line = whole.filter(head);
            QCOMPARE(line.size(), 1);
            QVERIFY(line.first().contains(QStringLiteral("Amox 1")));
        }
    }

    // The parts one call at a time on a connection of the test's own, an operation coming at
    // the n-th check of the progress handler: the part gives way, is built again at the next
    // call, and what it built is what a use would read (the first use reads nothing again).
    void partsGiveWayAndAreBuiltAgain_data()
    {
        QTest::addColumn<int>("operationAt");
        QTest::addColumn<int>("gaveWay");
        QTest::newRow("no operation comes") << 0 << 0;
        QTest::newRow("one at the first check") << 1 << 1;
        QTest::newRow("one at the fifth check") << 5 << 1;
        QTest::newRow("a small file: nothing built") << -1 << 0;
    }
    void partsGiveWayAndAreBuiltAgain()
    {
        QFETCH(int, operationAt);
        QFETCH(int, gaveWay);
        const bool small = operationAt < 0;
        QCOMPARE(testdb::exec(small ? QStringLiteral("INSERT INTO druglist (name, arabic, description) VALUES "
                                                     "('Amox', 'أموكسيل', 'hypertension')")
                                    : kSeedSql),
                 QString());
        DatabaseHelper::instance().close();
        sqlite3* own = nullptr;
        QCOMPARE(sqlite3_open(_profile->databasePath().toUtf8().constData(), &own), SQLITE_OK);
        {
            catalogue::CatalogueListing listing(own);
            int checks = 0;
            const std::function<bool()> giveWay = [&checks, operationAt] { return ++checks == operationAt; };
            int gave = 0;
            int calls = 0;
            for (catalogue::CatalogueListing::Ahead a = catalogue::CatalogueListing::Ahead::More;
                 a != catalogue::CatalogueListing::Ahead::Done && calls < 20; ++calls) {
                a = listing.buildAhead(giveWay);
                gave += a == catalogue::CatalogueListing::Ahead::GaveWay ? 1 : 0;
            }
            QVERIFY(calls < 20);
            QCOMPARE(gave, gaveWay);
            const catalogue::MemoryStatistics built = listing.memory();
            QCOMPARE(built.kept > 0, !small);
            // The first uses read nothing again: the memory built ahead stands for the file.
            const DbResult<QList<MedicineModel>> uses = listing.uses(QStringLiteral("hypertens"));
            QVERIFY(uses.ok() && !uses.value.isEmpty());
            QVERIFY(listing.searchRecords({catalogue::SearchTerms::from(QStringLiteral("أموكسيل")), 200, 0}).ok());
            const catalogue::MemoryStatistics used = listing.memory();
            QCOMPARE(used.wholeReads, 1);
        }
        sqlite3_close(own);
    }

    // The descriptions are placed by their ids in a table as long as the largest id; ids far
    // beyond the rows, or below 0, take the other way (every key sorted): the same answer.
    void usesWithIdsFarApart_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::newRow("ids in a row") << "1, 2, 3, 4, 5";
        QTest::newRow("an id far beyond the rows") << "1, 2, 1000000000000, 4, 5";
        QTest::newRow("an id below 0") << "-7, 2, 3, 4, 5";
    }
    void usesWithIdsFarApart()
    {
        QFETCH(QString, ids);
        const QStringList id = ids.split(QStringLiteral(", "));
        const QStringList descriptions{"hypertension", "Hypertens crisis", "pain", "HYPERTENSION", "hypertens"};
        const QList<int> sold{5, 9, 7, 9, 1};
        QStringList sql;
        for (int i = 0; i < 5; ++i) {
            for (const char* table : {"druglist", "custom_druglist"}) {
                sql << QStringLiteral(
                           "INSERT INTO %1 (id, name, price, description, sold_times) VALUES (%2, '%1 %3', '10', '%4', %5)")
                           .arg(QLatin1String(table), id[i])
                           .arg(i)
                           .arg(descriptions[i])
                           .arg(sold[i]);
            }
        }
        QCOMPARE(testdb::execAll(sql), QString());
        QStringList expected;
        for (const QVariantMap& row : testdb::query(
                 "SELECT name FROM (SELECT name, sold_times, 0 AS t, id FROM druglist WHERE description LIKE "
                 "'%hypertens%' UNION ALL SELECT name, sold_times, 1, id FROM custom_druglist WHERE description "
                 "LIKE '%hypertens%') ORDER BY sold_times DESC, t, id"))
            expected << row.value("name").toString();
        QCOMPARE(expected.size(), 8);
        QCOMPARE(names(DatabaseHelper::instance().getUses(QStringLiteral("hypertens")).result().value), expected);
        // The quick search reads the same rows by the same ids.
        QStringList listed;
        for (const QVariantMap& row : testdb::query("SELECT name FROM (SELECT name, sold_times, 0 AS t, id FROM "
                                                    "druglist UNION ALL SELECT name, sold_times, 1, id FROM "
                                                    "custom_druglist) WHERE name LIKE 'custom%' "
                                                    "ORDER BY sold_times DESC, t, id"))
            listed << row.value("name").toString();
        QCOMPARE(listed.size(), 5);
        QCOMPARE(names(DatabaseHelper::instance().searchMedicines(QStringLiteral("custom")).result().value), listed);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueBuildAhead)
#include "tst_catalogue_build_ahead.moc"
