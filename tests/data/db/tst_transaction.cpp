// The transaction helper on a file shared by two connections: all or nothing, the write lock of
// an immediate transaction, and a commit refused by a reader.
#include "data/db/statement.h"
#include "data/db/transaction.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantel;

Q_DECLARE_METATYPE(Transaction::Kind)

class TestTransaction : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    sqlite3* _db = nullptr;
    sqlite3* _other = nullptr;

    sqlite3* open()
    {
        sqlite3* db = nullptr;
        const QByteArray path = _dir.filePath("t.db").toUtf8();
        if (sqlite3_open(path.constData(), &db) != SQLITE_OK)
            qFatal("open: %s", sqlite3_errmsg(db));
        return db;
    }
    qint64 rows(sqlite3* db) { return queryInt(db, "SELECT COUNT(*) FROM t").value; }

private slots:
    void init()
    {
        QVERIFY(_dir.isValid());
        QFile::remove(_dir.filePath("t.db"));
        _db = open();
        _other = open();
        QCOMPARE(execSql(_db, "CREATE TABLE t (v)"), QString());
    }
    void cleanup()
    {
        sqlite3_close(_other);
        sqlite3_close(_db);
    }

    void leftWithoutCommitRollsBack_data()
    {
        QTest::addColumn<Transaction::Kind>("kind");
        QTest::addColumn<bool>("commit");
        QTest::newRow("deferred, committed") << Transaction::Kind::Deferred << true;
        QTest::newRow("deferred, left") << Transaction::Kind::Deferred << false;
        QTest::newRow("immediate, committed") << Transaction::Kind::Immediate << true;
        QTest::newRow("immediate, left") << Transaction::Kind::Immediate << false;
    }
    void leftWithoutCommitRollsBack()
    {
        QFETCH(Transaction::Kind, kind);
        QFETCH(bool, commit);
        {
            Transaction tx(_db, kind);
            QVERIFY(tx.ok());
            QCOMPARE(execSql(_db, "INSERT INTO t VALUES (1)"), QString());
            QCOMPARE(execSql(_db, "INSERT INTO t VALUES (2)"), QString());
            if (commit)
                QVERIFY(tx.commit().ok());
        }
        QVERIFY(sqlite3_get_autocommit(_db));
        QCOMPARE(rows(_other), commit ? 2 : 0);
    }

    // Only an immediate transaction keeps another writer out from its first statement on.
    void immediateTakesTheWriteLock_data()
    {
        QTest::addColumn<Transaction::Kind>("kind");
        QTest::newRow("deferred") << Transaction::Kind::Deferred;
        QTest::newRow("immediate") << Transaction::Kind::Immediate;
    }
    void immediateTakesTheWriteLock()
    {
        QFETCH(Transaction::Kind, kind);
        Transaction tx(_db, kind);
        QVERIFY(tx.ok());
        const DbStatus other = runSql(_other, "INSERT INTO t VALUES (3)");
        QCOMPARE(other.ok(), kind == Transaction::Kind::Deferred);
    }

    // A commit that meets a reader fails and leaves the transaction open: the helper rolls it
    // back, so the connection is not left inside it.
    void refusedCommitIsRolledBack()
    {
        QCOMPARE(execSql(_db, "INSERT INTO t VALUES (1)"), QString());
        {
            Transaction tx(_db, Transaction::Kind::Immediate);
            QCOMPARE(execSql(_db, "INSERT INTO t VALUES (2)"), QString());
            Statement reading(_other, "SELECT v FROM t");
            QVERIFY(reading.step()); // holds the file's shared lock
            QCOMPARE(tx.commit().ok(), false);
            QVERIFY(!sqlite3_get_autocommit(_db));
        }
        QVERIFY(sqlite3_get_autocommit(_db));
        QCOMPARE(rows(_other), 1);
    }

    // The import runs the transaction's statements its own way.
    void givenRunnerRunsEveryStatement()
    {
        static QStringList ran;
        ran.clear();
        const Transaction::Runner record = [](sqlite3* db, const QString& sql) {
            ran << sql;
            return runSql(db, sql);
        };
        {
            Transaction left(_db, Transaction::Kind::Immediate, record);
        }
        {
            Transaction committed(_db, Transaction::Kind::Deferred, record);
            QVERIFY(committed.commit().ok());
        }
        QCOMPARE(ran, QStringList({"BEGIN IMMEDIATE", "ROLLBACK", "BEGIN", "COMMIT"}));
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
