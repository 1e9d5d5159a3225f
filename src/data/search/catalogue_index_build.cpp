// CatalogueIndex: reading the tables into it, whole or the rows this connection wrote.
#include "data/db/scan_cache_limit.h"
#include "data/db/statement.h"
#include "data/search/catalogue_index.h"
#include "data/search/catalogue_index_keys.h"
#include "util/text/arabic_fold.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <unordered_map>

namespace vantel {

namespace catalogue {

namespace {

// Columns of the statements that read rows into the index; sold_times only where a row is placed
// by itself.
const char* const kColumns = "id, name, arabic, barcode, barcode2, description";
constexpr int kSoldColumn = 6;

QString tableName(int table) { return table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist"); }

// The distinct descriptions of one whole read, lowered once each. Most descriptions repeat: looked
// up on the statement's own bytes, copied only when new.
struct DescriptionTexts
{
    std::vector<QByteArray>& texts;
    QHash<QByteArray, quint32> seen;

    quint32 intern(QByteArrayView raw)
    {
        const QByteArray stored = QByteArray::fromRawData(raw.data(), raw.size());
        if (const auto found = seen.constFind(stored); found != seen.cend())
            return found.value();
        const auto index = quint32(texts.size());
        seen.insert(QByteArray(raw.data(), raw.size()), index);
        texts.push_back(lowerAscii(raw));
        return index;
    }
};

// The description of the row `h` stands on as the uses compare it, or nothing: a NULL never
// matches LIKE, nor a BLOB where this SQLite's LIKE skips them; any other value is compared as
// the text SQLite makes of it, up to its first NUL.
std::optional<QByteArrayView> description(sqlite3_stmt* h, bool blobs)
{
    const int type = sqlite3_column_type(h, 5);
    if (type == SQLITE_NULL || (type == SQLITE_BLOB && !blobs))
        return std::nullopt;
    return likeText(h, 5);
}

} // namespace

DbStatus CatalogueIndex::refresh(sqlite3* db, const OwnRowChanges& own)
{
    const DbResult<OwnRowChanges::Mark> now = own.now();
    if (!now.ok())
        return DbStatus::fail(now.failure);
    if (now.value == _seen)
        return DbStatus::done();
    _likeReadsBlobs(db);
    const std::optional<std::vector<TableKey>> written = own.changedBetween(_seen, now.value);
    // Texts added one by one are never shared: past as many as a whole read would hold, read
    // anew. While a stored text is not comparable, only a whole read can tell when none is left.
    const bool updatable =
        written && _namesComparable && _textsValid && _added <= std::max<size_t>(1024, _rows.size() / 4);
    const DbStatus done = updatable ? _update(db, *written) : _readAll(db);
    _seen = done.ok() ? now.value : OwnRowChanges::Mark{};
    return done;
}

CatalogueIndex::Read CatalogueIndex::_row(sqlite3_stmt* h, int table, std::vector<ForeignBarcode>& foreign)
{
    Read read;
    Row& r = read.row;
    read.id = sqlite3_column_int64(h, 0);
    r.table = quint32(table);
    r.text = kNone;
    r.folded = kNoFold;
    FoldedKeys folded;
    for (const int column : {1, 2}) {
        const int type = sqlite3_column_type(h, column);
        if (type == SQLITE_NULL)
            continue;
        const bool blob = type == SQLITE_BLOB;
        if (type != SQLITE_TEXT && !blob) {
            // A number in a name: LOWER() and LIKE make text of it. The design's statement answers
            // while one is there.
            _namesComparable = false;
            continue;
        }
        if (blob) {
            if (column == 1) {
                r.nameBlob = 1;
                _blobNames = true;
            } else {
                r.arabicBlob = 1;
            }
            if (!_likeMatchesBlobs.value_or(false))
                continue;
        }
        if (column == 1)
            r.named = 1;
        else
            r.arabicNamed = 1;
        const QByteArrayView text = likeText(h, column);
        if (!text.isValidUtf8()) {
            _namesComparable = false; // SQLite compares characters the bytes do not show
            continue;
        }
        const quint64 like = keyOf(text);
        (column == 1 ? read.name : read.arabic) = like;
        // Only a name whose folded form starts otherwise than its LIKE bytes keeps a folded key:
        // past the first 8 bytes, the whole name decides anyway.
        const quint64 key = blob ? like : foldedKeyOf(text);
        if (key != like) {
            if (column == 1) {
                folded.name = key;
                r.nameFolds = 1;
            } else {
                folded.arabic = key;
                r.arabicFolds = 1;
            }
        }
    }
    if ((r.nameFolds || r.arabicFolds) && _folded.size() < kNoFold) {
        r.folded = quint32(_folded.size());
        _folded.push_back(folded);
    } else if (r.nameFolds || r.arabicFolds) {
        _namesComparable = false; // more folding names than the row can point at
    }
    for (const int column : {3, 4}) {
        if (sqlite3_column_type(h, column) != SQLITE_TEXT)
            continue;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(h, column));
        const int size = sqlite3_column_bytes(h, column);
        if (arabicfold::utf8HasForeignDigits(bytes, size))
            foreign.push_back({arabicfold::foldDigits(QString::fromUtf8(bytes, size)), {table, read.id}});
    }
    return read;
}

DbStatus CatalogueIndex::_readAll(sqlite3* db)
{
    const ScanCacheLimit cache(db);
    _rows.clear();
    _specials.clear();
    _blocks.clear();
    _ids.clear();
    _names.clear();
    _arabics.clear();
    _folded.clear();
    _texts.clear();
    _foreign.clear();
    _namesComparable = true;
    _blobNames = false;
    _textsValid = true;
    _added = 0;
    const bool blobs = _likeMatchesBlobs.value_or(false);
    const DbResult<qint64> count =
        queryInt(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist) + (SELECT COUNT(*) FROM custom_druglist)"));
    if (!count.ok())
        return DbStatus::fail(count.failure);

    // Two passes, so that no key of every row waits to be sorted: the rows in the order they are
    // stored, then their places in listing order from the popularity indexes, both tables merged.
    _rows.reserve(size_t(count.value));
    _ids.reserve(size_t(count.value));
    _names.reserve(size_t(count.value));
    _arabics.reserve(size_t(count.value));
    {
        DescriptionTexts texts{_texts, {}};
        for (int table = 0; table < 2; ++table) {
            Statement st(db, QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(kColumns), tableName(table)));
            while (st.step()) {
                Read read = _row(st.handle(), table, _foreign);
                if (const std::optional<QByteArrayView> d = description(st.handle(), blobs)) {
                    _textsValid = _textsValid && d->isValidUtf8();
                    read.row.text = texts.intern(*d);
                }
                _rows.push_back(read.row);
                _ids.push_back(read.id);
                _names.push_back(read.name);
                _arabics.push_back(read.arabic);
            }
            if (!st.ok())
                return DbStatus::fail(st.failure());
        }
    }
    // Where each row was read: the ids come in ascending order within a table when id is the rowid
    // (as the schema makes it), so a binary search finds them; else a map made for this pass.
    const auto tableEnd0 =
        size_t(std::find_if(_rows.begin(), _rows.end(), [](const Row& r) { return r.table == 1; }) - _rows.begin());
    bool ascending = true;
    for (size_t i = 1; i < _rows.size() && ascending; ++i)
        ascending = i == tableEnd0 || _ids[i - 1] < _ids[i];
    std::unordered_map<qint64, quint32> readAt[2];
    if (!ascending) {
        for (size_t i = 0; i < _rows.size(); ++i)
            readAt[_rows[i].table][_ids[i]] = quint32(i);
    }
    const auto whereRead = [&](int table, qint64 id) -> std::optional<quint32> {
        if (!ascending) {
            const auto found = readAt[table].find(id);
            return found == readAt[table].end() ? std::nullopt : std::optional(found->second);
        }
        size_t low = table == 0 ? 0 : tableEnd0;
        size_t high = table == 0 ? tableEnd0 : _rows.size();
        // Ids without gaps stand where their distance from the table's first id says.
        if (low < high) {
            const qint64 guess = id - _ids[low];
            if (guess >= 0 && size_t(guess) < high - low && _ids[low + size_t(guess)] == id)
                return quint32(low + size_t(guess));
        }
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (_ids[mid] < id)
                low = mid + 1;
            else
                high = mid;
        }
        return low < (table == 0 ? tableEnd0 : _rows.size()) && _ids[low] == id ? std::optional(quint32(low))
                                                                                : std::nullopt;
    };
    std::vector<quint32> order;
    order.reserve(_rows.size());
    std::optional<Statement> sorted[2];
    std::optional<RowKey> head[2];
    for (int table = 0; table < 2; ++table) {
        sorted[table].emplace(db, QStringLiteral("SELECT id, sold_times FROM %1 ORDER BY sold_times COLLATE BINARY "
                                                 "DESC, id")
                                      .arg(tableName(table)));
    }
    const auto next = [&](int table) {
        Statement& st = *sorted[table];
        head[table].reset();
        if (st.step())
            head[table] = RowKey{table, st.int64(0), SortValue::fromColumn(st.handle(), 1)};
    };
    next(0);
    next(1);
    while (head[0] || head[1]) {
        const int table = !head[1] || (head[0] && listedBefore(*head[0], *head[1])) ? 0 : 1;
        const std::optional<quint32> at = whereRead(table, head[table]->id);
        if (!at)
            return DbStatus::fail(QStringLiteral("catalogue index: a row missing from its table's read"));
        order.push_back(*at);
        next(table);
    }
    for (const std::optional<Statement>& st : sorted) {
        if (!st->ok())
            return DbStatus::fail(st->failure());
    }
    if (order.size() != _rows.size())
        return DbStatus::fail(QStringLiteral("catalogue index: the listing order and the rows differ"));
    // The rows put in listing order in place, cycle by cycle: place i takes the row read at
    // order[i].
    std::vector<bool> placed(_rows.size(), false);
    for (size_t i = 0; i < _rows.size(); ++i) {
        if (placed[i])
            continue;
        const Row first = _rows[i];
        const qint64 firstId = _ids[i];
        const quint64 firstName = _names[i];
        const quint64 firstArabic = _arabics[i];
        size_t j = i;
        while (true) {
            placed[j] = true;
            const size_t from = order[j];
            if (from == i) {
                _rows[j] = first;
                _ids.set(j, firstId);
                _names[j] = firstName;
                _arabics[j] = firstArabic;
                break;
            }
            _rows[j] = _rows[from];
            _ids.set(j, _ids[from]);
            _names[j] = _names[from];
            _arabics[j] = _arabics[from];
            j = from;
        }
    }
    _placeSpecials();
    _placeBlocks();
    ++_reads;
    return DbStatus::done();
}

DbStatus CatalogueIndex::_update(sqlite3* db, const std::vector<TableKey>& written)
{
    if (written.empty())
        return DbStatus::done();
    ++_updates;
    // `written` is sorted by table, then id: the written rows' old places go in one pass.
    const auto isWritten = [&](int table, qint64 id) {
        return std::binary_search(written.begin(), written.end(), TableKey{table, id}, keyedBefore);
    };
    // One row edited where it stands (a price, a name): written again in its place when its
    // neighbours still frame it, so nothing moves.
    if (written.size() == 1) {
        const std::optional<DbResult<bool>> inPlace = _updateInPlace(db, written.front());
        if (inPlace && !inPlace->ok())
            return DbStatus::fail(inPlace->failure);
        if (inPlace && inPlace->value)
            return DbStatus::done();
    }
    size_t kept = 0;
    for (size_t i = 0; i < _rows.size(); ++i) {
        if (isWritten(int(_rows[i].table), _ids[i]))
            continue;
        _rows[kept] = _rows[i];
        _ids.set(kept, _ids[i]);
        _names[kept] = _names[i];
        _arabics[kept] = _arabics[i];
        ++kept;
    }
    _rows.resize(kept);
    _ids.resize(kept);
    _names.resize(kept);
    _arabics.resize(kept);
    std::erase_if(_foreign, [&](const ForeignBarcode& b) { return isWritten(b.key.table, b.key.id); });
    // Every row still kept holds the sold_times it was placed by (any change to it would have been
    // told), so a new row finds its place by asking the file for the few it is compared with.
    std::optional<Statement> sold[2];
    DbFailure failure;
    bool failed = false;
    const auto soldOf = [&](const TableKey& key) {
        std::optional<Statement>& st = sold[key.table];
        if (!st)
            st.emplace(db, QStringLiteral("SELECT sold_times FROM %1 WHERE id = ?").arg(tableName(key.table)));
        else
            st->reset();
        st->bind(1, key.id);
        SortValue value;
        if (st->step())
            value = SortValue::fromColumn(st->handle(), 0);
        if (!st->ok() && !failed) {
            failed = true;
            failure = st->failure();
        }
        return value;
    };
    const bool blobs = _likeMatchesBlobs.value_or(false);
    std::optional<Statement> read[2];
    for (const TableKey& key : written) {
        std::optional<Statement>& st = read[key.table];
        if (!st) {
            st.emplace(db, QStringLiteral("SELECT %1, sold_times FROM %2 WHERE id = ?")
                               .arg(QLatin1String(kColumns), tableName(key.table)));
        } else {
            st->reset();
        }
        st->bind(1, key.id);
        if (!st->step()) {
            if (!st->ok())
                return DbStatus::fail(st->failure());
            continue; // deleted, or rolled back
        }
        sqlite3_stmt* h = st->handle();
        Read read = _row(h, key.table, _foreign);
        Row& r = read.row;
        if (r.folded != kNoFold)
            ++_added;
        if (const std::optional<QByteArrayView> d = description(h, blobs)) {
            _textsValid = _textsValid && d->isValidUtf8();
            r.text = quint32(_texts.size());
            _texts.push_back(lowerAscii(*d));
            ++_added;
        }
        const RowKey placed{key.table, key.id, SortValue::fromColumn(h, kSoldColumn)};
        size_t low = 0;
        size_t high = _rows.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            const TableKey at = _key(quint32(mid));
            if (listedBefore(placed, RowKey{at.table, at.id, soldOf(at)}))
                high = mid;
            else
                low = mid + 1;
            if (failed)
                return DbStatus::fail(failure);
        }
        _rows.insert(_rows.begin() + std::ptrdiff_t(low), r);
        _ids.insert(low, read.id);
        _names.insert(_names.begin() + std::ptrdiff_t(low), read.name);
        _arabics.insert(_arabics.begin() + std::ptrdiff_t(low), read.arabic);
    }
    _placeSpecials();
    _placeBlocks();
    return DbStatus::done();
}

std::optional<DbResult<bool>> CatalogueIndex::_updateInPlace(sqlite3* db, const TableKey& key)
{
    using R = DbResult<bool>;
    const std::optional<std::vector<quint32>> at = _positionsOf({key});
    if (!at)
        return std::nullopt; // a new row
    const quint32 p = at->front();
    Statement st(db, QStringLiteral("SELECT %1, sold_times FROM %2 WHERE id = ?")
                         .arg(QLatin1String(kColumns), tableName(key.table)));
    st.bind(1, key.id);
    if (!st.step())
        return st.ok() ? std::nullopt : std::optional(R::fail(st.failure())); // deleted
    const RowKey placed{key.table, key.id, SortValue::fromColumn(st.handle(), kSoldColumn)};
    const auto soldOf = [&](quint32 position) -> std::optional<RowKey> {
        const TableKey k = _key(position);
        Statement sold(db, QStringLiteral("SELECT sold_times FROM %1 WHERE id = ?").arg(tableName(k.table)));
        sold.bind(1, k.id);
        if (!sold.step())
            return std::nullopt;
        return RowKey{k.table, k.id, SortValue::fromColumn(sold.handle(), 0)};
    };
    const auto n = quint32(_rows.size());
    if (p > 0) {
        const std::optional<RowKey> before = soldOf(p - 1);
        if (!before || !listedBefore(*before, placed))
            return std::nullopt;
    }
    if (p + 1 < n) {
        const std::optional<RowKey> after = soldOf(p + 1);
        if (!after || !listedBefore(placed, *after))
            return std::nullopt;
    }
    std::erase_if(_foreign, [&](const ForeignBarcode& b) { return b.key.table == key.table && b.key.id == key.id; });
    const bool wasSpecial = _special(p);
    Read read = _row(st.handle(), key.table, _foreign);
    if (read.row.folded != kNoFold)
        ++_added;
    if (const std::optional<QByteArrayView> d = description(st.handle(), _likeMatchesBlobs.value_or(false))) {
        _textsValid = _textsValid && d->isValidUtf8();
        read.row.text = quint32(_texts.size());
        _texts.push_back(lowerAscii(*d));
        ++_added;
    }
    _rows[p] = read.row;
    _names[p] = read.name;
    _arabics[p] = read.arabic;
    if (wasSpecial != _special(p))
        _placeSpecials();
    _addToBlock(p);
    return R::of(true);
}

void CatalogueIndex::_placeSpecials()
{
    _specials.clear();
    const auto n = quint32(_rows.size());
    for (quint32 i = 0; i < n; ++i) {
        if (_special(i))
            _specials.push_back(i);
    }
    _specials.shrink_to_fit();
}

void CatalogueIndex::_addKey(Block& block, quint64 key) const
{
    if (key == 0)
        return; // NULL or empty: no text but a blank one matches, and a blank one takes no pass
    const quint32 first = quint32(key & 0xFF);
    block.first[first / 64] |= quint64(1) << (first % 64);
    const quint32 pair = pairBit(key);
    block.pair[pair / 64] |= quint64(1) << (pair % 64);
}

void CatalogueIndex::_addToBlock(quint32 p)
{
    Block& block = _blocks[p / 64];
    _addKey(block, _names[p]);
    _addKey(block, _arabics[p]);
    const Row& r = _rows[p];
    if (r.folded != kNoFold) {
        _addKey(block, _folded[r.folded].name);
        _addKey(block, _folded[r.folded].arabic);
    }
}

void CatalogueIndex::_placeBlocks()
{
    _blocks.assign((_rows.size() + 63) / 64, Block{});
    _blocks.shrink_to_fit();
    const auto n = quint32(_rows.size());
    for (quint32 i = 0; i < n; ++i)
        _addToBlock(i);
}

} // namespace catalogue

} // namespace vantel
