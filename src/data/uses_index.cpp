#include "data/uses_index.h"

#include "data/catalogue_queries.h"
#include "data/statement.h"

#include <QByteArrayMatcher>
#include <QHash>
#include <algorithm>
#include <cstring>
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

} // namespace

DbStatus UsesIndex::refresh(sqlite3* db)
{
    const DbResult<qint64> version = queryInt(db, QStringLiteral("PRAGMA data_version"));
    if (!version.ok())
        return DbStatus::fail(version.failure());
    const DbResult<qint64> schema = queryInt(db, QStringLiteral("PRAGMA schema_version"));
    if (!schema.ok())
        return DbStatus::fail(schema.failure());
    const qint64 changes = sqlite3_total_changes64(db);
    if (changes == _changes && version.value == _dataVersion && schema.value == _schemaVersion)
        return DbStatus::done();

    if (!_likeMatchesBlobs) {
        const DbResult<qint64> blobs = queryInt(db, QStringLiteral("SELECT CAST('a' AS BLOB) LIKE 'a'"));
        if (!blobs.ok())
            return DbStatus::fail(blobs.failure());
        _likeMatchesBlobs = blobs.value == 1;
    }
    struct Listed
    {
        RowKey key;
        quint32 text;
    };
    std::vector<Listed> listed;
    std::vector<QByteArray> texts;
    QHash<QByteArray, quint32> seen;
    bool allValid = true;
    for (int table = 0; table < 2; ++table) {
        // A NULL description never matches LIKE, nor a BLOB where this SQLite's LIKE skips them;
        // any other value is compared as the text SQLite makes of it, up to its first NUL, as
        // LIKE reads it.
        Statement st(db,
                     QStringLiteral("SELECT id, sold_times, description FROM %1 WHERE description IS NOT NULL%2")
                         .arg(table == 0 ? QStringLiteral("druglist") : QStringLiteral("custom_druglist"),
                              *_likeMatchesBlobs ? QString() : QStringLiteral(" AND typeof(description) <> 'blob'")));
        while (st.step()) {
            sqlite3_stmt* h = st.handle();
            const auto* raw = reinterpret_cast<const char*>(sqlite3_column_text(h, 2));
            const qsizetype size = raw ? qsizetype(std::strlen(raw)) : 0;
            // Most descriptions repeat: looked up on the statement's own bytes, copied only when new.
            const QByteArray stored = QByteArray::fromRawData(raw ? raw : "", size);
            auto found = seen.constFind(stored);
            quint32 index = 0;
            if (found == seen.cend()) {
                index = quint32(texts.size());
                QByteArray text = lowerAscii(stored.constData(), size);
                allValid = allValid && QByteArrayView(text).isValidUtf8();
                seen.insert(QByteArray(stored.constData(), size), index);
                texts.push_back(std::move(text));
            } else {
                index = found.value();
            }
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
    _texts = std::move(texts);
    _allValidUtf8 = allValid;
    _changes = changes;
    _dataVersion = version.value;
    _schemaVersion = schema.value;
    ++_reads;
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
