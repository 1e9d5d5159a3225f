// Invoices (store, list newest first, delete), emptying tables, and the backup copy.
#include "data/database_helper.h"
#include "data/db/catalogue_indexes.h"
#include "data/db/statement.h"
#include "kit/core/await.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_profile.h"

#include <QtTest>

using namespace vantel;

namespace {

// The line break at the end is part of the prefix, so what follows it in a message is the bare
// file name, which backupName() cuts out.
const QString kBackupDone = QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح باسم:\n");
const QString kBackupMissing = QStringLiteral("خطأ: ملف قاعدة البيانات الأصلي غير موجود على سطح المكتب!");
const QString kBackupFailed = QStringLiteral("فشل عمل النسخة الاحتياطية: ");
// Starts with a line break, which ends the line holding the file name. backupName() counts it as
// part of the suffix, so the name comes back without it.
const QString kOnlineCopy = QStringLiteral("\nنوع النسخة: نسخة متسقة من قاعدة البيانات.");

// The file name in a backup's success message, which also says the copy is a consistent one;
// empty when the message is anything else.
QString backupName(const QString& message)
{
    // Both ends have to match in full, so a failure sentence, or a success message with another
    // closing line, gives an empty name and the calling test fails.
    if (!message.startsWith(kBackupDone) || !message.endsWith(kOnlineCopy))
        return {};
    // The length is what remains once both fixed texts are taken off: a message of 100 characters
    // with a prefix of 40 and a suffix of 30 yields the 30 characters starting at position 40.
    return message.mid(kBackupDone.size(), message.size() - kBackupDone.size() - kOnlineCopy.size());
}

// The schema's objects, and the price history and the invoice drafts created after them.
const QStringList kObjects{"custom_druglist",
                           "druglist",
                           "idx_active",
                           "idx_barcode",
                           "idx_cust_active",
                           "idx_cust_barcode",
                           "idx_cust_name",
                           "idx_name",
                           "idx_price_history_batch",
                           "idx_price_history_medicine",
                           "idx_stock_barcode",
                           "idx_stock_name",
                           "invoice_drafts",
                           "price_history",
                           "receipts",
                           "stock"};

// Eight receipts columns, without the id, which the database assigns. The cost is free to differ
// from the items, which come to 2 × 18 = 36, so a test can tell invoices apart by cost alone.
QVariantMap invoice(double cost, const QString& customer = "زبون")
{
    // The items are kept as JSON text in one column. The text is the same for any cost, which lets
    // a test compare a stored value with that of invoice(0).
    return {{"items", R"([{"id":1,"name":"Panadol","quantity":2,"price":"36","unitprice":"18"}])"},
            {"cost", cost},
            {"customer_id", 0},
            {"customer", customer},
            {"user", "مستعرض عام"},
            {"date", "2026-12-13 04:05 PM"},
            {"uid", "u-1"},
            {"readable_date", "2026-12-13 04:05 PM"}};
}

// The ids in the order the listing returns them, unsorted, so comparing the result checks the
// order as well as the content.
QList<qint64> receiptIds()
{
    QList<qint64> ids;
    for (const QVariantMap& row : await(DatabaseHelper::instance().getAllReceipts()).value)
        ids << row.value("id").toLongLong();
    return ids;
}

// Our tables and indexes in the helper's file, by name.
QStringList objectNames()
{
    QStringList names;
    // SQLite's own objects, such as sqlite_sequence, carry the sqlite_ prefix and are left out.
    // The sorting matters because the result is compared with kObjects position by position.
    for (const QVariantMap& row :
         testdb::query("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name")) {
        // The listing's speed indexes come and go with their tables; the schema objects are checked here.
        const QString name = row.value("name").toString();
        // In a CREATE INDEX statement the index name stands just before ON. The blanks around it
        // keep a name that is part of a longer one from matching: " idx_name ON " is not found in
        // "idx_name_x ON".
        const bool speedIndex =
            std::any_of(catalogue::extraIndexStatements().begin(), catalogue::extraIndexStatements().end(),
                        [&](const QString& sql) { return sql.contains(" " + name + " ON "); });
        if (!speedIndex)
            names << name;
    }
    return names;
}

// One row in each of the four tables, two invoices.
void seedAllTables()
{
    // The insert helpers of testdb return an error text, so an empty string means success. This
    // function returns void because QCOMPARE leaves it with a plain return on failure.
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol", 5)}), QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own", 1)}), QString());
    QCOMPARE(testdb::insertRows("stock", {{{"name", "Boxed"}, {"quantity", 4}}}), QString());
    // Checking ids 1 and 2 here gives the tests a known start: the next invoice after seeding is
    // number 3.
    QCOMPARE(await(DatabaseHelper::instance().insertReceipt(invoice(10))).value, 1);
    QCOMPARE(await(DatabaseHelper::instance().insertReceipt(invoice(20))).value, 2);
}

// The table name is joined into the SQL as it stands, so pass a literal or a name from
// DatabaseHelper::tableNames().
qint64 rows(const QString& table) { return testdb::scalar("SELECT COUNT(*) FROM " + table); }

// Anchored at both ends, so extra text around the name fails the match. Group 1 is the time stamp,
// which the backup test parses back into a QDateTime.
const QRegularExpression kBackupName(R"(^vantel_backup_(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})\.db$)");

// Builds the name expected for a given moment, in the pattern kBackupName accepts: 13 December
// 2026, 16:05:09 gives vantel_backup_2026-12-13_16-05-09.db. The C locale keeps the digits ASCII
// whatever the system language.
QString backupName(const QDateTime& t)
{
    return "vantel_backup_" + QLocale::c().toString(t, "yyyy-MM-dd_HH-mm-ss") + ".db";
}

} // namespace

// Runs the helper against a fresh profile per test, so ids, row counts and the number of file
// openings can be compared with fixed values. Tests that count openings compare with a number
// taken just before the step, or with 0 when nothing was opened.
class TestReceiptsMaintenance : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    // Bound once, when the test object is built and before init() has made a profile. All tests
    // share this one helper, so they rely on init() and cleanup() to separate their data.
    DatabaseHelper& db = DatabaseHelper::instance();

    // Creates the folder inside the profile, parents included. An existing folder counts as
    // success; a failure gives an empty string.
    QString makeFolder(const QString& name)
    {
        const QString path = _profile->path() + "/" + name;
        return QDir().mkpath(path) ? path : QString();
    }

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // the profile is gone before the next init() makes another.
    void cleanup() { _profile.reset(); }

    // ---- invoices ----

    void receiptsAreListedNewestFirstWithTheirKinds()
    {
        QVERIFY(await(db.getAllReceipts()).value.isEmpty());
        QCOMPARE(await(db.insertReceipt(invoice(36.5, "أحمد"))).value, 1);
        QCOMPARE(await(db.insertReceipt(invoice(12))).value, 2);
        // A record with a single column is accepted; this row, the newest, is used below to check
        // the columns that were left out.
        QCOMPARE(await(db.insertReceipt({{"items", "[]"}})).value, 3);

        const DbResult<QList<QVariantMap>> all = await(db.getAllReceipts());
        QCOMPARE(all.sentence(), QString());
        QCOMPARE(receiptIds(), (QList<qint64>{3, 2, 1}));

        // Newest first puts the oldest invoice last: this is id 1, with cost 36.5.
        const QVariantMap first = all.value.last();
        // The eight columns given by invoice() plus the id.
        QCOMPARE(first.keys().size(), 9);
        QCOMPARE(first.value("cost").typeId(), QMetaType::Double);
        QCOMPARE(first.value("cost").toDouble(), 36.5);
        // The test passed a plain int 0; it comes back as a 64-bit integer, the width of SQLite's
        // integers.
        QCOMPARE(first.value("customer_id").typeId(), QMetaType::LongLong);
        QCOMPARE(first.value("customer").toString(), QString("أحمد"));
        QCOMPARE(first.value("items").toString(), invoice(0).value("items").toString());
        // Columns not given stay NULL.
        QVERIFY(all.value.first().value("cost").isNull());
        QVERIFY(all.value.first().value("user").isNull());
    }

    void insertReceiptRefusesUnknownColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("not a column") << "total";
        // Would end the column list and drop the table if the key were pasted into the INSERT
        // statement as it is.
        QTest::newRow("statement text") << "items) VALUES ('x'); DROP TABLE receipts; --";
        // SQLite ignores case in column names, so the refusal expected here is stricter than the
        // database's own rule.
        QTest::newRow("other case") << "ITEMS";
        QTest::newRow("empty") << "";
    }

    void insertReceiptRefusesUnknownColumns()
    {
        QFETCH(QString, column);
        // Starts from a record that is valid by itself, so the one added key is the reason for the
        // refusal.
        QVariantMap record = invoice(5);
        record.insert(column, "x");
        const DbResult<qint64> r = await(db.insertReceipt(record));
        QVERIFY(!r.ok());
        QVERIFY2(r.sentence().contains(column), qPrintable(r.sentence()));
        QCOMPARE(rows("receipts"), 0);
        // The row count shows that nothing was inserted; this shows that no table was dropped by
        // the key holding SQL text.
        QCOMPARE(objectNames(), kObjects);
    }

    void deleteReceipt()
    {
        QCOMPARE(await(db.insertReceipt(invoice(1))).value, 1);
        QCOMPARE(await(db.insertReceipt(invoice(2))).value, 2);
        // The value is the number of rows deleted. Deleting the same id again, or one that never
        // existed, gives 0.
        QCOMPARE(await(db.deleteReceipt(1)).value, 1);
        QCOMPARE(await(db.deleteReceipt(1)).value, 0);
        QCOMPARE(await(db.deleteReceipt(77)).value, 0);
        QCOMPARE(receiptIds(), QList<qint64>{2});
        // Deleting does not reuse ids.
        QCOMPARE(await(db.insertReceipt(invoice(3))).value, 3);
    }

    void failedInsertWritesNothing()
    {
        QVERIFY(await(db.getAllReceipts()).ok()); // opened
        // The file was opened above, so its creation and schema are already written and the first
        // write to fail belongs to the insert.
        FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Write, 1);
        QVERIFY(!await(db.insertReceipt(invoice(9))).ok());
        // The fault has to be lifted before the count and the second insert, which use the same
        // file.
        QVERIFY(FaultyVfs::clear());
        QCOMPARE(rows("receipts"), 0);
        // Id 1 shows that the failed insert did not use up a number.
        QCOMPARE(await(db.insertReceipt(invoice(9))).value, 1);
    }

    // ---- emptying tables ----

    void clearSpecificTable_data()
    {
        QTest::addColumn<QString>("table");
        // One data row per name the helper itself reports, so a table added to tableNames() is
        // tested too, and seedAllTables() then needs a row for it.
        for (const QString& t : DatabaseHelper::tableNames())
            QTest::newRow(qPrintable(t)) << t;
    }

    void clearSpecificTable()
    {
        QFETCH(QString, table);
        seedAllTables();
        // Taken after seeding, because seeding opens the file itself.
        const int openings = _profile->openings();

        const DbResult<bool> r = await(db.clearSpecificTable(table));
        QCOMPARE(r.sentence(), QString());
        QCOMPARE(_profile->openings(), openings + 1); // the connection was reset

        // With "stock" emptied, the counts expected are stock 0, receipts 2 and 1 for each of the
        // others. The two invoices left are why the next number below is 3.
        for (const QString& t : DatabaseHelper::tableNames())
            QCOMPARE(rows(t), t == table ? 0 : (t == "receipts" ? 2 : 1));
        QCOMPARE(objectNames(), kObjects);
        // Invoice numbers restart only when the invoice table itself was emptied.
        QCOMPARE(await(db.insertReceipt(invoice(1))).value, table == "receipts" ? 1 : 3);
    }

    void clearSpecificTableRefusesOtherNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        // A name SQLite itself uses for a table, so being a possible table is not enough: the name
        // has to be one of the helper's own.
        QTest::newRow("sqlite_sequence") << "sqlite_sequence";
        // SQLite would take this for receipts, since it ignores case in table names; the helper
        // compares exactly.
        QTest::newRow("capitals") << "RECEIPTS";
        QTest::newRow("blank after") << "receipts ";
        QTest::newRow("statement text") << "druglist; DROP TABLE receipts";
    }

    void clearSpecificTableRefusesOtherNames()
    {
        QFETCH(QString, name);
        const DbResult<bool> r = await(db.clearSpecificTable(name));
        QVERIFY(!r.ok());
        QVERIFY2(r.sentence().startsWith("اسم جدول غير معروف: "), qPrintable(r.sentence()));
        // Refused before any SQL: the file was never even opened.
        QCOMPARE(_profile->openings(), 0);
        // This holds because the test seeds nothing: a single earlier call that opened the
        // database would have created the file.
        QVERIFY(!QFileInfo::exists(DatabaseHelper::databasePath()));
    }

    void clearAllTablesCompletely()
    {
        seedAllTables();
        const int openings = _profile->openings();
        QCOMPARE(await(db.clearAllTablesCompletely()).sentence(), QString());
        // One reopening for the whole operation, not one per table.
        QCOMPARE(_profile->openings(), openings + 1);
        for (const QString& t : DatabaseHelper::tableNames())
            QCOMPARE(rows(t), 0);
        QCOMPARE(objectNames(), kObjects);
        // Numbering starts again at 1 for invoices and, in the next line, for custom medicines.
        // The search then shows that the recreated tables can be read and written.
        QCOMPARE(await(db.insertReceipt(invoice(1))).value, 1);
        QCOMPARE(await(db.insertCustomMedicine(testdb::medicine("New", 1))).value, 1);
        QCOMPARE(await(db.searchMedicines("new")).value.size(), 1);
    }

    void clearAllStoppedPartWayChangesNothing()
    {
        seedAllTables();
        // The disk fails part-way through the drops: the journal's header went out, a page did not.
        FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Write, 2);
        QVERIFY(!await(db.clearAllTablesCompletely()).ok());
        QVERIFY(FaultyVfs::clear());
        // The rows and objects are as seeded, so the tables dropped before the disk failed have
        // come back with the rest.
        QCOMPARE(objectNames(), kObjects);
        QCOMPARE(rows("druglist"), 1);
        QCOMPARE(rows("custom_druglist"), 1);
        QCOMPARE(rows("receipts"), 2);
    }

    // ---- backup ----

    void backupNameMessageAndConsistentCopy()
    {
        seedAllTables();
        const QString folder = makeFolder("backups");
        // The two times taken around the backup are the limits for the stamp in its file name.
        const QDateTime before = QDateTime::currentDateTime();
        // Writes queued before the backup are in the copy; writes queued after it are not.
        QList<QFuture<DbResult<qint64>>> writes;
        // The futures are kept and not awaited, so these inserts can still be waiting when the
        // backup is requested. They follow the two seeded invoices and take ids 3 to 22.
        for (int i = 0; i < 20; ++i)
            writes << db.insertReceipt(invoice(i));
        QFuture<DbResult<QString>> backup = db.backupDatabase(folder);
        QFuture<DbResult<qint64>> later = db.insertReceipt(invoice(99));
        const DbResult<QString> made = backup.result();
        QVERIFY2(made.ok(), qPrintable(made.sentence()));
        const QString message = made.value;
        const QDateTime after = QDateTime::currentDateTime();
        // 2 seeded, 20 queued before the backup and this one: 23. The later insert still goes
        // through although the copy leaves it out.
        QCOMPARE(later.result().value, 23);

        const QString name = backupName(message);
        QVERIFY2(!name.isEmpty(), qPrintable(message));
        const QRegularExpressionMatch m = kBackupName.match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        const QDateTime stamp = QDateTime::fromString(m.captured(1), "yyyy-MM-dd_HH-mm-ss");
        // The name holds whole seconds, so the milliseconds are taken off the lower limit. With a
        // start at 10:00:05.700 a stamp of 10:00:05 would otherwise seem too early.
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name}); // no leftovers

        const QString copy = folder + "/" + name;
        QString error;
        QCOMPARE(testdb::queryFile(copy, "PRAGMA integrity_check", &error).value(0).first().toString(), QString("ok"));
        QCOMPARE(error, QString());
        // The 2 seeded invoices and the 20 queued ones, without the one queued after the backup.
        QCOMPARE(testdb::queryFile(copy, "SELECT COUNT(*) AS n FROM receipts").value(0).value("n").toLongLong(), 22);
        QCOMPARE(testdb::queryFile(copy, "SELECT name FROM druglist").value(0).value("name").toString(),
                 QString("Panadol"));
        // user_version is kept in the database header, not in a table, so this checks that the
        // copy carries more than the rows.
        QCOMPARE(testdb::queryFile(copy, "PRAGMA user_version").value(0).first().toLongLong(), 1);
    }

    void backupReplacesACopyOfTheSameSecond()
    {
        seedAllTables();
        const QString folder = makeFolder("backups");
        // Stale files under every name the next minute can produce.
        const QDateTime now = QDateTime::currentDateTime();
        // Covers the present second and the 59 after it, so the backup meets an existing file
        // whichever of these seconds it runs in. Each QFile closes at the end of its pass, before
        // the backup starts.
        for (int s = 0; s < 60; ++s) {
            QFile stale(folder + "/" + backupName(now.addSecs(s)));
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale");
        }

        const QString message = await(db.backupDatabase(folder)).value;
        const QString name = backupName(message);
        QVERIFY2(!name.isEmpty(), qPrintable(message));
        // Still 60: the backup took the place of one stale file and added none.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 60);
        // Two invoices can be read, so the "stale" text has been replaced by a real database.
        QCOMPARE(testdb::queryFile(folder + "/" + name, "SELECT COUNT(*) AS n FROM receipts")
                     .value(0)
                     .value("n")
                     .toLongLong(),
                 2);
    }

    void backupWithoutDatabaseFile()
    {
        const QString folder = makeFolder("backups");
        const DbResult<QString> made = await(db.backupDatabase(folder));
        QVERIFY(!made.ok());
        // The message is compared whole, since a missing source file has a fixed sentence with no
        // details added.
        QCOMPARE(made.sentence(), kBackupMissing);
        QVERIFY(QDir(folder).isEmpty());
        QVERIFY(!QFileInfo::exists(DatabaseHelper::databasePath()));
        QCOMPARE(_profile->openings(), 0);
    }

    void backupOfAFileNotYetOpened()
    {
        seedAllTables();
        // Closing leaves the seeded file on disk with no open connection in the helper, the state
        // this test needs.
        db.close();
        const int openings = _profile->openings();
        const QString folder = makeFolder("backups");
        const QString message = await(db.backupDatabase(folder)).value;
        QVERIFY2(!backupName(message).isEmpty(), qPrintable(message));
        QCOMPARE(_profile->openings(), openings); // the copy does not open the file for the application
        QCOMPARE(testdb::queryFile(folder + "/" + backupName(message), "SELECT COUNT(*) AS n FROM stock")
                     .value(0)
                     .value("n")
                     .toLongLong(),
                 1);
    }

    void backupIntoMissingFolder()
    {
        // Seeding creates the database file, so the missing folder is what makes the backup fail
        // and not a missing source.
        seedAllTables();
        const QString folder = _profile->path() + "/no/such/folder";
        const DbResult<QString> made = await(db.backupDatabase(folder));
        QVERIFY(!made.ok());
        QVERIFY2(made.sentence().startsWith(kBackupFailed), qPrintable(made.sentence()));
        // Longer than the fixed opening, so a reason follows it.
        QVERIFY(made.sentence().size() > kBackupFailed.size());
        QVERIFY(!made.failure.detail.isEmpty()); // what the folder's failure was, for the debug log
        // The backup does not create the folder it was given.
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestReceiptsMaintenance)
#include "tst_receipts_maintenance.moc"
