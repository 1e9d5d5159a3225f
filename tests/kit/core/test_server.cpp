/*
 * Creates and drops a PostgreSQL database for a test, and offers checks on the server's rows and
 * on the stored preferences. Two sets of settings are kept: the admin's, used to create and drop,
 * and a copy that differs only in the database name, which tests connect with.
 */
#include "kit/core/test_server.h"

#include "data/shared/pg/pg_connection.h"

#include <QFile>
#include <QSettings>
#include <QTest>

using namespace vantel;

bool TestServerDatabase::configured() { return !qEnvironmentVariable("VANTEL_TEST_DATABASE_URL").isEmpty(); }

std::optional<shareddb::ServerSettings> TestServerDatabase::admin(QString* error)
{
    QString why;
    std::optional<shareddb::ServerSettings> settings =
        shareddb::fromUrl(qEnvironmentVariable("VANTEL_TEST_DATABASE_URL"), &why);
    if (!settings && error)
        *error = QStringLiteral("VANTEL_TEST_DATABASE_URL: ") + why;
    return settings;
}

TestServerDatabase::TestServerDatabase(shareddb::ServerSettings admin, const QString& name)
    : _admin(std::move(admin))
    , _settings(_admin)
{
    _settings.database = name;
    // Connects to the admin's database, since PostgreSQL refuses to drop the database a session is
    // using.
    shareddb::PgConnection connection(_admin);
    // Left over by a run that was stopped: its connections go with it.
    shareddb::PgResult dropped =
        connection.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(shareddb::quoted(name)));
    // After a failed drop nothing is created, and the drop's own failure is the one reported.
    shareddb::PgResult made =
        dropped.ok() ? connection.exec(QStringLiteral("CREATE DATABASE %1").arg(shareddb::quoted(name))) : dropped;
    if (!made.ok())
        _error = made.failure().detail.isEmpty() ? made.failure().sentence : made.failure().detail;
}

TestServerDatabase::~TestServerDatabase()
{
    shareddb::PgConnection connection(_admin);
    connection.exec(
        QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(shareddb::quoted(_settings.database)));
}

qint64 serverRowCount(const shareddb::ServerSettings& server, const char* table)
{
    shareddb::PgConnection check(server);
    const shareddb::PgResult counted =
        check.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(shareddb::quoted(QString::fromLatin1(table))));
    return counted.ok() ? counted.integer(0, 0) : -1;
}

void verifyPreferencesKeepNoPassword(const shareddb::ServerSettings& server)
{
    QSettings settings;
    // Pending changes must reach the file before it is read back as raw bytes.
    settings.sync();
    QFile stored(settings.fileName());
    // A failed QVERIFY returns from this function only; the calling test goes on.
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    QVERIFY(text.contains(server.host.toUtf8()));
    QVERIFY(!text.contains(server.password.toUtf8()));
}
