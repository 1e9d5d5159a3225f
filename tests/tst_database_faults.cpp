// The database file under faults: a file that is not a database, read-only files and folders, a
// Desktop that is a file, a second running copy holding the write lock, a statement failing
// part-way through a write, and the process dying in the middle of one. Afterwards the file
// holds either everything it held before or the whole new state, never a mixture; what the user
// reads is the error, never a success.
//
// Some cases run part of their work in a second process: this same executable, started with
// VANTEL_FAULT_CHILD set (see main() at the end).
//
// On a server (the "_on_server" twin) the cases about the desktop file itself skip, the writes
// that fail part-way run there too with the server's rows as the yardstick, and the server's own
// faults take the place of the file's: another counter holding a lock, the server going away in
// the middle of a write, a write it refuses.
#include "data/database_helper.h"
#include "data/db/db_error.h"
#include "data/db/statement.h"
#include "data/shared/pg/pg_connection.h"
#include "data/update/catalogue_sync.h"
#include "pages/calculator/calculate_page.h"
#include "pages/settings/settings_page.h"
#include "pages/update/instant_update_page.h"
#include "services/auth_storage.h"
#include "support/app_window.h"
#include "support/fake_service/fake_price_service.h"
#include "support/test_backend.h"
#include "support/test_profile.h"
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
#include <sqlite3.h>
#include <string>
#include <utility>

namespace {

const QString kImportError = QStringLiteral("خطأ أثناء الاستيراد: ");
const QString kImportDone = QStringLiteral("تم استيراد ");
const QString kPageError = QStringLiteral("حدث خطأ: ");
const QString kSaveFailed = QStringLiteral("❌ حدث خطأ أثناء الحفظ: ");

template <typename T>
T await(QFuture<T> future)
{
    return future.result();
}

// ---- looking at the file with a connection of our own (no Statement, so no injected faults) ----

// Every row of every table of ours, as text, plus the schema's object names: two snapshots are
// equal exactly when the file holds the same data.
QStringList snapshot(const QString& file, QString* error = nullptr)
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
QStringList rowsOf(const QStringList& snap, const QString& table)
{
    QStringList rows;
    for (const QString& line : snap)
        if (line.startsWith(table + QLatin1Char('=')))
            rows << line.mid(table.size() + 1);
    return rows;
}

// The same snapshot of the server's own tables (what every counter reads), through a connection
// of the test's own.
QStringList serverSnapshot(const shareddb::ServerSettings& server)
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
QString onServer(const shareddb::ServerSettings& server, const QStringList& statements)
{
    shareddb::PgConnection pg(server);
    for (const QString& sql : statements) {
        const shareddb::PgResult done = pg.exec(sql);
        if (!done.ok())
            return done.failure().detail;
    }
    return QString();
}

QString integrity(const QString& file)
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

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ---- seeding ----

QByteArray catalogueCsv(int rows)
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
void seedInvoices()
{
    for (const auto& [items, cost] : QList<std::pair<QString, double>>{{"[1]", 10.5}, {"[2]", 2.0}})
        QCOMPARE(DatabaseHelper::instance().insertReceipt({{"items", items}, {"cost", cost}}).result().error,
                 QString());
}

// One row in each catalogue table and in stock, two invoices.
void seedEveryTable()
{
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol", 5), testdb::medicine("Brufen", 3)}),
             QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own syrup", 1)}), QString());
    QCOMPARE(testdb::insertRows("stock", {{{"name", "Boxed"}, {"quantity", 4}}}), QString());
    seedInvoices();
}

// Many rows, so that a write spills pages into the file before its commit.
void seedLargeTables()
{
    QList<MedicineModel> many;
    for (int i = 0; i < 1500; ++i)
        many << testdb::medicine(QStringLiteral("Bulk %1 with a name long enough to fill pages").arg(i), i);
    QCOMPARE(testdb::insertMedicines("druglist", many), QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", many.mid(0, 300)), QString());
    seedInvoices();
}

// The full-catalogue answer for `rows` medicines (with the second process, below).
QByteArray catalogueJson(int rows);

// ---- a commit that fails ----

bool g_commitFaultArmed = false; // database thread only

// The connection's next commit becomes a rollback, once: on a server the copy's tables that the
// failed write touched are read again afterwards, in a commit of their own that must go through.
void armCommitFault(sqlite3* db)
{
    g_commitFaultArmed = true;
    sqlite3_commit_hook(
        db, [](void*) { return int(std::exchange(g_commitFaultArmed, false)); }, nullptr);
}

// ---- read-only files and folders ----

bool canWrite(const QString& path)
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
QProcess* startChild(QObject* parent, const QString& role, const QStringList& extraEnvironment = {})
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
QStringList serverFault(const QString& table, const QString& kind)
{
    const QString body = kind == "away" ? "PERFORM pg_terminate_backend(pg_backend_pid());"
                                        : "RAISE EXCEPTION 'closed for stocktaking';";
    return {"CREATE OR REPLACE FUNCTION test_fault() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " + body +
                " RETURN NULL; END $$",
            QString("CREATE TRIGGER test_fault BEFORE INSERT OR UPDATE OR DELETE ON %1 FOR EACH STATEMENT EXECUTE "
                    "FUNCTION test_fault()")
                .arg(table)};
}

QStringList noServerFault(const QString& table) { return {QString("DROP TRIGGER test_fault ON %1").arg(table)}; }

} // namespace

class TestDatabaseFaults : public QObject
{
    Q_OBJECT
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

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup()
    {
        Statement::failNthStepForTests(0);
        _profile.reset();
    }

    // ---- files that cannot serve as the database ----

    void unusableFileIsLeftAloneAndReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray text;
        for (int i = 0; i < 200; ++i)
            text += "pharmacy notes, not a database; ";
        QTest::newRow("text file") << text;
        // The right magic, then nonsense: SQLite must refuse it rather than "repair" it.
        QByteArray header("SQLite format 3\0", 16);
        header += QByteArray(4080, '\xA5');
        QTest::newRow("header then garbage") << header;
    }

    void unusableFileIsLeftAloneAndReported()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a file that is not a database");
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        QVERIFY(writeAll(file(), content));
        db.setCsvAssetPathForTests(writeCsv(3));

        SettingsWindow settings;
        const QString importStatus = settings.run("importButton");
        QVERIFY2(importStatus.startsWith(kImportError), qPrintable(importStatus));
        const QString clearStatus = settings.run("clearReceiptsButton");
        QVERIFY2(clearStatus.startsWith(kPageError), qPrintable(clearStatus));
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}})).ok());
        QCOMPARE(await(db.getTotalMedicinesCount()), 0);

        QCOMPARE(readAll(file()), content); // the user's file is exactly as it was
        QVERIFY(!QFileInfo::exists(file() + "-journal"));
    }

    void desktopThatIsAFile()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: the Desktop folder is a file");
        QVERIFY(writeAll(_profile->desktopPath(), "a file where the Desktop folder should be"));
        db.setCsvAssetPathForTests(writeCsv(3));

        SettingsWindow settings;
        const QString importStatus = settings.run("importButton");
        QVERIFY2(importStatus.startsWith(kImportError), qPrintable(importStatus));
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}})).ok());
        QVERIFY(await(db.searchMedicines("Medicine")).isEmpty());
        QCOMPARE(db.openCountForTests(), 0);
        QCOMPARE(readAll(_profile->desktopPath()), QByteArray("a file where the Desktop folder should be"));
    }

    void readOnlyFileKeepsReadingAndRefusesWrites()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a server that refuses writes is serverFaultReadsAsItsSentence");
        seedEveryTable();
        db.closeForTests();
        const QStringList before = stored();
        QVERIFY(!before.isEmpty());
        const QByteArray bytes = readAll(file());

        ReadOnly readOnly(file());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.reason()));

        // Reading goes on: the catalogue is still there to search and price.
        QCOMPARE(await(db.getTotalMedicinesCount()), 3);
        QCOMPARE(await(db.searchMedicines("pan")).size(), 1);
        QCOMPARE(await(db.getAllReceipts()).value.size(), 2);

        // Every write is refused with an error the page shows, never reported as done.
        const DbResult<qint64> saved = await(db.insertReceipt({{"items", "[]"}, {"cost", 1.0}}));
        QVERIFY(!saved.ok());
        QCOMPARE(saved.error, dberror::sentence(dberror::Kind::ReadOnly));
        QVERIFY(!await(db.insertCustomMedicine(testdb::medicine("New", 1))).ok());
        SettingsWindow settings;
        for (const char* button : {"clearDruglistButton", "clearReceiptsButton"}) {
            const QString status = settings.run(button);
            QVERIFY2(status.startsWith(kPageError), qPrintable(status));
        }

        QCOMPARE(stored(), before);
        QCOMPARE(readAll(file()), bytes);
    }

    void readOnlyDesktopFolder_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("first start, no file yet") << false;
        QTest::newRow("file already there") << true;
    }

    void readOnlyDesktopFolder()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a server that refuses writes is serverFaultReadsAsItsSentence");
        QFETCH(bool, fileExists);
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        if (fileExists)
            seedEveryTable();
        db.closeForTests();
        const QStringList before = fileExists ? stored() : QStringList();
        db.setCsvAssetPathForTests(writeCsv(3));

        ReadOnly readOnly(_profile->desktopPath());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.reason()));

        // No journal can be made beside the file, so nothing can be written; reads still work.
        QCOMPARE(await(db.getTotalMedicinesCount()), fileExists ? 3 : 0);
        SettingsWindow settings;
        const QString importStatus = settings.run("importButton");
        if (fileExists)
            QCOMPARE(importStatus, QStringLiteral("قاعدة البيانات ممتلئة بـ 2 صنف بالفعل."));
        else
            QVERIFY2(importStatus.startsWith(kImportError), qPrintable(importStatus));
        const QString clearStatus = settings.run("clearReceiptsButton");
        QVERIFY2(clearStatus.startsWith(kPageError), qPrintable(clearStatus));
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}})).ok());

        QCOMPARE(QFileInfo::exists(file()), fileExists);
        if (fileExists)
            QCOMPARE(stored(), before);
        QCOMPARE(QDir(_profile->desktopPath()).entryList(QDir::Files | QDir::Hidden).size(), fileExists ? 1 : 0);
    }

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
        QCOMPARE(await(db.getTotalMedicinesCount()), 0); // file created and open
        db.setCsvAssetPathForTests(writeCsv(50));

        OtherHolder other(this, _profile->server());
        QVERIFY(other.isLocked());
        // Issued while the other copy holds the lock: each waits for it instead of failing.
        QFuture<DbResult<qint64>> invoice;
        QFuture<QString> import;
        QFuture<DbResult<bool>> cleared;
        if (operation == "invoice")
            invoice = db.insertReceipt({{"items", "ours"}});
        else if (operation == "import")
            import = db.importCsvData();
        else
            cleared = db.clearSpecificTable("druglist");
        QVERIFY(other.commit());

        if (operation == "invoice")
            QCOMPARE(await(invoice).error, QString());
        else if (operation == "import")
            QCOMPARE(await(import), kImportDone + "50 صنف بنجاح.");
        else
            QCOMPARE(await(cleared).error, QString());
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
            QCOMPARE(saved.error, OtherHolder::busySentence());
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
            db.closeForTests();
            QCOMPARE(sqlite3_open_v2(file().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            QCOMPARE(execSql(other, "BEGIN IMMEDIATE"), QString());
            QCOMPARE(execSql(other, "INSERT INTO receipts (items) VALUES ('other connection')"), QString());
        } else if (fault == "read-only file") {
            db.closeForTests();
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
            QCOMPARE(saved.error, detail);
        } else {
            QCOMPARE(saved.error, sentence);
            // Only Arabic reaches the user: no Latin letter of SQLite's text.
            QVERIFY2(!saved.error.contains(QRegularExpression("[A-Za-z]")), qPrintable(saved.error));
        }
        QVERIFY2(saved.detail.contains(detail), qPrintable(saved.detail));
        QVERIFY2(log.filter(detail).size() >= 1, qPrintable(log.join(QLatin1Char('\n'))));
        for (const QString& line : log)
            QVERIFY2(!line.contains(sentence) || sentence.isEmpty(), qPrintable(line)); // the log stays English
    }

    // ---- the backup of a file SQLite cannot read ----

    // A damaged file, or one another program holds beyond the wait, refuses SQLite's online
    // backup: exactly when a copy matters most. The file's bytes are copied instead, and the
    // status says which kind of copy was made and why.
    void backupFallsBackToTheFilesBytes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("kind");
        QTest::newRow("not a database") << "not a database" << int(dberror::Kind::NotADatabase);
        QTest::newRow("damaged after the header") << "damaged" << int(dberror::Kind::NotADatabase);
        QTest::newRow("another copy holds the lock") << "locked" << int(dberror::Kind::Busy);
    }

    void backupFallsBackToTheFilesBytes()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a damaged or locked file is copied as its bytes");
        QFETCH(QString, fault);
        QFETCH(int, kind);
        std::optional<LockHolder> other;
        if (fault == "locked") {
            seedEveryTable();
            other.emplace(this);
            QVERIFY(other->isLocked());
        } else {
            QVERIFY(QDir().mkpath(_profile->desktopPath()));
            QByteArray bytes(8192, 'x');
            if (fault == "damaged")
                bytes = QByteArray("SQLite format 3\0", 16) + QByteArray(8176, '\xA5');
            QVERIFY(writeAll(file(), bytes));
        }
        const QByteArray bytes = readAll(file());
        const QString folder = _profile->path() + QStringLiteral("/backups");
        QVERIFY(QDir().mkpath(folder));

        const QString message = await(db.backupDatabase(folder));
        if (other)
            QVERIFY(other->rollback());

        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(message, QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح باسم:\n") + files[0] +
                              QStringLiteral("\nنوع النسخة: نسخة طبق الأصل من الملف كما هو على القرص، لأن قاعدة "
                                             "البيانات تعذرت قراءتها: ") +
                              dberror::sentence(dberror::Kind(kind)));
        QCOMPARE(readAll(folder + QLatin1Char('/') + files[0]), bytes);
        QCOMPARE(readAll(file()), bytes); // the original is untouched
        if (fault == "locked")
            QCOMPARE(rowsOf(snapshot(folder + QLatin1Char('/') + files[0]), "receipts"),
                     (QStringList{"1:[1]", "2:[2]"}));
    }

    // ---- a statement failing part-way through a write ----

    void failedStepInImportLeavesTheCatalogueEmpty_data()
    {
        QTest::addColumn<int>("failingRow");
        QTest::addColumn<bool>("atCommit");
        QTest::newRow("first row") << 1 << false;
        QTest::newRow("second row") << 2 << false;
        QTest::newRow("middle row") << 150 << false;
        QTest::newRow("last row") << 300 << false;
        QTest::newRow("the commit") << 0 << true;
    }

    void failedStepInImportLeavesTheCatalogueEmpty()
    {
        QFETCH(int, failingRow);
        QFETCH(bool, atCommit);
        QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own syrup", 1)}), QString());
        db.setCsvAssetPathForTests(writeCsv(300));
        // The import writes with SQLite directly, so the fault comes from SQLite itself: a trigger
        // that refuses the N-th row, or a commit hook that turns the commit into a rollback.
        if (atCommit) {
            QCOMPARE(db.withDatabase<bool>([](sqlite3* c) {
                           armCommitFault(c);
                           return DbResult<bool>::of(true);
                       })
                         .result()
                         .error,
                     QString());
        } else {
            QCOMPARE(testdb::exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON druglist WHEN "
                                                 "NEW.original_id = %1 BEGIN SELECT RAISE(ABORT, 'injected "
                                                 "fault'); END")
                                      .arg(failingRow)),
                     QString());
        }
        const QStringList before = stored();

        SettingsWindow settings;
        const QString status = settings.run("importButton");
        QVERIFY2(status.startsWith(kImportError), qPrintable(status));
        QCOMPARE(stored(), before);

        // Nothing stuck: the next import, without the fault, fills the catalogue whole.
        QCOMPARE(db.withDatabase<bool>([](sqlite3* c) {
                       sqlite3_commit_hook(c, nullptr, nullptr);
                       return DbResult<bool>::of(true);
                   })
                     .result()
                     .error,
                 QString());
        testdb::exec("DROP TRIGGER IF EXISTS temp.refuse");
        QCOMPARE(settings.run("importButton"), kImportDone + "300 صنف بنجاح.");
        QCOMPARE(rowsOf(stored(), "druglist").size(), 300);
        QCOMPARE(rowsOf(stored(), "custom_druglist"), QStringList{"1:Own syrup"});
    }

    // Every statement of the emptying operations in turn: BEGIN, the drops, the schema statements
    // (twenty tables and indexes), COMMIT, and the first statements of the reopening after it.
    void failedStepInClearingIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("table"); // empty: all tables
        QTest::addColumn<int>("failingStep");
        for (const QString& table : DatabaseHelper::tableNames() + QStringList{QString()})
            for (int step = 1; step <= 30; ++step)
                QTest::addRow("%s step %d", table.isEmpty() ? "all tables" : qPrintable(table), step) << table << step;
    }

    void failedStepInClearingIsAllOrNothing()
    {
        QFETCH(QString, table);
        QFETCH(int, failingStep);
        seedEveryTable();
        const QStringList before = stored();
        QStringList after = before;
        after.erase(std::remove_if(after.begin(), after.end(),
                                   [&](const QString& line) {
                                       return !line.startsWith("schema=") &&
                                              (table.isEmpty() || line.startsWith(table + '='));
                                   }),
                    after.end());

        Statement::failNthStepForTests(failingStep);
        const DbResult<bool> r = await(table.isEmpty() ? db.clearAllTablesCompletely() : db.clearSpecificTable(table));
        Statement::failNthStepForTests(0);

        const QStringList now = stored();
        QVERIFY2(now == before || now == after, qPrintable(now.join(" | ")));
        // Success exactly when the tables were emptied: never for a table still full, and never a
        // failure for an emptying already committed (a reopening after it that fails included).
        QCOMPARE(r.ok(), now == after);
        // The program goes on working: the next write lands.
        QCOMPARE(await(db.insertReceipt({{"items", "next"}})).error, QString());
    }

    // Every statement of the instant update's write in turn: BEGIN, the drop, the schema
    // statements, one insert per medicine, COMMIT, and the first statements of the reopening.
    void failedStepInInstantUpdateIsAllOrNothing_data()
    {
        QTest::addColumn<int>("failingStep");
        for (int step = 1; step <= 36; ++step)
            QTest::addRow("step %d", step) << step;
    }

    void failedStepInInstantUpdateIsAllOrNothing()
    {
        QFETCH(int, failingStep);
        seedEveryTable();
        const QStringList before = stored();
        QByteArray answer = "[";
        for (int i = 1; i <= 10; ++i)
            answer += (i > 1 ? "," : "") + ("{\"original_id\":" + QByteArray::number(i) + ",\"name\":\"New " +
                                            QByteArray::number(i) + "\"}");
        answer += "]";
        const cataloguesync::ParsedPtr parsed = cataloguesync::parseCatalogue(answer, "application/json");
        QVERIFY(parsed->ok());

        Statement::failNthStepForTests(failingStep);
        const DbResult<cataloguesync::SyncResult> r = await(DatabaseHelper::instance().writeCatalogue(parsed));
        Statement::failNthStepForTests(0);

        const QStringList now = stored();
        QStringList newRows;
        for (int i = 1; i <= 10; ++i)
            newRows << QStringLiteral("%1:New %1").arg(i);
        const bool old = now == before;
        const bool replaced = rowsOf(now, "druglist") == newRows &&
                              rowsOf(now, "custom_druglist") == rowsOf(before, "custom_druglist") &&
                              rowsOf(now, "receipts") == rowsOf(before, "receipts") && now.first() == before.first();
        QVERIFY2(old || replaced, qPrintable(now.join(" | ")));
        // Success exactly when the catalogue was replaced: a rebuild that committed is reported
        // as done even when reopening the connection after it fails.
        QCOMPARE(r.ok(), replaced);
        QCOMPARE(await(db.insertReceipt({{"items", "next"}})).error, QString());
    }

    void failedInstantUpdateKeepsTheCatalogueAndItsDate()
    {
        seedEveryTable();
        const QStringList before = stored();
        const QString dateBefore = AuthStorage::instance().lastUpdateDate();
        FakePriceService service;
        QVERIFY(service.start() != 0);
        service.setCatalogue(QJsonArray{QJsonObject{{"original_id", 1}, {"name", "New 1"}},
                                        QJsonObject{{"original_id", 2}, {"name", "New 2"}}});
        qputenv("VANTEL_PRICE_SERVICE_URL", service.baseUrl().toUtf8());
        auto unset = qScopeGuard([] { qunsetenv("VANTEL_PRICE_SERVICE_URL"); });

        AppWindow app(AppWindow::Root::Placeholder);
        int completed = 0;
        auto* page = new InstantUpdatePage([&completed] { ++completed; });
        app.pageStack()->setRoot(page);
        QVERIFY(app.show());
        // Every row goes in, and then the commit fails (SQLite turns it into a rollback).
        QCOMPARE(db.withDatabase<bool>([](sqlite3* c) {
                       armCommitFault(c);
                       return DbResult<bool>::of(true);
                   })
                     .result()
                     .error,
                 QString());
        QTest::mouseClick(page->findChild<QPushButton*>("startButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 30000);
        const QString failed = page->statusText();
        QVERIFY2(failed.startsWith(QStringLiteral("خطأ غير متوقع أثناء عملية المزامنة: ")), qPrintable(failed));
        QCOMPARE(stored(), before);
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), dateBefore);
        QCOMPARE(completed, 0);

        // The same button again, without the fault, replaces the catalogue whole.
        QCOMPARE(db.withDatabase<bool>([](sqlite3* c) {
                       sqlite3_commit_hook(c, nullptr, nullptr);
                       return DbResult<bool>::of(true);
                   })
                     .result()
                     .error,
                 QString());
        QTest::mouseClick(page->findChild<QPushButton*>("startButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 30000);
        QCOMPARE(rowsOf(stored(), "druglist"), (QStringList{"1:New 1", "2:New 2"}));
        // The page shows what changed and hands back when asked.
        auto* back = page->findChild<QPushButton*>("backToSearchButton");
        QTRY_VERIFY(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(completed, 1);
    }

    // ---- an invoice that cannot be saved stays on the calculator ----

    void failedInvoiceSaveKeepsTheLines_data()
    {
        QTest::addColumn<bool>("lockedByOtherCopy");
        QTest::newRow("the insert fails") << false;
        QTest::newRow("another copy holds the lock") << true;
    }

    void failedInvoiceSaveKeepsTheLines()
    {
        QFETCH(bool, lockedByOtherCopy);
        QCOMPARE(await(db.getTotalMedicinesCount()), 0); // file created
        CalculatorWindow calculator;
        QCOMPARE(calculator.page->items().size(), 2);
        const QList<receipts::InvoiceItem> lines = calculator.page->items();

        // On a server: another counter holding the tables, or the server going away in the middle
        // of the save.
        std::optional<OtherHolder> other;
        if (lockedByOtherCopy) {
            other.emplace(this, _profile->server(), false);
            QVERIFY(other->isLocked());
        } else if (onSharedDatabase()) {
            QCOMPARE(onServer(*_profile->server(), serverFault("receipts", "away")), QString());
        } else {
            Statement::failNthStepForTests(1);
        }
        const QString failed = calculator.save();
        QVERIFY2(failed.startsWith(kSaveFailed), qPrintable(failed));
        // The page's own words, then the sentence for the lock; SQLite's English stays in the log.
        if (lockedByOtherCopy)
            QCOMPARE(failed, kSaveFailed + OtherHolder::busySentence());
        else if (onSharedDatabase())
            QCOMPARE(failed, kSaveFailed + shareddb::unreachableSentence());
        if (!lockedByOtherCopy && onSharedDatabase())
            QCOMPARE(onServer(*_profile->server(), noServerFault("receipts")), QString());
        // Nothing lost: the lines and the total are still there for another try.
        QCOMPARE(calculator.page->items().size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(calculator.page->items()[i].quantity, lines[i].quantity);
        QCOMPARE(calculator.page->total(), 32.5); // unit prices: 30 ÷ 3 × 2 + 12.5
        if (other)
            QVERIFY(other->rollback());
        QVERIFY(rowsOf(stored(), "receipts").isEmpty());

        QCOMPARE(calculator.save(), QStringLiteral("✅ تم حفظ الفاتورة برقم (1) بنجاح في قاعدة البيانات!"));
        QVERIFY(calculator.page->items().isEmpty());
        const QStringList saved = rowsOf(stored(), "receipts");
        QCOMPARE(saved.size(), 1);
        QVERIFY2(saved.first().contains("\"name\":\"Panadol\",\"quantity\":2"), qPrintable(saved.first()));
    }

    // ---- text from outside is data, never part of a statement ----

    void hostileTextStaysData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("closing quote and a statement") << "x'; DROP TABLE druglist; --";
        QTest::newRow("double quotes") << "\"); DELETE FROM receipts; --";
        QTest::newRow("union") << "' UNION ALL SELECT * FROM receipts --";
        QTest::newRow("wildcards and escapes") << "%_\\%' OR '1'='1";
        QTest::newRow("nul and Arabic") << QString("بانادول") + QChar(0) + "'";
    }

    void hostileTextStaysData()
    {
        QFETCH(QString, text);
        seedEveryTable();
        const QStringList before = stored();

        // Every read that takes the user's text answers as for any other text.
        QVERIFY(await(db.searchMedicines(text)).isEmpty());
        QVERIFY(await(db.getPaginatedMedicines(0, text)).isEmpty());
        QCOMPARE(await(db.getFilteredMedicinesCount(text)), 0);
        QVERIFY(await(db.getUses(text)).isEmpty());
        QVERIFY(await(db.getMapsCalculate(text)).isEmpty());
        QCOMPARE(stored(), before);

        // Every write stores it as it is.
        MedicineModel own = testdb::medicine(text, 1, text, text);
        own.description = text;
        if (onSharedDatabase() && text.contains(QChar(0))) {
            // The server's text holds no NUL: such a write is refused whole, never cut short there.
            QCOMPARE(await(db.insertCustomMedicine(own)).error, shareddb::nulSentence());
            QCOMPARE(await(db.insertReceipt({{"items", text}})).error, shareddb::nulSentence());
            QCOMPARE(stored(), before);
            QCOMPARE(await(db.getTotalMedicinesCount()), 3); // the copy holds no more than the server
            return;
        }
        const DbResult<qint64> added = await(db.insertCustomMedicine(own));
        QCOMPARE(added.error, QString());
        own.id = added.value;
        own.original_id = 0;
        own.company = text;
        QCOMPARE(await(db.updateMedicine(own)).value, 1);
        QCOMPARE(await(db.insertReceipt({{"items", text}, {"customer", text}, {"user", text}})).error, QString());

        const auto kept = await(db.getMedicineById(added.value, 0)).value;
        QVERIFY(kept.has_value());
        QCOMPARE(kept->name, std::optional<QString>(text));
        QCOMPARE(kept->company, std::optional<QString>(text));
        const QVariantMap invoice = await(db.getAllReceipts()).value.first();
        QCOMPARE(invoice.value("customer").toString(), text);
        QCOMPARE(invoice.value("items").toString(), text);
        const QStringList after = stored();
        QCOMPARE(rowsOf(after, "druglist"), rowsOf(before, "druglist"));
        QCOMPARE(rowsOf(after, "stock"), rowsOf(before, "stock"));
        QCOMPARE(rowsOf(after, "receipts").size(), 3);
        QCOMPARE(after.first(), before.first()); // the schema
    }

    void onlyKnownNamesReachTheStatementText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("statement in a table name") << "receipts; DROP TABLE druglist";
        QTest::newRow("comment") << "druglist --";
        QTest::newRow("quoted") << "\"druglist\"";
        QTest::newRow("system table") << "sqlite_master";
    }

    void onlyKnownNamesReachTheStatementText()
    {
        QFETCH(QString, name);
        seedEveryTable();
        const QStringList before = stored();
        QVERIFY(!await(db.clearSpecificTable(name)).ok());
        // An invoice column name is placed into the statement too: only the table's own are taken.
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}, {name, 1}})).ok());
        QCOMPARE(stored(), before);
    }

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
                return r.ok() ? DbResult<qint64>::of(r.value.rows) : DbResult<qint64>::fail(r.failure());
            }
            return write == "invoice" ? await(db.insertReceipt({{"items", name}, {"cost", 3.0}}))
                                      : await(db.insertCustomMedicine(testdb::medicine(name, 1)));
        };

        debuglog::startCapture();
        const DbResult<qint64> saved = save();
        const QStringList log = debuglog::take();
        QVERIFY(!saved.ok());
        if (fault == "refused") {
            QVERIFY2(saved.error.contains(detail), qPrintable(saved.error)); // no sentence of ours: its text
        } else {
            const QString sentence = fault == "away"   ? shareddb::unreachableSentence()
                                     : fault == "held" ? shareddb::busySentence()
                                                       : shareddb::nulSentence();
            QCOMPARE(saved.error, sentence);
            QVERIFY2(!saved.error.contains(QRegularExpression("[A-Za-z]")) || fault == "nul", qPrintable(saved.error));
        }
        QVERIFY2(log.join(QLatin1Char('\n')).contains(detail, Qt::CaseInsensitive), qPrintable(log.join('\n')));
        // Reads go on, and neither the server nor the counter's copy holds any of the write.
        QCOMPARE(await(db.getTotalMedicinesCount()), 3);
        QCOMPARE(await(db.getAllReceipts()).value.size(), 2);
        QCOMPARE(stored(), before);

        if (other)
            QVERIFY(other->rollback());
        else if (fault != "nul")
            QCOMPARE(onServer(server, noServerFault(table)), QString());
        if (fault == "nul")
            return;
        const DbResult<qint64> again = save();
        QVERIFY2(again.ok(), qPrintable(again.error));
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
            QCOMPARE(await(db.searchMedicines("pan")).size(), 1);
        } else if (first == "invoice") {
            QCOMPARE(await(db.insertReceipt({{"items", "[3]"}})).value, 3);
        } else {
            const DbResult<qint64> added = await(db.insertCustomMedicine(testdb::medicine("Own drops", 1)));
            QCOMPARE(added.error, QString());
            QCOMPARE(added.value, 2);
        }
        QCOMPARE(await(db.getTotalMedicinesCount()), first == "medicine" ? 4 : 3);

        OtherHolder other(this, server, false);
        QVERIFY(other.isLocked());
        QCOMPARE(await(db.insertReceipt({{"items", "[4]"}})).error, shareddb::busySentence());
        QVERIFY(other.rollback());
    }

    // ---- the process dying in the middle of a write ----

    void crashDuringAWriteLeavesTheOldData_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("after");    // progress callbacks inside the write before the crash
        QTest::addColumn<bool>("spilled"); // pages of the write already reached the file
        QTest::newRow("import, early") << "import" << 50 << false;
        QTest::newRow("import, late") << "import" << 3000 << true;
        QTest::newRow("emptying all tables, early") << "clear-all" << 5 << false;
        QTest::newRow("emptying all tables, late") << "clear-all" << 60 << false;
        QTest::newRow("emptying druglist") << "clear-druglist" << 20 << false;
        QTest::newRow("instant update, early") << "instant-update" << 30 << false;
        QTest::newRow("instant update, late") << "instant-update" << 3000 << true;
    }

    void crashDuringAWriteLeavesTheOldData()
    {
        if (onSharedDatabase())
            QSKIP(
                "about the desktop file's journal: on a server the write is one transaction there, and the server going away in the middle of it is serverFaultReadsAsItsSentence");
        QFETCH(QString, operation);
        QFETCH(int, after);
        QFETCH(bool, spilled);
        if (operation == "import")
            QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own syrup", 1)}), QString());
        else
            seedLargeTables();
        db.closeForTests();
        const QStringList before = stored();
        QVERIFY(!before.isEmpty());
        const QByteArray bytes = readAll(file());

        QProcess* child = startChild(
            this, operation, {"VANTEL_FAULT_CSV=" + writeCsv(4000), "VANTEL_FAULT_AFTER=" + QString::number(after)});
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 70);                 // it died inside the write, as planned
        QVERIFY(QFileInfo::exists(file() + "-journal")); // a hot journal: the file was mid-change
        if (spilled)
            QVERIFY(readAll(file()) != bytes);

        // The next start rolls the half-done write back.
        QVERIFY(await(db.getAllReceipts()).ok());
        QCOMPARE(stored(), before);
        QCOMPARE(integrity(file()), QStringLiteral("ok"));
    }
};

// ---- the second process ----

namespace {

int holdLock()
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
QByteArray catalogueJson(int rows)
{
    QByteArray json = "[";
    for (int i = 1; i <= rows; ++i)
        json += (i > 1 ? "," : "") +
                ("{\"original_id\":" + QByteArray::number(i) + ",\"name\":\"Synced " + QByteArray::number(i) +
                 "\",\"description\":\"a longer description to fill "
                 "pages\",\"price\":\"12.5\",\"units\":20}");
    return json + "]";
}

int g_callbacksLeft = 0;

// Progress callback: dies at once, without cleaning up, after a number of calls inside a write.
int dieInsideTheWrite(void* connection)
{
    if (!sqlite3_get_autocommit(static_cast<sqlite3*>(connection)) && --g_callbacksLeft <= 0)
        std::_Exit(70);
    return 0;
}

int crashDuring(const QString& operation)
{
    DatabaseHelper& db = DatabaseHelper::instance();
    g_callbacksLeft = qEnvironmentVariableIntValue("VANTEL_FAULT_AFTER");
    db.setCsvAssetPathForTests(qEnvironmentVariable("VANTEL_FAULT_CSV"));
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

} // namespace

int main(int argc, char** argv)
{
    const QString role = qEnvironmentVariable("VANTEL_FAULT_CHILD");
    if (role == "hold-lock")
        return holdLock();
    if (!role.isEmpty())
        return crashDuring(role);
    QApplication app(argc, argv);
    TestDatabaseFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_faults.moc"
