#include "data/db/scan_cache_limit.h"

#include <QByteArray>
#include <sqlite3.h>

namespace vantel {

namespace catalogue {

namespace {

// About a hundred pages: enough for the pass's own b-tree path, far below the pages it reads.
constexpr qint64 kScanCacheKiB = 512;

// Through the C API, quietly: should a pragma fail, the pass only runs with the cache as it was.
std::optional<qint64> cacheSize(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    std::optional<qint64> size;
    if (sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        size = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return size;
}

void setCacheSize(sqlite3* db, qint64 size)
{
    const QByteArray sql = "PRAGMA cache_size = " + QByteArray::number(size);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

} // namespace

ScanCacheLimit::ScanCacheLimit(sqlite3* db)
    : _db(db)
    , _size(cacheSize(db))
{
    // A smaller size lets go of the pages above it at once.
    if (_size && (*_size < 0 ? -*_size : *_size * 4) > kScanCacheKiB)
        setCacheSize(db, -kScanCacheKiB);
    else
        _size.reset();
}

ScanCacheLimit::~ScanCacheLimit()
{
    if (_size)
        setCacheSize(_db, *_size);
}

} // namespace catalogue

} // namespace vantel
