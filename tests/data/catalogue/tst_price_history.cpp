// What an instant update changed and the price history: the pairing of old and new rows, the rows
// recorded by an update and by an edit (and nothing when the price stays), the undo of an update
// giving back the old catalogue exactly, and a history that cannot be written stopping the change.
#include "data/catalogue/price_history.h"
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "data/update/catalogue_changes.h"
#include "data/update/catalogue_sync.h"
#include "kit/core/await.h"
#include "kit/core/faulty_vfs.h"
#include "test_profile.h"

#include "kit/core/test_backend.h"
#include <QDir>
#include <QTest>
#include <optional>

using namespace vantel;

using cataloguechanges::Kind;

namespace {

// "id|name|price" with an empty field for NULL.
cataloguechanges::Row oldRow(const QString& fields)
{
    // The split keeps empty parts, so "|X|5" still gives three fields, with the first one empty.
    // The indexes 0 to 2 are not checked: a text with fewer than two bars would be read past its
    // end.
    const QStringList f = fields.split(QLatin1Char('|'));
    cataloguechanges::Row row;
    if (!f[0].isEmpty())
        row.originalId = f[0].toLongLong();
    if (!f[1].isEmpty())
        row.name = f[1];
    if (!f[2].isEmpty())
        row.price = f[2];
    return row;
}

// Goes through oldRow so that both sides of a comparison read the same notation, and an empty
// field is left unset in the same way on both.
MedicineModel newRow(const QString& fields)
{
    const cataloguechanges::Row r = oldRow(fields);
    MedicineModel m;
    m.original_id = r.originalId;
    m.name = r.name;
    m.price = r.price;
    return m;
}

// Puts all six counters into one text, so one QCOMPARE checks them together and a failure shows
// the whole summary instead of the first counter that differs.
QString counts(const cataloguechanges::Summary& s)
{
    return QStringLiteral("added %1, removed %2, up %3, down %4, unchanged %5, other %6")
        .arg(s.added)
        .arg(s.removed)
        .arg(s.up)
        .arg(s.down)
        .arg(s.unchanged)
        .arg(s.other);
}

// Waits for the answer and returns the whole result, errors included: some tests need the summary
// or the sentence, and one expects the rebuild to be refused.
DbResult<cataloguesync::SyncResult> rebuild(const QByteArray& json)
{
    return await(DatabaseHelper::instance().rebuildCatalogue(json, "application/json"));
}

// Every column of every row, with its storage class, in id order: "the same rows exactly".
QStringList dump(const QString& sql)
{
    QStringList lines;
    // Rows keep the order of the query, so a caller comparing two dumps has to sort in its SQL.
    // The cells of a row follow the map's key order, by column name, not the order of the SELECT.
    for (const QVariantMap& row : testdb::query(sql)) {
        QStringList cells;
        // NULL is spelled out because a null value turns into the same empty string as an empty
        // text. The type name is added so that the text 10 and the number 10 do not pass for the
        // same value.
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            cells << it.key() + QLatin1Char('=') +
                         (it.value().isNull() ? QStringLiteral("NULL") : it.value().toString()) + QLatin1Char(':') +
                         QString::fromLatin1(it.value().typeName());
        lines << cells.join(QLatin1Char(' '));
    }
    return lines;
}

// The starting catalogue: vendor ids 1 to 3 at prices 10, 20 and 30. The first two rows carry an
// extra field each, so the undo has more than names and prices to give back.
const QByteArray kFirst = R"([{"original_id":1,"name":"Amoxil","price":"10","active":"amoxicillin"},
    {"original_id":2,"name":"Brufen","price":"20","units":3},{"original_id":3,"name":"Cata","price":"30"}])";
// Against kFirst, id 1 rises from 10 to 12.5, id 2 is written 20.0 but costs the same, id 3 is
// gone and id 4 is new. That makes one up, one unchanged, one removed and one added; the tests
// count on exactly this mix.
const QByteArray kSecond = R"([{"original_id":1,"name":"Amoxil","price":"12.5","active":"amoxicillin"},
    {"original_id":2,"name":"Brufen","price":"20.0","units":3},{"original_id":4,"name":"Dolo","price":"40"}])";

} // namespace

// Works from the inside out: compare() on rows in memory, then rebuilds, undo and edits through
// the shared DatabaseHelper, with the stored tables read back by plain SQL. The helper outlives a
// single test, so the profile it works on is made in init() and the helper is closed in cleanup().
class TestPriceHistory : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new profile for the coming test, so rows and history start empty. If the check below
        // fails, QtTest does not run the test function.
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }

    void cleanup()
    {
        // QtTest runs this after a failed test too. The helper is closed while the profile still
        // exists; the other way round it would hold a database whose profile is gone and carry it
        // into the next test.
        FaultyVfs::clear();
        DatabaseHelper::instance().close();
        _profile.reset();
    }

    void comparePairsOldAndNewRows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("listed"); // kinds of the listed changes, in order

        // Paired by id 1, so the new name neither breaks the pair nor counts as a change of its
        // own: 10 to 12 is simply up.
        QTest::newRow("same id, price up, renamed") << QStringList{"1|A|10"} << QStringList{"1|A new|12"}
                                                    << "added 0, removed 0, up 1, down 0, unchanged 0, other 0"
                                                    << "up";
        QTest::newRow("no id: paired by name")
            << QStringList{"|X|5"} << QStringList{"|X|4"} << "added 0, removed 0, up 0, down 1, unchanged 0, other 0"
            << "down";
        // Name and price are equal, but just the old row has an id, so the two stay apart: one
        // removed, one added. The listing puts the added row first.
        QTest::newRow("an id never pairs with a name")
            << QStringList{"7|X|5"} << QStringList{"|X|5"} << "added 1, removed 1, up 0, down 0, unchanged 0, other 0"
            << "added removed";
        // Prices are compared as numbers, not as texts. An unchanged pair is counted but not
        // listed, hence the empty last column.
        QTest::newRow("25 and 25.0 are one price") << QStringList{"1|A|25"} << QStringList{"1|A|25.0"}
                                                   << "added 0, removed 0, up 0, down 0, unchanged 1, other 0"
                                                   << "";
        // Without a number on both sides there is no direction, so the pair is neither up nor down
        // but other. The next row reaches the same result with an empty new price.
        QTest::newRow("a price that is no number") << QStringList{"1|A|n/a"} << QStringList{"1|A|12"}
                                                   << "added 0, removed 0, up 0, down 0, unchanged 0, other 1"
                                                   << "other";
        QTest::newRow("a price that goes missing")
            << QStringList{"1|A|12"} << QStringList{"1|A|"} << "added 0, removed 0, up 0, down 0, unchanged 0, other 1"
            << "other";
        // The first old row meets the first new one (10 and 10, unchanged), the second meets the
        // second (20 to 25, up). Crossed pairs would give 10 to 25 and 20 to 10, one up and one
        // down.
        QTest::newRow("one id twice pairs in order")
            << QStringList{"1|A|10", "1|A|20"} << QStringList{"1|A|10", "1|A|25"}
            << "added 0, removed 0, up 1, down 0, unchanged 1, other 0"
            << "up";
        QTest::newRow("added, removed and kept") << QStringList{"1|A|10", "2|B|5"} << QStringList{"2|B|5", "3|C|7"}
                                                 << "added 1, removed 1, up 0, down 0, unchanged 1, other 0"
                                                 << "added removed";
    }

    void comparePairsOldAndNewRows()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, expected);
        QFETCH(QString, listed);
        std::vector<cataloguechanges::Row> old;
        for (const QString& fields : before)
            old.push_back(oldRow(fields));
        std::vector<MedicineModel> rows;
        for (const QString& fields : after)
            rows.push_back(newRow(fields));
        const cataloguechanges::Summary summary = cataloguechanges::compare(old, rows);
        QCOMPARE(counts(summary), expected);
        QStringList kinds;
        for (const cataloguechanges::Change& c : summary.changes) {
            // Indexed by the number of the kind, so the words must stand in the order of the Kind
            // enum. A kind numbered beyond the last word would read past the array.
            static const char* const names[] = {"added", "removed", "up", "down", "other"};
            kinds << QString::fromLatin1(names[int(c.kind)]);
        }
        QCOMPARE(kinds.join(QLatin1Char(' ')), listed);
    }

    void updateSummarisesAndRecordsThePriceChanges()
    {
        // The first rebuild supplies the old rows that the second one is compared with.
        QVERIFY(rebuild(kFirst).ok());
        const DbResult<cataloguesync::SyncResult> second = rebuild(kSecond);
        QVERIFY2(second.ok(), qPrintable(second.sentence()));
        // Checked before it is dereferenced below: a failed QVERIFY leaves the function at once.
        QVERIFY(second.value.changes);
        QCOMPARE(counts(*second.value.changes),
                 QStringLiteral("added 1, removed 1, up 1, down 0, unchanged 1, other 0"));
        // The rise has to lead the list, ahead of the added Dolo and the removed Cata, or the name
        // below would be one of theirs.
        const cataloguechanges::Change& up = second.value.changes->changes.front();
        QCOMPARE(up.name, QStringLiteral("Amoxil"));
        // New price minus old price: 12.5 - 10.
        QCOMPARE(up.difference, 2.5);
        QVERIFY(QFileInfo::exists(second.value.backupPath));

        const QList<QVariantMap> rows = testdb::query(QStringLiteral(
            "SELECT catalogue, medicine_key, name, old_price, new_price, source, changed_at FROM price_history"));
        // One row for four medicines: the added, the removed and the equally priced one leave no
        // history.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("catalogue").toString(), QStringLiteral("druglist"));
        QCOMPARE(rows[0].value("medicine_key").toLongLong(), 1);
        QCOMPARE(rows[0].value("old_price").toString(), QStringLiteral("10"));
        QCOMPARE(rows[0].value("new_price").toString(), QStringLiteral("12.5"));
        QCOMPARE(rows[0].value("source").toString(), QStringLiteral("update"));
        // The rows of an update are stamped with its batch, which ties them to that one update.
        QCOMPARE(rows[0].value("changed_at").toString(), second.value.batch);

        // The details page finds it under the vendor id, whatever row id the rebuild gave.
        MedicineModel amoxil = testdb::medicine(QStringLiteral("Amoxil"));
        amoxil.original_id = 1;
        const QList<pricehistory::Entry> entries =
            await(DatabaseHelper::instance().withDatabase<QList<pricehistory::Entry>>([amoxil](sqlite3* db) {
                return pricehistory::forMedicine(db, amoxil);
            })).value;
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].newPrice, OptText(QStringLiteral("12.5")));
        QVERIFY(entries[0].changedAt.isValid());
    }

    void undoGivesBackTheCatalogueExactlyAndKeepsTheRest()
    {
        QVERIFY(rebuild(kFirst).ok());
        const QString druglist = QStringLiteral("SELECT * FROM druglist ORDER BY id");
        const QStringList before = dump(druglist);
        const QString indexes = QStringLiteral("SELECT name FROM pragma_index_list('druglist') ORDER BY name");
        const QStringList indexesBefore = dump(indexes);
        // SQLite keeps the last id handed out by an AUTOINCREMENT table here. If the undo gave
        // back the rows but not this counter, the next insert would get a different id than before
        // the update.
        const QStringList sequenceBefore =
            dump(QStringLiteral("SELECT * FROM sqlite_sequence WHERE name = 'druglist'"));
        const DbResult<cataloguesync::SyncResult> update = rebuild(kSecond);
        QVERIFY(update.ok());
        // Proves that the update did change the rows; otherwise an undo that does nothing would
        // pass the comparison further down.
        QVERIFY(dump(druglist) != before);

        // Made after the update: the undo must not take them away.
        QCOMPARE(testdb::insertMedicines(QStringLiteral("custom_druglist"), {testdb::medicine(QStringLiteral("Mine"))}),
                 QString());
        QCOMPARE(testdb::exec(QStringLiteral("INSERT INTO receipts (items, cost) VALUES ('[]', 5)")), QString());
        // A fixed time of its own rather than the update's batch, so the undo has no ground to
        // take this row for one of its own.
        const QString editBatch = QStringLiteral("2026-01-01T00:00:00.000");
        QCOMPARE(
            testdb::exec(QStringLiteral("INSERT INTO price_history (catalogue, medicine_key, old_price, new_price, "
                                        "changed_at, source) VALUES ('custom_druglist', 1, '1', '2', ?, 'edit')"),
                         {editBatch}),
            QString());

        const DbResult<qint64> undone = await(DatabaseHelper::instance().undoCatalogueUpdate(update.value));
        QVERIFY2(undone.ok(), qPrintable(undone.sentence()));
        // Both lists hold three rows, so this number alone does not tell which catalogue is stored
        // now; the dump after it does.
        QCOMPARE(undone.value, 3);
        QCOMPARE(dump(druglist), before);
        QCOMPARE(dump(QStringLiteral("SELECT * FROM sqlite_sequence WHERE name = 'druglist'")), sequenceBefore);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM custom_druglist")), 1);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM receipts")), 1);
        // The undone update's prices leave the history; the edit stays.
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM price_history WHERE source = 'update'")), 0);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM price_history WHERE source = 'edit'")), 1);
        // The catalogue's indexes are all back.
        QCOMPARE(dump(indexes), indexesBefore);
    }

    void editRecordsOnlyAPriceChange_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<bool>("changePrice");
        QTest::addColumn<QString>("expected"); // "key old→new" of the one row, or "" for none

        // The key of the history depends on the table: a catalogue medicine goes by its vendor id
        // 77, although its row id is 1, and an own medicine by its row id.
        QTest::newRow("catalogue price") << false << true << "druglist 77 10→11";
        QTest::newRow("catalogue name only") << false << false << "";
        QTest::newRow("own medicine price") << true << true << "custom_druglist 1 10→11";
        QTest::newRow("own medicine name only") << true << false << "";
    }

    void editRecordsOnlyAPriceChange()
    {
        QFETCH(bool, custom);
        QFETCH(bool, changePrice);
        QFETCH(QString, expected);
        MedicineModel record = testdb::medicine(QStringLiteral("Panadol"));
        record.original_id = custom ? 0 : 77;
        record.price = QStringLiteral("10");
        const QString table = custom ? QStringLiteral("custom_druglist") : QStringLiteral("druglist");
        QCOMPARE(testdb::insertMedicines(table, {record}), QString());
        // The record is the first one put into a new profile, so its row id is 1 in either table.
        const std::optional<MedicineModel> stored =
            await(DatabaseHelper::instance().getMedicineById(1, custom ? CatalogueTable::Custom
                                                                       : CatalogueTable::Druglist))
                .value;
        QVERIFY(stored);
        // Starts from the stored record, so the identity comes from the database and one field
        // alone differs: the price or the name.
        MedicineModel edited = *stored;
        if (changePrice)
            edited.price = QStringLiteral("11");
        else
            edited.name = QStringLiteral("Panadol Extra");
        const DbResult<qint64> saved = await(DatabaseHelper::instance().updateMedicine(edited));
        QVERIFY2(saved.ok(), qPrintable(saved.sentence()));
        QCOMPARE(saved.value, 1);

        QStringList rows;
        for (const QVariantMap& r : testdb::query(
                 QStringLiteral("SELECT catalogue, medicine_key, old_price, new_price, source FROM price_history")))
            rows << QStringLiteral("%1 %2 %3→%4")
                        .arg(r.value("catalogue").toString(), r.value("medicine_key").toString(),
                             r.value("old_price").toString(), r.value("new_price").toString());
        // The rows are joined before comparing, so a second, unexpected row fails the test as
        // surely as a wrong one.
        QCOMPARE(rows.join(QLatin1Char(';')), expected);
        // The source is not part of the expected text, so it is checked apart, and just where a
        // row is expected.
        if (!expected.isEmpty())
            QCOMPARE(
                testdb::query(QStringLiteral("SELECT source FROM price_history")).value(0).value("source").toString(),
                QStringLiteral("edit"));
    }

    // The change and its history are one: when the history cannot be written, neither an edit
    // nor an update goes through.
    void aHistoryThatCannotBeWrittenStopsTheChange()
    {
        QVERIFY(rebuild(kFirst).ok());
        // The trigger makes an insert into the history fail while the other tables stay writable.
        // It fires only when there is a row to record, so the changes below must include a new
        // price; kSecond brings one with Amoxil.
        QCOMPARE(testdb::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON price_history "
                                             "BEGIN SELECT RAISE(ABORT, 'history refused'); END")),
                 QString());
        const QStringList before = dump(QStringLiteral("SELECT * FROM druglist ORDER BY id"));

        QVERIFY(!rebuild(kSecond).ok());
        QCOMPARE(dump(QStringLiteral("SELECT * FROM druglist ORDER BY id")), before);

        std::optional<MedicineModel> first =
            await(DatabaseHelper::instance().getMedicineById(1, CatalogueTable::Druglist)).value;
        QVERIFY(first);
        // None of the three prices in kFirst is 99, so this edit has a price change to record
        // whichever row was read.
        first->price = QStringLiteral("99");
        QVERIFY(!await(DatabaseHelper::instance().updateMedicine(*first)).ok());
        QCOMPARE(dump(QStringLiteral("SELECT * FROM druglist ORDER BY id")), before);
    }

    void anOlderFileGainsTheHistoryTable()
    {
        if (onSharedDatabase())
            QSKIP("a file of an older version: the desktop file only");
        // A file as the previous version left it: everything but the history.
        QVERIFY(rebuild(kFirst).ok());
        // The table is dropped behind the helper's back, directly in the file, so the helper must
        // let go of it first.
        DatabaseHelper::instance().close();
        const QString file = _profile->databasePath();
        QCOMPARE(testdb::execFile(file, QStringLiteral("DROP TABLE price_history")), QString());
        QCOMPARE(testdb::queryFile(file, QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE '%history%'")),
                 QList<QVariantMap>{});

        // Nothing else runs between the drop and these queries, so reopening the database for them
        // has to bring the history back, with the three medicines still there.
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist")), 3);
        // Dropping a table also drops what belongs to it, such as its indexes. Three matching
        // names mean that the table and its companions are all back, not the bare table alone.
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%history%'")), 3);
    }

private:
    // Optional so that init() can build a new one for a test and cleanup() can destroy it at a
    // chosen moment, after the helper is closed.
    std::optional<TestProfile> _profile;
};

// The class uses Q_OBJECT inside a .cpp file, so the .moc file has to be included after it, as
// below.
QTEST_MAIN(TestPriceHistory)
#include "tst_price_history.moc"
