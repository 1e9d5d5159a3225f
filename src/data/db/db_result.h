#pragma once
// How the data layer answers: a value, or the sentence the user reads. A failure of the database
// itself also carries SQLite's own English words (`detail`); they went to the debug log when the
// failure was made (see db_error.h), so a page shows `error` and nothing else.
#include <QString>
#include <utility>

// What a caller may tell apart in a failure without reading its sentence.
enum class DbFailureKind {
    Other,
    PasswordRefused, // the shared server wants a password it was not given, or refused the one given
};

// A failure on its way up: what the user reads, the English detail behind it, and its kind.
struct DbFailure
{
    QString error;  // the sentence the user reads
    QString detail; // SQLite's English text; empty for sentences written for the user directly
    DbFailureKind kind = DbFailureKind::Other;
};

// What every answer has: the failure's sentence (empty on success), its detail and its kind.
// `Answer` is the answer type itself, so fail() makes one.
template <typename Answer>
struct DbOutcome
{
    QString error;  // the sentence the user reads; empty on success
    QString detail; // the English detail of a database failure (already in the debug log)
    DbFailureKind kind = DbFailureKind::Other;
    bool ok() const { return error.isEmpty(); }
    DbFailure failure() const { return {error, detail, kind}; }
    // A failure worded for the user already (a refused table name, a file that is no catalogue).
    static Answer fail(const QString& e)
    {
        Answer r;
        r.error = e;
        return r;
    }
    static Answer fail(DbFailure f)
    {
        Answer r;
        r.error = std::move(f.error);
        r.detail = std::move(f.detail);
        r.kind = f.kind;
        return r;
    }
};

template <typename T>
struct DbResult : DbOutcome<DbResult<T>>
{
    T value{};
    static DbResult of(T v)
    {
        DbResult r;
        r.value = std::move(v);
        return r;
    }
};

// A step that yields nothing but success or a failure.
template <>
struct DbResult<void> : DbOutcome<DbResult<void>>
{
    static DbResult done() { return {}; }
};
using DbStatus = DbResult<void>;
