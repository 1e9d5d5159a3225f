// The database file: where it lies, how it is opened, its schema and version, the single
// connection on the database thread, and what happens when the file is not a database.
#include "data/database_helper.h"
#include "data/db/db_error.h"
#include "data/db/statement.h"
#include "kit/core/await.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_profile.h"
#include "util/async.h"

#include <QSemaphore>
#include <QtTest>
#include <latch>
#include <thread>

using namespace vantel;

namespace {

// The text is compared character by character with what SQLite stored, so spacing, case and column
// order all count. Three tables share it, stock appending two columns of its own, and
// versionZeroFileKeepsItsRows() builds its old druglist from it so that the finished schema still
// matches.
const QString kCatalogueColumns = QStringLiteral(
    "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, original_id INTEGER, name TEXT, arabic TEXT, "
    "oldprice TEXT, price TEXT, active TEXT, img TEXT, description TEXT, company TEXT, dosage_form TEXT, "
    "units INTEGER, barcode TEXT, route TEXT, pharmacology TEXT, sold_times INTEGER, Date_updated TEXT, "
    "cosmo INTEGER, barcode2 TEXT, qrcode TEXT, uses TEXT, dose TEXT, custom INTEGER, shortage INTEGER");

// sqlite_master keeps a CREATE statement without "IF NOT EXISTS" and without the final ";".
QMap<QString, QString> expectedSchema()
{
    // Comparing two QMaps checks both the keys and the values, so a table or index that is
    // missing, added or spelled differently fails the test. The order of entries here has no
    // effect, because the map sorts by name.
    return {
        {"druglist", "CREATE TABLE druglist (" + kCatalogueColumns + ")"},
        {"custom_druglist", "CREATE TABLE custom_druglist (" + kCatalogueColumns + ")"},
        {"stock", "CREATE TABLE stock (" + kCatalogueColumns + ", quantity INTEGER DEFAULT 0, expiry_date TEXT)"},
        {"receipts", "CREATE TABLE receipts (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, items TEXT, cost REAL, "
                     "customer_id INTEGER, customer TEXT, user TEXT, date TEXT, uid TEXT, readable_date TEXT)"},
        {"idx_name", "CREATE INDEX idx_name ON druglist (name)"},
        {"idx_active", "CREATE INDEX idx_active ON druglist (active)"},
        {"idx_barcode", "CREATE INDEX idx_barcode ON druglist (barcode)"},
        {"idx_cust_name", "CREATE INDEX idx_cust_name ON custom_druglist (name)"},
        {"idx_cust_active", "CREATE INDEX idx_cust_active ON custom_druglist (active)"},
        {"idx_cust_barcode", "CREATE INDEX idx_cust_barcode ON custom_druglist (barcode)"},
        {"idx_stock_name", "CREATE INDEX idx_stock_name ON stock (name)"},
        {"idx_stock_barcode", "CREATE INDEX idx_stock_barcode ON stock (barcode)"},
        // Created after the schema statements: the listing order the catalogue index is read in,
        // and barcode2, which the searches look up.
        {"idx_listing_order", "CREATE INDEX idx_listing_order ON druglist (sold_times DESC, id)"},
        {"idx_barcode2", "CREATE INDEX idx_barcode2 ON druglist (barcode2)"},
        {"idx_cust_listing_order", "CREATE INDEX idx_cust_listing_order ON custom_druglist (sold_times DESC, id)"},
        {"idx_cust_barcode2", "CREATE INDEX idx_cust_barcode2 ON custom_druglist (barcode2)"},
        // The price history, after them.
        {"price_history", "CREATE TABLE price_history (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, catalogue TEXT "
                          "NOT NULL, medicine_key INTEGER, name TEXT, old_price TEXT, new_price TEXT, changed_at TEXT "
                          "NOT NULL, source TEXT NOT NULL)"},
        {"idx_price_history_medicine",
         "CREATE INDEX idx_price_history_medicine ON price_history (catalogue, medicine_key, name)"},
        {"idx_price_history_batch", "CREATE INDEX idx_price_history_batch ON price_history (changed_at)"},
        // Each counter's invoice in progress, last.
        {"invoice_drafts",
         "CREATE TABLE invoice_drafts (counter TEXT NOT NULL PRIMARY KEY, lines TEXT NOT NULL, saved_at TEXT NOT NULL)"},
    };
}

// name → sql of every table and index of ours in `file` (SQLite's own objects left out).
QMap<QString, QString> schemaOf(const QString& file)
{
    // AUTOINCREMENT makes SQLite add sqlite_sequence, and the TEXT primary key of invoice_drafts
    // gets an automatic index. The name filter drops both, since neither has an entry in
    // expectedSchema().
    QMap<QString, QString> schema;
    const QList<QVariantMap> rows =
        testdb::queryFile(file, "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
    for (const QVariantMap& row : rows)
        schema.insert(row.value("name").toString(), row.value("sql").toString());
    return schema;
}

qint64 fileScalar(const QString& file, const QString& sql)
{
    // Gives the single value of a one-column query. No rows gives -1, which can't be confused with
    // a user_version of 0 or 1.
    const QList<QVariantMap> rows = testdb::queryFile(file, sql);
    return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
}

QByteArray readAll(const QString& file)
{
    // A file that can't be opened reads as empty, so comparing the result with non-empty content
    // also fails when the file is gone.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name. The tests act through the helper and then check the file separately through testdb,
// so an answer from the helper alone is not taken as proof of what is on disk. Throughout, an
// empty sentence() stands for success.
class TestDatabaseSchema : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    // The helper is a single instance for the whole run, so tests can't start with a fresh object.
    // What separates them is the profile that init() builds.
    DatabaseHelper& db = DatabaseHelper::instance();

private slots:
    void init()
    {
        // Runs before every test and every data row, replacing the profile so that each starts
        // from its own folder. When the check below fails, Qt Test skips the test function.
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup() { _profile.reset(); }

    void newFileGetsDesktopFolderSchemaAndVersion()
    {
        const QString file = _profile->path() + "/Desktop/vantel_database.db";
        QCOMPARE(QFileInfo(DatabaseHelper::databasePath()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
        // The Desktop folder must be missing at this point. The file check after the first query
        // then proves that opening creates the folder as well as the file.
        QVERIFY(!QFileInfo::exists(_profile->desktopPath()));

        QCOMPARE(await(db.getTotalMedicinesCount()).value, 0);
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(schemaOf(file), expectedSchema());
        QCOMPARE(fileScalar(file, "PRAGMA user_version"), 1);
        QCOMPARE(_profile->openings(), 1);
    }

    void connectionStaysOpenBetweenOperations()
    {
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 0);
        QCOMPARE(await(db.getFilteredMedicinesCount("a")).value, 0);
        QCOMPARE(await(db.getAllReceipts()).sentence(), QString());
        // Three operations but one opening: the connection made for the first is reused by the
        // others.
        QCOMPARE(_profile->openings(), 1);
    }

    void higherUserVersionIsOnlySetBackToOne()
    {
        // The helper has not run yet in this profile, so the test makes the folder itself before
        // placing a file in it.
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        const QString file = DatabaseHelper::databasePath();
        QCOMPARE(testdb::execFile(file, "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('keep');"
                                        "PRAGMA user_version = 7;"),
                 QString());

        // The prepared file has only the notes table. A count of 0 without a failure already needs
        // the medicine tables to have been created during this opening.
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 0);
        QCOMPARE(fileScalar(file, "PRAGMA user_version"), 1);
        QCOMPARE(testdb::queryFile(file, "SELECT t FROM notes").value(0).value("t").toString(), QString("keep"));
        // The schema statements of every opening still ran.
        QMap<QString, QString> schema = schemaOf(file);
        // The extra table is expected to survive, but it has no entry in expectedSchema() and
        // would break the comparison.
        schema.remove("notes");
        QCOMPARE(schema, expectedSchema());
    }

    void versionZeroFileKeepsItsRows()
    {
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        const QString file = DatabaseHelper::databasePath();
        QCOMPARE(testdb::execFile(file, "CREATE TABLE druglist (" + kCatalogueColumns +
                                            ");"
                                            "INSERT INTO druglist (name) VALUES ('Panadol');"),
                 QString());
        // Confirms the starting point: SQLite gives a new file user_version 0 until something sets
        // it, so the 1 seen later comes from the helper's opening.
        QCOMPARE(fileScalar(file, "PRAGMA user_version"), 0);

        QCOMPARE(await(db.getTotalMedicinesCount()).value, 1);
        QCOMPARE(fileScalar(file, "PRAGMA user_version"), 1);
        QCOMPARE(schemaOf(file), expectedSchema());
    }

    void droppedTableIsRecreatedAtNextOpening_data()
    {
        QTest::addColumn<QString>("table");
        // The rows come from the helper's own list, so a table added there is covered without a
        // change here.
        for (const QString& t : DatabaseHelper::tableNames())
            QTest::newRow(qPrintable(t)) << t;
    }

    void droppedTableIsRecreatedAtNextOpening()
    {
        QFETCH(QString, table);
        QCOMPARE(testdb::insertRows("receipts", {{{"items", "[]"}}}), QString());
        QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own", 1)}), QString());
        // The schema statements run on opening. Without this close the helper would go on using
        // its open connection, and the dropped table would not be created again.
        db.close();

        const QString file = DatabaseHelper::databasePath();
        QCOMPARE(testdb::execFile(file, "DROP TABLE " + table), QString());
        QVERIFY(!schemaOf(file).contains(table));

        // The only medicine stored is the one in custom_druglist, and it counts towards the total.
        // Dropping that table gives 0, while dropping druglist, stock or receipts leaves 1.
        QCOMPARE(await(db.getTotalMedicinesCount()).value, table == "custom_druglist" ? 0 : 1);
        QCOMPARE(schemaOf(file), expectedSchema());
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM " + table), 0);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM receipts"), table == "receipts" ? 0 : 1);
    }

    void notADatabaseFailsReadsAndWrites()
    {
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        const QString file = DatabaseHelper::databasePath();
        // The content has to be non-empty, because SQLite takes an empty file for a new database
        // and would simply fill it. Here 300 copies of 29 characters give 8700 bytes that don't
        // start with SQLite's header.
        QByteArray junk;
        for (int i = 0; i < 300; ++i)
            junk += "this is not a database file; ";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
        f.close();

        // Reads 1, 2, 3, 4, 6, 7: no rows, and the sentence that says why, never an empty answer.
        const QString notADatabase = dberror::sentence(dberror::Kind::NotADatabase);
        QCOMPARE(await(db.searchMedicines("pan")).sentence(), notADatabase);
        QCOMPARE(await(db.quickSearch("pan", true)).sentence(), notADatabase);
        QCOMPARE(await(db.getPaginatedMedicines(0, "")).sentence(), notADatabase);
        QCOMPARE(await(db.getPaginatedMedicines(0, "pan")).sentence(), notADatabase);
        QCOMPARE(await(db.getFilteredMedicinesCount("pan")).sentence(), notADatabase);
        QCOMPARE(await(db.getFilteredMedicinesCount("")).sentence(), notADatabase);
        QCOMPARE(await(db.getTotalMedicinesCount()).sentence(), notADatabase);
        QCOMPARE(await(db.getUses("")).sentence(), notADatabase);
        QCOMPARE(await(db.getMapsCalculate("")).sentence(), notADatabase);
        // The value is checked beside the sentence: a failed read must not carry rows.
        QVERIFY(await(db.searchMedicines("pan")).value.isEmpty());

        // 5, 8, 9, 10 and the invoice and emptying operations: the error.
        MedicineModel m = testdb::medicine("X", 1);
        m.id = 1;
        QVERIFY(!await(db.getMedicineById(1, 3)).ok());
        QVERIFY(!await(db.insertCustomMedicine(m)).ok());
        QVERIFY(!await(db.updateMedicine(m)).ok());
        QVERIFY(!await(db.deleteMedicine(1, 0)).ok());
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}})).ok());
        QVERIFY(!await(db.getAllReceipts()).ok());
        QVERIFY(!await(db.deleteReceipt(1)).ok());
        QVERIFY(!await(db.clearSpecificTable("receipts")).ok());
        QVERIFY(!await(db.clearAllTablesCompletely()).ok());
        // Repeats one read to look at both parts of a failure: the sentence chosen by its kind,
        // and the detail, which has to keep SQLite's own wording.
        const DbResult<std::optional<MedicineModel>> why = await(db.getMedicineById(1, 3));
        QCOMPARE(why.sentence(), dberror::sentence(dberror::Kind::NotADatabase));
        QVERIFY2(why.failure.detail.contains("not a database"), qPrintable(why.failure.detail));

        // The counter stays at 0 after all these attempts, so it counts openings that succeeded,
        // not tries.
        QCOMPARE(_profile->openings(), 0);
        QCOMPARE(readAll(file), junk); // nothing was written into the user's file
    }

    void failedOpeningIsRetriedNextTime()
    {
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        const QString file = DatabaseHelper::databasePath();
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(!await(db.getAllReceipts()).ok());

        // With the bad file gone, the next call has to open a new database by itself. There is no
        // db.close() in between, so a remembered failure would show up here.
        QVERIFY(QFile::remove(file));
        QCOMPARE(await(db.getAllReceipts()).sentence(), QString());
        QCOMPARE(_profile->openings(), 1);
    }

    // The schema of a new file is one transaction: the disk failing anywhere in it leaves none.
    void failureDuringFirstOpeningLeavesNoHalfSchema_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("code");
        using Op = FaultyVfs::Op;
        // Each row names an operation, which occurrence of it fails, counted from 1, and an error
        // code. Together they break the opening at its start, in the middle and at its syncs. The
        // operation travels as an int and is cast back in the test.
        QTest::newRow("the first write") << int(Op::Write) << 1 << 0;
        QTest::newRow("a later write") << int(Op::Write) << 4 << 0;
        QTest::newRow("the disk full") << int(Op::Write) << 2 << SQLITE_FULL;
        QTest::newRow("the first sync") << int(Op::Sync) << 1 << 0;
        QTest::newRow("the last sync") << int(Op::Sync) << 2 << 0;
    }

    void failureDuringFirstOpeningLeavesNoHalfSchema()
    {
        QFETCH(int, op);
        QFETCH(int, nth);
        QFETCH(int, code);
        const QString file = DatabaseHelper::databasePath();
        // The fault has to be set before the first database call, because that call does the
        // opening and writes the schema.
        FaultyVfs::failNth(file, FaultyVfs::Op(op), nth, code);
        QVERIFY(!await(db.getMedicineById(1, 1)).ok());
        QVERIFY(FaultyVfs::clear());
        QCOMPARE(_profile->openings(), 0);
        QVERIFY(QFileInfo::exists(file));
        // The file itself may remain, but without tables and with version 0. SQLite keeps
        // user_version in the database header, so a rollback takes it back together with the
        // tables.
        QVERIFY(schemaOf(file).isEmpty());
        QCOMPARE(fileScalar(file, "PRAGMA user_version"), 0);

        // The same call now succeeds, although the new database has no medicine with id 1: a
        // missing row is not a failure.
        QCOMPARE(await(db.getMedicineById(1, 1)).sentence(), QString());
        QCOMPARE(schemaOf(file), expectedSchema());
        QCOMPARE(fileScalar(file, "PRAGMA user_version"), 1);
    }

    // The file must not follow the working folder: a start from the menu or from a terminal in
    // another folder opens the same database as always.
    void fileLiesOnTheProfileOrHomeDesktop_data()
    {
        QTest::addColumn<QString>("userProfile");  // "set" (the test profile), "unset" or "empty"
        QTest::addColumn<QString>("expectedBase"); // "profile" or "home"

        QTest::newRow("USERPROFILE set: its Desktop") << QString("set") << QString("profile");
        QTest::newRow("USERPROFILE unset: the home folder's Desktop") << QString("unset") << QString("home");
        QTest::newRow("USERPROFILE empty: the home folder's Desktop") << QString("empty") << QString("home");
    }
    void fileLiesOnTheProfileOrHomeDesktop()
    {
        QFETCH(QString, userProfile);
        QFETCH(QString, expectedBase);

        const QDir root(_profile->path());
        const QString home = root.filePath("home");
        const QString work = root.filePath("work");
        QVERIFY(root.mkpath("home") && root.mkpath("work"));
        const QString previousDir = QDir::currentPath();
        const QByteArray previousHome = qgetenv("HOME");
        // The guard also runs when a check or QSKIP leaves the function early. It closes the
        // database first, then puts the working folder and HOME back, so later tests don't inherit
        // them.
        auto restore = qScopeGuard([&] {
            db.close();
            QDir::setCurrent(previousDir);
            qputenv("HOME", previousHome);
        });
        QVERIFY(QDir::setCurrent(work));
        qputenv("HOME", QFile::encodeName(home));
        // Windows takes the home folder from the account, not from HOME: the file would land on the
        // real desktop of the account running the tests.
        if (expectedBase == "home" && QDir::cleanPath(QDir::homePath()) != QDir::cleanPath(home))
            QSKIP("the home folder does not follow HOME on this platform");
        // The "set" row matches neither branch and keeps the value already in place, which must
        // lead to the profile's Desktop.
        if (userProfile == "unset")
            qunsetenv("USERPROFILE");
        else if (userProfile == "empty")
            qputenv("USERPROFILE", QByteArray());

        const QString expected =
            QDir(expectedBase == "home" ? home : _profile->path()).filePath("Desktop/vantel_database.db");
        QCOMPARE(DatabaseHelper::databasePath(), expected);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 0);
        QVERIFY(QFileInfo::exists(expected));
        // A path built from an empty base would be relative and create Desktop in the working
        // folder, which is why that folder is kept apart from both possible bases.
        QVERIFY(!QFileInfo::exists(QDir(work).filePath("Desktop")));
    }

    void lockHeldByAnotherCopyMakesWritesWait()
    {
        // Opens the file and creates the schema first, so that the second connection finds a
        // receipts table and the lock meets only the insert.
        QVERIFY(await(db.getAllReceipts()).ok());
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open_v2(DatabaseHelper::databasePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE,
                                 nullptr),
                 SQLITE_OK);
        auto closeOther = qScopeGuard([&] { sqlite3_close_v2(other); });
        QCOMPARE(execSql(other, "BEGIN EXCLUSIVE"), QString());
        QCOMPARE(execSql(other, "INSERT INTO receipts (items) VALUES ('other copy')"), QString());

        // Our write waits for the other copy's lock instead of failing with "database is locked".
        QFuture<DbResult<qint64>> ours = db.insertReceipt({{"items", "ours"}});
        // The commit has to come before ours.result(), which blocks this thread: waiting first
        // would leave the lock held with nobody to release it.
        QCOMPARE(execSql(other, "COMMIT"), QString());
        const DbResult<qint64> r = ours.result();
        QCOMPARE(r.sentence(), QString());
        // The other copy's receipt took id 1, so id 2 shows that our insert went in after the
        // commit and saw its row.
        QCOMPARE(r.value, 2);
    }

    void tenCallersAtOnceShareOneOpening()
    {
        constexpr int kCallers = 10;
        std::latch start(kCallers);
        // Sized before the threads start, so the vector never reallocates. Each thread writes only
        // its own element, and the joins below come before any element is read, so no lock is
        // needed.
        std::vector<QFuture<DbResult<quintptr>>> futures(kCallers);
        std::vector<std::thread> threads;
        for (int i = 0; i < kCallers; ++i) {
            threads.emplace_back([&, i] {
                // Holds every thread until all ten have arrived, so that the calls compete for the
                // first opening instead of following one another.
                start.arrive_and_wait();
                futures[i] = db.withDatabase<quintptr>(
                    [](sqlite3* c) { return DbResult<quintptr>::of(reinterpret_cast<quintptr>(c)); });
            });
        }
        for (std::thread& t : threads)
            t.join();

        // Each answer is the address of the connection its caller was given. Ten equal addresses
        // collapse to one entry, while a second connection would make two.
        QSet<quintptr> connections;
        for (QFuture<DbResult<quintptr>>& f : futures) {
            const DbResult<quintptr> r = f.result();
            QCOMPARE(r.sentence(), QString());
            connections.insert(r.value);
        }
        QCOMPARE(connections.size(), 1);
        QCOMPARE(_profile->openings(), 1);
    }

    void answerForDestroyedContextIsDropped()
    {
        // Hold the database thread so both answers arrive after the page is gone.
        QSemaphore gate;
        // The work runs on the one database thread, so this task keeps both counts below waiting
        // until the gate is released.
        QFuture<DbResult<bool>> blocker = db.withDatabase<bool>([&gate](sqlite3*) {
            gate.acquire();
            return DbResult<bool>::of(true);
        });

        bool pageGotAnswer = false;
        bool otherGotAnswer = false;
        auto* page = new QObject;
        QObject other;
        vantel::onReady(db.getTotalMedicinesCount(), page, [&](const DbResult<qint64>&) { pageGotAnswer = true; });
        vantel::onReady(db.getTotalMedicinesCount(), &other, [&](const DbResult<qint64>&) { otherGotAnswer = true; });
        // Deleting the page before the release fixes the order: neither count can have run yet, so
        // its answer always finds the context gone.
        delete page;
        gate.release();

        // Waits with the event loop running, as answers are delivered through it. The page's count
        // was asked for first, so once the other answer is in, a wrongly delivered one has had its
        // chance; processEvents() below drains what is left.
        QTRY_VERIFY(otherGotAnswer);
        QVERIFY(blocker.result().ok());
        QCoreApplication::processEvents();
        QVERIFY(!pageGotAnswer);
    }
};

// Supplies a QCoreApplication without a GUI, which the event processing in the last test needs.
// The moc file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDatabaseSchema)
#include "tst_database_schema.moc"
