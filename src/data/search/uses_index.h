#pragma once
// The medicines-by-use listing without scanning the catalogue at every call: the descriptions of
// both catalogue tables kept in memory, each distinct text once, and every row with a description
// in listing order (sold_times highest first, NULL last, druglist before custom_druglist, then
// id). A search looks through the distinct texts, then walks the rows in order and keeps those
// whose text matched: the keys of `description LIKE '%term%'` in listing order.
//
// Nothing is added to the file: the rows this connection wrote are read again (own_row_changes.h),
// and the memory is read anew whenever the file may have changed otherwise (the same signs as the
// folded rows: PRAGMA data_version for another connection, schema_version for a table made anew),
// so every program that writes the file keeps the listing right. Database thread only.
#include "data/db/db_result.h"
#include "data/search/catalogue_keys.h"
#include "data/search/own_row_changes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

struct sqlite3;

namespace catalogue {

class UsesIndex
{
public:
    // Brings the descriptions up to date: reads again only the rows this connection wrote since
    // the last call when `own` can tell them, otherwise everything.
    DbStatus refresh(sqlite3* db, const OwnRowChanges& own);
    // Whether keys() answers `term` exactly as `description LIKE '%term%'` does on a SQLite whose
    // LIKE folds only A–Z: not for a LIKE wildcard or a NUL typed in the term, nor for the
    // characters SQLite reads as U+FFFD, nor while a stored description is not valid UTF-8 (SQLite
    // then compares characters the bytes do not show). Call refresh first.
    bool answers(const QString& term) const;
    // The keys of the rows whose description contains `term` (A–Z in any case), in listing order.
    QList<TableKey> keys(const QString& term) const;
    // How the descriptions were followed; `kept` counts the texts.
    MemoryStatistics statistics() const { return {_reads, _updates, qsizetype(_texts.size())}; }

private:
    struct Row
    {
        qint64 id;
        quint32 text; // index into _texts
        quint32 table;
    };
    DbStatus _readAll(sqlite3* db);
    DbStatus _update(sqlite3* db, const std::vector<TableKey>& written);
    QString _descriptionsSql(int table) const;

    std::vector<Row> _rows;         // listing order
    std::vector<QByteArray> _texts; // descriptions, A–Z lowered, cut at a NUL; distinct when read whole
    // Texts added by updates since the whole read (never shared, possibly no longer referred to).
    size_t _added = 0;
    bool _allValidUtf8 = true;
    // Whether this SQLite's LIKE reads a BLOB as text (built without SQLITE_LIKE_DOESNT_MATCH_BLOBS);
    // asked once.
    std::optional<bool> _likeMatchesBlobs;
    OwnRowChanges::Mark _seen;
    int _reads = 0;
    int _updates = 0;
};

} // namespace catalogue
