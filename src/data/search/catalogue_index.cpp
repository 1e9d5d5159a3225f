// CatalogueIndex: the answers. Reading the tables into it: catalogue_index_build.cpp.
#include "data/search/catalogue_index.h"

#include "data/db/statement.h"
#include "data/search/catalogue_index_keys.h"
#include "util/text/arabic_fold.h"

#include <QByteArrayMatcher>
#include <algorithm>
#include <bit>
#include <iterator>
#include <sqlite3.h>

namespace vantel {

namespace catalogue {

namespace {

// The rows of one list of positions, read in step with a pass that goes up through the positions.
class SortedPositions
{
public:
    explicit SortedPositions(const std::vector<quint32>& positions)
        : _positions(positions)
    {
    }
    bool contains(quint32 position)
    {
        while (_at < _positions.size() && _positions[_at] < position)
            ++_at;
        return _at < _positions.size() && _positions[_at] == position;
    }

private:
    const std::vector<quint32>& _positions;
    size_t _at = 0;
};

// A row's whole names, read by key when their first 8 bytes cannot decide.
class WholeNames
{
public:
    explicit WholeNames(sqlite3* db)
        : _db(db)
    {
    }
    bool read(const TableKey& key)
    {
        std::optional<Statement>& st = _read[key.table];
        if (!st) {
            st.emplace(_db,
                       key.table == 0 ? QStringLiteral("SELECT name, arabic FROM druglist WHERE id = ?")
                                      : QStringLiteral("SELECT name, arabic FROM custom_druglist WHERE id = ?"),
                       Statement::kept);
        } else {
            st->reset();
        }
        st->bind(1, key.id);
        _last = key.table;
        _found = st->step();
        if (!st->ok())
            _failure = st->failure();
        return st->ok();
    }
    const DbFailure& failure() const { return _failure; }
    // The column as LIKE reads it; nothing for NULL (which never matches), and for a BLOB unless
    // `blobs` (this SQLite's LIKE reads a BLOB's bytes as text).
    std::optional<QByteArrayView> text(int column, bool blobs) const
    {
        if (!_found)
            return std::nullopt;
        sqlite3_stmt* h = _statement()->handle();
        const int type = sqlite3_column_type(h, column);
        if (type == SQLITE_NULL || (type == SQLITE_BLOB && !blobs))
            return std::nullopt;
        return likeText(h, column);
    }
    bool isText(int column) const
    {
        return _found && sqlite3_column_type(_statement()->handle(), column) == SQLITE_TEXT;
    }

private:
    const Statement* _statement() const { return &*_read[_last]; }
    sqlite3* _db;
    std::optional<Statement> _read[2];
    int _last = 0;
    bool _found = false;
    DbFailure _failure;
};

bool typedTextAnswerable(const QString& text)
{
    if (QString::fromUtf8(text.toUtf8()) != text)
        return false; // a lone surrogate: its bytes would not say what SQLite reads
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // SQLite reads U+FFFE and U+FFFF as U+FFFD, so these three match each other there.
        if (u == u'%' || u == u'_' || u == 0 || u >= 0xFFFD)
            return false;
    }
    return true;
}

// What a name's first 8 bytes say about a pattern; Maybe asks for the whole name.
enum class Says { No, Yes, Maybe };

Says says(quint64 key, const KeyPattern& p)
{
    if (!p.longer)
        return (key & p.mask) == p.head ? Says::Yes : Says::No;
    return key == p.head ? Says::Maybe : Says::No;
}

bool any(Says a, Says b) { return a == Says::Yes || b == Says::Yes; }
bool maybe(Says a, Says b) { return a == Says::Maybe || b == Says::Maybe; }

// The folded comparison of one whole stored name: its folded form starts with the folded text.
bool foldedStartsWith(QByteArrayView stored, const QString& folded, const KeyPattern& likeFolded)
{
    if (!arabicfold::utf8FoldsBeyondAsciiCase(stored.data(), int(stored.size())))
        return likePrefixBytes(stored, likeFolded.bytes);
    return arabicfold::foldText(QString::fromUtf8(stored)).startsWith(folded);
}

} // namespace

bool CatalogueIndex::answers(const SearchTerms& terms, NameForm form) const
{
    return _namesComparable && (form == NameForm::AsTyped || !_blobNames) && typedTextAnswerable(terms.trimmed) &&
           typedTextAnswerable(terms.lowerPrefix.chopped(1));
}

bool CatalogueIndex::answersUses(const QString& term) const { return _textsValid && typedTextAnswerable(term); }

DbResult<std::vector<quint32>> CatalogueIndex::_barcodeRows(sqlite3* db, const QString& value)
{
    using R = DbResult<std::vector<quint32>>;
    std::vector<TableKey> keys;
    for (int table = 0; table < 2; ++table) {
        // The design's barcode index and the program's barcode2 index each find the value at once.
        Statement st(db,
                     table == 0 ? QStringLiteral("SELECT id FROM druglist WHERE barcode = ?1 UNION "
                                                 "SELECT id FROM druglist WHERE barcode2 = ?1")
                                : QStringLiteral("SELECT id FROM custom_druglist WHERE barcode = ?1 UNION "
                                                 "SELECT id FROM custom_druglist WHERE barcode2 = ?1"),
                     Statement::kept);
        st.bind(1, value);
        while (st.step())
            keys.push_back({table, st.int64(0)});
        if (!st.ok())
            return R::fail(st.failure());
    }
    std::optional<std::vector<quint32>> at = _positionsOf(std::move(keys));
    if (!at)
        return R::fail(QStringLiteral("catalogue index out of step"));
    return R::of(std::move(*at));
}

DbResult<CatalogueIndex::Found> CatalogueIndex::find(sqlite3* db, const SearchTerms& terms, NameForm form, bool folded,
                                                     qint64 enough)
{
    using R = DbResult<Found>;
    const KeyPattern name =
        KeyPattern::of((form == NameForm::Lowered ? terms.lowerPrefix.chopped(1) : terms.trimmed).toUtf8());
    const KeyPattern arabic = KeyPattern::of(terms.trimmed.toUtf8());
    DbResult<std::vector<quint32>> barcodes = _barcodeRows(db, terms.trimmed);
    if (!barcodes.ok())
        return R::fail(barcodes.failure);

    // The folded half: the typed text folded (arabic_fold.h), its barcode with the digits folded.
    const QString foldedText = folded && !_blobNames ? arabicfold::foldText(terms.trimmed) : QString();
    const bool folding = !foldedText.isEmpty();
    const KeyPattern foldedKey = KeyPattern::of(foldedText.toUtf8());
    std::vector<quint32> foldedBarcodes;
    if (folding) {
        const QString digits = arabicfold::foldDigits(terms.trimmed);
        if (digits == terms.trimmed) {
            foldedBarcodes = barcodes.value;
        } else {
            DbResult<std::vector<quint32>> found = _barcodeRows(db, digits);
            if (!found.ok())
                return R::fail(found.failure);
            foldedBarcodes = std::move(found.value);
        }
        std::vector<TableKey> foreign;
        for (const ForeignBarcode& b : _foreign) {
            if (b.folded == digits)
                foreign.push_back(b.key);
        }
        if (!foreign.empty()) {
            std::optional<std::vector<quint32>> at = _positionsOf(std::move(foreign));
            if (!at)
                return R::fail(QStringLiteral("catalogue index out of step"));
            foldedBarcodes.insert(foldedBarcodes.end(), at->begin(), at->end());
        }
        std::sort(foldedBarcodes.begin(), foldedBarcodes.end());
        foldedBarcodes.erase(std::unique(foldedBarcodes.begin(), foldedBarcodes.end()), foldedBarcodes.end());
    }

    const bool blobs = _likeReadsBlobs(db);
    Found found;
    WholeNames whole(db);
    const auto n = quint32(_rows.size());
    if (name.bytes.isEmpty()) {
        // A blank text: every name LIKE reads, and the empty barcodes.
        SortedPositions byBarcode(barcodes.value);
        for (quint32 i = 0; i < n; ++i) {
            if (_rows[i].named || _rows[i].arabicNamed || byBarcode.contains(i))
                found.design.push_back(i);
        }
        return R::of(std::move(found));
    }

    // Whether the whole names of row i match the design's condition (its first 8 bytes could not
    // tell), or the folded comparison.
    const auto wholeDesign = [&](quint32 i) -> DbResult<bool> {
        if (!whole.read(_key(i)))
            return DbResult<bool>::fail(whole.failure());
        const std::optional<QByteArrayView> n0 = whole.text(0, blobs);
        const std::optional<QByteArrayView> a0 = whole.text(1, blobs);
        return DbResult<bool>::of((n0 && likePrefixBytes(*n0, name.bytes)) ||
                                  (a0 && likePrefixBytes(*a0, arabic.bytes)));
    };
    const auto wholeFolded = [&](quint32 i, bool useArabic) -> DbResult<bool> {
        if (!whole.read(_key(i)))
            return DbResult<bool>::fail(whole.failure());
        const std::optional<QByteArrayView> n0 = whole.isText(0) ? whole.text(0, false) : std::nullopt;
        const std::optional<QByteArrayView> a0 = useArabic && whole.isText(1) ? whole.text(1, false) : std::nullopt;
        return DbResult<bool>::of((n0 && foldedStartsWith(*n0, foldedText, foldedKey)) ||
                                  (a0 && foldedStartsWith(*a0, foldedText, foldedKey)));
    };
    // A key equal to a longer text's first 8 bytes is a candidate; says() tells it apart.
    const quint64 nameMask = name.longer ? ~quint64(0) : name.mask;
    const quint64 arabicMask = arabic.longer ? ~quint64(0) : arabic.mask;
    const quint64 foldedMask = foldedKey.longer ? ~quint64(0) : foldedKey.mask;
    const quint64 foldedHead = foldedKey.head;
    SortedPositions byBarcode(barcodes.value);
    SortedPositions byFoldedBarcode(foldedBarcodes);
    SortedPositions special(_specials);
    size_t nextBarcode = 0;
    size_t nextFoldedBarcode = 0;
    size_t nextSpecial = 0;
    const auto mark = [](quint64& bits, const std::vector<quint32>& positions, size_t& next, quint32 base,
                         quint32 end) {
        for (; next < positions.size() && positions[next] < end; ++next)
            bits |= quint64(1) << (positions[next] - base);
    };
    // One pass over the names' first bytes, 64 rows at a time: a row that no key, barcode or
    // folded form can match is passed over on a few instructions; the others are decided one by one.
    for (quint32 base = 0; base < n; base += 64) {
        const quint32 end = std::min(n, base + 64);
        quint64 bits = 0;
        const Block& block = _blocks[base / 64];
        // Past `enough` rows found by folding alone, no page asks for more of them.
        const bool foldHere =
            folding && (enough < 0 || qint64(found.foldOnly.size()) < enough) && _blockMayHold(block, foldedKey);
        const bool mayHold = foldHere || _blockMayHold(block, name) || _blockMayHold(block, arabic);
        for (quint32 i = base; mayHold && i < end; ++i) {
            const quint64 nk = _names[i];
            const quint64 ak = _arabics[i];
            const bool hit = ((nk & nameMask) == name.head) | ((ak & arabicMask) == arabic.head) |
                             (foldHere & (((nk & foldedMask) == foldedHead) | ((ak & foldedMask) == foldedHead)));
            bits |= quint64(hit) << (i - base);
        }
        mark(bits, barcodes.value, nextBarcode, base, end);
        if (folding)
            mark(bits, foldedBarcodes, nextFoldedBarcode, base, end);
        // A name that folds beyond A–Z, where its folded form may match.
        for (; nextSpecial < _specials.size() && _specials[nextSpecial] < end; ++nextSpecial) {
            const quint32 i = _specials[nextSpecial];
            if (!foldHere || _rows[i].folded == kNoFold)
                continue;
            const FoldedKeys& keys = _folded[_rows[i].folded];
            if ((keys.name & foldedMask) == foldedHead || (keys.arabic & foldedMask) == foldedHead)
                bits |= quint64(1) << (i - base);
        }
        while (bits) {
            const quint32 i = base + quint32(std::countr_zero(bits));
            bits &= bits - 1;
            const Says nameSays = says(_names[i], name);
            const Says arabicSays = says(_arabics[i], arabic);
            bool design = byBarcode.contains(i) || any(nameSays, arabicSays);
            if (!design && maybe(nameSays, arabicSays)) {
                const DbResult<bool> matched = wholeDesign(i);
                if (!matched.ok())
                    return R::fail(matched.failure);
                design = matched.value;
            }
            if (design) {
                found.design.push_back(i);
                if (enough >= 0 && qint64(found.design.size()) >= enough)
                    return R::of(std::move(found));
                continue;
            }
            if (!folding || (enough >= 0 && qint64(found.foldOnly.size()) >= enough))
                continue;
            if (byFoldedBarcode.contains(i)) {
                found.foldOnly.push_back(i);
                continue;
            }
            // A name that folds beyond A–Z compares by its folded keys, an Arabic name stored as a
            // BLOB not at all; any other name's LIKE bytes are its folded ones.
            const Row& r = _rows[i];
            const bool isSpecial = special.contains(i);
            const bool useArabic = !r.arabicBlob;
            const quint64 nameKey = isSpecial && r.nameFolds ? _folded[r.folded].name : _names[i];
            const quint64 arabicKey = isSpecial && r.arabicFolds ? _folded[r.folded].arabic : _arabics[i];
            const Says a = says(nameKey, foldedKey);
            const Says b = useArabic ? says(arabicKey, foldedKey) : Says::No;
            bool foldOnly = any(a, b);
            if (!foldOnly && maybe(a, b)) {
                const DbResult<bool> matched = wholeFolded(i, useArabic);
                if (!matched.ok())
                    return R::fail(matched.failure);
                foldOnly = matched.value;
            }
            if (foldOnly)
                found.foldOnly.push_back(i);
        }
    }
    return R::of(std::move(found));
}

std::vector<quint32> CatalogueIndex::uses(const QString& term) const
{
    const QByteArray utf8 = term.toUtf8();
    const QByteArray wanted = lowerAscii(utf8);
    // Prepared once for the whole pass (Boyer-Moore), and portable where memmem is not.
    const QByteArrayMatcher matcher(wanted);
    std::vector<char> matched(_texts.size(), 0);
    bool anyText = false;
    for (size_t i = 0; i < _texts.size(); ++i) {
        if (wanted.isEmpty() || matcher.indexIn(_texts[i]) >= 0) {
            matched[i] = 1;
            anyText = true;
        }
    }
    std::vector<quint32> out;
    if (!anyText)
        return out;
    const auto n = quint32(_rows.size());
    for (quint32 i = 0; i < n; ++i) {
        if (_rows[i].text != kNone && matched[_rows[i].text])
            out.push_back(i);
    }
    return out;
}

QList<TableKey> CatalogueIndex::keysAt(const std::vector<quint32>& positions, qint64 limit, qint64 offset) const
{
    QList<TableKey> keys;
    const qint64 size = qint64(positions.size());
    for (qint64 i = std::max<qint64>(0, offset); i < size && qint64(keys.size()) < limit; ++i) {
        keys.append(_key(positions[size_t(i)]));
    }
    return keys;
}

QList<TableKey> CatalogueIndex::listing(qint64 limit, qint64 offset) const
{
    QList<TableKey> keys;
    const qint64 size = rows();
    for (qint64 i = std::max<qint64>(0, offset); i < size && qint64(keys.size()) < limit; ++i)
        keys.append(_key(quint32(i)));
    return keys;
}

std::optional<std::vector<quint32>> CatalogueIndex::_positionsOf(std::vector<TableKey> keys) const
{
    std::vector<quint32> out;
    if (keys.empty())
        return out;
    sortKeys(keys);
    // No table by id is kept (at 300,000 rows it would weigh as much as a column): a barcode finds
    // one row or a few, each placed by a search through the ids, many by one pass over them.
    const auto n = quint32(_rows.size());
    if (keys.size() <= 8) {
        for (const TableKey& key : keys) {
            size_t at = _ids.indexOf(key.id, 0);
            while (at < n && int(_rows[at].table) != key.table)
                at = _ids.indexOf(key.id, at + 1);
            if (at >= n)
                return std::nullopt;
            out.push_back(quint32(at));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    for (quint32 i = 0; i < n && out.size() < keys.size(); ++i) {
        if (std::binary_search(keys.begin(), keys.end(), _key(i), keyedBefore))
            out.push_back(i);
    }
    if (out.size() != keys.size())
        return std::nullopt;
    return out;
}

bool CatalogueIndex::_blockMayHold(const Block& block, const KeyPattern& pattern) const
{
    if (pattern.bytes.isEmpty())
        return true;
    if (pattern.bytes.size() == 1) {
        const quint32 first = quint32(pattern.head & 0xFF);
        return block.first[first / 64] & (quint64(1) << (first % 64));
    }
    const quint32 pair = pairBit(pattern.head);
    return block.pair[pair / 64] & (quint64(1) << (pair % 64));
}

bool CatalogueIndex::_likeReadsBlobs(sqlite3* db)
{
    if (!_likeMatchesBlobs) {
        const DbResult<qint64> blobs = queryInt(db, QStringLiteral("SELECT CAST('a' AS BLOB) LIKE 'a'"));
        _likeMatchesBlobs = blobs.ok() && blobs.value == 1;
    }
    return *_likeMatchesBlobs;
}

} // namespace catalogue

} // namespace vantel
