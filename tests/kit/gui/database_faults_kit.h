#pragma once
// What the database fault tests share (tst_database_faults_*.cpp): looking at the file and at
// the server with connections of the test's own, seeding, read-only files, the maintenance desk
// and the calculator as the user drives them, a second copy of the program holding the lock or
// dying in the middle of a write, and the server's own faults.
//
// Some cases run part of their work in a second process: the same test executable, started with
// VANTEL_FAULT_CHILD set; its main() hands over to faultkit::runAsChild() first.
#include "data/database_helper.h"
#include "data/db/db_error.h"
#include "data/db/statement.h"
#include "data/shared/pg/pg_connection.h"
#include "data/update/catalogue_sync.h"
#include "kit/core/await.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"
#include "kit/fake_service/fake_price_service.h"
#include "kit/gui/app_window.h"
#include "pages/calculator/calculate_page.h"
#include "pages/settings/settings_page.h"
#include "pages/update/instant_update_page.h"
#include "services/auth_storage.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "util/debug_log.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtTest>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <utility>

using namespace vantel;

namespace faultkit {

inline const QString kImportError = QStringLiteral("خطأ أثناء الاستيراد: ");
inline const QString kImportDone = QStringLiteral("تم استيراد ");
inline const QString kPageError = QStringLiteral("حدث خطأ: ");
inline const QString kSaveFailed = QStringLiteral("❌ حدث خطأ أثناء الحفظ: ");

// ---- looking at the file with a connection of our own (a test takes its fault away first) ----

// Every row of every table of ours, as text, plus the schema's object names: two snapshots are
// equal exactly when the file holds the same data.
inline QStringList snapshot(const QString& file, QString* error = nullptr)
{
    QStringList out;
    sqlite3* db = nullptr;
    auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close_v2(db);
        return QStringList{};
    };
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return fail("open");
    sqlite3_busy_timeout(db, 5000);
    const char* sql =
        "SELECT 'schema', group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
        "  WHERE name NOT LIKE 'sqlite_%' ORDER BY name) "
        "UNION ALL SELECT * FROM (SELECT 'druglist', id || ':' || ifnull(name, '') FROM druglist ORDER BY id) "
        "UNION ALL SELECT * FROM (SELECT 'custom_druglist', id || ':' || ifnull(name, '') FROM custom_druglist "
        "  ORDER BY id) "
        "UNION ALL SELECT * FROM (SELECT 'stock', id || ':' || ifnull(name, '') FROM stock ORDER BY id) "
        "UNION ALL SELECT * FROM (SELECT 'receipts', id || ':' || ifnull(items, '') FROM receipts ORDER BY id)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return fail("prepare");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + QLatin1Char('=') +
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return fail("step");
    sqlite3_close_v2(db);
    return out;
}

// The rows of one table in a snapshot.
inline QStringList rowsOf(const QStringList& snap, const QString& table)
{
    QStringList rows;
    for (const QString& line : snap)
        if (line.startsWith(table + QLatin1Char('=')))
            rows << line.mid(table.size() + 1);
    return rows;
}

// The same snapshot of the server's own tables (what every counter reads), through a connection
// of the test's own.
inline QStringList serverSnapshot(const shareddb::ServerSettings& server)
{
    shareddb::PgConnection pg(server);
    const shareddb::PgResult schema =
        pg.exec("SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                "c.relnamespace WHERE n.nspname = 'public' AND c.relkind IN ('r', 'i')");
    if (!schema.ok())
        return {"error=" + schema.failure().detail};
    QStringList out{"schema=" + schema.text(0, 0)};
    for (const auto& [table, column] : QList<std::pair<QString, QString>>{
             {"druglist", "name"}, {"custom_druglist", "name"}, {"stock", "name"}, {"receipts", "items"}}) {
        const shareddb::PgResult rows =
            pg.exec(QString("SELECT id::text || ':' || coalesce(%2, '') FROM %1 ORDER BY id").arg(table, column));
        if (!rows.ok())
            return {"error=" + rows.failure().detail};
        for (int row = 0; row < rows.rows(); ++row)
            out << table + "=" + rows.text(row, 0);
    }
    return out;
}

// Statements of the test's own on the server (a fault put in place, or taken away); "" or the error.
inline QString onServer(const shareddb::ServerSettings& server, const QStringList& statements)
{
    shareddb::PgConnection pg(server);
    for (const QString& sql : statements) {
        const shareddb::PgResult done = pg.exec(sql);
        if (!done.ok())
            return done.failure().detail;
    }
    return QString();
}

inline QString integrity(const QString& file)
{
    sqlite3* db = nullptr;
    QString answer;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    if (answer.isEmpty())
        answer = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return answer;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ---- seeding ----

inline QByteArray catalogueCsv(int rows)
{
    QByteArray csv = "original_id,name,arabic,oldprice,price,active,img,description,company,dosage_form,units,"
                     "barcode,route,pharmacology,sold_times,Date_updated,cosmo,barcode2,qrcode,uses,dose,custom,"
                     "shortage\r\n";
    for (int i = 1; i <= rows; ++i)
        csv += QByteArray::number(i) + ",Medicine " + QByteArray::number(i) +
               ",دواء,10,12.5,paracetamol,,\"Pain, fever and a longer description to fill pages\",Co,Tab,20," +
               QByteArray::number(6220000000000LL + i) + ",Oral,Analgesic," + QByteArray::number(i % 97) +
               ",1745780506,0,,,مسكن,1 tab,0,0\r\n";
    return csv;
}

// Two invoices, through the program (on a server they are not in the counter's copy).
inline void seedInvoices()
{
    for (const auto& [items, cost] : QList<std::pair<QString, double>>{{"[1]", 10.5}, {"[2]", 2.0}})
        QCOMPARE(DatabaseHelper::instance().insertReceipt({{"items", items}, {"cost", cost}}).result().sentence(),
                 QString());
}

// One row in each catalogue table and in stock, two invoices.
inline void seedEveryTable()
{
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol", 5), testdb::medicine("Brufen", 3)}),
             QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own syrup", 1)}), QString());
    QCOMPARE(testdb::insertRows("stock", {{{"name", "Boxed"}, {"quantity", 4}}}), QString());
    seedInvoices();
}

// Many rows, so that a write spills pages into the file before its commit.
inline void seedLargeTables()
{
    QList<MedicineModel> many;
    for (int i = 0; i < 1500; ++i)
        many << testdb::medicine(QStringLiteral("Bulk %1 with a name long enough to fill pages").arg(i), i);
    QCOMPARE(testdb::insertMedicines("druglist", many), QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", many.mid(0, 300)), QString());
    seedInvoices();
}

// The full-catalogue answer for `rows` medicines (with the second process, below).
inline QByteArray catalogueJson(int rows);

// ---- the disk failing under a write ----

inline const char* const kMirrorBeyondTheDisk =
    "the shared database's copy lives in memory, beyond the file system: a write failing there is "
    "failedInsertMidwayRollsEverythingBack's full copy (tst_catalogue_sync), the server's own faults are "
    "serverFaultReadsAsItsSentence";

// Rows for every operation of a small write that the disk can fail, in turn: each opening (the
// journal's), write and sync, and the reads of the reopening after the commit; the last of each
// kind lies past the write's own, where nothing fails. `writes`: a few more than the write makes.
// `table` goes into the rows when given.
inline void addFileFaults(const char* label, int writes, const std::optional<QString>& table)
{
    const auto add = [&](const char* kind, FaultyVfs::Op op, int count) {
        for (int nth = 1; nth <= count; ++nth) {
            QTestData& row = QTest::addRow("%s, %s %d", label, kind, nth);
            if (table)
                row << *table;
            row << int(op) << nth;
        }
    };
    add("opening", FaultyVfs::Op::Open, 2);
    add("write", FaultyVfs::Op::Write, writes);
    add("sync", FaultyVfs::Op::Sync, 4);
    add("read", FaultyVfs::Op::Read, 12);
}

// ---- a commit that fails ----

inline bool g_commitFaultArmed = false; // database thread only

// The connection's next commit becomes a rollback, once: on a server the copy's tables that the
// failed write touched are read again afterwards, in a commit of their own that must go through.
inline void armCommitFault(sqlite3* db)
{
    g_commitFaultArmed = true;
    sqlite3_commit_hook(
        db, [](void*) { return int(std::exchange(g_commitFaultArmed, false)); }, nullptr);
}

// ---- read-only files and folders ----

inline bool canWrite(const QString& path)
{
    if (QFileInfo(path).isDir()) {
        QTemporaryFile probe(QDir(path).filePath(QStringLiteral("probe_XXXXXX")));
        return probe.open();
    }
    QFile f(path);
    return f.open(QIODevice::ReadWrite | QIODevice::Append);
}

// Takes write access to a file or folder away until it goes out of scope. An ordinary user loses
// it with the file mode; root writes through file modes, so there the immutable attribute is set
// (Linux, ext4 and the like). When neither takes effect, reason() says why.
class ReadOnly
{
public:
    explicit ReadOnly(const QString& path)
        : _path(path)
        , _permissions(QFileInfo(path).permissions())
    {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                        (QFileInfo(path).isDir()
                                             ? QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                                             : QFileDevice::Permissions()));
        if (!canWrite(path))
            return;
        // Running as root: file modes do not stop writes.
        _immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        if (!_immutable)
            _reason = QStringLiteral("running as a user that writes through file modes, and the immutable "
                                     "attribute (chattr +i) is not available here");
        else if (canWrite(path))
            _reason = QStringLiteral("neither file modes nor the immutable attribute stop writes here");
    }
    ~ReadOnly()
    {
        if (_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), _path});
        QFile::setPermissions(_path, _permissions);
    }
    bool ok() const { return _reason.isEmpty(); }
    QString reason() const { return _reason; }

private:
    QString _path;
    QFileDevice::Permissions _permissions;
    bool _immutable = false;
    QString _reason;
};

// ---- the maintenance desk, as the user drives it ----

struct SettingsWindow
{
    AppWindow app{AppWindow::Root::Placeholder};
    SettingsPage* page = nullptr;
    SettingsWindow()
    {
        page = new SettingsPage;
        app.pageStack()->setRoot(page);
        app.window()->show();
    }
    // Clicks a button and waits until the page is idle again; returns the status line.
    QString run(const char* button)
    {
        auto* b = page->findChild<QPushButton*>(QLatin1String(button));
        if (!b)
            return QStringLiteral("no button ") + QLatin1String(button);
        QTest::mouseClick(b, Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return !page->isBusy(); }, 30000))
            return QStringLiteral("still busy");
        return page->statusText();
    }
};

// The prescription calculator with two lines on it.
struct CalculatorWindow
{
    AppWindow app{AppWindow::Root::Placeholder};
    QWidget& window = *app.window();
    CalculatePage* page = nullptr;
    CalculatorWindow()
    {
        page = new CalculatePage;
        app.pageStack()->setRoot(page);
        window.show();
        MedicineModel panadol = testdb::medicine("Panadol");
        panadol.id = 1;
        panadol.original_id = 1207;
        panadol.price = QStringLiteral("30");
        panadol.units = 3;
        MedicineModel own = testdb::medicine("Own syrup");
        own.id = 1;
        own.original_id = 0;
        own.price = QStringLiteral("12.5");
        page->addToInvoice(panadol);
        page->addToInvoice(panadol);
        page->addToInvoice(own);
    }
    // Clicks save and waits for the notification that answers it.
    QString save()
    {
        if (auto* bar = NotificationBar::current(&window))
            bar->clear();
        QTest::mouseClick(page->findChild<QPushButton*>("saveReceiptButton"), Qt::LeftButton);
        const bool answered = QTest::qWaitFor(
            [this] {
                const NotificationBar* bar = NotificationBar::current(&window);
                return bar && !bar->text().isEmpty();
            },
            30000);
        if (!answered)
            return QStringLiteral("no answer");
        const NotificationBar* bar = NotificationBar::current(&window);
        return bar ? bar->text() : QString();
    }
};

// ---- a second copy of the program ----

// Starts this executable as a second process in the given role; it inherits USERPROFILE.
inline QProcess* startChild(QObject* parent, const QString& role, const QStringList& extraEnvironment = {})
{
    auto* child = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTEL_FAULT_CHILD"), role);
    for (const QString& pair : extraEnvironment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(), {});
    return child;
}

// A second running copy that holds the write lock: it has begun an exclusive transaction and
// written an invoice of its own, and commits when told to.
class LockHolder
{
public:
    explicit LockHolder(QObject* parent)
        : _process(startChild(parent, QStringLiteral("hold-lock")))
    {
        if (_process->waitForStarted(10000) && _process->waitForReadyRead(30000))
            _locked = _process->readLine().trimmed() == "locked";
    }
    ~LockHolder()
    {
        if (_process->state() != QProcess::NotRunning) {
            _process->kill();
            _process->waitForFinished(10000);
        }
    }
    bool isLocked() const { return _locked; }
    // Commits its invoice (or takes it back) and ends; true when it did so cleanly.
    bool commit() { return finish("commit\n"); }
    bool rollback() { return finish("rollback\n"); }

private:
    bool finish(const char* command)
    {
        _process->write(command);
        return _process->waitForFinished(30000) && _process->exitCode() == 0;
    }

    QProcess* _process;
    bool _locked = false;
};

// Another counter in the middle of a transaction that holds every table a write needs (and, when
// asked, has written an invoice of its own), until it commits or takes it back.
class ServerLockHolder
{
public:
    ServerLockHolder(const shareddb::ServerSettings& server, bool withInvoice)
        : _pg(server)
    {
        QStringList statements{"BEGIN", "LOCK TABLE receipts, druglist, custom_druglist, stock, price_history IN "
                                        "EXCLUSIVE MODE"};
        if (withInvoice)
            statements << "INSERT INTO receipts (items) VALUES ('other copy')";
        _locked = true;
        for (const QString& sql : statements)
            _locked = _locked && _pg.exec(sql).ok();
    }
    bool isLocked() const { return _locked; }
    bool commit() { return _pg.exec("COMMIT").ok(); }
    bool rollback() { return _pg.exec("ROLLBACK").ok(); }

private:
    shareddb::PgConnection _pg;
    bool _locked = false;
};

// A second running copy holding the write lock of the file, or another counter holding the
// server's tables: a write waits for it, and fails with the sentence when it is held too long.
class OtherHolder
{
public:
    OtherHolder(QObject* parent, const std::optional<shareddb::ServerSettings>& server, bool withInvoice = true)
    {
        if (server)
            _server.emplace(*server, withInvoice);
        else
            _file.emplace(parent);
    }
    bool isLocked() const { return _server ? _server->isLocked() : _file->isLocked(); }
    bool commit() { return _server ? _server->commit() : _file->commit(); }
    bool rollback() { return _server ? _server->rollback() : _file->rollback(); }
    // What the user reads when the wait runs out.
    static QString busySentence()
    {
        return onSharedDatabase() ? shareddb::busySentence() : dberror::sentence(dberror::Kind::Busy);
    }

private:
    std::optional<LockHolder> _file;
    std::optional<ServerLockHolder> _server;
};

// A trigger on the server that ends the writing counter's connection (the server going away in
// the middle of its write) or refuses the write with a message of its own. Per statement, before
// any row: the invoice numbers stay as they were.
inline QStringList serverFault(const QString& table, const QString& kind)
{
    const QString body = kind == "away" ? "PERFORM pg_terminate_backend(pg_backend_pid());"
                                        : "RAISE EXCEPTION 'closed for stocktaking';";
    return {"CREATE OR REPLACE FUNCTION test_fault() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " + body +
                " RETURN NULL; END $$",
            QString("CREATE TRIGGER test_fault BEFORE INSERT OR UPDATE OR DELETE ON %1 FOR EACH STATEMENT EXECUTE "
                    "FUNCTION test_fault()")
                .arg(table)};
}

inline QStringList noServerFault(const QString& table) { return {QString("DROP TRIGGER test_fault ON %1").arg(table)}; }

// The fixture of every fault test: a fresh profile per case, and what the store holds.
class FaultsTest : public QObject
{
protected:
    std::optional<TestProfile> _profile;
    DatabaseHelper& db = DatabaseHelper::instance();

    QString file() const { return DatabaseHelper::databasePath(); }
    // What the store holds: the file's rows, or on a server the server's own.
    QStringList stored() const { return onSharedDatabase() ? serverSnapshot(*_profile->server()) : snapshot(file()); }

    QString writeCsv(int rows)
    {
        const QString path = _profile->path() + QStringLiteral("/catalogue.csv");
        return writeAll(path, catalogueCsv(rows)) ? path : QString();
    }

    void setUp()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void tearDown() { _profile.reset(); }
};

// ---- the second process ----

inline int holdLock()
{
    sqlite3* other = nullptr;
    if (sqlite3_open_v2(DatabaseHelper::databasePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        execSql(other, "BEGIN EXCLUSIVE") != QString() ||
        execSql(other, "INSERT INTO receipts (items) VALUES ('other copy')") != QString())
        return 2;
    std::cout << "locked" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    const QString error = execSql(other, line == "commit" ? "COMMIT" : "ROLLBACK");
    return error.isEmpty() && sqlite3_close(other) == SQLITE_OK ? 0 : 4;
}

// The full-catalogue answer for `rows` medicines.
inline QByteArray catalogueJson(int rows)
{
    QByteArray json = "[";
    for (int i = 1; i <= rows; ++i)
        json += (i > 1 ? "," : "") +
                ("{\"original_id\":" + QByteArray::number(i) + ",\"name\":\"Synced " + QByteArray::number(i) +
                 "\",\"description\":\"a longer description to fill "
                 "pages\",\"price\":\"12.5\",\"units\":20}");
    return json + "]";
}

inline int g_callbacksLeft = 0;

// Progress callback: dies at once, without cleaning up, after a number of calls inside a write.
inline int dieInsideTheWrite(void* connection)
{
    if (!sqlite3_get_autocommit(static_cast<sqlite3*>(connection)) && --g_callbacksLeft <= 0)
        std::_Exit(70);
    return 0;
}

inline int crashDuring(const QString& operation)
{
    DatabaseHelper& db = DatabaseHelper::instance();
    g_callbacksLeft = qEnvironmentVariableIntValue("VANTEL_FAULT_AFTER");
    db.setCatalogueSource(qEnvironmentVariable("VANTEL_FAULT_CSV"));
    const DbResult<bool> armed = db.withDatabase<bool>([](sqlite3* c) {
                                       // A small page cache: the write spills into the file before
                                       // its commit, as a big write does on a big catalogue.
                                       execSql(c, "PRAGMA cache_size = 4");
                                       sqlite3_progress_handler(c, 10, dieInsideTheWrite, c);
                                       return DbResult<bool>::of(true);
                                   }).result();
    if (!armed.ok())
        return 2;
    if (operation == "import")
        db.importCsvData().waitForFinished();
    else if (operation == "clear-all")
        db.clearAllTablesCompletely().waitForFinished();
    else if (operation == "clear-druglist")
        db.clearSpecificTable("druglist").waitForFinished();
    else if (operation == "instant-update")
        DatabaseHelper::instance()
            .writeCatalogue(cataloguesync::parseCatalogue(catalogueJson(4000), "application/json"))
            .waitForFinished();
    return 0; // finished without dying: the parent reports that the crash point was never reached
}

// The second process's work when this executable was started as one; nothing in the test itself.
inline std::optional<int> runAsChild()
{
    const QString role = qEnvironmentVariable("VANTEL_FAULT_CHILD");
    if (role == "hold-lock")
        return holdLock();
    if (!role.isEmpty())
        return crashDuring(role);
    return std::nullopt;
}

} // namespace faultkit
