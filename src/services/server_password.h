#pragma once
// The shared database's password in the system keyring (Secret Service on Linux, the Credential
// Manager on Windows), never in the preferences or a log. Where no keyring answers, nothing is
// stored: the password is asked again at the next start.
#include <QObject>
#include <QString>
#include <functional>

namespace serverpassword {

// The keyring entry for one server and user ("user@host:port/database").
QString keyFor(const QString& user, const QString& host, int port, const QString& database);

// `done(stored)` on the calling thread once the keyring answered; false: no keyring, or it refused.
void save(const QString& key, const QString& password, QObject* context, std::function<void(bool stored)> done);
// `done(password, found)`; found is false when there is no keyring or no entry.
void read(const QString& key, QObject* context, std::function<void(const QString& password, bool found)> done);
void forget(const QString& key);

} // namespace serverpassword
