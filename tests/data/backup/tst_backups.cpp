// Automatic backups (daily and before destructive actions), their rotation, the undo of an emptied
// table, and the restore of a whole file: what is refused, and that a failure leaves the data whole.
// On a server (the "_on_server" twin) the copies are files made from the server's data, and what
// is restored goes back to the server.
#include "data/backup/backup_files.h"
#include "data/database_helper.h"
#include "data/update/catalogue_sync.h"
#include "kit/core/await.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"

#include <algorithm>

#include <QtTest>

using namespace vantel;

namespace {

QVariantMap invoice(double cost)
{
    return {{"items", R"([{"id":1,"name":"Panadol","quantity":2,"price":"36","unitprice":"18"}])"},
            {"cost", cost},
            {"user", "مستعرض عام"},
            {"date", "2026-12-13 04:05 PM"},
            {"uid", "u-1"},
            {"readable_date", "2026-12-13 04:05 PM"}};
}

// The invoices as the program reads them (on a server they are not in the counter's copy), by number.
QList<QVariantMap> invoices()
{
    QList<QVariantMap> rows = DatabaseHelper::instance().getAllReceipts().result().value;
    std::sort(rows.begin(), rows.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value("id").toLongLong() < b.value("id").toLongLong();
    });
    return rows;
}

// Everything a pharmacy could lose, as text: every row of the four tables and the id counters
// (on a server the invoices' counter is the server's own; the numbering checks stand for it).
QString contents()
{
    QStringList out;
    for (const QString& table : DatabaseHelper::tableNames()) {
        const QList<QVariantMap> rows = table == "receipts" && onSharedDatabase()
                                            ? invoices()
                                            : testdb::query("SELECT * FROM " + table + " ORDER BY id");
        for (const QVariantMap& row : rows) {
            QStringList cells;
            for (auto it = row.constBegin(); it != row.constEnd(); ++it)
                cells << it.key() + "=" + it.value().toString();
            out << table + ": " + cells.join(", ");
        }
    }
    for (const QVariantMap& row : testdb::query("SELECT name, seq FROM sqlite_sequence WHERE NOT (? AND name = "
                                                "'receipts') ORDER BY name",
                                                {onSharedDatabase()}))
        out << "seq " + row.value("name").toString() + "=" + row.value("seq").toString();
    return out.join('\n');
}

// Two medicines, one of the user's own, three invoices.
void seed()
{
    QCOMPARE(testdb::insertMedicines("druglist",
                                     {testdb::medicine("Panadol", 5, "بنادول", "6221"), testdb::medicine("Brufen", 2)}),
             QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own syrup", 1)}), QString());
    for (double cost : {10.0, 20.5, 7.25})
        QVERIFY(await(DatabaseHelper::instance().insertReceipt(invoice(cost))).ok());
}

// Many invoices: in one transaction into the file; one by one on a server, which numbers them.
void addInvoices(int count)
{
    QList<ColumnList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({{"items", "[]"}, {"cost", 100.0 + i}, {"uid", QString("bulk-%1").arg(i)}});
    if (!onSharedDatabase()) {
        QCOMPARE(testdb::insertRows("receipts", rows), QString());
        return;
    }
    for (const ColumnList& row : rows) {
        QVariantMap record;
        for (const auto& [column, value] : row)
            record.insert(column, value);
        const DbResult<qint64> saved = DatabaseHelper::instance().insertReceipt(record).result();
        QVERIFY2(saved.ok(), qPrintable(saved.sentence()));
    }
}

QStringList fileNames(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

bool touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestBackups : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    DatabaseHelper& db = DatabaseHelper::instance();

    QString root() const { return backups::rootFolder(); }

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup() { _profile.reset(); }

    // ---- names and rotation ----

    void namesReadBackAsTheirTime()
    {
        const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 1));
        QCOMPARE(backups::fileNameFor(when), QString("vantel_backup_2026-03-07_09-05-01.db"));
        QCOMPARE(backups::madeAt(backups::fileNameFor(when)), std::optional<QDateTime>(when));
        for (const char* other : {"vantel_backup_2026-03-07_09-05-01.db.part", "vantel_backup_latest.db", "notes.db",
                                  "vantel_backup_2026-13-07_09-05-01.db"})
            QVERIFY2(!backups::madeAt(other), other);
        QCOMPARE(backups::rootFolder(), QDir(_profile->desktopPath()).filePath("vantel_backups"));
    }

    void rotationKeepsTheNewest_data()
    {
        QTest::addColumn<int>("made");
        QTest::addColumn<int>("keep");
        QTest::newRow("daily, one over") << 15 << backups::kKeepDaily;
        QTest::newRow("daily, many over") << 30 << backups::kKeepDaily;
        QTest::newRow("daily, under") << 5 << backups::kKeepDaily;
        QTest::newRow("before actions, one over") << 11 << backups::kKeepBeforeAction;
        QTest::newRow("before actions, exactly") << 10 << backups::kKeepBeforeAction;
    }
    void rotationKeepsTheNewest()
    {
        QFETCH(int, made);
        QFETCH(int, keep);
        const QString folder = _profile->path() + "/rotation";
        QVERIFY(QDir().mkpath(folder));
        // Out of order on purpose, a day apart, so that the names alone say which are newest.
        QStringList names;
        const QDateTime first(QDate(2026, 1, 1), QTime(8, 0));
        for (int i = 0; i < made; ++i) {
            const int day = (i * 7) % made;
            names << backups::fileNameFor(first.addDays(day));
            QVERIFY(touch(folder + "/" + names.last()));
        }
        // What is not a backup is never deleted, whatever its age.
        const QStringList others{"vantel_backup_2020-01-01_00-00-00.db.part", "vantel_database.db", "readme.txt"};
        for (const QString& other : others)
            QVERIFY(touch(folder + "/" + other));

        backups::rotate(folder, keep);

        names.sort();
        const QStringList kept = names.mid(std::max<qsizetype>(0, names.size() - keep));
        QStringList expected = kept + others;
        expected.sort();
        QCOMPARE(fileNames(folder), expected);
    }

    // ---- automatic copies ----

    void dailyCopyIsMadeOncePerDayAndRotated()
    {
        seed();
        const QString daily = backups::folderOf(backups::Kind::Daily, root());
        // Fourteen older days already there, one of them not a backup of ours.
        QVERIFY(QDir().mkpath(daily));
        const QDateTime old = QDateTime::currentDateTime().addDays(-20);
        for (int i = 0; i < 14; ++i)
            QVERIFY(touch(daily + "/" + backups::fileNameFor(old.addDays(i))));
        QVERIFY(touch(daily + "/mine.db"));

        const DbResult<QString> made = await(db.makeDailyBackupIfDue());
        QVERIFY2(made.ok(), qPrintable(made.sentence()));
        QVERIFY(QFileInfo::exists(made.value));
        QCOMPARE(backups::madeAt(QFileInfo(made.value).fileName())->date(), QDate::currentDate());
        QCOMPARE(testdb::queryFile(made.value, "SELECT COUNT(*) AS n FROM receipts").value(0).value("n").toInt(), 3);
        // The oldest went; mine.db stayed.
        QCOMPARE(fileNames(daily).size(), backups::kKeepDaily + 1);
        QVERIFY(!QFileInfo::exists(daily + "/" + backups::fileNameFor(old)));
        QVERIFY(QFileInfo::exists(daily + "/mine.db"));
        QVERIFY(backups::lastRun().error.isEmpty());
        QVERIFY(backups::lastRun().at.secsTo(QDateTime::currentDateTime()) < 60);

        const DbResult<QString> again = await(db.makeDailyBackupIfDue());
        QVERIFY(again.ok());
        QCOMPARE(again.value, QString()); // today's copy exists
    }

    void actionsRefusedWhenTheirCopyCannotBeMade_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("empty invoices") << "receipts";
        QTest::newRow("empty catalogue") << "druglist";
        QTest::newRow("wipe all") << "all";
        QTest::newRow("restore") << "restore";
    }
    void actionsRefusedWhenTheirCopyCannotBeMade()
    {
        QFETCH(QString, action);
        seed();
        // A good file to restore, made while the backups folder still works.
        const DbResult<QString> good = await(db.makeBackupBeforeAction());
        QVERIFY(good.ok());
        QVERIFY(await(db.insertReceipt(invoice(99))).ok());
        const QString before = contents();

        // The backups folder is a file: no copy can be made.
        const QString blocked = _profile->path() + "/blocked";
        QVERIFY(touch(blocked));
        backups::setRootFolder(blocked);

        QString error;
        if (action == "all")
            error = await(db.clearAllTablesCompletely()).sentence();
        else if (action == "restore")
            error = await(db.restoreDatabase(good.value)).sentence();
        else
            error = await(db.clearSpecificTable(action)).sentence();
        QVERIFY2(error.startsWith("لم يُنفَّذ الإجراء ولم يتغير شيء"), qPrintable(error));
        QCOMPARE(contents(), before);
        QVERIFY(!backups::lastRun().error.isEmpty());
    }

    void instantUpdateKeepsTheOldCatalogue()
    {
        seed();
        const DbResult<cataloguesync::SyncResult> updated =
            await(DatabaseHelper::instance().rebuildCatalogue(R"([{"name":"Fresh","price":"9"}])", "application/json"));
        QVERIFY2(updated.ok(), qPrintable(updated.sentence()));
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 1);
        const QList<backups::Entry> entries = await(db.listBackups()).value;
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().kind, backups::Kind::BeforeAction);
        QCOMPARE(testdb::queryFile(entries.first().path,
                                   "SELECT group_concat(name) AS n FROM (SELECT name FROM druglist ORDER BY id)")
                     .value(0)
                     .value("n")
                     .toString(),
                 QString("Panadol,Brufen"));

        // Without a copy, the catalogue is not replaced.
        const QString blocked = _profile->path() + "/blocked";
        QVERIFY(touch(blocked));
        backups::setRootFolder(blocked);
        QVERIFY(!await(DatabaseHelper::instance().rebuildCatalogue(R"([{"name":"Other"}])", "application/json")).ok());
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist WHERE name = 'Fresh'"), 1);
    }

    // ---- undo of an emptied table ----

    void emptiedInvoicesComeBack()
    {
        seed();
        const QString before = contents();
        const DbResult<QString> emptied = await(db.clearSpecificTableWithBackup("receipts"));
        QVERIFY2(emptied.ok(), qPrintable(emptied.sentence()));
        QCOMPARE(invoices().size(), 0);
        QCOMPARE(QFileInfo(emptied.value).dir().absolutePath(),
                 QDir(backups::folderOf(backups::Kind::BeforeAction, root())).absolutePath());

        const DbResult<qint64> back = await(db.restoreTableFromBackup("receipts", emptied.value));
        QVERIFY2(back.ok(), qPrintable(back.sentence()));
        QCOMPARE(back.value, 3);
        QCOMPARE(contents(), before);
        // Numbers go on after the old ones, not from 1 again.
        QCOMPARE(await(db.insertReceipt(invoice(1))).value, 4);
    }

    void undoTouchesOnlyItsTable()
    {
        seed();
        const DbResult<QString> emptied = await(db.clearSpecificTableWithBackup("druglist"));
        QVERIFY(emptied.ok());
        // Made after the emptying: must survive the undo of the catalogue.
        QVERIFY(await(db.insertReceipt(invoice(5))).ok());
        QVERIFY(await(db.restoreTableFromBackup("druglist", emptied.value)).ok());
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 2);
        QCOMPARE(invoices().size(), 4);
        QVERIFY(!await(db.restoreTableFromBackup("druglist; DROP TABLE receipts", emptied.value)).ok());
        QCOMPARE(invoices().size(), 4);
    }

    // ---- restore ----

    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not sqlite") << "text"
                                    << "ليس قاعدة بيانات SQLite";
        QTest::newRow("missing file") << "missing"
                                      << "غير موجود";
        QTest::newRow("truncated") << "truncated"
                                   << "تالف";
        QTest::newRow("corrupt page") << "corrupt"
                                      << "تالف";
        QTest::newRow("missing table") << "no receipts"
                                       << "لا يحوي جدول «receipts»";
        QTest::newRow("missing column") << "no price"
                                        << "ينقصه العمود «price»";
        QTest::newRow("empty file") << "empty"
                                    << "لا يحوي جدول «druglist»";
        QTest::newRow("the open database itself") << "self"
                                                  << "المفتوح نفسه";
    }
    void refusedFilesChangeNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        seed();
        // A real copy to damage: big enough that a cut or a bad page lands inside the tables.
        addInvoices(300);
        const DbResult<QString> good = await(db.makeBackupBeforeAction());
        QVERIFY(good.ok());
        QFile goodFile(good.value);
        QVERIFY(goodFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = goodFile.readAll();
        goodFile.close();
        QVERIFY(bytes.size() > 8 * 4096);

        QString file = _profile->path() + "/candidate.db";
        if (kind == "text") {
            QVERIFY(touch(file, "name,price\nPanadol,36\n"));
        } else if (kind == "missing") {
            file += ".gone";
        } else if (kind == "truncated") {
            QVERIFY(touch(file, bytes.left(bytes.size() / 2)));
        } else if (kind == "corrupt") {
            QByteArray damaged = bytes;
            for (qsizetype i = 3 * 4096; i < 5 * 4096; ++i)
                damaged[i] = char(0x5a);
            QVERIFY(touch(file, damaged));
        } else if (kind == "no receipts") {
            QVERIFY(touch(file, bytes));
            QCOMPARE(testdb::execFile(file, "DROP TABLE receipts"), QString());
        } else if (kind == "no price") {
            QVERIFY(touch(file, bytes));
            QCOMPARE(testdb::execFile(file, "ALTER TABLE druglist DROP COLUMN price"), QString());
        } else if (kind == "empty") {
            QVERIFY(touch(file, QByteArray()));
        } else if (kind == "self") {
            if (onSharedDatabase())
                QSKIP("about the desktop file: on a server no file of its own is open to be picked");
            file = _profile->databasePath();
        }
        const QString before = contents();
        const QStringList copiesBefore = fileNames(backups::folderOf(backups::Kind::BeforeAction, root()));

        const DbResult<backups::Inspection> restored = await(db.restoreDatabase(file));
        QVERIFY(!restored.ok());
        QVERIFY2(restored.sentence().contains(message), qPrintable(restored.sentence()));
        QVERIFY2(restored.sentence().contains("ولم يُغيَّر شيء"), qPrintable(restored.sentence()));
        QCOMPARE(contents(), before);
        // Refused before anything else: not even a copy of the current file was made.
        QCOMPARE(fileNames(backups::folderOf(backups::Kind::BeforeAction, root())), copiesBefore);
    }

    // The disk fails a read of the file being restored, part-way through the copy of its pages.
    void restoreFailingPartWayLeavesTheDataWhole_data()
    {
        QTest::addColumn<int>("failingRead");
        QTest::newRow("the first page") << 1;
        QTest::newRow("the second page") << 2;
        QTest::newRow("a later page") << 6;
    }
    void restoreFailingPartWayLeavesTheDataWhole()
    {
        QFETCH(int, failingRead);
        seed();
        const DbResult<QString> saved = await(db.makeBackupBeforeAction());
        QVERIFY(saved.ok());
        // The current data differs from the backup everywhere.
        addInvoices(400);
        QCOMPARE(testdb::exec("DELETE FROM druglist WHERE name = 'Brufen'"), QString());
        const QString before = contents();

        // The restore checks the file first (its own opening), then opens it again to copy it.
        FaultyVfs::failNth(saved.value, FaultyVfs::Op::Read, failingRead, 0, 1);
        const DbResult<backups::Inspection> restored = await(db.restoreDatabase(saved.value));
        QVERIFY(FaultyVfs::clear());
        QVERIFY(!restored.ok());
        QVERIFY2(restored.sentence().startsWith("تعذرت الاستعادة وبقيت البيانات الحالية كما هي"),
                 qPrintable(restored.sentence()));
        QCOMPARE(contents(), before);
        // The same connection goes on working, and the file is sound.
        QCOMPARE(testdb::query("PRAGMA integrity_check").value(0).value("integrity_check").toString(), QString("ok"));
        QVERIFY(await(db.insertReceipt(invoice(1))).ok());
    }

    // A folder chosen on the settings page as the system's chooser gives it: the platform's own
    // separators (backslashes on Windows), spaces and Arabic letters.
    void chosenFolderWithSpacesAndArabicLetters()
    {
        seed();
        const QString chosen = QDir::toNativeSeparators(_profile->path() + "/نسخ الصيدلية/Backups 2026");
        backups::setRootFolder(chosen);
        QCOMPARE(QDir::cleanPath(root()), QDir::cleanPath(QDir::fromNativeSeparators(chosen)));
        const DbResult<QString> saved = await(db.makeBackupBeforeAction());
        QVERIFY2(saved.ok(), qPrintable(saved.sentence()));
        QVERIFY(QFileInfo(saved.value).absolutePath().startsWith(QDir::fromNativeSeparators(chosen)));
        QVERIFY(QFileInfo::exists(saved.value));
        const QList<backups::Entry> entries = await(db.listBackups()).value;
        QCOMPARE(entries.size(), 1);
        QCOMPARE(QFileInfo(entries.first().path).canonicalFilePath(), QFileInfo(saved.value).canonicalFilePath());
        QCOMPARE(await(db.inspectBackup(saved.value)).value.invoices, 3);

        QVERIFY(await(db.insertReceipt(invoice(45))).ok());
        const DbResult<backups::Inspection> restored = await(db.restoreDatabase(saved.value));
        QVERIFY2(restored.ok(), qPrintable(restored.sentence()));
        QCOMPARE(restored.value.invoices, 3);
        QCOMPARE(await(db.getAllReceipts()).value.size(), 3);
    }

    void roundTripGivesBackTheBackup()
    {
        seed();
        // More pages than the restore copies at one step (4 MiB), so every step of its loop runs.
        QCOMPARE(testdb::exec("INSERT INTO stock (name, description) VALUES ('Large', ?)",
                              {QString(4'500'000, QLatin1Char('x'))}),
                 QString());
        const DbResult<QString> saved = await(db.makeBackupBeforeAction());
        QVERIFY(saved.ok());
        const QString atBackup = contents();
        const DbResult<backups::Inspection> offered = await(db.inspectBackup(saved.value));
        QVERIFY2(offered.ok(), qPrintable(offered.sentence()));
        QCOMPARE(offered.value.medicines, 3);
        QCOMPARE(offered.value.invoices, 3);

        QVERIFY(await(db.insertCustomMedicine(testdb::medicine("Added later", 0))).ok());
        QVERIFY(await(db.insertReceipt(invoice(44))).ok());
        QVERIFY(contents() != atBackup);

        const DbResult<backups::Inspection> restored = await(db.restoreDatabase(saved.value));
        QVERIFY2(restored.ok(), qPrintable(restored.sentence()));
        QCOMPARE(restored.value.invoices, 3);
        QCOMPARE(contents(), atBackup);
        // The reads of the pages see it too, and the current data was kept before it was replaced.
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 3);
        QCOMPARE(await(db.searchMedicines("Added")).value.size(), 0);
        QCOMPARE(await(db.searchMedicines("Pana")).value.size(), 1);
        const QList<backups::Entry> entries = await(db.listBackups()).value;
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.first().kind, backups::Kind::BeforeAction);
        QCOMPARE(backups::inspect(entries.first().path).value.invoices, 4);
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_backups.moc"
