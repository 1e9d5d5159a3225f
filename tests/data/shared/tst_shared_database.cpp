// The shared database of several counters on a real PostgreSQL server (scripts/test starts one
// and names it in VANTEL_TEST_DATABASE_URL): the same answers as the desktop file, writes that
// reach the server, another counter's writes seen at the next operation, numbers that never
// collide, and a server that is away.
#include "data/backup/backup_files.h"
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "data/shared/pg/pg_connection.h"
#include "data/shared/server_settings.h"
#include "data/update/catalogue_sync.h"
#include "kit/core/await.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_profile.h"
#include "kit/core/test_server.h"
#include "util/debug_log.h"

#include <QTcpServer>
#include <QtTest>
#include <sqlite3.h>

using namespace vantel;

using shareddb::PgConnection;
using shareddb::ServerSettings;

namespace {

QVariantMap invoice(double cost)
{
    return {{"items", R"([{"id":1,"name":"Panadol","quantity":1,"price":"18","unitprice":"18"}])"},
            {"cost", cost},
            {"customer_id", 0},
            {"customer", "زبون"},
            {"user", "مستعرض عام"},
            {"date", "2026-12-15 10:00 AM"},
            {"uid", "u-1"},
            {"readable_date", "2026-12-15 10:00 AM"}};
}

QStringList names(const QList<MedicineModel>& records)
{
    QStringList list;
    for (const MedicineModel& record : records)
        list << QStringLiteral("%1|%2|%3|%4")
                    .arg(record.id.value_or(-1))
                    .arg(record.name.value_or(QString()), record.price.value_or(QString()))
                    .arg(record.table() == CatalogueTable::Custom);
    return list;
}

// Everything the catalogue reads answer for `query`, as one comparable list of lines.
QStringList answersFor(const QString& query)
{
    DatabaseHelper& db = DatabaseHelper::instance();
    QStringList lines;
    lines << QStringLiteral("search:") + names(await(db.searchMedicines(query)).value).join(QLatin1Char(';'));
    lines << QStringLiteral("count:") + QString::number(await(db.getFilteredMedicinesCount(query)).value);
    lines << QStringLiteral("page 50:") +
                 names(await(db.getPaginatedMedicines(50, query)).value).join(QLatin1Char(';'));
    lines << QStringLiteral("uses:") + names(await(db.getUses(query)).value).join(QLatin1Char(';'));
    QStringList calculator;
    for (const QVariantMap& row : await(db.getMapsCalculate(query)).value)
        calculator << row.value("name").toString();
    lines << QStringLiteral("calculator:") + calculator.join(QLatin1Char(';'));
    return lines;
}

const QStringList kQueries{"a", "pa", "panadol", "amox", "بن", "اموكسيل", "٥", "6222", "hypertens", "colon.", "zz"};

} // namespace

class TestSharedDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VANTEL_TEST_SERVER_ADMIN(_admin); }

    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _database.emplace(_admin, QStringLiteral("vantel_test_%1").arg(++_databases));
        QVERIFY2(_database->isValid(), qPrintable(_database->error()));
        _server = _database->settings();
        _other = std::make_unique<PgConnection>(_server);
    }

    void cleanup()
    {
        _other.reset();
        _profile.reset(); // closes the helper's connection
        _database.reset();
    }

    // The start on an empty server: tables made there, the shipped catalogue imported into it,
    // and no file on the desktop.
    void startsOnAnEmptyServer()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(_server);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, qint64(0));
        const DbResult<QString> imported = await(db.importCsvData());
        QVERIFY2(imported.value.startsWith(QStringLiteral("تم استيراد")), qPrintable(imported.sentence()));
        const qint64 count = await(db.getTotalMedicinesCount()).value;
        QVERIFY(count > 1000);
        QCOMPARE(serverCount("druglist"), count);
        QCOMPARE(await(db.importCsvData()).value.contains(QStringLiteral("ممتلئة")), true);
        QVERIFY(!QFileInfo::exists(_profile->databasePath()));
        QVERIFY(!QFileInfo::exists(_profile->desktopPath()));
    }

    // Every catalogue read answers on the server exactly as on the desktop file, after the same
    // import and the same edits.
    void answersAsTheFileDoes()
    {
        QMap<QString, QStringList> fromFile;
        fillAndEdit();
        for (const QString& query : kQueries)
            fromFile.insert(query, answersFor(query));
        DatabaseHelper::instance().close();

        DatabaseHelper::instance().useSharedDatabase(_server);
        fillAndEdit();
        for (const QString& query : kQueries) {
            const QStringList onServer = answersFor(query);
            for (qsizetype i = 0; i < onServer.size(); ++i)
                QVERIFY2(onServer.at(i) == fromFile.value(query).at(i),
                         qPrintable(QStringLiteral("%1 → %2").arg(query, onServer.at(i).left(200))));
        }
    }

    // What one counter writes reaches the server; what another writes is seen at the next search.
    void writesTravelBothWays()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(_server);
        QVERIFY(await(db.importCsvData()).value.startsWith(QStringLiteral("تم استيراد")));
        const QList<MedicineModel> found = await(db.searchMedicines(QStringLiteral("amox"))).value;
        QVERIFY(!found.isEmpty());

        // Ours: a price change (and its history), a medicine of our own, a deletion.
        MedicineModel changed = found.first();
        changed.price = QStringLiteral("99.5");
        QVERIFY(await(db.updateMedicine(changed)).ok());
        QCOMPARE(serverText(QStringLiteral("SELECT price FROM druglist WHERE id = $1"), *changed.id),
                 QStringLiteral("99.5"));
        QCOMPARE(serverCount("price_history"), qint64(1));
        MedicineModel own;
        own.name = QStringLiteral("Counter One Syrup");
        own.price = QStringLiteral("12");
        const DbResult<qint64> added = await(db.insertCustomMedicine(own));
        QVERIFY(added.ok() && added.value > 0);
        QCOMPARE(serverText(QStringLiteral("SELECT name FROM custom_druglist WHERE id = $1"), added.value),
                 own.name.value_or(QString()));

        // Theirs: another counter changes a price and adds a medicine of its own.
        QVERIFY(
            otherCounter(Statements{{QStringLiteral("UPDATE druglist SET price = '7' WHERE id = $1"), {*changed.id}},
                                    {QStringLiteral("INSERT INTO custom_druglist (id, name, price, sold_times) "
                                                    "VALUES ($1, 'Counter Two Drops', '5', 1)"),
                                     {added.value + 1}}},
                         {"druglist", "custom_druglist"}));
        QCOMPARE(await(db.getMedicineById(*changed.id, CatalogueTable::Druglist)).value->price.value_or(QString()),
                 QStringLiteral("7"));
        QCOMPARE(names(await(db.searchMedicines(QStringLiteral("Counter Two"))).value).size(), 1);

        // Our next medicine takes the number after theirs, not the one they took.
        own.name = QStringLiteral("Counter One Drops");
        const DbResult<qint64> next = await(db.insertCustomMedicine(own));
        QVERIFY2(next.ok(), qPrintable(next.sentence()));
        QCOMPARE(next.value, added.value + 2);

        QVERIFY(await(db.deleteMedicine(added.value, CatalogueTable::Custom)).ok());
        QCOMPARE(serverCount("custom_druglist"), qint64(2));
    }

    // Two counters add a medicine of their own at the same moment: the one whose write reaches
    // the server second runs again on the tables read anew, and both rows are kept.
    void aWriteRacedByAnotherCounterRunsAgain()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(_server);
        MedicineModel own;
        own.name = QStringLiteral("First");
        const DbResult<qint64> first = await(db.insertCustomMedicine(own));
        QVERIFY(first.ok());
        // The other counter takes the next number without this one having read it.
        QVERIFY(
            otherCounter(Statements{{QStringLiteral("INSERT INTO custom_druglist (id, name) VALUES ($1, 'Theirs')"),
                                     {first.value + 1}},
                                    {QStringLiteral("UPDATE vantel_tables SET seq = $1 WHERE name = 'custom_druglist'"),
                                     {first.value + 1}}},
                         {}));
        // Raced: the version moved on between this counter's read and its write.
        QVERIFY(otherCounterBumps("custom_druglist"));
        own.name = QStringLiteral("Second");
        const DbResult<qint64> second = await(db.insertCustomMedicine(own));
        QVERIFY2(second.ok(), qPrintable(second.sentence()));
        QCOMPARE(second.value, first.value + 2);
        QCOMPARE(serverCount("custom_druglist"), qint64(3));
    }

    // Invoices are numbered by the server: another counter's invoice takes a number between
    // ours and shows in our report; emptying the table starts the numbers again.
    void invoicesAreNumberedByTheServer()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(_server);
        QCOMPARE(await(db.insertReceipt(invoice(18))).value, qint64(1));
        QVERIFY(otherCounter(
            Statements{{QStringLiteral("INSERT INTO receipts (cost, customer) VALUES (5, 'other')"), {}}}, {}));
        QCOMPARE(await(db.insertReceipt(invoice(36))).value, qint64(3));
        const DbResult<QList<QVariantMap>> all = await(db.getAllReceipts());
        QVERIFY(all.ok());
        QCOMPARE(all.value.size(), 3);
        QCOMPARE(all.value.at(1).value("customer").toString(), QStringLiteral("other"));
        QCOMPARE(all.value.at(0).value("cost").toDouble(), 36.0);
        QCOMPARE(all.value.at(0).value("user").toString(), QStringLiteral("مستعرض عام"));
        QCOMPARE(await(db.deleteReceipt(3)).value, qint64(1));
        QCOMPARE(serverCount("receipts"), qint64(2));

        // Emptying: a backup first (with the server's invoices in it), then the table empty.
        const DbResult<QString> emptied = await(db.clearSpecificTableWithBackup(QStringLiteral("receipts")));
        QVERIFY2(emptied.ok(), qPrintable(emptied.sentence()));
        QCOMPARE(serverCount("receipts"), qint64(0));
        QCOMPARE(backupCount(emptied.value, "receipts"), qint64(2));
        QCOMPARE(await(db.insertReceipt(invoice(1))).value, qint64(1));

        // And the catalogue.
        QVERIFY(await(db.importCsvData()).value.startsWith(QStringLiteral("تم استيراد")));
        QVERIFY(await(db.clearSpecificTable(QStringLiteral("druglist"))).ok());
        QCOMPARE(serverCount("druglist"), qint64(0));
        QCOMPARE(await(db.getTotalMedicinesCount()).value, qint64(0));
    }

    // An instant update replaces the server's catalogue in one transaction, and its undo puts
    // the former one back there.
    void anInstantUpdateReplacesTheServersCatalogue()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(_server);
        QVERIFY(await(db.importCsvData()).value.startsWith(QStringLiteral("تم استيراد")));
        const qint64 shipped = serverCount("druglist");
        const QByteArray body = QByteArrayLiteral(
            R"([{"name":"Synced One","price":"10","sold_times":4},{"name":"Synced Two","price":"5","sold_times":2}])");
        const DbResult<cataloguesync::SyncResult> synced =
            await(DatabaseHelper::instance().rebuildCatalogue(body, QByteArrayLiteral("application/json")));
        QVERIFY2(synced.ok(), qPrintable(synced.sentence()));
        QCOMPARE(serverCount("druglist"), qint64(2));
        QCOMPARE(await(db.getTotalMedicinesCount()).value, qint64(2));

        const DbResult<qint64> undone = await(DatabaseHelper::instance().undoCatalogueUpdate(synced.value));
        QVERIFY2(undone.ok(), qPrintable(undone.sentence()));
        QCOMPARE(serverCount("druglist"), shipped);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, shipped);
    }

    // A restore from a backup of the shared database puts the server back as the copy has it; one
    // that fails part-way leaves the server's invoices and catalogue alone.
    void restoresTheServerFromABackup()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(_server);
        QVERIFY(await(db.importCsvData()).value.startsWith(QStringLiteral("تم استيراد")));
        for (int i = 0; i < 3; ++i)
            QVERIFY(await(db.insertReceipt(invoice(10 + i))).ok());
        const DbResult<QString> saved = await(db.makeBackupBeforeAction());
        QVERIFY2(saved.ok(), qPrintable(saved.sentence()));
        QVERIFY(await(db.insertReceipt(invoice(20))).ok());
        QVERIFY(await(db.insertReceipt(invoice(21))).ok());
        const qint64 medicines = serverCount("druglist");

        // The disk fails the first read of the copy, after the file was checked.
        FaultyVfs::failNth(saved.value, FaultyVfs::Op::Read, 1, 0, 1);
        const DbResult<backups::Inspection> failed = await(db.restoreDatabase(saved.value));
        QVERIFY(FaultyVfs::clear());
        QVERIFY(!failed.ok());
        QCOMPARE(serverCount("receipts"), qint64(5));
        QCOMPARE(serverCount("druglist"), medicines);

        const DbResult<backups::Inspection> restored = await(db.restoreDatabase(saved.value));
        QVERIFY2(restored.ok(), qPrintable(restored.sentence()));
        QCOMPARE(serverCount("receipts"), qint64(3));
        QCOMPARE(serverCount("druglist"), medicines);
        // Numbering goes on after the restored invoices.
        QCOMPARE(await(db.insertReceipt(invoice(30))).value, qint64(4));
    }

    // A server that cannot be reached: reads answer nothing, writes fail with the sentence the
    // user reads, nothing is written to a file instead, and the password shows nowhere.
    void aServerThatIsAway()
    {
        ServerSettings away = _server;
        away.port = closedPort();
        away.password = QStringLiteral("s3cret-never-logged");
        debuglog::startCapture();
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(away);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, qint64(0));
        const DbResult<qint64> saved = await(db.insertReceipt(invoice(18)));
        QVERIFY(!saved.ok());
        QCOMPARE(saved.sentence(), shareddb::unreachableSentence());
        QVERIFY(!QFileInfo::exists(_profile->databasePath()));
        const QStringList logged = debuglog::take();
        QVERIFY(!logged.isEmpty());
        QVERIFY(!logged.join(QLatin1Char('\n')).contains(away.password));
        QVERIFY(!away.described().contains(away.password));
        QVERIFY(!away.urlWithoutPassword().contains(away.password));
    }

    void parsesAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sslMode");
        QTest::newRow("full") << "postgresql://ph:p%40ss@db.local:6543/pharmacy?sslmode=require" << true << "db.local"
                              << 6543 << "pharmacy"
                              << "ph"
                              << "p@ss"
                              << "require";
        QTest::newRow("defaults") << "postgres://10.0.0.5/vantel" << true << "10.0.0.5" << 5432 << "vantel"
                                  << ""
                                  << ""
                                  << "prefer";
        QTest::newRow("no database") << "postgresql://host:5432/" << false << "" << 0 << ""
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("other scheme") << "mysql://host/db" << false << "" << 0 << ""
                                      << ""
                                      << ""
                                      << "";
        QTest::newRow("unknown sslmode") << "postgresql://host/db?sslmode=maybe" << false << "" << 0 << ""
                                         << ""
                                         << ""
                                         << "";
    }

    void parsesAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QString error;
        const std::optional<ServerSettings> parsed = shareddb::fromUrl(url, &error);
        QCOMPARE(parsed.has_value(), valid);
        if (!valid) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QTEST(parsed->host, "host");
        QTEST(parsed->port, "port");
        QTEST(parsed->database, "database");
        QTEST(parsed->user, "user");
        QTEST(parsed->password, "password");
        QTEST(parsed->sslMode, "sslMode");
    }

private:
    // The shipped catalogue, then the same edits, through the helper.
    void fillAndEdit()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        QVERIFY(await(db.importCsvData()).value.startsWith(QStringLiteral("تم استيراد")));
        MedicineModel own;
        own.name = QStringLiteral("Panadol Own");
        own.arabic = QStringLiteral("بنادول خاص");
        own.price = QStringLiteral("20");
        own.sold_times = 1000;
        QVERIFY(await(db.insertCustomMedicine(own)).ok());
        QList<MedicineModel> found = await(db.searchMedicines(QStringLiteral("amox"))).value;
        QVERIFY(found.size() > 2);
        found[1].price = QStringLiteral("1.25");
        QVERIFY(await(db.updateMedicine(found[1])).ok());
        QVERIFY(await(db.deleteMedicine(*found[2].id, found[2].table())).ok());
    }

    qint64 serverCount(const char* table) const { return serverRowCount(_server, table); }

    QString serverText(const QString& sql, qint64 id)
    {
        PgConnection check(_server);
        const shareddb::PgResult row = check.exec(sql, {id});
        return row.ok() && row.rows() == 1 ? row.text(0, 0) : QStringLiteral("<none>");
    }

    // Statements of another counter in one transaction, with the versions of `tables` moved on
    // as that counter's own program would.
    using Statements = QList<std::pair<QString, QVariantList>>;
    bool otherCounter(const Statements& statements, const QStringList& tables)
    {
        bool ok = _other->exec(QStringLiteral("BEGIN")).ok();
        for (const auto& [sql, args] : statements)
            ok = ok && _other->exec(sql, args).ok();
        for (const QString& table : tables)
            ok = ok &&
                 _other->exec(QStringLiteral("UPDATE vantel_tables SET version = version + 1 WHERE name = $1"), {table})
                     .ok();
        return _other->exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")).ok() && ok;
    }

    bool otherCounterBumps(const QString& table) { return otherCounter({}, {table}); }

    static qint64 backupCount(const QString& path, const char* table)
    {
        sqlite3* file = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &file, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(file);
            return -1;
        }
        const DbResult<qint64> counted =
            queryInt(file, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)));
        sqlite3_close_v2(file);
        return counted.ok() ? counted.value : -1;
    }

    static int closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const int port = probe.serverPort();
        probe.close();
        return port;
    }

    ServerSettings _admin;
    ServerSettings _server;
    std::optional<TestServerDatabase> _database;
    int _databases = 0;
    std::unique_ptr<PgConnection> _other;
    std::optional<TestProfile> _profile;
};

QTEST_GUILESS_MAIN(TestSharedDatabase)
#include "tst_shared_database.moc"
