// A build without the keyring library: nothing is stored, the password is asked at each start.
#include "services/server_password.h"

#include <QTimer>

namespace vantel {

namespace serverpassword {

QString keyFor(const QString& user, const QString& host, int port, const QString& database)
{
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

void save(const QString&, const QString&, QObject* context, std::function<void(bool)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
}

void read(const QString&, QObject* context, std::function<void(const QString&, Lookup)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] { done(QString(), Lookup::NoKeyring); });
}

void forget(const QString&) {}

} // namespace serverpassword

} // namespace vantel
