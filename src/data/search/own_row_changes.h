#pragma once
// The catalogue rows this connection wrote, so that what is kept in memory about the catalogue
// (the folded rows, the descriptions of the uses listing) follows one price edit or one added
// medicine by reading those rows again instead of both tables whole.
//
// SQLite's update hook tells every row that a statement of this connection inserts, updates or
// deletes, but not all of them: not the rows of a `DELETE FROM t` without WHERE (the truncate
// optimisation), nor those of a WITHOUT ROWID table, nor those of a table dropped and made anew.
// So the rows it told are trusted only when they account for every change SQLite counted
// (sqlite3_total_changes64) and neither PRAGMA data_version (another connection committed) nor
// schema_version moved, and when they are not a good part of the tables; anything else asks for
// the whole read. The rows are read again as they stand, never taken from the hook, so a
// rolled-back write leaves nothing wrong behind. One thing the hook cannot tell: an UPDATE that
// gives a row another id names only the new id. This program's writes never move an id (an edit
// sets the id it looks for), and another program's write is read whole anyway. Nothing is added
// to the file. Database thread only.
#include "data/db/db_result.h"
#include "data/search/catalogue_keys.h"

#include <QtGlobal>
#include <optional>
#include <vector>

struct sqlite3;

namespace vantel {

namespace catalogue {

class OwnRowChanges
{
public:
    // Puts the hook on `db` (a connection has one update hook: this class owns it).
    explicit OwnRowChanges(sqlite3* db);
    // Takes the hook off, unless another OwnRowChanges has put its own on since.
    ~OwnRowChanges();
    OwnRowChanges(const OwnRowChanges&) = delete;
    OwnRowChanges& operator=(const OwnRowChanges&) = delete;

    // One moment of the connection, as the keepers of catalogue memory remember it.
    struct Mark
    {
        qint64 changes = -1;
        qint64 dataVersion = -1;
        qint64 schemaVersion = -1;
        quint64 told = 0; // rows the hook had told, any table
        bool operator==(const Mark&) const = default;
    };
    DbResult<Mark> now() const;
    // The catalogue rows written between `since` and `now`, each once; none when nothing was
    // written. Empty optional when they cannot be told exactly, or when they are a good part of
    // the tables: read everything again.
    std::optional<std::vector<TableKey>> changedBetween(const Mark& since, const Mark& now) const;

private:
    static void told(void* self, int op, const char* database, const char* table, qint64 rowid);

    sqlite3* _db;
    quint64 _told = 0;
    // The catalogue rows told, with the count of rows told before each.
    struct Told
    {
        quint64 at;
        TableKey key;
    };
    std::vector<Told> _log;
    // The log forgets what lies before this count when it grows long; a keeper that remembers
    // an earlier moment reads everything again.
    quint64 _forgottenBefore = 0;
    // Whether `id` is the rowid in both tables (the hook tells rowids), as of this schema_version.
    mutable qint64 _checkedSchema = -1;
    mutable bool _idIsRowid = false;
};

// How one keeper of catalogue memory (the folded rows, the descriptions of the uses) has followed
// the tables: how often it read them whole, how often only the rows this connection wrote, and how
// many values it keeps now.
struct MemoryStatistics
{
    int wholeReads = 0;
    int updates = 0;
    qsizetype kept = 0;
};

} // namespace catalogue

} // namespace vantel
