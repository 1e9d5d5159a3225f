#pragma once
// State behind DatabaseHelper, shared by the .cpp files that implement its members
// (opening, catalogue, invoices and maintenance, import). Not for use outside src/data.
#include "data/catalogue_listing.h"
#include "data/database_helper.h"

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
    void closeConnection();
    // Successful openings since start (or since the last closeForTests()).
    std::atomic<int> openCount{0};
    // Where the import reads the shipped catalogue from; tests point it at a fixture file.
    static QString defaultCsvAssetPath() { return QStringLiteral(":/assets/druglist.csv"); }
    QString csvAssetPath = defaultCsvAssetPath();
};
