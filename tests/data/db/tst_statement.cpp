// The RAII statement wrapper on an in-memory database: binding, reading back, errors; and on a
// file whose disk fails once.
#include "data/db/db_error.h"
#include "data/db/statement.h"
#include "kit/core/faulty_vfs.h"

#include <QtTest>

using namespace vantel;

// Runs the prepared-statement wrapper, the cache of kept statements, the one-shot helpers and the
// error classes against real SQLite connections. Before each case init() opens a new in-memory
// database with one empty table, and cleanup() closes it, so no row passes from one case to the
// next. A slot with a _data partner runs once for each row declared there and fetches the columns
// by name. Wrappers are locals of the slots, so they are gone before cleanup() closes the
// connection. The disk-full case opens a connection of its own on a temporary file.
class TestStatement : public QObject
{
    Q_OBJECT
    sqlite3* _db = nullptr;

private slots:
    void init()
    {
        QCOMPARE(sqlite3_open(":memory:", &_db), SQLITE_OK);
        // The column has no declared type, so SQLite stores each value in the class it was bound
        // with. With a TEXT column the bound -3 would become text and typeof(v) would no longer
        // show what bind() did.
        QCOMPARE(execSql(_db, "CREATE TABLE t (v)"), QString());
    }
    void cleanup()
    {
        // A failing QVERIFY returns from its slot at once, so a disk failure set up there could
        // still be pending; dropping it here keeps it from the next case.
        FaultyVfs::clear();
        // sqlite3_close refuses with SQLITE_BUSY while a statement of the connection is not
        // finalized, so no wrapper or cache may outlive its slot.
        sqlite3_close(_db);
        _db = nullptr;
    }

    // Each row gives a value to bind, the storage class typeof() must report, and the text the
    // value must cast to.
    void bindsEachKind_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storedAs");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << "null"
                              << "";
        // This is 2^53 + 1, the first whole number a double cannot hold: a detour through double
        // would come back ending in 992.
        QTest::newRow("qlonglong") << QVariant::fromValue<qlonglong>(Q_INT64_C(9007199254740993)) << "integer"
                                   << "9007199254740993";
        QTest::newRow("int") << QVariant(-3) << "integer"
                             << "-3";
        // The value is above the signed 32-bit maximum of 2147483647; narrowed to int it would be
        // stored as -294967296.
        QTest::newRow("uint") << QVariant(4000000000u) << "integer"
                              << "4000000000";
        // SQLite has no boolean storage class, so true is stored as the integer 1.
        QTest::newRow("bool") << QVariant(true) << "integer"
                              << "1";
        QTest::newRow("double") << QVariant(0.1) << "real"
                                << "0.1";
        QTest::newRow("text") << QVariant(QString("بانادول 500")) << "text"
                              << "بانادول 500";
        QTest::newRow("empty text") << QVariant(QString("")) << "text"
                                    << "";
        // Only a QVariant without a value becomes NULL. A null QString is still a string and must
        // be stored as text of length zero.
        QTest::newRow("null QString is text") << QVariant(QString()) << "text"
                                              << "";
    }

    void bindsEachKind()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, storedAs);
        QFETCH(QString, text);
        Statement insert(_db, "INSERT INTO t VALUES (?)");
        QVERIFY(insert.bind(1, value).exec());

        Statement read(_db, "SELECT typeof(v) AS kind, CAST(v AS TEXT) AS txt, v FROM t");
        QVERIFY(read.step());
        QCOMPARE(read.value(0).toString(), storedAs);
        // CAST(NULL AS TEXT) is NULL and reads as an empty string, so this check cannot tell the
        // null row from the empty texts; the storage class and the isNull() check below do.
        QCOMPARE(read.value(1).toString(), text);
        QCOMPARE(read.value(2).isNull(), storedAs == "null");
    }

    void readsEachKind()
    {
        // One row with a column for each storage class, plus an empty text to set against the
        // NULL.
        Statement st(_db, "SELECT 7 AS i, 2.5 AS r, 'x' AS s, '' AS e, x'0102' AS b, NULL AS n");
        QVERIFY(st.step());
        QCOMPARE(st.columnCount(), 6);
        QCOMPARE(st.columnName(2), QString("s"));
        QCOMPARE(st.value(0).typeId(), QMetaType::LongLong);
        QCOMPARE(st.value(1).typeId(), QMetaType::Double);
        QCOMPARE(st.value(2).typeId(), QMetaType::QString);
        QCOMPARE(st.value(3).typeId(), QMetaType::QString);
        // Empty text must stay apart from NULL on reading as well, otherwise the two stored values
        // would look alike to callers.
        QVERIFY(!st.value(3).isNull());
        QCOMPARE(st.value(4).toByteArray(), QByteArray("\x01\x02"));
        QVERIFY(st.value(5).isNull());
        QCOMPARE(st.int64(0), 7);

        const QVariantMap row = st.rowMap();
        // QVariantMap sorts its keys, so the names come back in alphabetical order and not in the
        // order of the SELECT.
        QCOMPARE(row.keys(), (QStringList{"b", "e", "i", "n", "r", "s"}));
        // step() gives false both at the end of the rows and on an error; ok() is what tells the
        // two apart.
        QVERIFY(!st.step());
        QVERIFY(st.ok());
    }

    // Nothing is thrown: a statement that did not compile remembers its error, and the later calls
    // on it give false.
    void errorsAreValues()
    {
        Statement bad(_db, "SELEC 1");
        QVERIFY(!bad.ok());
        QVERIFY2(bad.error().contains("syntax error"), qPrintable(bad.error()));
        QVERIFY(!bad.step());
        // bind() must be callable on a statement that never compiled, so that a chained call needs
        // only the one check at its end.
        QVERIFY(!bad.bind(1, 1).exec());

        QVERIFY(execSql(_db, "INSERT INTO missing VALUES (1)").contains("no such table"));
        Statement none(nullptr, "SELECT 1");
        QVERIFY(!none.ok());
        // SQLite compiles blank text without an error but yields no statement, so the wrapper has
        // to count this case as a failure itself.
        QVERIFY(!Statement(_db, "   ").ok());
    }

    void resetRunsAgain()
    {
        Statement insert(_db, "INSERT INTO t VALUES (?)");
        QVERIFY(insert.bind(1, 1).exec());
        // SQLite refuses new bindings on a statement that was stepped and not reset since, so the
        // reset comes before the second bind().
        insert.reset();
        QVERIFY(insert.bind(1, 2).exec());
        Statement count(_db, "SELECT COUNT(*) FROM t");
        QVERIFY(count.step());
        QCOMPARE(count.int64(0), 2);
    }

    // Kept statements: compiled once, handed back clean (no bindings, no open read), following a
    // table made anew, and all finalized with the cache so the connection can close.
    void keptStatementsAreReusedCleanly()
    {
        QCOMPARE(execSql(_db, "INSERT INTO t VALUES (1), (2), (3)"), QString());
        const QString select = QStringLiteral("SELECT * FROM t WHERE v >= ? ORDER BY v");
        {
            // The inner block ends the cache before the connection is looked at again below.
            StatementCache cache(_db);
            sqlite3_stmt* first = nullptr;
            {
                Statement st(_db, select, Statement::kept);
                QVERIFY(st.bind(1, 2).step());
                QCOMPARE(st.int64(0), 2);
                first = st.handle(); // left on a row: its read must still end
            }
            QCOMPARE(cache.size(), 1);
            // Walks the statements open on the connection. A busy one was stepped and neither
            // finished nor reset, so its read would still be open.
            for (sqlite3_stmt* s = sqlite3_next_stmt(_db, nullptr); s; s = sqlite3_next_stmt(_db, s))
                QVERIFY(!sqlite3_stmt_busy(s));
            {
                Statement again(_db, select, Statement::kept);
                QCOMPARE(again.handle(), first);
                QVERIFY(!again.step()); // the old binding is gone: NULL matches nothing
                QVERIFY(again.ok());
                // The same text while the first is in use: a statement of its own.
                Statement twin(_db, select, Statement::kept);
                // Two live wrappers on one compiled statement would overwrite each other's
                // bindings and row position, so the second must get a different handle.
                QVERIFY(twin.handle() != first);
                QVERIFY(twin.bind(1, 3).step());
                QCOMPARE(twin.int64(0), 3);
            }
            // Both wrappers are gone and the size is still one: the second compilation of the same
            // text added no entry.
            QCOMPARE(cache.size(), 1);

            // SQLite refuses to drop a table while a SELECT on the connection is still reading, so
            // this also needs the earlier reads to have ended.
            QCOMPARE(execSql(_db, "DROP TABLE t"), QString());
            QCOMPARE(execSql(_db, "CREATE TABLE t (v, w)"), QString());
            QCOMPARE(execSql(_db, "INSERT INTO t VALUES (5, 'x')"), QString());
            Statement remade(_db, select, Statement::kept);
            QVERIFY(remade.bind(1, 0).step());
            // The text was first compiled when t had one column. The star must now stand for v and
            // w, and the count is taken after the first step.
            QCOMPARE(remade.columnCount(), 2);
            QCOMPARE(remade.value(1).toString(), QString("x"));
        }
        QCOMPARE(StatementCache::of(_db), nullptr);
        // Without a cache the same call compiles and finalizes as usual.
        {
            Statement plain(_db, select, Statement::kept);
            QVERIFY(plain.bind(1, 0).step());
        }
        // No statement is left on the connection, neither from the cache nor from the wrappers
        // that went past it.
        QCOMPARE(sqlite3_next_stmt(_db, nullptr), nullptr);
    }

    // The first value of the first row, through a compiled statement of its own or a kept one.
    void queryIntReadsTheFirstValue_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("first of several rows")
            << "SELECT v FROM t ORDER BY v DESC" << QVariantList() << qint64(3) << true;
        // No row is no error: the value is 0, so a caller cannot tell it from a stored 0.
        QTest::newRow("no row") << "SELECT v FROM t WHERE v > 9" << QVariantList() << qint64(0) << true;
        // An aggregate over no rows still returns one row, holding NULL, which must also read as
        // 0.
        QTest::newRow("null") << "SELECT max(v) FROM t WHERE v > 9" << QVariantList() << qint64(0) << true;
        QTest::newRow("bound") << "SELECT COUNT(*) FROM t WHERE v >= ?" << QVariantList{2} << qint64(2) << true;
        QTest::newRow("no such table") << "SELECT v FROM nowhere" << QVariantList() << qint64(0) << false;
    }
    void queryIntReadsTheFirstValue()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, args);
        QFETCH(qint64, value);
        QFETCH(bool, ok);
        QCOMPARE(execSql(_db, "INSERT INTO t VALUES (1), (2), (3)"), QString());
        const DbResult<qint64> plain = queryInt(_db, sql, args);
        QCOMPARE(plain.ok(), ok);
        QCOMPARE(plain.value, value);
        // The call for kept statements below passes no arguments, so a row with bound values ends
        // here.
        if (!args.isEmpty())
            return;
        // queryInt() is not handed the cache; the connection is the only link between the two.
        const StatementCache cache(_db);
        for (int round = 0; round < 2; ++round) { // compiled, then taken from the cache
            const DbResult<qint64> kept = queryInt(_db, sql, Statement::kept);
            QCOMPARE(kept.ok(), ok);
            QCOMPARE(kept.value, value);
            QCOMPARE(kept.sentence(), plain.sentence());
        }
    }

    // A write whose disk is full reports it, as SQLite's English and as the user's sentence, and
    // leaves nothing behind; the next write on the same connection lands.
    void failedDiskWriteIsReportedAndTheNextWriteLands()
    {
        FaultyVfs::install();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("statement.db");
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        // Locals are destroyed in reverse order, so this guard runs after the statements below are
        // finalized and before the temporary directory is removed.
        auto closeDb = qScopeGuard([db] { sqlite3_close(db); });
        QCOMPARE(execSql(db, "CREATE TABLE t (v)"), QString());
        QCOMPARE(execSql(db, "INSERT INTO t VALUES (1)"), QString());

        // Set up only after the table and the first row are on disk, so those writes cannot use up
        // the failure.
        FaultyVfs::failNth(file, FaultyVfs::Op::Write, 1, SQLITE_FULL);
        Statement failed(db, "INSERT INTO t VALUES (2)");
        QVERIFY(!failed.exec());
        QVERIFY(FaultyVfs::clear());
        QVERIFY2(failed.error().contains("full"), qPrintable(failed.error()));
        QCOMPARE(failed.failure().sentence, dberror::sentence(dberror::Kind::Full));

        QCOMPARE(execSql(db, "INSERT INTO t VALUES (3)"), QString());
        Statement count(db, "SELECT group_concat(v) FROM t");
        QVERIFY(count.step());
        // The value 2 is missing because its insert was undone as a whole; 1 was there before and
        // 3 came after the failure.
        QCOMPARE(count.value(0).toString(), QString("1,3"));
    }

    // Every result code, primary or extended, falls into its class; unknown ones into none.
    void resultCodesFallIntoTheirClass_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        using K = dberror::Kind;
        QTest::newRow("busy") << SQLITE_BUSY << int(K::Busy);
        // An extended code carries its primary code in the low eight bits: 517 & 255 is 5,
        // SQLITE_BUSY, so both must give the same class.
        QTest::newRow("busy snapshot") << SQLITE_BUSY_SNAPSHOT << int(K::Busy);
        QTest::newRow("locked") << SQLITE_LOCKED << int(K::Busy);
        QTest::newRow("locked shared cache") << SQLITE_LOCKED_SHAREDCACHE << int(K::Busy);
        QTest::newRow("readonly") << SQLITE_READONLY << int(K::ReadOnly);
        QTest::newRow("readonly, file moved") << SQLITE_READONLY_DBMOVED << int(K::ReadOnly);
        // A primary code of its own, yet it shares the class of the read-only codes.
        QTest::newRow("permission") << SQLITE_PERM << int(K::ReadOnly);
        QTest::newRow("full") << SQLITE_FULL << int(K::Full);
        QTest::newRow("not a database") << SQLITE_NOTADB << int(K::NotADatabase);
        QTest::newRow("corrupt") << SQLITE_CORRUPT << int(K::NotADatabase);
        QTest::newRow("corrupt index") << SQLITE_CORRUPT_INDEX << int(K::NotADatabase);
        QTest::newRow("cannot open") << SQLITE_CANTOPEN << int(K::CantOpen);
        QTest::newRow("cannot open, full path") << SQLITE_CANTOPEN_FULLPATH << int(K::CantOpen);
        QTest::newRow("constraint") << SQLITE_CONSTRAINT << int(K::Other);
        QTest::newRow("plain error") << SQLITE_ERROR << int(K::Other);
    }
    void resultCodesFallIntoTheirClass()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QCOMPARE(int(dberror::kindOf(code)), kind);
        const DbFailure failure = dberror::fromCode(code, QStringLiteral("step: what SQLite said"));
        QCOMPARE(failure.detail, QStringLiteral("step: what SQLite said"));
        const QString sentence = dberror::sentence(dberror::Kind(kind));
        // Where a class has no sentence, the failure repeats the detail, so the user is not shown
        // an empty message.
        QCOMPARE(failure.sentence, sentence.isEmpty() ? failure.detail : sentence);
    }

    // A failed statement passes on the sentence with SQLite's text as detail; error() keeps the text.
    void failedStatementCarriesSentenceAndDetail()
    {
        Statement bad(_db, "INSERT INTO missing VALUES (1)");
        QVERIFY(!bad.ok());
        QCOMPARE(bad.failure().detail, bad.error());
        QCOMPARE(bad.failure().sentence, bad.error()); // no class: the text itself
        const DbStatus status = runSql(_db, "INSERT INTO missing VALUES (1)");
        QVERIFY(!status.ok());
        QVERIFY2(status.failure.detail.contains("no such table"), qPrintable(status.failure.detail));
        QVERIFY(runSql(_db, "INSERT INTO t VALUES (1)").ok());
    }
};

// Runs with a QCoreApplication, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestStatement)
#include "tst_statement.moc"
