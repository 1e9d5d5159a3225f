#pragma once
// A database of its own on the test server (scripts/test starts a PostgreSQL server on loopback
// and names it in VANTEL_TEST_DATABASE_URL): made anew when this object is made, dropped with
// every connection to it when it goes, so that no test sees another's rows.
#include "data/shared/server_settings.h"

#include <QString>
#include <optional>

using namespace vantel;

class TestServerDatabase
{
public:
    // Whether VANTEL_TEST_DATABASE_URL names a server (tests without one skip).
    static bool configured();
    static constexpr const char* kNotConfigured =
        "VANTEL_TEST_DATABASE_URL is not set: scripts/test starts a server and sets it";
    // The server's own settings from VANTEL_TEST_DATABASE_URL, or nothing (with the reason).
    static std::optional<shareddb::ServerSettings> admin(QString* error = nullptr);

    TestServerDatabase(shareddb::ServerSettings admin, const QString& name);
    ~TestServerDatabase();
    TestServerDatabase(const TestServerDatabase&) = delete;
    TestServerDatabase& operator=(const TestServerDatabase&) = delete;

    bool isValid() const { return _error.isEmpty(); }
    const QString& error() const { return _error; }
    // The settings a counter connects with: the admin's, with this database.
    const shareddb::ServerSettings& settings() const { return _settings; }

private:
    shareddb::ServerSettings _admin;
    shareddb::ServerSettings _settings;
    QString _error;
};

// The number of rows of `table` (one of the program's own table names) on the server, or -1 when
// the server does not answer.
qint64 serverRowCount(const shareddb::ServerSettings& server, const char* table);

// Fails the test where the preferences file lacks the server's host or holds its password.
void verifyPreferencesKeepNoPassword(const shareddb::ServerSettings& server);

// For initTestCase: skips the whole test without a server, fails on an address that does not
// read, and otherwise sets `target` (a shareddb::ServerSettings) to the server's own settings.
#define VANTEL_TEST_SERVER_ADMIN(target)                                                                               \
    do {                                                                                                               \
        if (!TestServerDatabase::configured())                                                                         \
            QSKIP(TestServerDatabase::kNotConfigured);                                                                 \
        QString adminError_;                                                                                           \
        const std::optional<shareddb::ServerSettings> admin_ = TestServerDatabase::admin(&adminError_);                \
        QVERIFY2(admin_, qPrintable(adminError_));                                                                     \
        (target) = *admin_;                                                                                            \
    } while (false)
