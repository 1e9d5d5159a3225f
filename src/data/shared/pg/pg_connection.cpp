/*
 * Runs statements and bulk copies on one libpq session that is opened at first use and opened
 * again after a loss. exec calls ensure, turns the parameters into text, and wraps the answer in a
 * PgResult, which owns it and holds either rows or a failure with a sentence for the user and a
 * detail for the log. copyIn starts through exec and then streams its data on the same session.
 * The session pointer and the last login outcome are shared state: a failed attempt frees the
 * session and clears the pointer, so the next call starts afresh.
 */
#include "data/shared/pg/pg_connection.h"
#include "data/shared/shared_database.h"

#include "util/debug_log.h"

#include <libpq-fe.h>
#include <vector>

namespace vantel {

namespace shareddb {

namespace {

// Server type numbers (pg_type.oid) of the columns we read as numbers.
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kInt8 = 20;
constexpr Oid kFloat4 = 700;
constexpr Oid kFloat8 = 701;
constexpr Oid kNumeric = 1700;

// The text form shared by parameters and COPY fields. Seventeen significant digits bring a double
// back exactly: 0.1 goes out as 0.10000000000000001.
QByteArray textOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return value.toByteArray();
    default:
        return value.toString().toUtf8();
    }
}

// A lock another counter holds is waited for as long as the desktop file waits for one, then the
// operation fails with the sentence for it; without a limit the database thread, and every
// operation queued behind it, would wait for as long as that counter keeps its transaction. Set
// on every new session (a reconnection starts one), as a statement: a pooler in front of the
// server may refuse it as a connection option.
bool limitLockWait(pg_conn* conn)
{
    // Without a unit the server reads milliseconds, so a lock is waited for five seconds.
    pg_result* set = PQexec(conn, "SET lock_timeout = 5000");
    const bool ok = PQresultStatus(set) == PGRES_COMMAND_OK;
    PQclear(set);
    return ok;
}

} // namespace

QString unreachableSentence()
{
    return QStringLiteral("تعذر الوصول إلى قاعدة البيانات المشتركة على الخادم. تحقق من الشبكة والخادم ثم أعد "
                          "المحاولة.");
}

QString busySentence()
{
    return QStringLiteral("قاعدة البيانات المشتركة مشغولة بعملية من جهاز آخر، ولم يتغير شيء. حاول مرة أخرى بعد قليل.");
}

QString nulSentence()
{
    return QStringLiteral("نص فيه محرف فارغ (NUL) لا تحفظه قاعدة البيانات المشتركة، فلم يُحفظ شيء. احذف هذا المحرف "
                          "ثم أعد المحاولة.");
}

// A quote inside the name is doubled so that it cannot end the identifier: a"b becomes "a""b".
QString quoted(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Appends one field in COPY's text format; the tab between fields and the newline after a row are
// left to the caller. A bare \N means NULL, while a text that really is \N goes out as \\N, so the
// two stay apart.
void appendCopyField(QByteArray& out, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        out += "\\N";
        return;
    }
    const QByteArray text = textOf(value);
    out.reserve(out.size() + text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
}

// Takes ownership: PQclear runs when the result goes. COPY_IN counts as success because the server
// is then waiting for data, which is what copyIn needs from exec.
PgResult::PgResult(pg_result* result)
    : _result(result, PQclear)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN)
        return;
    // Errors raised by libpq itself carry no SQLSTATE; the state is then empty.
    _state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    const QString detail = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed()
                                  : QStringLiteral("no answer from the server");
    // 55P03: the wait for another counter's lock ran out.
    _failure = {DbFailureKind::Other,
                _state == QLatin1String("55P03") ? busySentence()
                                                 : QStringLiteral("خطأ في قاعدة البيانات المشتركة: ") + detail,
                detail};
    debuglog::write(QStringLiteral("shared database: %1 (%2)").arg(detail, _state));
}

// A result built from nullptr has no rows or columns, so a loop over it ends at once.
int PgResult::rows() const { return _result ? PQntuples(_result.get()) : 0; }
int PgResult::columns() const { return _result ? PQnfields(_result.get()) : 0; }
bool PgResult::isNull(int row, int column) const { return PQgetisnull(_result.get(), row, column) != 0; }

// The length comes from libpq instead of a search for the end. SQL NULL also reads as empty here;
// isNull tells the two apart.
QByteArray PgResult::bytes(int row, int column) const
{
    return QByteArray(PQgetvalue(_result.get(), row, column), PQgetlength(_result.get(), row, column));
}

bool PgResult::integerColumn(int column) const
{
    const Oid type = PQftype(_result.get(), column);
    return type == kInt2 || type == kInt4 || type == kInt8;
}

bool PgResult::realColumn(int column) const
{
    const Oid type = PQftype(_result.get(), column);
    return type == kFloat4 || type == kFloat8 || type == kNumeric;
}

QString PgResult::columnName(int column) const { return QString::fromUtf8(PQfname(_result.get(), column)); }

// NULL is tested first, since its empty bytes would otherwise read as 0 or as an empty text. Types
// outside the two number groups stay text, so a boolean arrives as "t" or "f".
QVariant PgResult::value(int row, int column) const
{
    if (isNull(row, column))
        return QVariant();
    if (integerColumn(column))
        return QVariant(integer(row, column));
    if (realColumn(column))
        return QVariant(bytes(row, column).toDouble());
    return QVariant(text(row, column));
}

// Statements without a row count give an empty string, which converts to 0.
qint64 PgResult::affected() const { return _result ? QByteArray(PQcmdTuples(_result.get())).toLongLong() : 0; }

PgConnection::PgConnection(ServerSettings settings)
    : _settings(std::move(settings))
{
}

PgConnection::~PgConnection()
{
    if (_conn)
        PQfinish(_conn);
}

QString passwordRefusedSentence()
{
    return QStringLiteral("رفض الخادم الدخول: كلمة مرور قاعدة البيانات المشتركة غير صحيحة أو لم تُكتب.");
}

DbFailure PgConnection::connectionFailure(const QString& detail) const
{
    // The detail names the server and libpq's reason; libpq never puts the password in it.
    const QString logged = QStringLiteral("shared database %1: %2").arg(_settings.described(), detail);
    debuglog::write(logged);
    return {DbFailureKind::Other, unreachableSentence(), logged};
}

// Call it before PQfinish, because the message and both password checks are read from the failed
// session. It also sets _login, which chooses between the unreachable and the password sentence.
DbFailure PgConnection::loginFailure()
{
    const QString detail = QString::fromUtf8(PQerrorMessage(_conn)).trimmed();
    // libpq knows whether the server asked for a password; a server that did and then refused
    // the database itself (its text in English, the server's default) is no password matter.
    if (PQconnectionNeedsPassword(_conn))
        _login = Login::PasswordNeeded;
    else if (PQconnectionUsedPassword(_conn) && !detail.contains(QLatin1String("does not exist")))
        _login = Login::PasswordRefused;
    else
        _login = Login::Failed;
    DbFailure failure = connectionFailure(detail);
    if (_login != Login::Failed) {
        failure.sentence = passwordRefusedSentence();
        failure.kind = DbFailureKind::PasswordRefused;
    }
    return failure;
}

DbStatus PgConnection::ensure()
{
    // This is libpq's last known state, with no round trip: a connection that dropped while idle
    // still passes, and the next statement discovers the loss.
    if (_conn && PQstatus(_conn) == CONNECTION_OK)
        return DbStatus::done();
    if (_conn) {
        // Reconnects with the parameters of the first connection. The new session has lost its
        // lock timeout, so that is set again before success is reported.
        PQreset(_conn);
        if (PQstatus(_conn) == CONNECTION_OK && limitLockWait(_conn))
            return DbStatus::done();
        const DbFailure failure = loginFailure();
        PQfinish(_conn);
        _conn = nullptr;
        return DbStatus::fail(failure);
    }
    // Named variables, because the list below keeps only pointers into them and they must live
    // until PQconnectdbParams returns.
    const QByteArray host = _settings.host.toUtf8();
    const QByteArray port = QByteArray::number(_settings.port);
    const QByteArray database = _settings.database.toUtf8();
    const QByteArray user = _settings.user.toUtf8();
    const QByteArray password = _settings.password.toUtf8();
    const QByteArray sslMode = _settings.sslMode.toUtf8();
    // Keys and values pair up by position, so every entry added to one list needs its partner in
    // the other. The connect timeout is in seconds.
    std::vector<const char*> keys{"host",           "port", "dbname", "sslmode", "connect_timeout", "application_name",
                                  "client_encoding"};
    std::vector<const char*> values{
        host.constData(), port.constData(), database.constData(), sslMode.constData(), "5", "vantel", "UTF8"};
    // Left out when empty, so libpq falls back to its own default user.
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    // A null key marks the end of the list for libpq.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    _conn = PQconnectdbParams(keys.data(), values.data(), 0);
    // Null only when libpq could not allocate the session, so there is no message to read and
    // loginFailure cannot be used.
    if (!_conn) {
        _login = Login::Failed;
        return DbStatus::fail(connectionFailure(QStringLiteral("out of memory")));
    }
    if (PQstatus(_conn) != CONNECTION_OK) {
        const DbFailure failure = loginFailure();
        PQfinish(_conn);
        _conn = nullptr;
        return DbStatus::fail(failure);
    }
    _login = Login::Granted;
    // Our statements never depend on the server's own notices; keep them out of stderr.
    PQsetNoticeProcessor(
        _conn, [](void*, const char*) {}, nullptr);
    if (!limitLockWait(_conn)) {
        // Copied before PQfinish frees the session that holds the message.
        const QString detail = QString::fromUtf8(PQerrorMessage(_conn)).trimmed();
        PQfinish(_conn);
        _conn = nullptr;
        return DbStatus::fail(connectionFailure(detail));
    }
    return DbStatus::done();
}

PgResult PgConnection::exec(const QString& sql, const QVariantList& params)
{
    if (const DbStatus connected = ensure(); !connected.ok()) {
        PgResult failed;
        failed._failure = connected.failure;
        // SQLSTATE 08000 is a connection exception, so callers see a lost server in the same form
        // as a server error.
        failed._state = QStringLiteral("08000");
        return failed;
    }
    std::vector<QByteArray> texts;
    texts.reserve(params.size());
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const QVariant& param : params) {
        if (!param.isValid() || param.isNull()) {
            // A null pointer sends SQL NULL, while an empty text is sent as ''. The empty entry
            // keeps both lists in step.
            texts.emplace_back();
            values.push_back(nullptr);
        } else {
            texts.push_back(textOf(param));
            // libpq reads a parameter up to its first NUL, and the server's text holds none: the
            // rest of the value would be dropped without a word, so the statement is not sent.
            if (texts.back().contains('\0')) {
                PgResult refused;
                refused._failure = {DbFailureKind::Other, nulSentence(),
                                    QStringLiteral("a value holds a NUL character, which the "
                                                   "server's text cannot store; nothing was sent")};
                refused._state = QStringLiteral("22021");
                debuglog::write(QStringLiteral("shared database: ") + refused._failure.detail);
                return refused;
            }
            values.push_back(texts.back().constData());
        }
    }
    // No parameter types are given, so the server infers them from the statement. The final 0 asks
    // for text results, the form in which value() parses numbers.
    PgResult result(
        PQexecParams(_conn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    // The session broke during the statement. It is not sent again, because the server may already
    // have carried it out; the next ensure reconnects.
    if (!result.ok() && PQstatus(_conn) != CONNECTION_OK) {
        result._failure.sentence = unreachableSentence();
        result._state = QStringLiteral("08000");
    }
    return result;
}

// The statement must be a COPY FROM STDIN, and the data must already be encoded as appendCopyField
// does, with its separators.
DbStatus PgConnection::copyIn(const QString& sql, const QByteArray& data)
{
    PgResult started = exec(sql);
    if (!started.ok())
        return DbStatus::fail(started.failure());
    // Pieces of 1 MiB keep each size within the int libpq takes: 2,500,000 bytes go as 1,048,576
    // twice and then 402,848. A piece may end inside a row, since the server reads one continuous
    // stream.
    constexpr qsizetype kChunk = 1 << 20;
    for (qsizetype at = 0; at < data.size(); at += kChunk) {
        const qsizetype size = std::min(kChunk, data.size() - at);
        if (PQputCopyData(_conn, data.constData() + at, int(size)) != 1)
            break;
    }
    // Success here only means the end was accepted for sending. Whether the rows were stored is
    // known from the result read next, where a malformed row or a broken constraint shows up.
    if (PQputCopyEnd(_conn, nullptr) != 1)
        return DbStatus::fail(connectionFailure(QString::fromUtf8(PQerrorMessage(_conn)).trimmed()));
    PgResult finished(PQgetResult(_conn));
    // Drain: libpq answers nullptr once the command is over.
    while (pg_result* more = PQgetResult(_conn))
        PQclear(more);
    return finished.ok() ? DbStatus::done() : DbStatus::fail(finished.failure());
}

QString PgConnection::serverVersion() const
{
    // The server reports this value at connection, so no query is sent; without a session the
    // answer is empty.
    return _conn ? QString::fromUtf8(PQparameterStatus(_conn, "server_version")) : QString();
}

} // namespace shareddb

} // namespace vantel
