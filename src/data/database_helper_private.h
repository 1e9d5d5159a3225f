#pragma once
// State behind DatabaseHelper, shared by the .cpp files that implement its members
// (opening, catalogue, invoices and maintenance, backups). Not for use outside src/data.
#include "data/database_helper.h"
#include "data/db/db_context.h"
#include "data/search/catalogue_listing.h"
#include "data/shared/shared_store.h"

#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace vantel {

struct DatabaseHelper::Private
{
    // The facade as the rooms see it on the database thread.
    class Context : public DbContext
    {
    public:
        explicit Context(DatabaseHelper& helper)
            : _helper(helper)
        {
        }
        void noteTableReplaced(const QString& table) override { _helper.noteTableReplacedOnDbThread(table); }
        DbResult<QString> backupBeforeAction() override { return _helper.backupBeforeActionOnDbThread(); }
        void reopenAfterCommit(const char* reason) override { _helper.reopenAfterCommitOnDbThread(reason); }
        bool usesSharedDatabase() const override { return _helper.usesSharedDatabase(); }
        void queueWrite(std::function<DbStatus(sqlite3* db)> work, std::function<void(const DbStatus&)> done) override
        {
            // Through dbthread::run, as every operation: the idle work gives way to it.
            dbthread::run(_helper.pool(), [this, work = std::move(work), done = std::move(done)] {
                const DbResult<bool> written = _helper.runWriteOnDbThread<bool>([&work](sqlite3* db) {
                    const DbStatus status = work(db);
                    return status.ok() ? DbResult<bool>::of(true) : DbResult<bool>::fail(status.failure);
                });
                done(written.ok() ? DbStatus::done() : DbStatus::fail(written.failure));
            });
        }

    private:
        DatabaseHelper& _helper;
    };

    // One thread, never expiring: the thread that opened the connection is the one that uses it.
    QThreadPool pool;
    // The held connection and its catalogue listings, made and dropped together; touched only by
    // work running in `pool`.
    sqlite3* db = nullptr;
    std::unique_ptr<catalogue::CatalogueListing> listing;
    // With a shared database: its settings, and the store behind the in-memory mirror `db`.
    std::optional<shareddb::ServerSettings> server;
    shareddb::ChangeLogPruning pruning;
    std::unique_ptr<shareddb::SharedStore> shared;
    std::atomic<bool> sharedChosen{false};
    // The same choice for the UI thread, without the password.
    mutable QMutex chosenLock;
    std::optional<shareddb::ServerSettings> chosen;
    QFuture<QString> pendingPassword;
    void closeConnection();
    // Queues the listings' buildAhead() behind every operation waiting for the database thread,
    // one part per task, for the listing open now; `yields`: how often it gave way so far.
    void buildAheadWhenIdle(int yields = 0);
    // Successful openings since the start.
    std::atomic<int> openCount{0};
    // Where the import reads the catalogue from (setCatalogueSource); touched only in `pool`.
    QString catalogueSource = DatabaseHelper::shippedCatalogue();
    std::unique_ptr<Context> context;
};

} // namespace vantel
