#include "data/search/uses_index.h"

#include "data/catalogue/catalogue_queries.h"
#include "data/db/scan_cache_limit.h"
#include "data/db/statement.h"

#include <QByteArrayMatcher>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <sqlite3.h>

namespace catalogue {

namespace {

// SQLite's LIKE folds A–Z and nothing else (the listing checks this SQLite does).
QByteArray lowerAscii(const char* bytes, qsizetype size)
{
    QByteArray out(bytes, size);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

// The distinct descriptions of one whole read, lower-cased once each.
struct DescriptionTexts
{
    std::vector<QByteArray> texts;
    QHash<QByteArray, quint32> seen;
    bool allValid = true;

    // The index of `raw`'s text. Most descriptions repeat: looked up on the statement's own bytes,
    // copied only when new.
    quint32 intern(const char* raw)
    {
        const qsizetype size = raw ? qsizetype(std::strlen(raw)) : 0;
        const QByteArray stored = QByteArray::fromRawData(raw ? raw : "", size);
        if (const auto found = seen.constFind(stored); found != seen.cend())
            return found.value();
        const auto index = quint32(texts.size());
        QByteArray text = lowerAscii(stored.constData(), size);
        allValid = allValid && QByteArrayView(text).isValidUtf8();
        seen.insert(QByteArray(stored.constData(), size), index);
        texts.push_back(std::move(text));
        return index;
    }
};

} // namespace

DbStatus UsesIndex::refresh(sqlite3* db, const OwnRowChanges& own)
{
    const DbResult<OwnRowChanges::Mark> now = own.now();
    if (!now.ok())
        return DbStatus::fail(now.failure());
    if (now.value == _seen)
        return DbStatus::done();
    if (!_likeMatchesBlobs) {
        const DbResult<qint64> blobs = queryInt(db, QStringLiteral("SELECT CAST('a' AS BLOB) LIKE 'a'"));
        if (!blobs.ok())
            return DbStatus::fail(blobs.failure());
        _likeMatchesBlobs = blobs.value == 1;
    }
    const std::optional<std::vector<TableKey>> written = own.changedBetween(_seen, now.value);
    // Texts added one by one are never shared: past as many as were read whole, read anew. While
    // a description is not valid UTF-8, only a whole read can tell when none is left.
    const bool updatable = written && _allValidUtf8 && _added <= std::max<size_t>(1024, _texts.size() - _added);
    const DbStatus done = updatable ? _update(db, *written) : _readAll(db);
    _seen = done.ok() ? now.value : OwnRowChanges::Mark{};
    return done;
}

QString UsesIndex::_descriptionsSql(int table) const
{
    // A NULL description never matches LIKE, nor a BLOB where this SQLite's LIKE skips them; any
    // other value is compared as the text SQLite makes of it, up to its first NUL, as LIKE reads it.
    return QStringLiteral("SELECT id, sold_times, description FROM %1 WHERE description IS NOT NULL%2")
        .arg(table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist"),
             *_likeMatchesBlobs ? QString() : QStringLiteral(" AND typeof(description) <> 'blob'"));
}

DbStatus UsesIndex::_readAll(sqlite3* db)
{
    const ScanCacheLimit cache(db);
    // Two passes, so that no key of every row waits to be sorted (at 300,000 rows that took
    // 40 MiB at its peak): the descriptions in the order they are stored, each row's text noted
    // by its id; then the ids in listing order from the popularity indexes, both tables merged.
    constexpr quint32 none = std::numeric_limits<quint32>::max();
    // In blocks: growing it never holds it twice.
    std::deque<quint32> textOf[2];
    DescriptionTexts texts;
    size_t described = 0;
    for (int table = 0; table < 2; ++table) {
        Statement st(db, _descriptionsSql(table));
        std::deque<quint32>& of = textOf[table];
        while (st.step()) {
            sqlite3_stmt* h = st.handle();
            const qint64 id = sqlite3_column_int64(h, 0);
            // Ids far beyond the rows (or not integers, or repeated) would make the table by id
            // large or wrong.
            if (sqlite3_column_type(h, 0) != SQLITE_INTEGER || id < 0 ||
                quint64(id) > 4 * quint64(described) + (1u << 20))
                return _readAllSorted(db);
            if (size_t(id) >= of.size())
                of.resize(size_t(id) + 1, none);
            if (of[size_t(id)] != none)
                return _readAllSorted(db);
            const quint32 index = texts.intern(reinterpret_cast<const char*>(sqlite3_column_text(h, 2)));
            of[size_t(id)] = index;
            ++described;
        }
        if (!st.ok())
            return DbStatus::fail(st.failure());
    }
    texts.seen.clear();
    std::vector<Row> rows;
    rows.reserve(described);
    std::optional<Statement> order[2];
    std::optional<RowKey> head[2];
    for (int table = 0; table < 2; ++table) {
        order[table].emplace(db, QStringLiteral("SELECT id, sold_times FROM %1 ORDER BY sold_times COLLATE BINARY "
                                                "DESC, id")
                                     .arg(table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist")));
    }
    const auto next = [&](int table) {
        Statement& st = *order[table];
        head[table].reset();
        if (st.step())
            head[table] = RowKey{table, st.int64(0), SortValue::fromColumn(st.handle(), 1)};
    };
    next(0);
    next(1);
    while (head[0] || head[1]) {
        const int table = !head[1] || (head[0] && listedBefore(*head[0], *head[1])) ? 0 : 1;
        const qint64 id = head[table]->id;
        if (id >= 0 && size_t(id) < textOf[table].size() && textOf[table][size_t(id)] != none)
            rows.push_back({id, textOf[table][size_t(id)], quint32(table)});
        next(table);
    }
    for (const std::optional<Statement>& st : order) {
        if (!st->ok())
            return DbStatus::fail(st->failure());
    }
    _rows = std::move(rows);
    _texts = std::move(texts.texts);
    _added = 0;
    _allValidUtf8 = texts.allValid;
    ++_reads;
    return DbStatus::done();
}

DbStatus UsesIndex::_readAllSorted(sqlite3* db)
{
    struct Listed
    {
        RowKey key;
        quint32 text;
    };
    std::vector<Listed> listed;
    DescriptionTexts texts;
    for (int table = 0; table < 2; ++table) {
        Statement st(db, _descriptionsSql(table));
        while (st.step()) {
            sqlite3_stmt* h = st.handle();
            const quint32 index = texts.intern(reinterpret_cast<const char*>(sqlite3_column_text(h, 2)));
            listed.push_back({{table, st.int64(0), SortValue::fromColumn(h, 1)}, index});
        }
        if (!st.ok())
            return DbStatus::fail(st.failure());
    }
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return listedBefore(a.key, b.key); });
    std::vector<Row> rows;
    rows.reserve(listed.size());
    for (const Listed& l : listed)
        rows.push_back({l.key.id, l.text, quint32(l.key.table)});
    _rows = std::move(rows);
    _texts = std::move(texts.texts);
    _added = 0;
    _allValidUtf8 = texts.allValid;
    ++_reads;
    return DbStatus::done();
}

DbStatus UsesIndex::_update(sqlite3* db, const std::vector<TableKey>& written)
{
    if (written.empty())
        return DbStatus::done();
    ++_updates;
    // `written` is sorted by table, then id: the written rows' old places go in one pass.
    const auto order = [](const TableKey& a, const TableKey& b) {
        return a.table != b.table ? a.table < b.table : a.id < b.id;
    };
    std::erase_if(_rows, [&](const Row& r) {
        return std::binary_search(written.begin(), written.end(), TableKey{int(r.table), r.id}, order);
    });
    // Every row still kept holds the sold_times it was placed by (any change to it would have been
    // told), so a new row finds its place by asking the file for the few it is compared with.
    std::optional<Statement> sold[2];
    DbFailure failure;
    bool failed = false;
    const auto soldOf = [&](const Row& r) {
        std::optional<Statement>& st = sold[r.table];
        if (!st) {
            st.emplace(db, QStringLiteral("SELECT sold_times FROM %1 WHERE id = ?")
                               .arg(r.table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist")));
        } else {
            st->reset();
        }
        st->bind(1, r.id);
        SortValue value;
        if (st->step())
            value = SortValue::fromColumn(st->handle(), 0);
        if (!st->ok() && !failed) {
            failed = true;
            failure = st->failure();
        }
        return value;
    };
    std::optional<Statement> read[2];
    for (const TableKey& key : written) {
        std::optional<Statement>& st = read[key.table];
        if (!st)
            st.emplace(db, _descriptionsSql(key.table) + QStringLiteral(" AND id = ?"));
        else
            st->reset();
        st->bind(1, key.id);
        if (!st->step()) {
            if (!st->ok())
                return DbStatus::fail(st->failure());
            continue; // deleted, rolled back, or no description now
        }
        sqlite3_stmt* h = st->handle();
        const auto* raw = reinterpret_cast<const char*>(sqlite3_column_text(h, 2));
        QByteArray text = lowerAscii(raw ? raw : "", raw ? qsizetype(std::strlen(raw)) : 0);
        _allValidUtf8 = _allValidUtf8 && QByteArrayView(text).isValidUtf8();
        const RowKey placed{key.table, key.id, SortValue::fromColumn(h, 1)};
        size_t low = 0;
        size_t high = _rows.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            const Row& r = _rows[mid];
            if (listedBefore(placed, RowKey{int(r.table), r.id, soldOf(r)}))
                high = mid;
            else
                low = mid + 1;
            if (failed)
                return DbStatus::fail(failure);
        }
        _rows.insert(_rows.begin() + std::ptrdiff_t(low), Row{key.id, quint32(_texts.size()), quint32(key.table)});
        _texts.push_back(std::move(text));
        ++_added;
    }
    return DbStatus::done();
}

bool UsesIndex::answers(const QString& term) const
{
    if (!_allValidUtf8 || QString::fromUtf8(term.toUtf8()) != term)
        return false; // a lone surrogate: its bytes would not say what SQLite reads
    for (const QChar c : term) {
        const char16_t u = c.unicode();
        // SQLite reads U+FFFE and U+FFFF as U+FFFD, so these three match each other there.
        if (u == u'%' || u == u'_' || u == 0 || u >= 0xFFFD)
            return false;
    }
    return true;
}

QList<TableKey> UsesIndex::keys(const QString& term) const
{
    const QByteArray utf8 = term.toUtf8();
    const QByteArray wanted = lowerAscii(utf8.constData(), utf8.size());
    // Prepared once for the whole pass (Boyer-Moore), and portable where memmem is not.
    const QByteArrayMatcher matcher(wanted);
    std::vector<char> matched(_texts.size(), 0);
    bool any = false;
    for (size_t i = 0; i < _texts.size(); ++i) {
        if (wanted.isEmpty() || matcher.indexIn(_texts[i]) >= 0) {
            matched[i] = 1;
            any = true;
        }
    }
    QList<TableKey> keys;
    if (!any)
        return keys;
    for (const Row& row : _rows) {
        if (matched[row.text])
            keys.append({int(row.table), row.id});
    }
    return keys;
}

} // namespace catalogue
