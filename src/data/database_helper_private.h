#pragma once
// State behind DatabaseHelper, shared by the .cpp files that implement its members
// (opening, catalogue, invoices and maintenance, import). Not for use outside src/data.
#include "data/catalogue_listing.h"
#include "data/database_helper.h"
#include "data/shared_store.h"

#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>

struct DatabaseHelper::Private
{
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
    // Successful openings since the start.
    std::atomic<int> openCount{0};
    // Where the import reads the catalogue from (setCatalogueSource); touched only in `pool`.
    QString catalogueSource = DatabaseHelper::shippedCatalogue();
};
