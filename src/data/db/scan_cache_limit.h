#pragma once
// Keeps a connection's page cache small while one pass reads a whole catalogue table into memory
// (the folded rows, the descriptions of the uses listing). Such a pass reads every page once; with
// the connection's own cache (64 MiB) it would fill it with pages no search asks for again, and
// the process would hold them. The cache's size is put back when the pass is over. Database
// thread only.
#include <QtGlobal>
#include <optional>

struct sqlite3;

namespace vantel {

namespace catalogue {

class ScanCacheLimit
{
public:
    explicit ScanCacheLimit(sqlite3* db);
    ~ScanCacheLimit();
    ScanCacheLimit(const ScanCacheLimit&) = delete;
    ScanCacheLimit& operator=(const ScanCacheLimit&) = delete;

private:
    sqlite3* _db;
    std::optional<qint64> _size;
};

} // namespace catalogue

} // namespace vantel
