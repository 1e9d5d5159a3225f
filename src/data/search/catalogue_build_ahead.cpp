// CatalogueListing::buildAhead: the catalogue index built while the database thread is idle,
// right after the connection opens, instead of by the first search that needs it.
#include "data/search/catalogue_listing.h"

#include "data/db/statement.h"

#include <QFileInfo>
#include <functional>
#include <sqlite3.h>

namespace vantel {

namespace catalogue {

namespace {

// Below this many rows the first search builds everything in a few milliseconds.
constexpr qint64 kBuildAheadRows = 10000;
// A file this small holds fewer rows than that: told without reading it, so that idle work
// adds no reads of its own between the operations on a small file.
constexpr qint64 kBuildAheadFileBytes = 1 << 20;

bool smallFile(sqlite3* db)
{
    const char* file = sqlite3_db_filename(db, "main");
    return file && *file && QFileInfo(QString::fromUtf8(file)).size() < kBuildAheadFileBytes;
}

// The largest ids of both tables: at least their rows, found from the ends of two indexes.
qint64 rowsBound(sqlite3* db)
{
    const DbResult<qint64> bound =
        queryInt(db, QStringLiteral("SELECT coalesce((SELECT max(rowid) FROM druglist), 0) + "
                                    "coalesce((SELECT max(rowid) FROM custom_druglist), 0)"));
    return bound.ok() ? bound.value : 0;
}

// One snapshot for the reads of one part, as the searches read them.
class Savepoint
{
public:
    explicit Savepoint(sqlite3* db)
        : _db(db)
    {
        Statement begin(db, QStringLiteral("SAVEPOINT catalogue_ahead"), Statement::kept);
        _open = begin.exec();
    }
    ~Savepoint()
    {
        if (_open) {
            Statement release(_db, QStringLiteral("RELEASE catalogue_ahead"), Statement::kept);
            release.exec();
        }
    }
    bool isOpen() const { return _open; }

private:
    sqlite3* _db;
    bool _open = false;
};

// While it is installed, SQLite stops the running statement (SQLITE_INTERRUPT) once `giveWay`
// holds, checked every thousand virtual machine instructions.
class GiveWay
{
public:
    GiveWay(sqlite3* db, const std::function<bool()>& giveWay)
        : _db(db)
        , _giveWay(giveWay)
    {
        sqlite3_progress_handler(db, 1000, &GiveWay::check, this);
    }
    ~GiveWay() { sqlite3_progress_handler(_db, 0, nullptr, nullptr); }
    bool gaveWay() const { return _gaveWay; }

private:
    static int check(void* self)
    {
        auto* me = static_cast<GiveWay*>(self);
        me->_gaveWay = me->_gaveWay || me->_giveWay();
        return me->_gaveWay ? 1 : 0;
    }
    sqlite3* _db;
    const std::function<bool()>& _giveWay;
    bool _gaveWay = false;
};

} // namespace

CatalogueListing::Ahead CatalogueListing::buildAhead(const std::function<bool()>& giveWay)
{
    // Inside a transaction of someone else (never the case between operations) nothing is read.
    if (!sqlite3_get_autocommit(_db))
        return Ahead::Done;
    const int part = _aheadPart++;
    if (part == 0) {
        if (smallFile(_db) || rowsBound(_db) < kBuildAheadRows)
            return Ahead::Done;
        _foldsOnlyAsciiLetters();
        return Ahead::More;
    }
    if (part > 1 || !_foldsOnlyAsciiLetters())
        return Ahead::Done;
    const Savepoint snapshot(_db);
    if (!snapshot.isOpen())
        return Ahead::Done;
    const GiveWay yielding(_db, giveWay);
    const DbStatus built = _index.refresh(_db, _own);
    // A build that gave way left the index to be read whole at its next use: by that use, or by
    // this part again once the thread is idle.
    if (!built.ok() && yielding.gaveWay()) {
        _aheadPart = part;
        return Ahead::GaveWay;
    }
    return Ahead::Done;
}

} // namespace catalogue

} // namespace vantel
