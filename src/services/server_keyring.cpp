/*
 * Adapts the serverpassword functions to the replaceable keyring interface; the adapter holds no
 * state, so each call passes its key, context and callback straight on, and the result reaches the
 * caller through that callback.
 */
#include "services/server_keyring.h"

namespace vantel {

namespace {

class SystemKeyring : public ServerKeyring
{
public:
    void read(const QString& key, QObject* context,
              std::function<void(const QString&, serverpassword::Lookup)> done) override
    {
        serverpassword::read(key, context, std::move(done));
    }
    void save(const QString& key, const QString& password, QObject* context, std::function<void(bool)> done) override
    {
        serverpassword::save(key, password, context, std::move(done));
    }
};

} // namespace

std::shared_ptr<ServerKeyring> ServerKeyring::system() { return std::make_shared<SystemKeyring>(); }

} // namespace vantel
