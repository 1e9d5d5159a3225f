// A second running copy holding the write lock (a write waits for it, and fails cleanly when it is
// held too long), and what the user reads when the database fails: the sentence, never SQLite's
// English.
//
// On a server (the "_on_server" twin) another counter holding the tables takes the place of the
// second copy, and the cases about the desktop file's own faults skip.
#include "kit/gui/database_faults_kit.h"

using namespace vantel;

using namespace faultkit;

class TestDatabaseFaultsLocks : public FaultsTest
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- a second running copy holding the write lock ----

    void briefLockMakesEveryWriteWait_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("invoice") << "invoice";
        QTest::newRow("import") << "import";
        QTest::newRow("clear table") << "clear";
    }

    void briefLockMakesEveryWriteWait()
    {
        QFETCH(QString, operation);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 0); // file created and open
        db.setCatalogueSource(writeCsv(50));

        OtherHolder other(this, _profile->server());
        QVERIFY(other.isLocked());
        // Issued while the other copy holds the lock: each waits for it instead of failing.
        QFuture<DbResult<qint64>> invoice;
        QFuture<DbResult<QString>> import;
        QFuture<DbResult<bool>> cleared;
        if (operation == "invoice")
            invoice = db.insertReceipt({{"items", "ours"}});
        else if (operation == "import")
            import = db.importCsvData();
        else
            cleared = db.clearSpecificTable("druglist");
        QVERIFY(other.commit());

        if (operation == "invoice")
            QCOMPARE(await(invoice).sentence(), QString());
        else if (operation == "import")
            QCOMPARE(await(import).value, kImportDone + "50 صنف بنجاح.");
        else
            QCOMPARE(await(cleared).sentence(), QString());
        const QStringList after = stored();
        QCOMPARE(rowsOf(after, "druglist").size(), operation == "import" ? 50 : 0);
        const QStringList expectedInvoices =
            operation == "invoice" ? QStringList{"1:other copy", "2:ours"} : QStringList{"1:other copy"};
        QCOMPARE(rowsOf(after, "receipts"), expectedInvoices);
    }

    void lockHeldPastTheWaitFailsCleanlyAndTheRetryWorks()
    {
        seedEveryTable();
        const QStringList before = stored();
        {
            // (On a server the other counter writes no invoice: one it takes back keeps its number there.)
            OtherHolder other(this, _profile->server(), false);
            QVERIFY(other.isLocked());
            // The other copy never lets go in time: the save fails with the error, nothing half done.
            const DbResult<qint64> saved = await(db.insertReceipt({{"items", "ours"}}));
            QVERIFY(!saved.ok());
            QCOMPARE(saved.sentence(), OtherHolder::busySentence());
            QVERIFY(other.rollback());
        }
        QCOMPARE(stored(), before);
        // The same save again, once the lock is gone, goes through.
        QCOMPARE(await(db.insertReceipt({{"items", "ours"}})).value, 3);
    }

    // ---- what the user reads when the database fails ----

    // Each class of failure a pharmacy meets, provoked for real, reads as its Arabic sentence on
    // the result the page shows; SQLite's English text goes to the debug log, and only there. A
    // failure of no known class keeps SQLite's text.
    void failureReadsAsItsSentence_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail"); // SQLite's words, expected in the debug log
        QTest::newRow("another connection holds the write lock")
            << "locked" << int(dberror::Kind::Busy) << "database is locked";
        QTest::newRow("read-only file") << "read-only file" << int(dberror::Kind::ReadOnly) << "readonly database";
        QTest::newRow("read-only folder, no file yet")
            << "read-only folder" << int(dberror::Kind::ReadOnly) << "unable to open database file";
        QTest::newRow("disk full") << "full" << int(dberror::Kind::Full) << "database or disk is full";
        QTest::newRow("not a database") << "not a database" << int(dberror::Kind::NotADatabase)
                                        << "file is not a database";
        QTest::newRow("Desktop is a file, no database can be opened")
            << "desktop is a file" << int(dberror::Kind::CantOpen) << "unable to open database file";
        QTest::newRow("unknown failure keeps its text")
            << "unknown" << int(dberror::Kind::Other) << "step: invoices are closed today";
    }

    void failureReadsAsItsSentence()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file's faults: the server's own are serverFaultReadsAsItsSentence");
        QFETCH(QString, fault);
        QFETCH(int, kind);
        QFETCH(QString, detail);

        sqlite3* other = nullptr;
        std::optional<ReadOnly> readOnly;
        if (fault == "locked" || fault == "read-only file" || fault == "full" || fault == "unknown")
            seedEveryTable();
        if (fault == "locked") {
            db.close();
            QCOMPARE(sqlite3_open_v2(file().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            QCOMPARE(execSql(other, "BEGIN IMMEDIATE"), QString());
            QCOMPARE(execSql(other, "INSERT INTO receipts (items) VALUES ('other connection')"), QString());
        } else if (fault == "read-only file") {
            db.close();
            readOnly.emplace(file());
        } else if (fault == "read-only folder") {
            QVERIFY(QDir().mkpath(_profile->desktopPath()));
            readOnly.emplace(_profile->desktopPath());
        } else if (fault == "full") {
            // The file may not grow by a page: the next write that needs one finds the "disk" full.
            QCOMPARE(testdb::exec("PRAGMA max_page_count = 1"), QString());
        } else if (fault == "not a database") {
            QVERIFY(QDir().mkpath(_profile->desktopPath()));
            QVERIFY(writeAll(file(), QByteArray(8192, 'x')));
        } else if (fault == "desktop is a file") {
            QVERIFY(writeAll(_profile->desktopPath(), "a file where the Desktop folder should be"));
        } else if (fault == "unknown") {
            QCOMPARE(testdb::exec("CREATE TRIGGER closed BEFORE INSERT ON receipts "
                                  "BEGIN SELECT RAISE(ABORT, 'invoices are closed today'); END"),
                     QString());
        }
        if (readOnly && !readOnly->ok())
            QSKIP(qPrintable(readOnly->reason()));

        debuglog::startCapture();
        const DbResult<qint64> saved = await(db.insertReceipt({{"items", QString(20000, QLatin1Char('x'))}}));
        const QStringList log = debuglog::take();
        if (other) {
            execSql(other, "ROLLBACK");
            sqlite3_close_v2(other);
        }

        QVERIFY(!saved.ok());
        const QString sentence = dberror::sentence(dberror::Kind(kind));
        if (dberror::Kind(kind) == dberror::Kind::Other) {
            QCOMPARE(sentence, QString());
            QCOMPARE(saved.sentence(), detail);
        } else {
            QCOMPARE(saved.sentence(), sentence);
            // Only Arabic reaches the user: no Latin letter of SQLite's text.
            QVERIFY2(!saved.sentence().contains(QRegularExpression("[A-Za-z]")), qPrintable(saved.sentence()));
        }
        QVERIFY2(saved.failure.detail.contains(detail), qPrintable(saved.failure.detail));
        QVERIFY2(log.filter(detail).size() >= 1, qPrintable(log.join(QLatin1Char('\n'))));
        for (const QString& line : log)
            QVERIFY2(!line.contains(sentence) || sentence.isEmpty(), qPrintable(line)); // the log stays English
    }
};

int main(int argc, char** argv)
{
    if (const std::optional<int> child = runAsChild())
        return *child;
    QApplication app(argc, argv);
    TestDatabaseFaultsLocks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_faults_locks.moc"
