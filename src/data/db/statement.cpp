#include "data/db/statement.h"

#include "data/db/db_error.h"

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>

namespace vantel {

namespace {

// Far more than the listings' distinct texts (a few dozen); a bound in case a caller keeps texts
// that vary.
constexpr int kMaxKeptStatements = 128;

// Connection → its cache. Looked up once per kept statement; connections of tests and tools may
// live on other threads, hence the lock.
QMutex g_cachesLock;
QHash<sqlite3*, StatementCache*>& caches()
{
    // Never destroyed: the database helper is a static too, and its connection's cache leaves
    // this map during the helper's destruction at exit, whichever static went first.
    static auto* map = new QHash<sqlite3*, StatementCache*>;
    return *map;
}

} // namespace

StatementCache::StatementCache(sqlite3* db)
    : _db(db)
{
    const QMutexLocker lock(&g_cachesLock);
    caches().insert(db, this);
}

StatementCache::~StatementCache()
{
    {
        const QMutexLocker lock(&g_cachesLock);
        if (caches().value(_db) == this)
            caches().remove(_db);
    }
    for (sqlite3_stmt* stmt : std::as_const(_statements))
        sqlite3_finalize(stmt);
}

StatementCache* StatementCache::of(sqlite3* db)
{
    const QMutexLocker lock(&g_cachesLock);
    return caches().value(db, nullptr);
}

sqlite3_stmt* StatementCache::take(const QString& sql) { return _statements.take(sql); }

void StatementCache::give(const QString& sql, sqlite3_stmt* stmt)
{
    if (_statements.size() >= kMaxKeptStatements || _statements.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    _statements.insert(sql, stmt);
}

Statement::Statement(sqlite3* db, const QString& sql)
    : _db(db)
{
    prepare(sql, 0);
}

Statement::Statement(sqlite3* db, const QString& sql, Kept)
    : _db(db)
{
    StatementCache* cache = db ? StatementCache::of(db) : nullptr;
    if (!cache) {
        prepare(sql, 0);
        return;
    }
    _stmt = cache->take(sql);
    if (!_stmt)
        prepare(sql, SQLITE_PREPARE_PERSISTENT);
    if (_stmt) {
        _cache = cache;
        _cacheKey = sql;
    }
}

void Statement::prepare(const QString& sql, unsigned flags)
{
    if (!_db) {
        setFailure(dberror::fromCode(SQLITE_MISUSE, QStringLiteral("no open database connection")));
        return;
    }
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(_db, text.constData(), int(text.size()), flags, &_stmt, nullptr);
    if (rc != SQLITE_OK) {
        setError("prepare");
        sqlite3_finalize(_stmt);
        _stmt = nullptr;
    } else if (!_stmt) {
        // Only white space or a comment: nothing to run, which is a caller error here.
        setFailure(dberror::fromCode(SQLITE_MISUSE, QStringLiteral("empty statement")));
    }
}

Statement::~Statement()
{
    if (!_stmt)
        return;
    if (_cache) {
        // Reset ends the read it may still hold; cleared bindings keep no caller's text alive.
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
        _cache->give(_cacheKey, _stmt);
    } else {
        sqlite3_finalize(_stmt);
    }
}

void Statement::setError(const char* what) { setFailure(dberror::fromConnection(_db, what)); }

void Statement::setFailure(DbFailure failure)
{
    _error = failure.detail;
    _failure = std::move(failure);
}

bool Statement::bindAll(const QVariantList& args)
{
    for (int i = 0; i < args.size(); ++i)
        bind(i + 1, args.at(i));
    return ok();
}

Statement& Statement::bind(int index, const QVariant& value)
{
    if (!_stmt || !ok())
        return *this;
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(_stmt, index, value.toDouble());
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            // A non-null pointer even for "": SQLite reads a null pointer as NULL, not as empty text.
            rc = sqlite3_bind_text64(_stmt, index, text.isNull() ? "" : text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        setError("bind");
    return *this;
}

bool Statement::step()
{
    if (!_stmt || !ok())
        return false;
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        setError("step");
    return false;
}

bool Statement::exec()
{
    while (step()) {
    }
    return ok();
}

void Statement::reset()
{
    if (!_stmt)
        return;
    sqlite3_reset(_stmt);
    _error.clear();
    _failure = {};
}

int Statement::columnCount() const { return _stmt ? sqlite3_column_count(_stmt) : 0; }

QString Statement::columnName(int i) const
{
    return _stmt ? QString::fromUtf8(sqlite3_column_name(_stmt, i)) : QString();
}

QVariant Statement::value(int i) const { return _stmt ? columnValue(_stmt, i) : QVariant(); }

qint64 Statement::int64(int i) const { return _stmt ? sqlite3_column_int64(_stmt, i) : 0; }

QVariantMap Statement::rowMap() const
{
    QVariantMap row;
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        row.insert(columnName(i), columnValue(_stmt, i));
    return row;
}

QVariant Statement::columnValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int bytes = sqlite3_column_bytes(stmt, i);
        // Empty text stays text (an empty, non-null QString), never NULL.
        QString s = QString::fromUtf8(text, bytes);
        if (s.isNull())
            s = QLatin1String("");
        return QVariant(s);
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant();
    }
}

namespace {

DbResult<qint64> firstInt(Statement& st)
{
    qint64 value = 0;
    if (st.step())
        value = st.int64(0); // NULL reads as 0
    return st.ok() ? DbResult<qint64>::of(value) : DbResult<qint64>::fail(st.failure());
}

} // namespace

DbResult<qint64> queryInt(sqlite3* db, const QString& sql, const QVariantList& args)
{
    Statement st(db, sql);
    st.bindAll(args); // a failure to bind stops the step
    return firstInt(st);
}

DbResult<qint64> queryInt(sqlite3* db, const QString& sql, Statement::Kept)
{
    Statement st(db, sql, Statement::kept);
    return firstInt(st);
}

DbStatus runSql(sqlite3* db, const QString& sql)
{
    Statement st(db, sql);
    return st.exec() ? DbStatus::done() : DbStatus::fail(st.failure());
}

QString execSql(sqlite3* db, const QString& sql)
{
    Statement st(db, sql);
    st.exec();
    return st.error();
}

} // namespace vantel
