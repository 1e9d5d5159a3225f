#pragma once
// The one in-memory index of the catalogue, per connection: every row of both catalogue tables in
// listing order, with what the searches compare. It answers the quick search, the management
// table's count and pages, the calculator's search and the medicines by use, each in one pass:
// request → index → the keys of the rows → the rows read by key.
//
// A row is kept in 32 bytes: its id and table, the first 8 bytes of its trade name and of its
// Arabic name as LIKE compares them (A–Z lowered, cut at a NUL), its description as an index into
// the distinct descriptions, and, for a name that folds beyond the case of A–Z (a hamza seat, ة,
// ى, tashkeel, É…), where its folded form's first 8 bytes are kept. A text typed longer than 8
// bytes is first matched on those 8 and then checked on the row's whole names, read by key: the
// whole names of 300,000 rows would not fit the program's memory, their first bytes do. The
// barcodes are compared by SQLite's own indexes, which find an exact value at once.
//
// Nothing is added to the file: the index follows this connection's own row writes (the rows
// they name are read again, own_row_changes.h) and is read whole whenever the file may have
// changed otherwise (another connection committed, a table was made anew), so every program that
// writes the file keeps the searches right. Database thread only.
#include "data/db/db_result.h"
#include "data/search/catalogue_index_keys.h"
#include "data/search/catalogue_keys.h"
#include "data/search/catalogue_request.h"
#include "data/search/own_row_changes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vantel {

namespace catalogue {

class CatalogueIndex
{
public:
    // Brings the index up to date: reads again only the rows this connection wrote since the last
    // call when `own` can tell them, otherwise everything.
    DbStatus refresh(sqlite3* db, const OwnRowChanges& own);

    // How a search compares the trade name: the quick search and the table lower-case the typed
    // text first (`LOWER(name) LIKE lower-case prefix`), the calculator does not (`name LIKE prefix`).
    // A name stored as a BLOB is text to LOWER() but may not be to LIKE: only the second is
    // answered while one is there, and never folded.
    enum class NameForm { Lowered, AsTyped };
    // Whether find() answers `terms` exactly as the design's condition does on a SQLite whose
    // LOWER and LIKE fold only A–Z: not for a LIKE wildcard, a NUL or a character SQLite reads as
    // U+FFFD in the text, nor while a stored name is a BLOB, a number or not valid UTF-8. A blank
    // text is the condition with empty prefixes (`LIKE '%'`, `barcode = ''`).
    bool answers(const SearchTerms& terms, NameForm form) const;
    // Whether uses() answers `term` exactly as `description LIKE '%term%'` does.
    bool answersUses(const QString& term) const;

    // The positions in listing order of the rows of the design's condition and, with `folded`,
    // of the rows only the folded comparison finds (arabic_fold.h), each list ascending. With
    // `enough` ≥ 0 the pass stops once the design's rows number that many, and keeps no more
    // folded rows than that: enough for a page that ends there, not for a count.
    struct Found
    {
        std::vector<quint32> design;
        std::vector<quint32> foldOnly;
    };
    DbResult<Found> find(sqlite3* db, const SearchTerms& terms, NameForm form, bool folded, qint64 enough = -1);
    // The positions of the rows whose description contains `term` (A–Z in any case), ascending.
    std::vector<quint32> uses(const QString& term) const;

    // The keys at `positions` (ascending) from `offset`, at most `limit` of them.
    QList<TableKey> keysAt(const std::vector<quint32>& positions, qint64 limit, qint64 offset) const;
    // The whole listing's keys from `offset`, at most `limit` of them.
    QList<TableKey> listing(qint64 limit, qint64 offset) const;
    qint64 rows() const { return qint64(_rows.size()); }

    // How the index followed the tables; `kept` counts its rows.
    MemoryStatistics statistics() const { return {_reads, _updates, qsizetype(_rows.size())}; }

private:
#pragma pack(push, 4)
    // A row in 8 bytes; its id and its names' first 8 bytes stand in _ids, _names and _arabics at
    // the same place, so that the pass of a search reads only the names.
    struct Row
    {
        quint32 text; // the description: index into _texts, or kNone
        quint32 table : 1;
        quint32 arabicBlob : 1; // an Arabic name stored as a BLOB (LIKE may read it, folding never)
        // Whether `LIKE '%'` holds for the trade name (not NULL) and the Arabic name (not NULL,
        // and read by LIKE): what a blank text counts.
        quint32 named : 1;
        quint32 arabicNamed : 1;
        quint32 nameBlob : 1;
        // Which names fold beyond A–Z: their folded keys stand in _folded[folded].
        quint32 nameFolds : 1;
        quint32 arabicFolds : 1;
        quint32 folded : 25;
    };
#pragma pack(pop)
    static_assert(sizeof(Row) == 8);
    // A row as read, with its names' first 8 bytes as LIKE compares them (A–Z lowered, zero after
    // the text's end).
    struct Read
    {
        qint64 id = 0;
        Row row{};
        quint64 name = 0;
        quint64 arabic = 0;
    };
    static constexpr quint32 kNone = 0xFFFFFFFFu;
    static constexpr quint32 kNoFold = (1u << 25) - 1;
    // The first 8 bytes of the folded forms of a row's names; 0 where a name folds only as LIKE does
    // (its LIKE bytes are its folded ones then).
    struct FoldedKeys
    {
        quint64 name = 0;
        quint64 arabic = 0;
    };
    // A barcode holding a digit foldDigits changes, with its folded form.
    struct ForeignBarcode
    {
        QString folded;
        TableKey key;
    };

    DbStatus _readAll(sqlite3* db);
    DbStatus _update(sqlite3* db, const std::vector<TableKey>& written);
    // The row of `key` read again where it stands; nothing when it has to move (or is new, or gone).
    std::optional<DbResult<bool>> _updateInPlace(sqlite3* db, const TableKey& key);
    // A row from a statement's columns id, name, arabic, barcode, barcode2 (and description).
    Read _row(sqlite3_stmt* st, int table, std::vector<ForeignBarcode>& foreign);
    // Whether the folded comparison of the row at `position` may differ from its LIKE bytes' (its
    // names fold beyond A–Z, or its Arabic name is a BLOB).
    bool _special(quint32 position) const { return _rows[position].folded != kNoFold || _rows[position].arabicBlob; }
    // The positions of the rows of `keys`, ascending (one pass over the ids); nothing when one of
    // them is not in the index.
    std::optional<std::vector<quint32>> _positionsOf(std::vector<TableKey> keys) const;
    // The positions of the rows whose barcode or barcode2 is `value`, ascending.
    DbResult<std::vector<quint32>> _barcodeRows(sqlite3* db, const QString& value);
    bool _likeReadsBlobs(sqlite3* db);

    // The ids of the rows, in 4 bytes each while every id fits, else in 8.
    class Ids
    {
    public:
        qint64 operator[](size_t i) const { return _wide ? _ids64[i] : qint64(_ids32[i]); }
        size_t size() const { return _wide ? _ids64.size() : _ids32.size(); }
        void clear();
        void reserve(size_t n);
        void resize(size_t n);
        void set(size_t i, qint64 id);
        void insert(size_t at, qint64 id);
        void push_back(qint64 id) { insert(size(), id); }
        // The first place from `from` on that holds `id`, or size().
        size_t indexOf(qint64 id, size_t from) const;

    private:
        static bool narrow(qint64 id) { return id >= 0 && id <= qint64(0xFFFFFFFF); }
        void _widen();
        bool _wide = false;
        std::vector<quint32> _ids32;
        std::vector<qint64> _ids64;
    };
    TableKey _key(quint32 position) const { return {int(_rows[position].table), _ids[position]}; }

    // Listing order, side by side.
    std::vector<Row> _rows;
    Ids _ids;
    std::vector<quint64> _names;
    std::vector<quint64> _arabics;
    std::vector<FoldedKeys> _folded;
    // The positions of the rows _special() holds for, ascending: their folded comparison is decided
    // apart. Placed again after every read.
    std::vector<quint32> _specials;
    void _placeSpecials();
    // What the names of 64 rows in a row start with: the first byte, and the first two bytes by a
    // hash, as bit sets. A pass skips a block that holds no name a search could match (a barcode
    // typed, a rare letter) on two bit tests.
    struct Block
    {
        quint64 first[4];
        quint64 pair[4];
    };
    std::vector<Block> _blocks;
    static quint32 pairBit(quint64 key) { return quint32(((key & 0xFF) * 31 + ((key >> 8) & 0xFF)) & 0xFF); }
    void _addKey(Block& block, quint64 key) const;
    void _addToBlock(quint32 position);
    void _placeBlocks();
    // Whether the block at `base` may hold a name that `pattern` matches.
    bool _blockMayHold(const Block& block, const KeyPattern& pattern) const;
    std::vector<QByteArray> _texts; // descriptions, A–Z lowered, cut at a NUL
    std::vector<ForeignBarcode> _foreign;
    // What keeps the index from answering a search, and the uses.
    bool _namesComparable = true;
    bool _blobNames = false;
    bool _textsValid = true;
    // Texts and folded keys added by updates since the whole read (possibly no longer referred to).
    size_t _added = 0;
    std::optional<bool> _likeMatchesBlobs;
    OwnRowChanges::Mark _seen;
    int _reads = 0;
    int _updates = 0;
};

} // namespace catalogue

} // namespace vantel
