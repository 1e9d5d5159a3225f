#pragma once
// The keyring as the start-up's password prompt sees it: the system's (server_password.h) in the
// program; tests hand in one of their own (none at all, an empty one, one that holds a password).
#include "services/server_password.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace vantel {

class ServerKeyring
{
public:
    virtual ~ServerKeyring() = default;
    // As serverpassword::read and serverpassword::save.
    virtual void read(const QString& key, QObject* context,
                      std::function<void(const QString& password, serverpassword::Lookup lookup)> done) = 0;
    virtual void save(const QString& key, const QString& password, QObject* context,
                      std::function<void(bool stored)> done) = 0;

    // The system keyring.
    static std::shared_ptr<ServerKeyring> system();
};

} // namespace vantel
