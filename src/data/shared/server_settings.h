#pragma once
// Where the shared database of several counters lives: a PostgreSQL server. Parsed from a
// `postgresql://user:password@host:port/database?sslmode=…` address (the VANTEL_DATABASE_URL
// override) or filled in on the settings page. The password never leaves this struct in a text
// meant for people: `described()` leaves it out.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace vantel {

namespace shareddb {

struct ServerSettings
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // libpq's sslmode: disable, allow, prefer, require, verify-ca, verify-full.
    QString sslMode = QStringLiteral("prefer");

    bool operator==(const ServerSettings&) const = default;
    // A host and a database name: enough to try a connection.
    bool complete() const { return !host.trimmed().isEmpty() && !database.trimmed().isEmpty(); }
    // "user@host:port/database (sslmode)", for the debug log and messages; never the password.
    QString described() const;
    // The address with the password left out (what the preferences keep).
    QString urlWithoutPassword() const;
};

// The settings of a postgresql:// (or postgres://) address; nothing for anything else, and an
// Arabic sentence in `error` (when given) saying what is wrong with it.
std::optional<ServerSettings> fromUrl(const QString& url, QString* error = nullptr);
// Whether libpq knows the mode.
bool knownSslMode(const QString& mode);

// How this counter's writes keep the server's change log short (pg_change_log.h): the entries kept
// per table (a counter further behind reads the table whole, which at that distance costs about
// what reading the changed rows would), and every how many versions of a table the oldest are
// looked for, rather than at every write.
struct ChangeLogPruning
{
    int keptEntries = 20000;
    qint64 every = 100;
};

} // namespace shareddb

} // namespace vantel
