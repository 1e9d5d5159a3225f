#include "kit/core/test_profile.h"

#include "data/db/statement.h"
#include "data/shared/server_settings.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_server.h"
#include "services/price_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <sqlite3.h>

using namespace vantel;

namespace {

// With VANTEL_TEST_BACKEND=postgresql (the "_on_server" twins of the database tests), every
// profile works on a database of its own on the test server instead of the desktop file.
std::optional<TestServerDatabase> g_profileServer;

void useProfileServer()
{
    if (qEnvironmentVariable("VANTEL_TEST_BACKEND") != QLatin1String("postgresql"))
        return;
    QString error;
    const std::optional<shareddb::ServerSettings> admin = TestServerDatabase::admin(&error);
    if (!admin)
        qFatal("VANTEL_TEST_BACKEND=postgresql: %s", qPrintable(error));
    static int made = 0;
    g_profileServer.emplace(*admin,
                            QStringLiteral("vantel_profile_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made));
    if (!g_profileServer->isValid())
        qFatal("cannot make a database on the test server: %s", qPrintable(g_profileServer->error()));
    DatabaseHelper::instance().useSharedDatabase(g_profileServer->settings());
}

void dropProfileServer() { g_profileServer.reset(); }

void setSettingsFolder(const QString& folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

// Runs `work` on the application's connection and waits for it.
template <typename T>
DbResult<T> onDatabase(std::function<DbResult<T>(sqlite3*)> work)
{
    return DatabaseHelper::instance().withDatabase<T>(std::move(work)).result();
}

DbResult<QList<QVariantMap>> collect(sqlite3* db, const QString& sql, const QVariantList& args)
{
    Statement st(db, sql);
    for (int i = 0; i < args.size(); ++i)
        st.bind(i + 1, args.at(i));
    QList<QVariantMap> rows;
    while (st.step())
        rows << st.rowMap();
    if (!st.ok())
        return DbResult<QList<QVariantMap>>::fail(st.failure());
    return DbResult<QList<QVariantMap>>::of(rows);
}

// Before the application object takes the shared network manager with it: its requests end,
// and Qt's HTTP thread gets a moment to run what it queued to itself. It deletes a finished
// request's objects through queued calls, which a thread told to quit first never runs: the
// leak checker reported them now and then at the end of a test program on a loaded machine.
void settleSharedNetwork()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const auto managers = app->findChildren<QNetworkAccessManager*>(Qt::FindDirectChildrenOnly);
    if (managers.isEmpty())
        return;
    for (QNetworkAccessManager* manager : managers)
        for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>())
            reply->abort();
    QThread::msleep(100);
}

} // namespace

void settleNetworkAtExit()
{
    static const bool registered = [] {
        qAddPostRoutine(settleSharedNetwork);
        return true;
    }();
    Q_UNUSED(registered);
}

TestProfile::TestProfile()
{
    settleNetworkAtExit();
    FaultyVfs::install();
    FaultyVfs::clear();
    _openingsAtStart = DatabaseHelper::instance().openings();
    if (qEnvironmentVariableIsSet("USERPROFILE"))
        _previousProfile = qgetenv("USERPROFILE");
    qputenv("USERPROFILE", QDir::toNativeSeparators(_dir.path()).toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    // Without an organization Windows' registry keeps no preferences at all; a name of the tests'
    // own keeps them apart from the program's (the registry is not in the temporary folder).
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("Vantel Tests"));
    setSettingsFolder(_dir.filePath(QStringLiteral("settings")));
    QSettings settings;
    settings.clear();
    settings.sync();
    useProfileServer();
}

TestProfile::~TestProfile()
{
    // A request still on its way when the application object goes (an analytics event sent by
    // the last window) leaves Qt's HTTP thread objects that the leak checker reports: none stays
    // past its test.
    if (QCoreApplication::instance()) {
        for (QNetworkReply* reply : priceservice::network().findChildren<QNetworkReply*>())
            reply->abort();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FaultyVfs::clear();
    DatabaseHelper& db = DatabaseHelper::instance();
    db.useSharedDatabase(std::nullopt);
    db.setCatalogueSource(DatabaseHelper::shippedCatalogue());
    db.close();
    dropProfileServer();
    if (_previousProfile)
        qputenv("USERPROFILE", *_previousProfile);
    else
        qunsetenv("USERPROFILE");
    setSettingsFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString TestProfile::desktopPath() const { return _dir.filePath(QStringLiteral("Desktop")); }

QString TestProfile::databasePath() const { return DatabaseHelper::databasePath(); }

int TestProfile::openings() const { return DatabaseHelper::instance().openings() - _openingsAtStart; }

std::optional<shareddb::ServerSettings> TestProfile::server() const
{
    return g_profileServer ? std::optional<shareddb::ServerSettings>(g_profileServer->settings()) : std::nullopt;
}

namespace testdb {

QStringList names(const QList<MedicineModel>& records)
{
    QStringList out;
    for (const MedicineModel& r : records)
        out << r.name.value_or("<null>");
    return out;
}

QString exec(const QString& sql, const QVariantList& args)
{
    return onDatabase<bool>([&](sqlite3* db) {
               const DbResult<QList<QVariantMap>> r = collect(db, sql, args);
               return r.ok() ? DbResult<bool>::of(true) : DbResult<bool>::fail(r.failure);
           })
        .sentence();
}

QList<QVariantMap> query(const QString& sql, const QVariantList& args, QString* error)
{
    const DbResult<QList<QVariantMap>> r =
        onDatabase<QList<QVariantMap>>([&](sqlite3* db) { return collect(db, sql, args); });
    if (error)
        *error = r.sentence();
    return r.value;
}

qint64 scalar(const QString& sql, const QVariantList& args)
{
    const QList<QVariantMap> rows = query(sql, args);
    if (rows.isEmpty() || rows.first().isEmpty())
        return 0;
    return rows.first().first().toLongLong();
}

QString limitGrowth(bool limited)
{
    // A limit below the file's size sets it to the size: no page more.
    return exec(limited ? QStringLiteral("PRAGMA max_page_count = 1")
                        : QStringLiteral("PRAGMA max_page_count = 4294967294"));
}

QString execAll(const QStringList& statements)
{
    return onDatabase<bool>([&](sqlite3* db) {
               QString error = execSql(db, QStringLiteral("BEGIN"));
               for (const QString& sql : statements) {
                   if (!error.isEmpty())
                       break;
                   error = collect(db, sql, {}).sentence();
               }
               error = error.isEmpty() ? execSql(db, QStringLiteral("COMMIT")) : error;
               if (!sqlite3_get_autocommit(db))
                   execSql(db, QStringLiteral("ROLLBACK"));
               return error.isEmpty() ? DbResult<bool>::of(true) : DbResult<bool>::fail(error);
           })
        .sentence();
}

QString insertRows(const QString& table, const QList<ColumnList>& rows)
{
    return onDatabase<bool>([&](sqlite3* db) {
               QString error = execSql(db, QStringLiteral("BEGIN"));
               for (const ColumnList& row : rows) {
                   if (!error.isEmpty())
                       break;
                   QStringList names, marks;
                   QVariantList args;
                   for (const auto& [name, value] : row) {
                       names << name;
                       marks << QStringLiteral("?");
                       args << value;
                   }
                   const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                             .arg(table, names.join(QLatin1String(", ")),
                                                                  marks.join(QLatin1String(", ")));
                   error = collect(db, sql, args).sentence();
               }
               error = error.isEmpty() ? execSql(db, QStringLiteral("COMMIT")) : error;
               if (!sqlite3_get_autocommit(db))
                   execSql(db, QStringLiteral("ROLLBACK"));
               return error.isEmpty() ? DbResult<bool>::of(true) : DbResult<bool>::fail(error);
           })
        .sentence();
}

QString insertMedicines(const QString& table, const QList<MedicineModel>& records)
{
    QList<ColumnList> rows;
    for (const MedicineModel& r : records)
        rows << r.toMap();
    return insertRows(table, rows);
}

MedicineModel medicine(const QString& name, std::optional<qint64> soldTimes, const QString& arabic,
                       const QString& barcode)
{
    MedicineModel m;
    m.name = name;
    m.sold_times = soldTimes;
    if (!arabic.isNull())
        m.arabic = arabic;
    if (!barcode.isNull())
        m.barcode = barcode;
    return m;
}

QString execFile(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return error;
    }
    // The program may be reading the file whole at that moment (the memory it builds ahead when
    // idle); another program waits for such a read as it would for any other.
    sqlite3_busy_timeout(db, 10000);
    QString error;
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
        error = QString::fromUtf8(message);
    sqlite3_free(message);
    sqlite3_close_v2(db);
    return error;
}

QList<QVariantMap> queryFile(const QString& file, const QString& sql, QString* error)
{
    sqlite3* db = nullptr;
    DbResult<QList<QVariantMap>> r;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        r = DbResult<QList<QVariantMap>>::fail(QString::fromUtf8(sqlite3_errmsg(db)));
    else {
        sqlite3_busy_timeout(db, 10000);
        r = collect(db, sql, {});
    }
    sqlite3_close_v2(db);
    if (error)
        *error = r.sentence();
    return r.value;
}

} // namespace testdb
