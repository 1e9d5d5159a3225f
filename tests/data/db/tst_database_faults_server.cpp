// The shared database's own faults: the server refusing a write, going away in the middle of one,
// or ending the session; what the user reads, and the next operation opening it again. Runs on
// its "_on_server" twin; the desktop file skips.
#include "kit/gui/database_faults_kit.h"

using namespace vantel;

using namespace faultkit;

class TestDatabaseFaultsServer : public FaultsTest
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- the server's own faults ----

    // The server going away in the middle of a write (its connection ended while the write's
    // transaction runs there), another counter holding the tables past the wait, a write the
    // server refuses, a text it cannot hold: the user reads the sentence for it, the English goes
    // to the log, nothing of the write is on the server or left in the counter's copy, and once
    // the fault is gone the same write lands.
    void serverFaultReadsAsItsSentence_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("write");  // "invoice", "medicine" or "catalogue" (an instant update)
        QTest::addColumn<QString>("detail"); // the server's words, expected in the debug log
        const QList<QStringList> rows{
            {"away during an invoice", "away", "invoice", "terminat"},
            {"away while a medicine is sent", "away", "medicine", "terminat"},
            {"away while the catalogue is replaced", "away", "catalogue", "terminat"},
            {"tables held past the wait, invoice", "held", "invoice", "lock timeout"},
            {"tables held past the wait, medicine", "held", "medicine", "lock timeout"},
            {"tables held past the wait, catalogue", "held", "catalogue", "lock timeout"},
            {"refused by the server, invoice", "refused", "invoice", "closed for stocktaking"},
            {"refused by the server, medicine", "refused", "medicine", "closed for stocktaking"},
            {"a NUL in the text", "nul", "medicine", "NUL"},
        };
        for (const QStringList& row : rows)
            QTest::newRow(qPrintable(row[0])) << row[1] << row[2] << row[3];
    }

    void serverFaultReadsAsItsSentence()
    {
        QFETCH(QString, fault);
        QFETCH(QString, write);
        QFETCH(QString, detail);
        if (!onSharedDatabase())
            QSKIP("about the shared database: its twin runs this on a server");
        const shareddb::ServerSettings server = *_profile->server();
        seedEveryTable();
        const QStringList before = stored();
        const QString table = write == "invoice" ? "receipts" : write == "medicine" ? "custom_druglist" : "druglist";
        std::optional<OtherHolder> other;
        if (fault == "held") {
            other.emplace(this, server, false);
            QVERIFY(other->isLocked());
        } else if (fault != "nul") {
            QCOMPARE(onServer(server, serverFault(table, fault)), QString());
        }
        const QString name = fault == "nul" ? QString("Own") + QChar(0) + "drops" : QString("Own drops");
        // The new row's number, or for the catalogue the number of its rows.
        auto save = [&] {
            if (write == "catalogue") {
                const DbResult<cataloguesync::SyncResult> r = await(DatabaseHelper::instance().writeCatalogue(
                    cataloguesync::parseCatalogue(catalogueJson(10), "application/json")));
                return r.ok() ? DbResult<qint64>::of(r.value.rows) : DbResult<qint64>::fail(r.failure);
            }
            return write == "invoice" ? await(db.insertReceipt({{"items", name}, {"cost", 3.0}}))
                                      : await(db.insertCustomMedicine(testdb::medicine(name, 1)));
        };

        debuglog::startCapture();
        const DbResult<qint64> saved = save();
        const QStringList log = debuglog::take();
        QVERIFY(!saved.ok());
        if (fault == "refused") {
            QVERIFY2(saved.sentence().contains(detail), qPrintable(saved.sentence())); // no sentence of ours: its text
        } else {
            const QString sentence = fault == "away"   ? shareddb::unreachableSentence()
                                     : fault == "held" ? shareddb::busySentence()
                                                       : shareddb::nulSentence();
            QCOMPARE(saved.sentence(), sentence);
            QVERIFY2(!saved.sentence().contains(QRegularExpression("[A-Za-z]")) || fault == "nul",
                     qPrintable(saved.sentence()));
        }
        QVERIFY2(log.join(QLatin1Char('\n')).contains(detail, Qt::CaseInsensitive), qPrintable(log.join('\n')));
        // Reads go on, and neither the server nor the counter's copy holds any of the write.
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 3);
        QCOMPARE(await(db.getAllReceipts()).value.size(), 2);
        QCOMPARE(stored(), before);

        if (other)
            QVERIFY(other->rollback());
        else if (fault != "nul")
            QCOMPARE(onServer(server, noServerFault(table)), QString());
        if (fault == "nul")
            return;
        const DbResult<qint64> again = save();
        QVERIFY2(again.ok(), qPrintable(again.sentence()));
        if (write == "catalogue") {
            QCOMPARE(again.value, 10);
            QCOMPARE(rowsOf(stored(), table).size(), 10);
            return;
        }
        QCOMPARE(again.value, qint64(rowsOf(before, table).size() + 1)); // the next number: the failed write took none
        QCOMPARE(rowsOf(stored(), table).size(), rowsOf(before, table).size() + 1);
    }

    // The server ended this counter's session between two operations (a restart, an idle
    // connection dropped on the way): the next operation, whichever it is, runs on a new session
    // instead of failing, and that session waits for another counter's lock no longer than the
    // first one did.
    void endedSessionIsOpenedAgain_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("a search") << "search";
        QTest::newRow("an invoice") << "invoice";
        QTest::newRow("a medicine of one's own") << "medicine";
    }

    void endedSessionIsOpenedAgain()
    {
        QFETCH(QString, first);
        if (!onSharedDatabase())
            QSKIP("about the shared database: its twin runs this on a server");
        const shareddb::ServerSettings server = *_profile->server();
        seedEveryTable();
        QCOMPARE(onServer(server, {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                   "current_database() AND pid <> pg_backend_pid()"}),
                 QString());
        if (first == "search") {
            QCOMPARE(await(db.searchMedicines("pan")).value.size(), 1);
        } else if (first == "invoice") {
            QCOMPARE(await(db.insertReceipt({{"items", "[3]"}})).value, 3);
        } else {
            const DbResult<qint64> added = await(db.insertCustomMedicine(testdb::medicine("Own drops", 1)));
            QCOMPARE(added.sentence(), QString());
            QCOMPARE(added.value, 2);
        }
        QCOMPARE(await(db.getTotalMedicinesCount()).value, first == "medicine" ? 4 : 3);

        OtherHolder other(this, server, false);
        QVERIFY(other.isLocked());
        QCOMPARE(await(db.insertReceipt({{"items", "[4]"}})).sentence(), shareddb::busySentence());
        QVERIFY(other.rollback());
    }
};

int main(int argc, char** argv)
{
    if (const std::optional<int> child = runAsChild())
        return *child;
    QApplication app(argc, argv);
    TestDatabaseFaultsServer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_faults_server.moc"
