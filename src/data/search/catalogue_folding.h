#pragma once
// The folded half of a catalogue search: rows that the search condition misses but that match
// once the typed text and the stored name, Arabic name and barcodes are folded (arabic_fold.h).
//
// No folded keys are stored in the file, so it stays exactly the design's and every program that
// writes it (this one's write paths, the sqlite3 shell, another copy of this program) keeps the
// folded matching right without any help. Most stored values fold to what SQLite's LIKE already
// compares (plain letters, A–Z in any case): for those, `LIKE folded-text%` on the existing
// indexes is the folded comparison. Only the rows holding something that folds further (a hamza
// seat, ة, ى, tashkeel, an Arabic-Indic digit, É…) are kept in memory with their folded forms;
// that memory follows this connection's own row writes (own_row_changes.h: the written rows are
// read again) and is read anew whenever the file may have changed otherwise. Database thread only.
#include "data/db/db_result.h"
#include "data/search/catalogue_keys.h"
#include "data/search/catalogue_request.h"
#include "data/search/own_row_changes.h"

#include <QString>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace catalogue {

// The typed text in its folded forms, and whether folding applies at all (not to an empty
// folded text, nor to a text with LIKE wildcards, which keeps the design's meaning).
struct FoldedTerms
{
    bool active = false;
    // The search terms in folded form: name and Arabic prefix the folded text, barcodes the
    // text with its digits folded. Run through the existing finders they find the rows whose
    // stored values fold only as LIKE does.
    SearchTerms like;
    QString folded;
    QString barcode;
    // True when `like` finds exactly the rows of the design's condition (the text holds nothing
    // that folds beyond the case of A–Z): the usual case while typing plain letters.
    bool sameAsTyped = false;
    static FoldedTerms from(const SearchTerms& terms);
};

// The stored values that fold beyond the case of A–Z, of both catalogue tables, with their
// folded forms, sorted for prefix and exact lookups.
class FoldedRows
{
public:
    // Brings the rows up to date: reads again only the rows this connection wrote since the last
    // call when `own` can tell them, otherwise everything.
    DbStatus refresh(sqlite3* db, const OwnRowChanges& own);
    // The rows that match folded but that `terms.like` does not find: together with
    // `terms.like`'s own matches, every folded match, each once. Call refresh first.
    DbResult<std::vector<RowKey>> foldOnlyMatches(sqlite3* db, const FoldedTerms& terms) const;
    // How the rows were followed; `kept` counts the stored values.
    MemoryStatistics statistics() const { return {_reads, _updates, qsizetype(_texts.size() + _barcodes.size())}; }

private:
    // A name or Arabic name: folded, its row, and where its first character that folds beyond
    // the case of A–Z stands (before it the stored and folded texts agree).
    struct Text
    {
        QString folded;
        quint32 row;
        qint32 foldsAt;
    };
    using Barcode = std::pair<QString, quint32>;
    DbStatus _readAll(sqlite3* db);
    DbStatus _update(sqlite3* db, const std::vector<TableKey>& written);
    // Keeps the row `st` stands on (id, sold_times, name, arabic, barcode, barcode2) when one of
    // its values folds, its texts and barcodes added to the given lists.
    void _add(sqlite3_stmt* st, int table, std::vector<Text>& texts, std::vector<Barcode>& barcodes);

    std::vector<RowKey> _rows; // rows of _free are no longer referred to
    std::vector<quint32> _free;
    std::vector<Text> _texts;
    std::vector<Barcode> _barcodes;
    // Where each kept row stands in _rows, by table and id; made at the first update.
    std::unordered_map<qint64, quint32> _rowOf[2];
    bool _indexed = false;
    OwnRowChanges::Mark _seen;
    int _reads = 0;
    int _updates = 0;
};

} // namespace catalogue
