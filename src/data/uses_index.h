#pragma once
// The medicines-by-use listing without scanning the catalogue at every call: the descriptions of
// both catalogue tables kept in memory, each distinct text once, and every row with a description
// in listing order (sold_times highest first, NULL last, druglist before custom_druglist, then
// id). A search looks through the distinct texts, then walks the rows in order and keeps those
// whose text matched: the keys of `description LIKE '%term%'` in listing order.
//
// Nothing is added to the file: the memory is read anew whenever the file may have changed (the
// same signs as the folded rows: PRAGMA data_version for another connection, schema_version for a
// table made anew, this connection's change count for its own writes), so every program that
// writes the file, this one's write paths included, keeps the listing right without a hook.
// Database thread only.
#include "data/catalogue_keys.h"
#include "data/db_result.h"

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
    // Reads the descriptions anew when the file may have changed since the last call.
    DbStatus refresh(sqlite3* db);
    // Whether keys() answers `term` exactly as `description LIKE '%term%'` does on a SQLite whose
    // LIKE folds only A–Z: not for a LIKE wildcard or a NUL typed in the term, nor for the
    // characters SQLite reads as U+FFFD, nor while a stored description is not valid UTF-8 (SQLite
    // then compares characters the bytes do not show). Call refresh first.
    bool answers(const QString& term) const;
    // The keys of the rows whose description contains `term` (A–Z in any case), in listing order.
    QList<TableKey> keys(const QString& term) const;
    // This connection wrote rows outside the catalogue tables (an invoice): what was read stays
    // right.
    void keepAcrossOwnWrite(qint64 changesBefore, qint64 changesAfter)
    {
        if (_changes == changesBefore)
            _changes = changesAfter;
    }
    // Tests: how many times the descriptions were read, and how many distinct texts are kept.
    int readsForTests() const { return _reads; }
    qsizetype textsForTests() const { return qsizetype(_texts.size()); }

private:
    struct Row
    {
        qint64 id;
        quint32 text; // index into _texts
        quint32 table;
    };
    std::vector<Row> _rows;         // listing order
    std::vector<QByteArray> _texts; // distinct descriptions, A–Z lowered, cut at a NUL
    bool _allValidUtf8 = true;
    // Whether this SQLite's LIKE reads a BLOB as text (built without SQLITE_LIKE_DOESNT_MATCH_BLOBS);
    // asked once.
    std::optional<bool> _likeMatchesBlobs;
    qint64 _changes = -1;
    qint64 _dataVersion = -1;
    qint64 _schemaVersion = -1;
    int _reads = 0;
};

} // namespace catalogue
