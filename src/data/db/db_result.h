#pragma once
// How the data layer answers: every operation answers a DbResult<T>, a value or one DbFailure.
// A failure of the database itself also carries SQLite's own English words (`detail`); they went
// to the debug log when the failure was made (see db_error.h), so a page shows the sentence and
// nothing else.
#include <QString>
#include <utility>

namespace vantel {

// What a caller may tell apart in a failure without reading its sentence.
enum class DbFailureKind {
    Other,
    PasswordRefused, // the shared server wants a password it was not given, or refused the one given
};

// A failure on its way up: its kind, what the user reads, and the English detail behind it.
struct DbFailure
{
    DbFailureKind kind = DbFailureKind::Other;
    QString sentence; // what the user reads (Arabic)
    QString detail;   // SQLite's English text; empty for sentences written for the user directly
};

// What every answer has: its failure, whose sentence is empty on success. `Answer` is the answer
// type itself, so fail() makes one.
template <typename Answer>
struct DbOutcome
{
    DbFailure failure;
    bool ok() const { return failure.sentence.isEmpty(); }
    const QString& sentence() const { return failure.sentence; }
    // A failure worded for the user already (a refused table name, a file that is no catalogue).
    static Answer fail(const QString& sentence)
    {
        Answer r;
        r.failure.sentence = sentence;
        return r;
    }
    static Answer fail(DbFailure f)
    {
        Answer r;
        r.failure = std::move(f);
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

} // namespace vantel
