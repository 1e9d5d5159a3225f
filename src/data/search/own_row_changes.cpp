#include "data/search/own_row_changes.h"

#include "data/db/statement.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace vantel {

namespace catalogue {

namespace {

// Past this many rows told, reading them one by one is no longer clearly cheaper than one read
// of the whole catalogue (and the log stays small).
constexpr size_t kMostRows = 4096;

} // namespace

OwnRowChanges::OwnRowChanges(sqlite3* db)
    : _db(db)
{
    sqlite3_update_hook(_db, &OwnRowChanges::told, this);
}

OwnRowChanges::~OwnRowChanges()
{
    void* current = sqlite3_update_hook(_db, nullptr, nullptr);
    if (current != this)
        sqlite3_update_hook(_db, &OwnRowChanges::told, current);
}

void OwnRowChanges::told(void* self, int /*op*/, const char* database, const char* table, qint64 rowid)
{
    // Called inside SQLite while the statement runs: only remember, never touch the connection.
    auto* me = static_cast<OwnRowChanges*>(self);
    const quint64 at = me->_told++;
    if (std::strcmp(database, "main") != 0)
        return;
    int which = -1;
    if (std::strcmp(table, "druglist") == 0)
        which = 0;
    else if (std::strcmp(table, "custom_druglist") == 0)
        which = 1;
    if (which < 0)
        return;
    if (me->_log.size() >= kMostRows) {
        me->_log.clear();
        me->_forgottenBefore = at + 1;
        return;
    }
    me->_log.push_back({at, {which, rowid}});
}

DbResult<OwnRowChanges::Mark> OwnRowChanges::now() const
{
    const DbResult<qint64> version = queryInt(_db, QStringLiteral("PRAGMA data_version"), Statement::kept);
    if (!version.ok())
        return DbResult<Mark>::fail(version.failure);
    const DbResult<qint64> schema = queryInt(_db, QStringLiteral("PRAGMA schema_version"), Statement::kept);
    if (!schema.ok())
        return DbResult<Mark>::fail(schema.failure);
    if (schema.value != _checkedSchema) {
        // Only a sole INTEGER PRIMARY KEY is the rowid; the file may come from elsewhere.
        const DbResult<qint64> alias =
            queryInt(_db,
                     QStringLiteral("SELECT (SELECT COUNT(*) FROM pragma_table_info('druglist') WHERE pk > 0) = 1 AND "
                                    "(SELECT COUNT(*) FROM pragma_table_info('druglist') WHERE pk = 1 AND name = 'id' "
                                    "AND upper(type) = 'INTEGER') = 1 AND "
                                    "(SELECT COUNT(*) FROM pragma_table_info('custom_druglist') WHERE pk > 0) = 1 AND "
                                    "(SELECT COUNT(*) FROM pragma_table_info('custom_druglist') WHERE pk = 1 AND "
                                    "name = 'id' AND upper(type) = 'INTEGER') = 1"),
                     Statement::kept);
        if (!alias.ok())
            return DbResult<Mark>::fail(alias.failure);
        _idIsRowid = alias.value == 1;
        _checkedSchema = schema.value;
    }
    return DbResult<Mark>::of({sqlite3_total_changes64(_db), version.value, schema.value, _told});
}

std::optional<std::vector<TableKey>> OwnRowChanges::changedBetween(const Mark& since, const Mark& now) const
{
    if (!_idIsRowid || since.changes < 0 || since.dataVersion != now.dataVersion ||
        since.schemaVersion != now.schemaVersion)
        return std::nullopt;
    // Every change SQLite counted must be one the hook told (no truncation, no WITHOUT ROWID).
    if (now.changes - since.changes != qint64(now.told - since.told) || since.told < _forgottenBefore)
        return std::nullopt;
    auto first =
        std::lower_bound(_log.begin(), _log.end(), since.told, [](const Told& t, quint64 at) { return t.at < at; });
    auto last = std::lower_bound(first, _log.end(), now.told, [](const Told& t, quint64 at) { return t.at < at; });
    std::vector<TableKey> keys;
    keys.reserve(size_t(last - first));
    for (auto it = first; it != last; ++it)
        keys.push_back(it->key);
    sortKeys(keys);
    if (keys.empty())
        return keys;
    // A good part of the tables written (emptied, replaced): one whole read is cheaper than row
    // by row. The largest ids bound the tables' sizes and are read from the ends of their keys.
    const DbResult<qint64> bound = queryInt(_db,
                                            QStringLiteral("SELECT coalesce((SELECT max(rowid) FROM druglist), 0) + "
                                                           "coalesce((SELECT max(rowid) FROM custom_druglist), 0)"),
                                            Statement::kept);
    if (!bound.ok() || qint64(keys.size()) * 4 > bound.value)
        return std::nullopt;
    return keys;
}

} // namespace catalogue

} // namespace vantel
