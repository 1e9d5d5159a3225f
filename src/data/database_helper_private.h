#pragma once
// State behind DatabaseHelper, shared by the .cpp files that implement its members
// (opening, catalogue, invoices and maintenance, import). Not for use outside src/data.
#include "data/database_helper.h"
#include "data/search/catalogue_listing.h"
#include "data/shared/shared_store.h"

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
    std::unique_ptr<shareddb::SharedStore> shared;
    std::atomic<bool> sharedChosen{false};
    // The same choice for the UI thread, without the password.
    mutable QMutex chosenLock;
    std::optional<shareddb::ServerSettings> chosen;
    QFuture<QString> pendingPassword;
    void closeConnection();
    // Successful openings since start (or since the last closeForTests()).
    std::atomic<int> openCount{0};
    // Where the import reads the shipped catalogue from; tests point it at a fixture file.
    static QString defaultCsvAssetPath() { return QStringLiteral(":/assets/druglist.csv"); }
    QString csvAssetPath = defaultCsvAssetPath();
};
