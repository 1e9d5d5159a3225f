/*
 * Supplies the benchmarks with catalogue paths, SQLite helpers, typed rows and a reporter that
 * collects times. The helpers that open a file, run a script or prepare a measured statement print
 * to stderr and exit on failure, so callers use their results unchecked; scalar and text return a
 * fallback value instead. loadRows does the CSV conversion up front, which lets an insert be timed
 * without it. The reporter fills its two maps during the run, and they are read afterwards to form
 * ratios.
 */
#include "bench_support.h"

#include "data/update/csv_reader.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

using namespace vantel;

namespace bench {

QString dataDir()
{
    // An unset and an empty variable both select bench_data under the current working directory,
    // so the fallback depends on where the program is started.
    const QString fromEnv = qEnvironmentVariable("VANTEL_BENCH_DATA");
    return fromEnv.isEmpty() ? QDir::current().filePath(QStringLiteral("bench_data")) : fromEnv;
}

QString cataloguePath(int rows) { return QDir(dataDir()).filePath(QStringLiteral("catalogue_%1.csv").arg(rows)); }

sqlite3* openRaw(const QString& path, bool readOnly)
{
    sqlite3* db = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SQLite normally hands back a handle even when opening fails, and the message is read from
    // it; db stays null only if the handle itself could not be allocated.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), db ? sqlite3_errmsg(db) : "?");
        std::exit(1);
    }
    // Another connection may hold a lock on the same file; SQLite then keeps retrying for up to
    // 5000 ms before it reports busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void execOrDie(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

// Gives -1 when the statement cannot be prepared or yields no row; a NULL in the first column
// reads as 0.
qint64 scalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const qint64 v = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

QByteArray text(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QByteArray v;
    // The bytes are copied here because SQLite's buffer belongs to the statement and is gone after
    // finalize.
    if (st && sqlite3_step(st) == SQLITE_ROW)
        v = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return v;
}

qint64 runRaw(sqlite3* db, const char* sql, const std::vector<Arg>& args)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    // SQLite numbers parameters from 1, so args[0] goes to the first placeholder. SQLITE_STATIC
    // makes no copy of the text, which holds because args outlives the statement finalized below.
    for (size_t i = 0; i < args.size(); ++i) {
        const Arg& a = args[i];
        if (a.integer)
            sqlite3_bind_int64(st, int(i + 1), a.number);
        else
            sqlite3_bind_text(st, int(i + 1), a.textValue.constData(), int(a.textValue.size()), SQLITE_STATIC);
    }
    // A row with the integer 7 and the text "abc" adds 7 + 3 + 1 = 11; NULL, real and blob columns
    // add nothing.
    qint64 checksum = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                checksum += sqlite3_column_int64(st, c);
                break;
            case SQLITE_TEXT:
                checksum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) != nullptr);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return checksum;
}

std::vector<Row> loadRows(const QString& csvPath)
{
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(csvPath));
        std::exit(1);
    }
    const CsvDocument doc = CsvDocument::parse(file.readAll());
    // Marks positions 0, 10, 14, 16, 21 and 22 as integers; the order is that of the insert's
    // column list, so both must change together.
    static const bool integer[23] = {true,  false, false, false, false, false, false, false, false, false, true, false,
                                     false, false, true,  false, true,  false, false, false, false, true,  true};
    std::vector<Row> rows;
    rows.reserve(size_t(doc.rowCount()));
    QByteArray scratch;
    // Row 0 holds the column names, so the data starts at 1.
    for (qsizetype r = 1; r < doc.rowCount(); ++r) {
        if (doc.fieldCount(r) < 3)
            continue;
        // Values start as Null, so a field that does not convert is later bound as NULL.
        Row row(23);
        for (int c = 0; c < 23; ++c) {
            const CsvField* f = doc.fieldAt(r, c);
            if (integer[c]) {
                if (const auto v = doc.integerColumn(f))
                    row[c] = {Value::Integer, *v, {}};
            } else {
                // The view is copied into a std::string at once, since scratch is reused for the
                // next field and doc ends with this function.
                QByteArrayView t;
                if (doc.textColumnUtf8(f, &t, scratch))
                    row[c] = {Value::Text, 0, std::string(t.data(), size_t(t.size()))};
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void PairingReporter::ReportRuns(const std::vector<Run>& reports)
{
    for (const Run& run : reports) {
        // Aggregates such as the mean of the repetitions arrive as runs too and are left out; the
        // iteration check also protects the divisions below.
        if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred)
            continue;
        // The best of the repetitions: on a shared machine the slower ones measure the neighbours.
        auto keepLowest = [](std::map<std::string, double>& m, const std::string& name, double v) {
            const auto it = m.find(name);
            if (it == m.end() || v < it->second)
                m[name] = v;
        };
        // The accumulated time covers the whole run: 0.6 s over 3 iterations is stored as 0.2.
        // function_name carries no suffix for iterations or repetitions, so lookups can use the
        // registered name.
        keepLowest(realSeconds, run.run_name.function_name, run.real_accumulated_time / double(run.iterations));
        keepLowest(cpuSeconds, run.run_name.function_name, run.cpu_accumulated_time / double(run.iterations));
    }
    ConsoleReporter::ReportRuns(reports);
}

} // namespace bench
