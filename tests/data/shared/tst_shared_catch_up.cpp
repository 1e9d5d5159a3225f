// A counter on the shared database brings its copy up to date after another counter's write by
// reading only the rows that write changed (the server's change log), and reads a table whole
// where the log cannot tell: the table replaced whole, the log pruned, a version moved by a
// statement that recorded nothing. Either way its copy, and every answer read from it, equals a
// copy read whole from the server at that moment. Counter A is the application's DatabaseHelper
// and its write paths; counter B is a store and copy of its own, as another counter's program
// holds them (a real PostgreSQL server: VANTEL_TEST_DATABASE_URL).
#include "data/catalogue/catalogue_queries.h"
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "data/search/catalogue_listing.h"
#include "data/shared/pg/pg_change_log.h"
#include "data/shared/pg/pg_connection.h"
#include "data/shared/shared_store.h"
#include "kit/core/await.h"
#include "kit/core/test_profile.h"
#include "kit/core/test_server.h"

#include <QtTest>
#include <sqlite3.h>

using namespace vantel;

using shareddb::ServerSettings;

namespace {

// Another counter's program: a store, its in-memory copy and the listings on it.
class Counter
{
public:
    explicit Counter(const ServerSettings& server)
        : _store(shareddb::SharedStore::create(server))
    {
        sqlite3_open(":memory:", &_db);
        const DbStatus made = DatabaseHelper::createTables(_db);
        const DbStatus opened = made.ok() ? _store->open(_db) : made;
        _error = opened.ok() ? QString() : opened.sentence() + QLatin1Char(' ') + opened.failure.detail;
        _listing = std::make_unique<catalogue::CatalogueListing>(_db);
    }
    ~Counter()
    {
        _listing.reset();
        _store.reset();
        sqlite3_close_v2(_db);
    }
    const QString& error() const { return _error; }
    DbStatus refresh() { return _store->refresh(_db); }
    shareddb::ReadCounts counts() const { return _store->readCounts(); }
    // How often the listings read the catalogue index whole.
    int memoryReads() const { return _listing->memory().wholeReads; }

    // Every row of the mirrored tables with the kind of each value, the id counters, and what the
    // searches, their counts, the calculator and the uses listing answer.
    QStringList contents(const QStringList& queries)
    {
        QStringList lines;
        for (const char* table : {"druglist", "custom_druglist", "stock", "price_history"}) {
            Statement rows(_db, QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)));
            while (rows.step()) {
                QStringList values;
                for (int i = 0; i < rows.columnCount(); ++i)
                    values << QStringLiteral("%1:%2").arg(rows.value(i).typeName(), rows.value(i).toString());
                lines << QLatin1String(table) + QLatin1Char(' ') + values.join(QLatin1Char('|'));
            }
        }
        Statement seq(_db, QStringLiteral("SELECT name, seq FROM sqlite_sequence ORDER BY name"));
        while (seq.step())
            lines << QStringLiteral("seq %1 %2").arg(seq.value(0).toString(), seq.value(1).toString());
        for (const QString& query : queries) {
            const catalogue::SearchTerms terms = catalogue::SearchTerms::from(query);
            QStringList found;
            for (const MedicineModel& record : _listing->searchRecords({terms, catalogue::kSearchLimit, 0}).value)
                found << QStringLiteral("%1/%2/%3")
                             .arg(record.id.value_or(-1))
                             .arg(int(record.table()))
                             .arg(record.price.value_or(QString()));
            lines << QStringLiteral("search %1: %2").arg(query, found.join(QLatin1Char(';')));
            lines << QStringLiteral("count %1: %2").arg(query).arg(_listing->searchCount(terms).value);
            QStringList calculator;
            for (const QVariantMap& row : _listing->calculatorSearchRows(terms).value)
                calculator << row.value(QStringLiteral("id")).toString();
            lines << QStringLiteral("calculator %1: %2").arg(query, calculator.join(QLatin1Char(';')));
            QStringList uses;
            for (const MedicineModel& record : _listing->uses(query).value)
                uses << QStringLiteral("%1/%2").arg(record.id.value_or(-1)).arg(int(record.table()));
            lines << QStringLiteral("uses %1: %2").arg(query, uses.join(QLatin1Char(';')));
        }
        return lines;
    }

private:
    sqlite3* _db = nullptr;
    std::unique_ptr<shareddb::SharedStore> _store;
    std::unique_ptr<catalogue::CatalogueListing> _listing;
    QString _error;
};

// Texts that reach the rows the cases change: their names, folded Arabic, descriptions.
const QStringList kQueries{"a", "amox", "اموكسيل", "أموكسيل", "Catch", "بنادول", "hypertens", "colon", "6222"};

DbResult<qint64> run(const QString& sql, const QVariantList& args = {})
{
    return await(DatabaseHelper::instance().withDatabase<qint64>(
        [sql, args](sqlite3* db) { return catalogue::execChanges(db, sql, args); }));
}

} // namespace

class TestSharedCatchUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VANTEL_TEST_SERVER_ADMIN(_admin); }

    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _database.emplace(_admin, QStringLiteral("vantel_catch_up_%1").arg(++_databases));
        QVERIFY2(_database->isValid(), qPrintable(_database->error()));
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(_database->settings());
        QVERIFY(await(db.importCsvData()).value.startsWith(QStringLiteral("تم استيراد")));
        MedicineModel own;
        own.name = QStringLiteral("Catch Own Syrup");
        own.description = QStringLiteral("for hypertension");
        own.sold_times = 50;
        const DbResult<qint64> added = await(db.insertCustomMedicine(own));
        QVERIFY(added.ok());
        _own = added.value;
        QVERIFY(run(QStringLiteral("INSERT INTO stock (name, price, quantity) VALUES ('Catch Stock', '3', 4)")).ok());
    }

    void cleanup()
    {
        _profile.reset(); // closes the helper's connection
        _database.reset();
    }

    void catchesUpAsAWholeReadWould_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("wholeReads");
        QTest::addColumn<int>("caughtUp");
        QTest::addColumn<int>("rowsCaughtUp");
        // A's writes, in order; "B" is a refresh of B between them. The counts are B's after
        // the last step.
        QTest::newRow("a price, and its history") << QStringList{"price"} << 0 << 2 << 2;
        QTest::newRow("an Arabic name and a use") << QStringList{"describe"} << 0 << 1 << 1;
        QTest::newRow("a catalogue row deleted") << QStringList{"delete drug"} << 0 << 1 << 1;
        QTest::newRow("an own medicine added") << QStringList{"add own"} << 0 << 1 << 1;
        QTest::newRow("an own medicine deleted") << QStringList{"delete own"} << 0 << 1 << 1;
        QTest::newRow("stock added, changed, deleted")
            << QStringList{"stock add", "stock change", "stock delete"} << 0 << 1 << 2;
        QTest::newRow("several versions behind")
            << QStringList{"price", "describe", "delete drug", "add own", "price"} << 0 << 3 << 6;
        QTest::newRow("read between writes") << QStringList{"price", "B", "describe"} << 0 << 3 << 3;
        QTest::newRow("the catalogue emptied") << QStringList{"price", "empty"} << 1 << 1 << 1;
        QTest::newRow("emptied, then a price") << QStringList{"empty", "B", "add drug", "price"} << 1 << 2 << 2;
        QTest::newRow("most of a table changed") << QStringList{"add own many"} << 1 << 0 << 0;
        QTest::newRow("the log pruned") << QStringList{"prune", "price", "price", "price"} << 2 << 0 << 0;
        QTest::newRow("a version moved without a record") << QStringList{"unrecorded"} << 1 << 0 << 0;
        QTest::newRow("a recorded write after an unrecorded one")
            << QStringList{"unrecorded", "B", "price"} << 1 << 2 << 2;
        QTest::newRow("an unrecorded write after a recorded one") << QStringList{"price", "unrecorded"} << 1 << 1 << 1;
    }

    // B holds the copy as A left it at the start, and has answered every search once (what the
    // listings keep in memory is filled); after A's writes, B's next refresh leaves its copy and
    // its answers equal to those of a copy read whole, having read only what the counts say.
    void catchesUpAsAWholeReadWould()
    {
        QFETCH(QStringList, steps);
        Counter b(_database->settings());
        QVERIFY2(b.error().isEmpty(), qPrintable(b.error()));
        b.contents(kQueries);
        const int memoryBefore = b.memoryReads();
        const shareddb::ReadCounts before = b.counts();
        QCOMPARE(before.caughtUp, 0);

        DatabaseHelper& db = DatabaseHelper::instance();
        QList<MedicineModel> amox = await(db.searchMedicines(QStringLiteral("amox"))).value;
        QVERIFY(amox.size() > 3);
        int prices = 0;
        for (const QString& step : steps) {
            if (step == QLatin1String("B")) {
                const DbStatus read = b.refresh();
                QVERIFY2(read.ok(), qPrintable(read.failure.detail));
            } else if (step == QLatin1String("price")) {
                MedicineModel record = await(db.searchMedicines(QStringLiteral("amox"))).value.value(0);
                record.price = QString::number(40 + ++prices);
                QVERIFY(await(db.updateMedicine(record)).ok());
            } else if (step == QLatin1String("describe")) {
                MedicineModel record = amox.at(1);
                record.arabic = QStringLiteral("أموكسيل جديد");
                record.description = QStringLiteral("hypertension, and colon pain");
                QVERIFY(await(db.updateMedicine(record)).ok());
            } else if (step == QLatin1String("delete drug")) {
                QVERIFY(await(db.deleteMedicine(*amox.at(2).id, CatalogueTable::Druglist)).ok());
            } else if (step == QLatin1String("add drug")) {
                QVERIFY(run(QStringLiteral("INSERT INTO druglist (name, price, sold_times) "
                                           "VALUES ('Amoxil Catch', '9', 7)"))
                            .ok());
            } else if (step == QLatin1String("add own")) {
                MedicineModel own;
                own.name = QStringLiteral("Catch Drops");
                own.arabic = QStringLiteral("قطرة إضافية");
                QVERIFY(await(db.insertCustomMedicine(own)).ok());
            } else if (step == QLatin1String("add own many")) {
                QVERIFY(run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                           "1200) INSERT INTO custom_druglist (name, sold_times) SELECT 'Catch ' || i, "
                                           "i FROM n"))
                            .ok());
            } else if (step == QLatin1String("delete own")) {
                QVERIFY(await(db.deleteMedicine(_own, CatalogueTable::Custom)).ok());
            } else if (step == QLatin1String("stock add")) {
                QVERIFY(run(QStringLiteral("INSERT INTO stock (name, quantity) VALUES ('Catch Stock Two', 1)")).ok());
            } else if (step == QLatin1String("stock change")) {
                QVERIFY(run(QStringLiteral("UPDATE stock SET quantity = 9 WHERE name = 'Catch Stock Two'")).ok());
            } else if (step == QLatin1String("stock delete")) {
                QVERIFY(run(QStringLiteral("DELETE FROM stock WHERE name = 'Catch Stock'")).ok());
            } else if (step == QLatin1String("empty")) {
                QVERIFY(await(db.clearSpecificTable(QStringLiteral("druglist"))).ok());
            } else if (step == QLatin1String("prune")) {
                // A's writes from now on keep one entry per table and prune at every write.
                db.useSharedDatabase(_database->settings(), {}, shareddb::ChangeLogPruning{1, 1});
            } else if (step == QLatin1String("unrecorded")) {
                // A statement typed on the server, or a program from before the log.
                shareddb::PgConnection other(_database->settings());
                QVERIFY(other.exec(QStringLiteral("BEGIN")).ok());
                QVERIFY(
                    other.exec(QStringLiteral("UPDATE druglist SET price = '1' WHERE id = $1"), {*amox.at(3).id}).ok());
                QVERIFY(other
                            .exec(QStringLiteral("UPDATE vantel_tables SET version = version + 1 "
                                                 "WHERE name = 'druglist'"))
                            .ok());
                QVERIFY(other.exec(QStringLiteral("COMMIT")).ok());
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }

        const DbStatus read = b.refresh();
        QVERIFY2(read.ok(), qPrintable(read.failure.detail));
        const shareddb::ReadCounts after = b.counts();
        QTEST(after.wholeReads - before.wholeReads, "wholeReads");
        QTEST(after.caughtUp, "caughtUp");
        QTEST(int(after.rowsCaughtUp), "rowsCaughtUp");

        const QStringList caughtUp = b.contents(kQueries);
        // Rows caught up one by one are rows the listings read again one by one, too.
        if (after.wholeReads == before.wholeReads)
            QCOMPARE(b.memoryReads(), memoryBefore);
        Counter fresh(_database->settings());
        QVERIFY2(fresh.error().isEmpty(), qPrintable(fresh.error()));
        const QStringList whole = fresh.contents(kQueries);
        QCOMPARE(caughtUp.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i)
            QVERIFY2(
                caughtUp.at(i) == whole.at(i),
                qPrintable(QStringLiteral("%1\n  whole: %2").arg(caughtUp.at(i).left(300), whole.at(i).left(300))));
    }

    // A server made by a program from before the log gains it at the next counter's start, and
    // the counters catch up from the first write that records.
    void addsTheLogToAnOlderServer()
    {
        {
            shareddb::PgConnection server(_database->settings());
            QVERIFY(server.exec(QStringLiteral("DROP TABLE vantel_changes")).ok());
            QVERIFY(
                server.exec(QStringLiteral("ALTER TABLE vantel_tables DROP COLUMN log_version, DROP COLUMN log_from"))
                    .ok());
        }
        Counter b(_database->settings());
        QVERIFY2(b.error().isEmpty(), qPrintable(b.error()));
        DatabaseHelper& db = DatabaseHelper::instance();
        MedicineModel record = await(db.searchMedicines(QStringLiteral("amox"))).value.value(0);
        record.price = QStringLiteral("77");
        QVERIFY(await(db.updateMedicine(record)).ok());
        QVERIFY(b.refresh().ok());
        QCOMPARE(b.counts().caughtUp, 2);
        QCOMPARE(b.counts().rowsCaughtUp, qint64(2));
        Counter fresh(_database->settings());
        QCOMPARE(b.contents(kQueries), fresh.contents(kQueries));
    }

private:
    ServerSettings _admin;
    std::optional<TestServerDatabase> _database;
    int _databases = 0;
    std::optional<TestProfile> _profile;
    qint64 _own = 0;
};

QTEST_GUILESS_MAIN(TestSharedCatchUp)
#include "tst_shared_catch_up.moc"
