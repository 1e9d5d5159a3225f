#pragma once
// A libpq connection with bound parameters only: statement texts are fixed or built from the
// program's own table and column names (always quoted); every value travels as a parameter.
#include "data/db/db_result.h"
#include "data/shared/server_settings.h"
#include "data/shared/shared_store.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

struct pg_conn;
struct pg_result;

namespace vantel {

namespace shareddb {

// One statement's answer; frees itself.
class PgResult
{
public:
    PgResult() = default;
    explicit PgResult(pg_result* result);
    bool ok() const { return _failure.sentence.isEmpty(); }
    const DbFailure& failure() const { return _failure; }
    // SQLSTATE of a failure ("23505"), empty on success.
    QString state() const { return _state; }
    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    QString text(int row, int column) const { return QString::fromUtf8(bytes(row, column)); }
    qint64 integer(int row, int column) const { return bytes(row, column).toLongLong(); }
    // The value typed after the column's server type (bigint → qlonglong, double → double,
    // anything else → QString; NULL → an invalid QVariant).
    QVariant value(int row, int column) const;
    // Whether the column is an integer or a floating-point column on the server.
    bool integerColumn(int column) const;
    bool realColumn(int column) const;
    QString columnName(int column) const;
    // Rows a command touched (UPDATE, DELETE, INSERT).
    qint64 affected() const;

private:
    friend class PgConnection;
    std::shared_ptr<pg_result> _result;
    DbFailure _failure;
    QString _state;
};

class PgConnection
{
public:
    explicit PgConnection(ServerSettings settings);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects when not connected, and once again when the connection broke.
    DbStatus ensure();
    PgResult exec(const QString& sql, const QVariantList& params = {});
    // COPY `table` (`columns`) FROM STDIN with rows already in COPY's text format.
    DbStatus copyIn(const QString& sql, const QByteArray& data);
    const ServerSettings& settings() const { return _settings; }
    QString serverVersion() const;
    // How the last connection attempt's login went (Granted while connected).
    Login login() const { return _login; }

private:
    DbFailure connectionFailure(const QString& detail) const;
    // A failed login on `_conn`: records how it failed and words the failure after it.
    DbFailure loginFailure();
    ServerSettings _settings;
    pg_conn* _conn = nullptr;
    Login _login = Login::Failed;
};

// "name" with quotes doubled: table and column names in statements.
QString quoted(const QString& name);
// A value in COPY's text format (\N for NULL, backslash escapes).
void appendCopyField(QByteArray& out, const QVariant& value);
// The user's sentence when the server cannot be reached.
QString unreachableSentence();
// The user's sentence when another counter held what a write needs past the wait.
QString busySentence();
// The user's sentence for a text the server cannot hold (a NUL character in it).
QString nulSentence();

} // namespace shareddb

} // namespace vantel
