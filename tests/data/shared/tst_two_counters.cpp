// Two counters, two processes of the application (offscreen) on one PostgreSQL server: what one
// saves or updates the other sees, and invoices saved at the same moment get different numbers.
#include "data/shared/pg/pg_connection.h"
#include "data/shared/server_settings.h"
#include "kit/core/test_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantel;

using shareddb::PgConnection;
using shareddb::ServerSettings;

// Runs the real application as child processes against one test database and judges them by the
// lines they print. The import in initTestCase has to succeed before the two tests start their
// counters. startCounter launches a process with its own home folder and returns at once, so two
// can run side by side; finished waits for one and turns its output into lines, one per command.
// Files in the shared temporary folder serve as signals between the processes and the test, which
// fixes the order of steps without sleeping.
class TestTwoCounters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ServerSettings admin;
        VANTEL_TEST_SERVER_ADMIN(admin);
        _database.emplace(admin, QStringLiteral("vantel_two_counters"));
        QVERIFY2(_database->isValid(), qPrintable(_database->error()));
        _server = _database->settings();
        QVERIFY(_folder.isValid());
        // This counter runs to its end before any other is started. Expecting exactly one line
        // also catches the extra line that finished adds for a stray database file.
        QStringList started = runCounter(QStringLiteral("first"), {QStringLiteral("import")});
        QCOMPARE(started.size(), 1);
        QVERIFY2(started.first().startsWith(QStringLiteral("import تم استيراد")), qPrintable(started.first()));
    }

    void cleanupTestCase() { _database.reset(); }

    // Counter B is running while counter A saves an invoice and runs an instant update; B's
    // report and next search show both.
    void eachSeesTheOthersWrites()
    {
        // The two files form a handshake: B searches, then signals b-ready; A writes only after
        // that and signals a-done; B looks again only then. Without it B's first search might
        // already find the new rows.
        const QString bReady = _folder.filePath(QStringLiteral("b-ready"));
        const QString aDone = _folder.filePath(QStringLiteral("a-done"));
        const QString update = _folder.filePath(QStringLiteral("update.json"));
        QFile json(update);
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(R"([{"name":"Synced One","price":"10","sold_times":4},{"name":"Synced Two","price":"5"}])");
        // Closing flushes the JSON to disk before counter A is started and reads it.
        json.close();

        QProcess* b = startCounter(
            QStringLiteral("b"), {"search", "Synced", "signal", bReady, "wait", aDone, "receipts", "search", "Synced"});
        QProcess* a =
            startCounter(QStringLiteral("a"), {"wait", bReady, "save", "1", "update", update, "signal", aDone});
        const QStringList fromA = finished(a);
        const QStringList fromB = finished(b);
        QCOMPARE(fromA.size(), 4);
        QVERIFY2(fromA.at(1).startsWith(QStringLiteral("saved ")), qPrintable(fromA.at(1)));
        QCOMPARE(fromA.at(2), QStringLiteral("update 2"));
        // Drops the six characters of "saved ", so "saved 17" leaves "17".
        const QString invoice = fromA.at(1).mid(6);

        QCOMPARE(fromB.size(), 5);
        // The blank after the 0 survives because finished trims the output as a whole, not line by
        // line.
        QCOMPARE(fromB.at(0), QStringLiteral("search 0 "));
        QCOMPARE(fromB.at(2), QStringLiteral("waited"));
        // Compares whole words, so invoice 1 is not found inside 12.
        QVERIFY2(fromB.at(3).split(QLatin1Char(' ')).contains(invoice), qPrintable(fromB.at(3)));
        QCOMPARE(fromB.at(4), QStringLiteral("search 2 Synced One|10;Synced Two|5"));
    }

    // Both counters save invoices at the same moment: every one is stored, each number once.
    void invoicesSavedAtOnceGetDifferentNumbers()
    {
        const QString go = _folder.filePath(QStringLiteral("go"));
        // Both processes hold at the same file, so their 25 saves each overlap as far as possible.
        const QStringList commands{"wait", go, "save", "25"};
        QProcess* a = startCounter(QStringLiteral("a2"), commands);
        QProcess* b = startCounter(QStringLiteral("b2"), commands);
        // An empty file is enough as the signal; the temporary QFile closes it at the end of the
        // statement.
        QFile(go).open(QIODevice::WriteOnly);
        const QStringList fromA = finished(a);
        const QStringList fromB = finished(b);
        QCOMPARE(fromA.size(), 2);
        QCOMPARE(fromB.size(), 2);
        QStringList ids = fromA.at(1).mid(6).split(QLatin1Char(' ')) + fromB.at(1).mid(6).split(QLatin1Char(' '));
        QCOMPARE(ids.size(), 50);
        ids.removeDuplicates();
        QCOMPARE(ids.size(), 50);

        PgConnection check(_server);
        const shareddb::PgResult stored =
            check.exec(QStringLiteral("SELECT COUNT(DISTINCT id), COUNT(*) FROM receipts"));
        QVERIFY(stored.ok());
        QCOMPARE(stored.integer(0, 0), stored.integer(0, 1));
        // At least 50, not exactly: the test before this one saved an invoice in the same
        // database.
        QVERIFY(stored.integer(0, 1) >= 50);
    }

private:
    QProcess* startCounter(const QString& name, const QStringList& commands)
    {
        // A home per counter keeps the files of two running processes apart.
        const QString home = _folder.filePath(name);
        QDir().mkpath(home);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VANTEL_DATABASE_URL"), urlOf(_server));
        environment.insert(QStringLiteral("USERPROFILE"), home);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("VANTEL_GA4_MEASUREMENT_ID"), QString());
        environment.insert(QStringLiteral("VANTEL_PRICE_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
        // The test object owns the process, so it can still be read after finished returns.
        auto* process = new QProcess(this);
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(VANTEL_COUNTER), commands);
        return process;
    }

    QStringList finished(QProcess* process)
    {
        if (!process->waitForFinished(120000))
            process->kill();
        const QString out = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        // A nonzero exit only warns; the callers' checks on the lines decide whether the test
        // fails.
        if (process->exitCode() != 0)
            qWarning("counter failed: %s", process->readAllStandardError().constData());
        // Everything but our own lines (Qt's or the platform's messages go to stderr anyway).
        QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The home folder of a counter on a shared database holds no database file.
        const QString home = QFileInfo(process->processEnvironment().value(QStringLiteral("USERPROFILE"))).filePath();
        // Reported as one more line, which breaks the callers' size checks; QVERIFY cannot be used
        // in a function that returns a value.
        if (QFileInfo::exists(home + QStringLiteral("/Desktop/vantel_database.db")))
            lines << QStringLiteral("a database file was made on the desktop");
        return lines;
    }

    QStringList runCounter(const QString& name, const QStringList& commands)
    {
        return finished(startCounter(name, commands));
    }

    static QString urlOf(const ServerSettings& server)
    {
        QUrl url(server.urlWithoutPassword());
        url.setPassword(server.password);
        return url.toString();
    }

    // Optional because it can only be built once initTestCase has the admin settings, and it is
    // released in cleanupTestCase.
    std::optional<TestServerDatabase> _database;
    ServerSettings _server;
    QTemporaryDir _folder;
};

QTEST_GUILESS_MAIN(TestTwoCounters)
#include "tst_two_counters.moc"
