#pragma once
// Thin RAII wrapper over sqlite3_stmt. Used only on the database thread.
#include "data/db/db_result.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <sqlite3.h>

namespace vantel {

class StatementCache;

class Statement
{
public:
    Statement(sqlite3* db, const QString& sql);
    // The same, for the fixed statements every keystroke runs: when the connection has a
    // StatementCache, the compiled statement is taken from it and handed back afterwards (reset,
    // bindings cleared) instead of being compiled again at every search.
    struct Kept
    {
        explicit Kept() = default; // so that `{}` stays an empty argument list
    };
    static constexpr Kept kept{};
    Statement(sqlite3* db, const QString& sql, Kept);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return _error.isEmpty(); }
    // SQLite's English text of the failure ("step: database is locked"), for logs and probes.
    const QString& error() const { return _error; }
    // The failure as the data layer passes it on: the user's sentence with the English detail
    // (written to the debug log when the failure happened).
    const DbFailure& failure() const { return _failure; }

    // 1-based like SQLite. QVariant kinds: null → NULL, integer kinds → INTEGER, double → REAL,
    // everything else → TEXT (UTF-8).
    Statement& bind(int index, const QVariant& value);
    // Binds `args` to parameters 1, 2, …; returns ok().
    bool bindAll(const QVariantList& args);

    // true while a row is available; false at the end or on error (check ok()).
    bool step();
    // Runs to completion (for statements without rows). Returns ok().
    bool exec();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    // INTEGER → qlonglong, REAL → double, TEXT → QString, BLOB → QByteArray, NULL → QVariant().
    QVariant value(int i) const;
    qint64 int64(int i) const;
    QVariantMap rowMap() const;

    static QVariant columnValue(sqlite3_stmt* stmt, int i);
    // The prepared statement itself (null when preparing failed), for readers that need the
    // column's storage kind or bytes without a QVariant.
    sqlite3_stmt* handle() const { return _stmt; }

private:
    void prepare(const QString& sql, unsigned flags);
    void setError(const char* what);
    void setFailure(DbFailure failure);
    sqlite3* _db = nullptr;
    sqlite3_stmt* _stmt = nullptr;
    StatementCache* _cache = nullptr;
    QString _cacheKey;
    QString _error;
    DbFailure _failure;
};

// The compiled statements of one connection that Statement(db, sql, Statement::kept) reuses. It
// must be destroyed before its connection closes, on the thread that uses the connection, while
// none of its statements is in use (the connection's listing object owns it).
class StatementCache
{
public:
    explicit StatementCache(sqlite3* db);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The cache registered for `db`, or null: statements of other connections are compiled as usual.
    static StatementCache* of(sqlite3* db);
    // A kept statement for `sql` (removed from the cache while in use), or null.
    sqlite3_stmt* take(const QString& sql);
    // Keeps `stmt`, already reset, for the next use of `sql`; finalizes it when the cache is full
    // or already holds one (the same text in use twice at once).
    void give(const QString& sql, sqlite3_stmt* stmt);
    int size() const { return int(_statements.size()); }

private:
    sqlite3* _db;
    QHash<QString, sqlite3_stmt*> _statements;
};

// The first value of the first row as an integer (no row or NULL → 0), `args` bound in order.
DbResult<qint64> queryInt(sqlite3* db, const QString& sql, const QVariantList& args = {});
// The same through the connection's kept statements, for the fixed texts read at every search.
DbResult<qint64> queryInt(sqlite3* db, const QString& sql, Statement::Kept);

// Runs one statement without arguments.
DbStatus runSql(sqlite3* db, const QString& sql);
// The same for test helpers and tools that want SQLite's English text: empty on success.
QString execSql(sqlite3* db, const QString& sql);

} // namespace vantel
