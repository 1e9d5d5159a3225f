// The medicines-by-use listing answers from descriptions kept in memory with exactly the rows of
// the plain statement, in the same order: over a generated catalogue whose descriptions hold the
// key at the start, the end, in every case, after a NUL, as a number or a BLOB, or not at all
// (NULL), with popularities of every storage kind tied across both tables; and after every kind
// of write, by this program or by another connection to the file (another counter, on a server).
// The rows are written through the program's own connection, so that on a server they reach it
// and the listing answers from the copy read back; the plain statement runs on that same copy.
#include "data/database_helper.h"
#include "data/search/catalogue_listing.h"
#include "data/shared/pg/pg_connection.h"
#include "kit/core/raw_rows.h"
#include "kit/core/rng.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"

#include <QtTest>
#include <sqlite3.h>

using namespace vantel;

namespace {

using catalogue::ListingPlan;

const QString kUsesSql = "SELECT *, 0 AS listing_table FROM druglist WHERE description LIKE ? UNION ALL "
                         "SELECT *, 1 FROM custom_druglist WHERE description LIKE ? "
                         "ORDER BY sold_times DESC, listing_table, id";

// Descriptions as SQL expressions, so that a NUL, a BLOB or a number can be stored as such.
const QStringList kDescriptions{
    "NULL",
    "''",
    "'hypertens'",
    "'hypertension and angina'",
    "'Essential HYPERTENSION'",
    "'antihypertensive, ends with hypertens'",
    "'HyPeRtEnSiOn in mixed case'",
    "'Hypertens at the start'",
    "'pain, fever'",
    "'colon. spasm'",
    "'Colon.'",
    "'Éclair é'",
    "'ÄPFEL äpfel'",
    "'ضغط الدم المرتفع hypertension'",
    "'ضغط'",
    "'100% natural'",
    "'a_b c'",
    "'abc' || char(0) || 'hypertens after a NUL'",
    "CAST('blob hypertension' AS BLOB)",
    "x'00'",
    "12345",
    "4.5",
    "'straße STRASSE'",
    "'  blanks around  '",
};
// Popularities that records take, and (odd) values of every storage kind, ordered as SQLite
// orders them, with which no row reads as a record.
const QStringList kSold{"NULL", "0", "1", "2", "3", "9223372036854775807", "-1"};
const QStringList kOddSold{"NULL", "0", "1", "2", "3", "3.5", "'many'", "''", "x'00ff'", "9223372036854775807",
                           "1e19", "-1"};

// The server keeps the kinds of its columns and holds only valid UTF-8 without NUL: what the
// desktop file takes beyond that cannot reach it (its own writes are refused, tst_database_faults).
const char* const kServerKinds = "the server keeps the kinds of its columns: a BLOB, a real or a text popularity, "
                                 "invalid UTF-8 or a NUL is refused on writing";

QString seedCatalogue(bool odd)
{
    // A BLOB description reads as no record either.
    QStringList descriptions = kDescriptions;
    if (!odd) {
        descriptions.removeAll("CAST('blob hypertension' AS BLOB)");
        descriptions.removeAll("x'00'");
    }
    const QStringList& sold = odd ? kOddSold : kSold;
    Rng rng(7);
    QStringList sql;
    for (int table = 0; table < 2; ++table) {
        const QString name = table == 0 ? "druglist" : "custom_druglist";
        for (int i = 0; i < (table == 0 ? 700 : 90); ++i) {
            QString description = descriptions.at(rng.below(int(descriptions.size())));
            // The server's text holds no NUL (a write of one is refused): the same words without it.
            if (onSharedDatabase() && description.startsWith(QLatin1String("'abc' || char(0)")))
                description = "'abc hypertens after no NUL'";
            sql << QString("INSERT INTO %1 (original_id, name, description, sold_times, custom) VALUES "
                           "(%2, 'row %3', %4, %5, %6)")
                       .arg(name)
                       .arg(table == 0 ? 10000 + i : 0)
                       .arg(i)
                       .arg(description, sold.at(rng.below(int(sold.size()))))
                       .arg(table);
        }
    }
    return testdb::execAll(sql);
}

template <typename T>
DbResult<T> onListing(std::function<DbResult<T>(catalogue::CatalogueListing&)> work)
{
    return DatabaseHelper::instance().withListing<T>(std::move(work)).result();
}

struct Compared
{
    QStringList fast;
    QStringList plain;
    ListingPlan used = ListingPlan::Automatic;
    // The keys (table:id) the memory finds and those of the plain statement, in order.
    QStringList fastKeys;
    QStringList plainKeys;
};

// The listing's answer and the plain statement's, on one connection, one after the other.
Compared compareUses(const QString& term)
{
    Compared out;
    onListing<bool>([&](catalogue::CatalogueListing& listing) {
        const DbResult<QList<MedicineModel>> fast = listing.uses(term, &out.used);
        out.fast = fast.ok() ? rawrows::linesOf(fast.value) : QStringList{"conversion failed"};
        const QString pattern = "%" + term + "%";
        out.plain = rawrows::recordLinesOf(rawrows::read(listing.db(), kUsesSql, {pattern, pattern}));
        for (const catalogue::TableKey& k : listing.useKeys(term).value_or(QList<catalogue::TableKey>{}))
            out.fastKeys << QString("%1:%2").arg(k.table).arg(k.id);
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT listing_table, id FROM (" + kUsesSql.toUtf8() + ")";
        sqlite3_prepare_v2(listing.db(), sql.constData(), -1, &st, nullptr);
        const QByteArray p = pattern.toUtf8();
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.plainKeys << QString("%1:%2").arg(sqlite3_column_int64(st, 0)).arg(sqlite3_column_int64(st, 1));
        sqlite3_finalize(st);
        return DbResult<bool>::of(true);
    });
    return out;
}

int indexReads()
{
    return onListing<int>(
               [](catalogue::CatalogueListing& listing) { return DbResult<int>::of(listing.memory().wholeReads); })
        .value;
}

} // namespace

class TestUsesEquivalence : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    DatabaseHelper& db = DatabaseHelper::instance();

    void seed(bool odd = false)
    {
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        QCOMPARE(db.getTotalMedicinesCount().result().value, 0); // the application makes the file (or reads the server)
        QCOMPARE(seedCatalogue(odd), QString());
    }
    // Another writer of the same rows: a second connection to the file (the sqlite3 shell, a
    // second copy of the program), or another counter on the server, which moves the tables'
    // versions on as its program would.
    QString otherWriter(const QStringList& statements)
    {
        if (!onSharedDatabase())
            return testdb::execFile(DatabaseHelper::databasePath(), statements.join(";"));
        shareddb::PgConnection other(*_profile->server());
        QStringList all = QStringList{"BEGIN"} + statements;
        all << "UPDATE vantel_tables SET version = version + 1 WHERE name IN ('druglist', 'custom_druglist')"
            << "COMMIT";
        for (const QString& sql : all) {
            const shareddb::PgResult done = other.exec(sql);
            if (!done.ok())
                return done.failure().detail;
        }
        return QString();
    }
    // The service's answer equals the plain statement's records (empty when one fails to convert).
    void checkService(const QString& term)
    {
        const Compared c = compareUses(term);
        QVERIFY2(c.fast == c.plain, qPrintable(term));
        const QStringList expected = c.plain.value(0) == "conversion failed" ? QStringList{} : c.plain;
        QCOMPARE(rawrows::linesOf(db.getUses(term).result().value), expected);
    }

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup() { _profile.reset(); }

    void usesMatchPlainStatement_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("fromMemory");
        QTest::addColumn<bool>("odd");
        for (bool odd : {false, true}) {
            const char* kind = odd ? "odd kinds" : "records";
            for (const char* t : {"hypertens", "HYPERTENS",  "Hypertension",
                                  "tens",      "ension and", "hypertens after",
                                  "",          " ",          "  blanks",
                                  "é",         "É",          "ä",
                                  "Ä",         "ضغط",        "ضغط الدم",
                                  "123",       "4.5",        "blob",
                                  "abc",       "colon.",     "COLON",
                                  "straße",    "STRASSE",    "ß",
                                  "qqqq",      "a",          "s"})
                QTest::addRow("%s: %s", kind, t) << QString::fromUtf8(t) << true << odd;
            for (const char* t : {"%", "_", "100%", "a_b", "hyper%ens", "\xEF\xBF\xBD"})
                QTest::addRow("%s: %s", kind, t) << QString::fromUtf8(t) << false << odd;
            QTest::addRow("%s: NUL in the term", kind) << QString("abc") + QChar(0) + "x" << false << odd;
            QTest::addRow("%s: lone surrogate", kind) << QString(QChar(0xD800)) + "a" << false << odd;
        }
    }
    void usesMatchPlainStatement()
    {
        QFETCH(QString, term);
        QFETCH(bool, fromMemory);
        QFETCH(bool, odd);
        if (odd && onSharedDatabase())
            QSKIP(kServerKinds);
        seed(odd);
        const Compared c = compareUses(term);
        QVERIFY(!c.plain.value(0).startsWith("error:"));
        QCOMPARE(c.fast, c.plain);
        // Odd kinds: a matching row does not read as a record, and the plain statement fails the
        // same way, whichever answers.
        if (!odd)
            QCOMPARE(c.used == ListingPlan::Index, fromMemory);
        if (fromMemory)
            QCOMPARE(c.fastKeys, c.plainKeys);
        if (!odd)
            QVERIFY(c.plain.value(0) != "conversion failed");
        checkService(term);
    }

    // The page of a use asks page by page: the pages joined are getUses's answer, each with its total,
    // from memory and from the plain statement alike.
    void pagesMakeTheWholeAnswer_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("pageSize");
        for (const char* t : {"hypertens", "tens", "s", "ضغط", "%", "qqqq"}) {
            for (int size : {1, 7, 60})
                QTest::addRow("%s, pages of %d", t, size) << QString::fromUtf8(t) << size;
        }
    }
    void pagesMakeTheWholeAnswer()
    {
        QFETCH(QString, term);
        QFETCH(int, pageSize);
        seed();
        const QStringList whole = rawrows::linesOf(db.getUses(term).result().value);
        QStringList paged;
        for (qint64 offset = 0; offset <= whole.size() + pageSize; offset += pageSize) {
            const DbResult<catalogue::CalculatorPage> page = db.getUsesPage(term, offset, pageSize).result();
            QVERIFY2(page.ok(), qPrintable(page.sentence()));
            QCOMPARE(page.value.total, qint64(whole.size()));
            QVERIFY(page.value.records.size() <= pageSize);
            paged += rawrows::linesOf(page.value.records);
        }
        QCOMPARE(paged, whole);
    }

    // A description whose bytes are not valid UTF-8: SQLite reads characters there that the bytes
    // do not show, so the plain statement answers while such a row exists.
    void invalidTextKeepsPlainStatement_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("term");
        QTest::newRow("continuation after a whole character") << "x'c3a9a9'"
                                                              << "é";
        QTest::newRow("overlong A") << "x'c181'"
                                    << "A";
        QTest::newRow("lone lead byte") << "x'e0' || 'hypertens'"
                                        << "hypertens";
        QTest::newRow("encoded surrogate") << "x'eda080'"
                                           << "a";
    }
    void invalidTextKeepsPlainStatement()
    {
        QFETCH(QString, stored);
        QFETCH(QString, term);
        if (onSharedDatabase())
            QSKIP(kServerKinds);
        seed();
        QCOMPARE(testdb::execFile(DatabaseHelper::databasePath(),
                                  "UPDATE druglist SET description = CAST(" + stored + " AS TEXT) WHERE id % 5 = 0"),
                 QString());
        const Compared c = compareUses(term);
        QCOMPARE(c.fast, c.plain);
        QCOMPARE(c.used, ListingPlan::Reference);
        // Once those rows are gone, the memory answers again.
        QCOMPARE(testdb::exec("UPDATE druglist SET description = 'hypertens' WHERE id % 5 = 0"), QString());
        const Compared after = compareUses(term);
        QCOMPARE(after.fast, after.plain);
        QCOMPARE(after.used, ListingPlan::Index);
    }

    // Every way the catalogue changes: the memory follows, and equals the plain statement after each.
    void memoryFollowsEveryWrite()
    {
        seed();
        const QString term = "hypertens";
        checkService(term);
        QCOMPARE(indexReads(), 1);

        MedicineModel added = testdb::medicine("Added", 5);
        added.description = "new hypertension medicine";
        const DbResult<qint64> id = db.insertCustomMedicine(added).result();
        QVERIFY(id.ok() && id.value > 0);
        checkService(term);

        std::optional<MedicineModel> first = db.getMedicineById(1, CatalogueTable::Druglist).result().value;
        QVERIFY(first);
        first->description = "no longer about blood pressure";
        QVERIFY(db.updateMedicine(*first).result().ok());
        std::optional<MedicineModel> second = db.getMedicineById(2, CatalogueTable::Druglist).result().value;
        QVERIFY(second);
        second->description = "HYPERTENSIVE crisis";
        second->sold_times = 1000;
        QVERIFY(db.updateMedicine(*second).result().ok());
        checkService(term);

        QVERIFY(db.deleteMedicine(id.value, CatalogueTable::Custom).result().ok());
        checkService(term);

        // Another writer, outside this program's connection.
        QCOMPARE(otherWriter({"UPDATE druglist SET description = 'hypertens', sold_times = 7 WHERE id % 3 = 0",
                              "DELETE FROM custom_druglist WHERE id % 2 = 0"}),
                 QString());
        checkService(term);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM custom_druglist WHERE id % 2 = 0"), 0); // it was seen

        // An invoice changes no catalogue row: the memory is kept.
        const int reads = indexReads();
        QVERIFY(db.insertReceipt({{"items", "[]"}, {"cost", 10.0}}).result().ok());
        checkService(term);
        QCOMPARE(indexReads(), reads);

        QVERIFY(db.clearSpecificTable("druglist").result().ok());
        checkService(term);
        QVERIFY(!compareUses(term).plain.isEmpty()); // the user's own rows stay
        QVERIFY(db.clearSpecificTable("custom_druglist").result().ok());
        checkService(term);
        QVERIFY(compareUses(term).plain.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUsesEquivalence)
#include "tst_uses_equivalence.moc"
