#include "data/search/catalogue_folding.h"

#include "data/db/scan_cache_limit.h"
#include "data/db/statement.h"
#include "util/text/arabic_fold.h"

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <unordered_set>

namespace catalogue {

namespace {

// Above this many candidates one pass over the folded terms' own matches is cheaper than a
// lookup per candidate.
constexpr size_t kCheckOneByOne = 500;

bool hasWildcard(const QString& text) { return text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_')); }

bool likeEqual(const QString& a, const QString& b) { return a.size() == b.size() && arabicfold::likePrefix(a, b); }

// The prefix of a LIKE pattern made by SearchTerms (the text before its final "%").
QStringView patternText(const QString& pattern) { return QStringView(pattern).chopped(1); }

// The UTF-8 bytes of a text column; empty for any other kind (numbers and NULL hold nothing to
// fold; a BLOB name keeps the listing on the design's statement anyway).
QByteArray textBytes(sqlite3_stmt* st, int column)
{
    if (sqlite3_column_type(st, column) != SQLITE_TEXT)
        return {};
    return QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                   sqlite3_column_bytes(st, column));
}

// Where the first character that folds beyond the case of A–Z stands, in UTF-16 units.
qint32 firstFoldingAt(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        if (arabicfold::foldsBeyondAsciiCase(QStringView(text).mid(i, c > 0xFFFF ? 2 : 1)))
            return qint32(i);
        if (c > 0xFFFF)
            ++i;
    }
    return qint32(text.size());
}

} // namespace

FoldedTerms FoldedTerms::from(const SearchTerms& terms)
{
    FoldedTerms f;
    f.folded = arabicfold::foldText(terms.trimmed);
    f.barcode = arabicfold::foldDigits(terms.trimmed);
    f.active = !f.folded.isEmpty() && !hasWildcard(terms.trimmed);
    f.like.trimmed = f.barcode;
    f.like.lowerPrefix = f.folded + QLatin1Char('%');
    f.like.prefix = f.like.lowerPrefix;
    f.sameAsTyped = likeEqual(f.folded, terms.trimmed) &&
                    likeEqual(f.folded, patternText(terms.lowerPrefix).toString()) && f.barcode == terms.trimmed;
    return f;
}

DbStatus FoldedRows::refresh(sqlite3* db, const OwnRowChanges& own)
{
    const DbResult<OwnRowChanges::Mark> now = own.now();
    if (!now.ok())
        return DbStatus::fail(now.failure());
    if (now.value == _seen)
        return DbStatus::done();
    const std::optional<std::vector<TableKey>> written = own.changedBetween(_seen, now.value);
    // Rows let go are not reused by far fewer updates; past half, a whole read tidies up.
    const bool updatable = written && _free.size() <= _rows.size() / 2 + 64;
    const DbStatus done = updatable ? _update(db, *written) : _readAll(db);
    _seen = done.ok() ? now.value : OwnRowChanges::Mark{};
    return done;
}

void FoldedRows::_add(sqlite3_stmt* h, int table, std::vector<Text>& texts, std::vector<Barcode>& barcodes)
{
    // Most values hold nothing to fold and are passed over on their bytes alone.
    const QByteArray name = textBytes(h, 2);
    const QByteArray arabic = textBytes(h, 3);
    const QByteArray barcode = textBytes(h, 4);
    const QByteArray barcode2 = textBytes(h, 5);
    const bool foldName = arabicfold::utf8FoldsBeyondAsciiCase(name.constData(), int(name.size()));
    const bool foldArabic = arabicfold::utf8FoldsBeyondAsciiCase(arabic.constData(), int(arabic.size()));
    const bool foldBarcode = arabicfold::utf8HasForeignDigits(barcode.constData(), int(barcode.size()));
    const bool foldBarcode2 = arabicfold::utf8HasForeignDigits(barcode2.constData(), int(barcode2.size()));
    if (!foldName && !foldArabic && !foldBarcode && !foldBarcode2)
        return;
    RowKey key{table, sqlite3_column_int64(h, 0), SortValue::fromColumn(h, 1)};
    quint32 row = 0;
    if (_free.empty()) {
        row = quint32(_rows.size());
        _rows.push_back(_kept(std::move(key)));
    } else {
        row = _free.back();
        _free.pop_back();
        _rows[row] = _kept(std::move(key));
    }
    if (_indexed)
        _rowOf[table][_rows[row].id] = row;
    for (const auto& [bytes, folds] : {std::pair{&name, foldName}, std::pair{&arabic, foldArabic}}) {
        if (!folds)
            continue;
        const QString text = QString::fromUtf8(*bytes);
        const QString folded = arabicfold::foldText(text);
        texts.push_back({quint32(_pool.size()), quint32(folded.size()), row, firstFoldingAt(text)});
        _pool += folded;
    }
    for (const auto& [bytes, folds] : {std::pair{&barcode, foldBarcode}, std::pair{&barcode2, foldBarcode2}}) {
        if (folds)
            barcodes.emplace_back(arabicfold::foldDigits(QString::fromUtf8(*bytes)), row);
    }
}

FoldedRows::Kept FoldedRows::_kept(RowKey key)
{
    Kept kept{key.id, 0, key.table, kNull};
    if (key.sold.kind == SortValue::Integer) {
        kept.sold = key.sold.integer;
        kept.other = kInteger;
    } else if (key.sold.kind != SortValue::Null) {
        // Few or none: a real, a text or a BLOB typed into sold_times. Let go at the next whole read.
        kept.other = qint32(_otherSold.size());
        _otherSold.push_back(std::move(key.sold));
    }
    return kept;
}

RowKey FoldedRows::_key(quint32 row) const
{
    const Kept& kept = _rows[row];
    RowKey key{kept.table, kept.id, {}};
    if (kept.other == kInteger) {
        key.sold.kind = SortValue::Integer;
        key.sold.integer = kept.sold;
    } else if (kept.other >= 0) {
        key.sold = _otherSold[size_t(kept.other)];
    }
    return key;
}

DbStatus FoldedRows::_readAll(sqlite3* db)
{
    const ScanCacheLimit cache(db);
    _rows.clear();
    _otherSold.clear();
    _free.clear();
    _texts.clear();
    _pool.clear();
    _barcodes.clear();
    _rowOf[0].clear();
    _rowOf[1].clear();
    _indexed = false;
    ++_reads;
    for (int table = 0; table < 2; ++table) {
        Statement st(db, QStringLiteral("SELECT id, sold_times, name, arabic, barcode, barcode2 FROM %1")
                             .arg(table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist")));
        while (st.step())
            _add(st.handle(), table, _texts, _barcodes);
        if (!st.ok())
            return DbStatus::fail(st.failure());
    }
    std::sort(_texts.begin(), _texts.end(), [this](const Text& a, const Text& b) { return _folded(a) < _folded(b); });
    std::sort(_barcodes.begin(), _barcodes.end());
    return DbStatus::done();
}

DbStatus FoldedRows::_update(sqlite3* db, const std::vector<TableKey>& written)
{
    if (written.empty())
        return DbStatus::done();
    ++_updates;
    if (!_indexed) {
        std::vector<char> unused(_rows.size(), 0);
        for (const quint32 row : _free)
            unused[row] = 1;
        for (quint32 row = 0; row < _rows.size(); ++row) {
            if (!unused[row])
                _rowOf[_rows[row].table][_rows[row].id] = row;
        }
        _indexed = true;
    }
    // The written rows' old entries go, whatever the rows hold now.
    std::vector<char> gone(_rows.size(), 0);
    bool anyGone = false;
    for (const TableKey& key : written) {
        const auto found = _rowOf[key.table].find(key.id);
        if (found == _rowOf[key.table].end())
            continue;
        gone[found->second] = 1;
        anyGone = true;
        _free.push_back(found->second);
        _rows[found->second] = Kept{};
        _rowOf[key.table].erase(found);
    }
    if (anyGone) {
        std::erase_if(_texts, [&gone](const Text& t) { return gone[t.row] != 0; });
        std::erase_if(_barcodes, [&gone](const Barcode& b) { return gone[b.second] != 0; });
    }
    // Then the rows as they stand now (a deleted or rolled-back row is simply not found).
    std::vector<Text> texts;
    std::vector<Barcode> barcodes;
    std::optional<Statement> read[2];
    for (const TableKey& key : written) {
        std::optional<Statement>& st = read[key.table];
        if (!st) {
            st.emplace(db, QStringLiteral("SELECT id, sold_times, name, arabic, barcode, barcode2 FROM %1 WHERE id = ?")
                               .arg(key.table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist")));
        } else {
            st->reset();
        }
        st->bind(1, key.id);
        if (st->step())
            _add(st->handle(), key.table, texts, barcodes);
        if (!st->ok())
            return DbStatus::fail(st->failure());
    }
    const auto byFolded = [this](const Text& a, const Text& b) { return _folded(a) < _folded(b); };
    std::sort(texts.begin(), texts.end(), byFolded);
    std::sort(barcodes.begin(), barcodes.end());
    const auto textsAt = std::ptrdiff_t(_texts.size());
    _texts.insert(_texts.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    std::inplace_merge(_texts.begin(), _texts.begin() + textsAt, _texts.end(), byFolded);
    const auto barcodesAt = std::ptrdiff_t(_barcodes.size());
    _barcodes.insert(_barcodes.end(), std::make_move_iterator(barcodes.begin()),
                     std::make_move_iterator(barcodes.end()));
    std::inplace_merge(_barcodes.begin(), _barcodes.begin() + barcodesAt, _barcodes.end());
    return DbStatus::done();
}

DbResult<std::vector<RowKey>> FoldedRows::foldOnlyMatches(sqlite3* db, const FoldedTerms& terms) const
{
    using R = DbResult<std::vector<RowKey>>;
    std::vector<quint32> candidates;
    if (!terms.active)
        return R::of({});
    // A stored text whose first folding character lies past the typed length matches the folded
    // text exactly when LIKE matches it: the folded terms find it already.
    const qsizetype typed = terms.folded.size();
    auto text = std::lower_bound(_texts.begin(), _texts.end(), terms.folded,
                                 [this](const Text& t, const QString& key) { return _folded(t) < key; });
    for (; text != _texts.end() && _folded(*text).startsWith(terms.folded); ++text) {
        if (text->foldsAt < typed)
            candidates.push_back(text->row);
    }
    const auto codes = std::equal_range(_barcodes.begin(), _barcodes.end(), std::pair{terms.barcode, quint32(0)},
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto code = codes.first; code != codes.second; ++code)
        candidates.push_back(code->second);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    // The value that matched folded never matches LIKE (it differs from the typed text where it
    // folds), but another column of the row may: such a row is the folded terms' own. Few
    // candidates are looked up one by one; many (a one-letter text) against all of the terms'
    // own matches at once.
    std::vector<RowKey> out;
    if (candidates.size() > kCheckOneByOne) {
        std::vector<RowKey> own;
        const DbResult<bool> done = collectMatches(db, terms.like, -1, own);
        if (!done.ok())
            return R::fail(done.failure());
        std::unordered_set<qint64> ids[2];
        for (const RowKey& k : own)
            ids[k.table].insert(k.id);
        for (const quint32 row : candidates) {
            if (ids[_rows[row].table].count(_rows[row].id) == 0)
                out.push_back(_key(row));
        }
        return R::of(std::move(out));
    }
    std::optional<Statement> check[2];
    for (const quint32 row : candidates) {
        const RowKey key = _key(row);
        std::optional<Statement>& st = check[key.table];
        if (!st) {
            st.emplace(db, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?3 AND (name LIKE ?1 OR arabic LIKE ?1 OR "
                                          "barcode = ?2 OR barcode2 = ?2)")
                               .arg(key.table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist")));
            st->bind(1, terms.like.lowerPrefix);
            st->bind(2, terms.like.trimmed);
        } else {
            st->reset();
        }
        st->bind(3, key.id);
        const bool like = st->step();
        if (!st->ok())
            return R::fail(st->failure());
        if (!like)
            out.push_back(key);
    }
    return R::of(std::move(out));
}

} // namespace catalogue
