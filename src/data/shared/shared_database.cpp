#include "data/shared/shared_database.h"

#include "data/database_helper.h"

namespace shareddb {

QFuture<DbResult<MoveReport>> moveDesktopData(const ServerSettings& server, bool mergeInvoices)
{
    DatabaseHelper& helper = DatabaseHelper::instance();
    const bool alreadyShared = helper.usesSharedDatabase();
    // On the database thread with the desktop file's own connection, so no write of this counter
    // slips in between the copy and the switch.
    return helper.withDatabase<MoveReport>([server, mergeInvoices, alreadyShared](sqlite3* db) -> DbResult<MoveReport> {
        if (alreadyShared)
            return DbResult<MoveReport>::fail(QStringLiteral("نقطة البيع تعمل على الخادم بالفعل."));
        std::unique_ptr<SharedStore> store = SharedStore::create(server);
        if (!store)
            return DbResult<MoveReport>::fail(QStringLiteral("هذه النسخة من البرنامج لا تدعم قاعدة البيانات المشتركة"));
        return store->adopt(db, mergeInvoices);
    });
}

QFuture<DbStatus> checkServer()
{
    return DatabaseHelper::instance()
        .withDatabase<bool>([](sqlite3*) { return DbResult<bool>::of(true); })
        .then([](const DbResult<bool>& reached) {
            return reached.ok() ? DbStatus::done() : DbStatus::fail(reached.failure());
        });
}

} // namespace shareddb
