#pragma once
// The shared database's password in the system keyring (Secret Service on Linux, the Credential
// Manager on Windows), never in the preferences or a log. Where no keyring answers, nothing is
// stored: the password is asked again at the next start.
#include <QObject>
#include <QString>
#include <functional>

namespace vantel {

namespace serverpassword {

// The keyring entry for one server and user ("user@host:port/database").
QString keyFor(const QString& user, const QString& host, int port, const QString& database);

// `done(stored)` on the calling thread once the keyring answered; false: no keyring, or it refused.
void save(const QString& key, const QString& password, QObject* context, std::function<void(bool stored)> done);
// What a keyring read found.
enum class Lookup {
    Found,
    NoEntry,   // a keyring answered and holds nothing for the key
    NoKeyring, // none answered, or it refused (locked and not opened)
};
// `done(password, lookup)` on the calling thread; the password is empty unless found.
void read(const QString& key, QObject* context, std::function<void(const QString& password, Lookup lookup)> done);
void forget(const QString& key);

} // namespace serverpassword

} // namespace vantel
