#pragma once
// Helpers of the database benchmarks: raw SQLite connections and statements, the catalogue files,
// a reporter that pairs each service figure with its raw counterpart.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace bench {

// The folder with catalogue_<rows>.csv files (VANTEL_BENCH_DATA, else ./bench_data).
QString dataDir();
QString cataloguePath(int rows);

// Opens (creating) a database file with its own connection; aborts on failure.
sqlite3* openRaw(const QString& path, bool readOnly = false);
void execOrDie(sqlite3* db, const char* sql);
qint64 scalar(sqlite3* db, const char* sql);
QByteArray text(sqlite3* db, const char* sql);

// Prepares `sql`, binds the arguments (text, or integers for the values marked in `integers`),
// steps through every row reading every column, finalizes. Returns a checksum of what it read.
struct Arg
{
    bool integer = false;
    qint64 number = 0;
    QByteArray textValue;
    static Arg of(qint64 v) { return {true, v, {}}; }
    static Arg of(const QString& v) { return {false, 0, v.toUtf8()}; }
};
qint64 runRaw(sqlite3* db, const char* sql, const std::vector<Arg>& args);

// One value of a catalogue row, ready to bind.
struct Value
{
    enum Kind { Null, Integer, Text } kind = Null;
    qint64 integer = 0;
    std::string text;
};
using Row = std::vector<Value>;
// The data rows of a catalogue file, converted as the import converts them.
std::vector<Row> loadRows(const QString& csvPath);

// Console output as usual; keeps each benchmark's wall-clock time and process CPU time per
// iteration (seconds, the lowest over its repetitions), by the name it was registered under.
class PairingReporter : public benchmark::ConsoleReporter
{
public:
    PairingReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }
    void ReportRuns(const std::vector<Run>& reports) override;
    std::map<std::string, double> realSeconds;
    std::map<std::string, double> cpuSeconds;
};

} // namespace bench
