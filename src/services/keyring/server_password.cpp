/*
 * Keeps database passwords in the system keyring through QtKeychain, one entry per key under a
 * shared service name. Each operation starts a self-deleting job and returns at once; a save or
 * read reports later through its callback.
 */
#include "services/server_password.h"

#include <QPointer>
#include <qt6keychain/keychain.h>

namespace vantel {

namespace serverpassword {

namespace {

// Part of each entry's address: after a change, passwords already stored are no longer found.
const QString kService = QStringLiteral("Vantel Desktop shared database");

} // namespace

// User ali, host db, port 3306 and database shop give ali@db:3306/shop; changing one part selects
// another entry.
QString keyFor(const QString& user, const QString& host, int port, const QString& database)
{
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

void save(const QString& key, const QString& password, QObject* context, std::function<void(bool)> done)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(true);
    // Never a file in the clear when the keyring is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(password);
    // Tied to context: if that is destroyed before the job ends, done is never called.
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job* finished) {
        done(finished->error() == QKeychain::NoError);
    });
    job->start();
}

void read(const QString& key, QObject* context, std::function<void(const QString&, Lookup)> done)
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job* finished) {
        const auto* reader = static_cast<QKeychain::ReadPasswordJob*>(finished);
        switch (reader->error()) {
        case QKeychain::NoError:
            done(reader->textData(), Lookup::Found);
            return;
        case QKeychain::EntryNotFound:
            done(QString(), Lookup::NoEntry);
            return;
        // Denied access lands here too, so NoKeyring does not prove the keyring absent.
        default:
            done(QString(), Lookup::NoKeyring);
            return;
        }
    });
    job->start();
}

// Nothing listens for the job's end, so the caller learns no outcome.
void forget(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
}

} // namespace serverpassword

} // namespace vantel
