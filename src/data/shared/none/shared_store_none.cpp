// A build without PostgreSQL's client library: no shared database.
#include "data/shared/shared_store.h"

namespace vantel {

namespace shareddb {

std::unique_ptr<SharedStore> SharedStore::create(const ServerSettings&, const ChangeLogPruning&) { return nullptr; }

bool SharedStore::available() { return false; }

DbResult<QString> testConnection(const ServerSettings&)
{
    return DbResult<QString>::fail(SharedStore::unavailableSentence());
}

Login tryLogin(const ServerSettings& settings, DbFailure* failure)
{
    if (failure)
        *failure = testConnection(settings).failure();
    return Login::Failed;
}

} // namespace shareddb

} // namespace vantel
