#pragma once
// Thin RAII wrapper over sqlite3_stmt. Used only on the database thread.
#include "data/db_result.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <sqlite3.h>

class Statement
{
public:
    Statement(sqlite3* db, const QString& sql);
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

    // Test seam: make the N-th statement step from now on (1-based) fail, to prove that a failed
    // write leaves nothing half-written. 0 switches it off.
    static void failNthStepForTests(int n);

private:
    void setError(const char* what);
    void setFailure(DbFailure failure);
    sqlite3* _db = nullptr;
    sqlite3_stmt* _stmt = nullptr;
    QString _error;
    DbFailure _failure;
};

// Runs one statement without arguments.
DbStatus runSql(sqlite3* db, const QString& sql);
// The same for test helpers and tools that want SQLite's English text: empty on success.
QString execSql(sqlite3* db, const QString& sql);
