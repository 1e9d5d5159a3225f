// Database benchmarks. Needs generated catalogues in VANTEL_BENCH_DATA (bench/run makes them):
// catalogue_30000.csv for the import, catalogue_30000.csv and catalogue_300000.csv for the queries.
//
// (a) import of 30,000 rows: DatabaseHelper::importCsvData (read, parse, insert, commit, reopen)
//     next to the raw prepared insert of the same rows, already in memory, through the SQLite C API,
//     and next to the sqlite3 shell's ".import --csv" of the same file into the same schema.
// (b) the catalogue reads through DatabaseHelper next to the same SQL run directly, at each size.
// Each pair is printed as a ratio at the end.
#include "bench_support.h"

#include "data/database_helper.h"
#include "data/db/catalogue_indexes.h"
#include "data/update/csv_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace vantel;

namespace {

// The one column order shared by the raw insert, the shell's staging table and the rows from
// loadRows, where index c is bound to parameter c + 1. importShell also relies on the commas being
// the separators when it adds a type to each name.
const char* const kColumns =
    "original_id, name, arabic, oldprice, price, active, img, description, company, dosage_form, units, barcode, "
    "route, pharmacology, sold_times, Date_updated, cosmo, barcode2, qrcode, uses, dose, custom, shortage";

// Picks the catalogue file by its name and serves as the row count in the rates, so the file has
// to hold exactly this many data rows for the figures to be right.
constexpr int kImportRows = 30000;

// Points at a local of main, so profileDir may be called only after main has set it and before
// main returns.
QTemporaryDir* g_root = nullptr;
QString profileDir(const QString& name) { return g_root->filePath(name); }
QString databaseIn(const QString& profile) { return profile + QStringLiteral("/Desktop/vantel_database.db"); }

// Points the application's database service at `profile`'s desktop, closing its old connection.
void useProfile(const QString& profile)
{
    // Closing comes first, so that the connection to the former profile's file is gone before the
    // variable names another one. The Desktop folder is created here because SQLite creates a
    // missing database file but not its directory.
    DatabaseHelper::instance().close();
    QDir().mkpath(profile + QStringLiteral("/Desktop"));
    qputenv("USERPROFILE", QDir::toNativeSeparators(profile).toLocal8Bit());
}

// Returns an open connection that the caller must close. The old file is deleted first, so each
// iteration starts with empty tables instead of adding to the rows of the one before.
sqlite3* freshSchemaFile(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = bench::openRaw(path);
    const DbStatus schema = DatabaseHelper::createTables(db);
    if (!schema.ok()) {
        std::fprintf(stderr, "schema: %s\n", qPrintable(schema.failure.detail));
        std::exit(1);
    }
    return db;
}

// ---- (a) import ----

void importService(benchmark::State& state)
{
    // Only importCsvData is timed. The same profile folder serves each iteration, with the
    // database file deleted in between.
    const QString profile = profileDir(QStringLiteral("import"));
    DbResult<QString> imported;
    for (auto _ : state) {
        state.PauseTiming();
        // The order matters: useProfile closes the connection before the file is removed, since
        // Windows refuses to delete an open file. The count that follows makes the service open
        // the new database while the clock is still stopped.
        useProfile(profile);
        QFile::remove(databaseIn(profile));
        DatabaseHelper::instance().setCatalogueSource(bench::cataloguePath(kImportRows));
        DatabaseHelper::instance().getTotalMedicinesCount().waitForFinished(); // the opening is not the import
        state.ResumeTiming();
        // result() blocks until the future has finished, so the timed span covers the whole import
        // and not merely its launch.
        imported = DatabaseHelper::instance().importCsvData().result();
    }
    // SkipWithError flags the run as failed, and PairingReporter then leaves it out, so a failed
    // import cannot become the lowest time.
    if (!imported.ok())
        state.SkipWithError(qPrintable(imported.sentence()));
    state.SetItemsProcessed(state.iterations() * kImportRows);
}

// With `indexesAfter`, druglist's four speed indexes are dropped before the rows go in and built
// once after them, as importCsvData does; without, every index is kept up to date row by row.
void importRaw(benchmark::State& state, bool indexesAfter)
{
    // Loaded on the first call and shared by both variants and all repetitions, outside the timed
    // loop. Staying alive for the rest of the program also lets the text be bound without copying.
    static const std::vector<bench::Row> rows = bench::loadRows(bench::cataloguePath(kImportRows));
    const QString path = profileDir(QStringLiteral("raw.db"));
    const QByteArray sql = QByteArray("INSERT INTO druglist (") + kColumns +
                           ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = freshSchemaFile(path);
        state.ResumeTiming();
        // One transaction around all rows spares a commit per insert. In the indexesAfter variant
        // it also encloses the drop and the rebuild, so the index work is part of the measured
        // time.
        bench::execOrDie(db, "BEGIN");
        if (indexesAfter)
            for (const char* index : {"idx_listing_order", "idx_barcode2"})
                bench::execOrDie(db, (QByteArray("DROP INDEX ") + index).constData());
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        for (const bench::Row& row : rows) {
            for (int c = 0; c < 23; ++c) {
                // Every parameter is bound for every row, NULL included, because sqlite3_reset
                // keeps old bindings: without the last branch an empty field would take the value
                // from the previous row.
                const bench::Value& v = row[size_t(c)];
                if (v.kind == bench::Value::Integer)
                    sqlite3_bind_int64(st, c + 1, v.integer);
                else if (v.kind == bench::Value::Text)
                    sqlite3_bind_text(st, c + 1, v.text.c_str(), int(v.text.size()), SQLITE_STATIC);
                else
                    sqlite3_bind_null(st, c + 1);
            }
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            // A statement that has been stepped must be reset before it accepts new bindings and
            // can run again.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (indexesAfter)
            for (const QString& sql : catalogue::extraIndexStatements())
                bench::execOrDie(db, sql.toUtf8().constData());
        // The commit belongs to the measured work, as it does in importCsvData; only closing the
        // connection is left out.
        bench::execOrDie(db, "COMMIT");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * qint64(rows.size()));
}

// Reading the file, parsing it and converting every field as the import does, without the
// database: the import's own share of the work.
void importParse(benchmark::State& state)
{
    // Has to match the table in loadRows, or this case would convert columns differently from the
    // rows used by the raw insert.
    static const bool integer[23] = {true,  false, false, false, false, false, false, false, false, false, true, false,
                                     false, false, true,  false, true,  false, false, false, false, true,  true};
    // Integer values and text sizes are summed and handed to DoNotOptimize after the loop, so the
    // compiler cannot drop the conversions as unused.
    qint64 checksum = 0;
    QByteArray scratch[23];
    for (auto _ : state) {
        QFile file(bench::cataloguePath(kImportRows));
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read the catalogue");
        // The file is read again in each iteration, so disk or file cache access counts along with
        // parsing.
        const CsvDocument doc = CsvDocument::parse(file.readAll());
        for (qsizetype r = 1; r < doc.rowCount(); ++r) {
            for (int c = 0; c < 23; ++c) {
                const CsvField* f = doc.fieldAt(r, c);
                QByteArrayView text;
                if (integer[c])
                    checksum += doc.integerColumn(f).value_or(0);
                else if (doc.textColumnUtf8(f, &text, scratch[c]))
                    checksum += text.size();
            }
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kImportRows);
}

// Runs the sqlite3 program found on the path. The measured span includes starting the process, the
// import into staging and the copy into druglist.
void importShell(benchmark::State& state)
{
    const QString path = profileDir(QStringLiteral("shell.db"));
    const QString csv = bench::cataloguePath(kImportRows);
    // Gives each column the type TEXT: "original_id, name" becomes "original_id TEXT, name TEXT",
    // and the last name gets its type from the appended piece. The column order stays that of
    // kColumns, which the SELECT * below depends on.
    QByteArray staging = "CREATE TABLE staging (";
    staging += QByteArray(kColumns).replace(",", " TEXT,") + " TEXT)";
    // The shell opens the first argument as the database and runs the others in order. When
    // importing into an existing table it treats the first line as data, hence the skip of one
    // line for the column names.
    const QStringList args{path, QStringLiteral(".import --csv --skip 1 \"%1\" staging").arg(csv),
                           QStringLiteral("INSERT INTO druglist (%1) SELECT * FROM staging;").arg(kColumns)};
    for (auto _ : state) {
        state.PauseTiming();
        // Schema and staging table are made while the clock is stopped, and the connection is
        // closed before the shell opens the same file.
        sqlite3* db = freshSchemaFile(path);
        bench::execOrDie(db, staging.constData());
        sqlite3_close(db);
        state.ResumeTiming();
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), args);
        // With -1 there is no time limit. The call returns false if the program could not be
        // started, and the exit code catches a shell that ran but failed.
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            state.SkipWithError(qPrintable(QString::fromLocal8Bit(shell.readAllStandardError())));
    }
    // Counts the rows left by the last iteration, after the timing, so that a partial import is
    // reported as an error and not as a fast result.
    sqlite3* db = bench::openRaw(path, true);
    if (bench::scalar(db, "SELECT COUNT(*) FROM druglist") != kImportRows)
        state.SkipWithError("the shell did not import every row");
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kImportRows);
}

// ---- (b) queries ----

struct Catalogue
{
    int rows = 0;
    QString profile;
    sqlite3* raw = nullptr; // a second, read-only connection to the same file
    // This and the next two are search texts taken from the imported data, so the searches are
    // aimed at rows that exist in this catalogue.
    QString prefix5;
    QString arabic3;
    QString barcode;
};

// Imports the catalogue through the service, untimed, and then opens the raw connection on the
// resulting file, so both sides of a pair read the same data. The raw connection is read-only and
// cannot create the file, so it has to come second. The profile stays selected on return, and the
// caller must close raw.
Catalogue prepareCatalogue(int rows)
{
    Catalogue c;
    c.rows = rows;
    c.profile = profileDir(QStringLiteral("q%1").arg(rows));
    useProfile(c.profile);
    DatabaseHelper::instance().setCatalogueSource(bench::cataloguePath(rows));
    const DbResult<QString> imported = DatabaseHelper::instance().importCsvData().result();
    const QString message = imported.ok() ? imported.value : imported.sentence();
    std::fprintf(stderr, "%d-row catalogue: %s\n", rows, qPrintable(message));
    c.raw = bench::openRaw(databaseIn(c.profile), true);
    // Picks the most common first five letters, in lower case. The 1 refers to the first result
    // column, so equal counts are settled by the text itself and the same data gives the same
    // prefix.
    c.prefix5 = QString::fromUtf8(bench::text(
        c.raw, "SELECT lower(substr(name, 1, 5)) FROM druglist GROUP BY 1 ORDER BY COUNT(*) DESC, 1 LIMIT 1"));
    // Takes the first three characters of the Arabic name from the lowest id whose name begins
    // with the chosen prefix.
    const QByteArray arabicSql = "SELECT substr(arabic, 1, 3) FROM druglist WHERE lower(name) LIKE '" +
                                 c.prefix5.toUtf8() + "%' ORDER BY id LIMIT 1";
    c.arabic3 = QString::fromUtf8(bench::text(c.raw, arabicSql.constData()));
    // Takes a row from the middle of the table: with 30000 rows that is id 15000. If no row has
    // that id, the barcode is empty.
    c.barcode = QString::fromUtf8(
        bench::text(c.raw, "SELECT barcode FROM druglist WHERE id = (SELECT COUNT(*) / 2 FROM druglist)"));
    return c;
}

// The SQL constants below are built from this string during static initialisation, which follows
// the order of definition within a file, so it must stay above them. It holds four placeholders.
const QString kCondition = QStringLiteral("WHERE LOWER(name) LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ?");

// Fills kCondition twice, once per table. " Pan " gives "pan%", "Pan%", "Pan", "Pan" and then the
// same four again. Only the first is lowered, because only the name is compared through LOWER.
std::vector<bench::Arg> conditionArgs(const QString& text)
{
    const QString t = text.trimmed();
    const std::vector<bench::Arg> one{bench::Arg::of(t.toLower() + '%'), bench::Arg::of(t + '%'), bench::Arg::of(t),
                                      bench::Arg::of(t)};
    std::vector<bench::Arg> two = one;
    two.insert(two.end(), one.begin(), one.end());
    return two;
}

// ORDER BY and LIMIT apply to the union as a whole, so at most 200 rows come back from both tables
// together. The eight placeholders are those of conditionArgs.
const QByteArray kSearchSql = (QStringLiteral("SELECT * FROM druglist ") + kCondition +
                               QStringLiteral(" UNION ALL SELECT * FROM custom_druglist ") + kCondition +
                               QStringLiteral(" ORDER BY sold_times DESC LIMIT 200"))
                                  .toUtf8();
const QByteArray kPageAllSql = "SELECT * FROM druglist UNION ALL SELECT * FROM custom_druglist "
                               "ORDER BY sold_times DESC LIMIT ? OFFSET ?";
// Takes ten arguments: the eight of the two conditions, then the limit as the ninth and the offset
// as the tenth.
const QByteArray kPageSql = (QStringLiteral("SELECT * FROM druglist ") + kCondition +
                             QStringLiteral(" UNION ALL SELECT * FROM custom_druglist ") + kCondition +
                             QStringLiteral(" ORDER BY sold_times DESC LIMIT ? OFFSET ?"))
                                .toUtf8();
// Yields a single integer, so the checksum runRaw returns for it is the count itself.
const QByteArray kCountSql =
    (QStringLiteral("SELECT ( (SELECT COUNT(*) FROM druglist ") + kCondition +
     QStringLiteral(") + (SELECT COUNT(*) FROM custom_druglist ") + kCondition + QStringLiteral(") ) as total_count"))
        .toUtf8();
// Has no LIMIT, so each match is read. The patterns bound to it begin with %, which keeps an
// ordinary index from narrowing the search.
const QByteArray kUsesSql = "SELECT * FROM druglist WHERE description LIKE ? UNION ALL "
                            "SELECT * FROM custom_druglist WHERE description LIKE ? ORDER BY sold_times DESC";

struct QueryCase
{
    std::string name;
    std::function<qint64()> service; // returns the number of rows or the count, so nothing is optimised away
    // Returns the checksum from runRaw, which in general differs from the number service returns;
    // the two are not meant to be compared.
    std::function<qint64()> raw;
};

// Pairs each service call with its raw SQL. The stored functions run long after this one has
// returned, so they copy the texts and the raw pointer; db refers to the single service instance.
// The raw connection must stay open until the benchmarks are done.
std::vector<QueryCase> queryCases(const Catalogue& c)
{
    auto& db = DatabaseHelper::instance();
    sqlite3* raw = c.raw;
    std::vector<QueryCase> cases;
    auto addSearch = [&](const std::string& name, const QString& text) {
        cases.push_back({name, [&db, text] { return qint64(db.searchMedicines(text).result().value.size()); },
                         [raw, text] { return bench::runRaw(raw, kSearchSql.constData(), conditionArgs(text)); }});
    };
    // A prefix of "parac" is searched as "p", "pa", "par", "para" and "parac", so the number of
    // matching names can only stay equal or shrink from one case to the next.
    for (int n = 1; n <= 5; ++n)
        addSearch("search_prefix" + std::to_string(n), c.prefix5.left(n));
    addSearch("search_arabic", c.arabic3);
    addSearch("search_barcode", c.barcode);

    cases.push_back({"page_all", [&db] { return qint64(db.getPaginatedMedicines(0, QString()).result().value.size()); },
                     [raw] {
                         // A limit of 15 at offset 0 is the first page, the counterpart of page 0
                         // in the service call.
                         return bench::runRaw(raw, kPageAllSql.constData(), {bench::Arg::of(15), bench::Arg::of(0)});
                     }});
    const QString three = c.prefix5.left(3);
    cases.push_back({"page_prefix3",
                     [&db, three] { return qint64(db.getPaginatedMedicines(0, three).result().value.size()); },
                     [raw, three] {
                         std::vector<bench::Arg> args = conditionArgs(three);
                         // The limit must be added before the offset, and both after the
                         // condition's eight values, because runRaw binds by position.
                         args.push_back(bench::Arg::of(15));
                         args.push_back(bench::Arg::of(0));
                         return bench::runRaw(raw, kPageSql.constData(), args);
                     }});
    cases.push_back({"count_prefix3", [&db, three] { return db.getFilteredMedicinesCount(three).result().value; },
                     [raw, three] { return bench::runRaw(raw, kCountSql.constData(), conditionArgs(three)); }});
    for (const char* key : {"hypertens", "colon."}) {
        const QString term = QString::fromLatin1(key);
        // "hypertens" becomes "%hypertens%" and so matches anywhere in the description. The
        // service gets the bare term, while the raw query binds the pattern once per table.
        const QString pattern = '%' + term + '%';
        cases.push_back(
            {std::string("uses_") + key, [&db, term] { return qint64(db.getUses(term).result().value.size()); },
             [raw, pattern] {
                 return bench::runRaw(raw, kUsesSql.constData(), {bench::Arg::of(pattern), bench::Arg::of(pattern)});
             }});
    }
    return cases;
}

// Builds the tables purely from benchmark names, so a name changed where it is registered has to
// be changed here as well, or its row disappears without a message.
void printRatios(const bench::PairingReporter& reporter, const std::vector<std::string>& queryNames,
                 const std::vector<int>& sizes)
{
    // Converts seconds to milliseconds. A name that was not measured gives -1, which the checks
    // for values not above zero treat as absent.
    auto find = [](const std::map<std::string, double>& m, const std::string& name) {
        const auto it = m.find(name);
        return it == m.end() ? -1.0 : it->second * 1000.0;
    };
    auto real = [&](const std::string& n) { return find(reporter.realSeconds, n); };
    auto cpu = [&](const std::string& n) { return find(reporter.cpuSeconds, n); };
    std::string out;
    char line[320];
    const double service = real("import/service"), raw = real("import/raw_insert");
    // Both figures are needed because they serve as divisors; without either one the whole import
    // table is left out.
    if (service > 0 && raw > 0) {
        out += "### Import of 30,000 rows\n\n"
               "| path | wall ms | rows/s | process CPU ms | wall ratio | CPU ratio |\n"
               "|---|---:|---:|---:|---:|---:|\n";
        auto row = [&](const char* label, const std::string& name, const std::string& base, const char* of) {
            const double v = real(name), c = cpu(name);
            if (v <= 0)
                return;
            // For 600 ms against a base of 200 ms this prints 30000 / 0.6 = 50000 rows/s and a
            // wall ratio of 3.00. The label, the numbers and the suffix must fit in line, since
            // snprintf cuts off what does not.
            std::snprintf(line, sizeof line, "| %s | %.0f | %.0f | %.0f | %.2f× %s | %.2f× %s |\n", label, v,
                          kImportRows / (v / 1000.0), c, v / real(base), of, c / cpu(base), of);
            out += line;
        };
        row("importCsvData (count, read, parse, insert, commit, reopen)", "import/service", "import/raw_insert", "raw");
        row("raw prepared insert of the rows, already in memory", "import/raw_insert", "import/raw_insert", "raw");
        row("raw prepared insert, speed indexes built after the rows", "import/raw_insert_indexes_after",
            "import/raw_insert", "raw");
        row("read + parse + convert only, no database", "import/parse_only", "import/raw_insert", "raw");
        const double shell = real("import/sqlite3_shell");
        if (shell > 0) {
            // The shell works in a child process whose CPU time this process's clock does not
            // include, hence the dashes. Its ratio is taken against importCsvData, not against the
            // raw insert.
            std::snprintf(line, sizeof line,
                          "| sqlite3 shell `.import --csv` + copy into druglist (a child process: wall time only) "
                          "| %.0f | %.0f | – | %.2f× importCsvData | – |\n",
                          shell, kImportRows / (shell / 1000.0), shell / service);
            out += line;
        }
        out += "\n";
    }
    for (int size : sizes) {
        std::snprintf(line, sizeof line,
                      "### Catalogue reads at %d rows\n\n"
                      "| operation | service wall ms | raw wall ms | wall ratio | service CPU ms | raw CPU ms "
                      "| CPU ratio |\n|---|---:|---:|---:|---:|---:|---:|\n",
                      size);
        out += line;
        for (const std::string& q : queryNames) {
            // Must be put together exactly as in main, for example "query/30000/page_all/service".
            const std::string base = "query/" + std::to_string(size) + "/" + q;
            const double s = real(base + "/service"), r = real(base + "/raw");
            const double sc = cpu(base + "/service"), rc = cpu(base + "/raw");
            // A pair with only one side measured has no ratio and is skipped, as happens when a
            // benchmark filter selects only some cases.
            if (s <= 0 || r <= 0)
                continue;
            std::snprintf(line, sizeof line, "| %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f |\n", q.c_str(), s, r,
                          s / r, sc, rc, sc / rc);
            out += line;
        }
        out += "\n";
    }
    std::fputs(out.c_str(), stdout);
    const QString file = qEnvironmentVariable("VANTEL_BENCH_FIGURES");
    if (!file.isEmpty()) {
        // WriteOnly truncates, so the file holds the tables of the latest run only.
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(out.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own options out of argc and argv, including the filter that
    // decides which cases run.
    benchmark::Initialize(&argc, argv);
    // Holds all databases of the run and is deleted with its contents when main returns, which is
    // why the connections are closed before that.
    QTemporaryDir root;
    g_root = &root;

    const bool haveImport = QFile::exists(bench::cataloguePath(kImportRows));
    if (haveImport) {
        // Three iterations in each of five repetitions make 15 imports, and the reporter keeps the
        // best repetition. Process CPU time counts all threads, so work the service does away from
        // the calling thread is included.
        benchmark::RegisterBenchmark("import/service", importService)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(5)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark("import/raw_insert", importRaw, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(5)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark("import/raw_insert_indexes_after", importRaw, true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(5)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark("import/parse_only", importParse)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(5)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark("import/sqlite3_shell", importShell)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(5)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }

    std::vector<int> sizes;
    std::vector<std::string> queryNames;
    static std::vector<Catalogue> catalogues; // alive while the benchmarks run
    // Each catalogue that exists is imported now, before any benchmark runs; a missing size is
    // left out of the tables.
    for (int size : {30000, 300000}) {
        if (QFile::exists(bench::cataloguePath(size))) {
            catalogues.push_back(prepareCatalogue(size));
            sizes.push_back(size);
        }
    }
    for (const Catalogue& c : catalogues) {
        for (const QueryCase& q : queryCases(c)) {
            // The case names are the same for each size, so they are collected from the first
            // catalogue only; otherwise printRatios would list them twice.
            if (c.rows == catalogues.front().rows)
                queryNames.push_back(q.name);
            const std::string base = "query/" + std::to_string(c.rows) + "/" + q.name;
            const QString profile = c.profile;
            auto service = q.service;
            benchmark::RegisterBenchmark((base + "/service").c_str(),
                                         [profile, service](benchmark::State& state) {
                                             // An import case or another catalogue may have
                                             // switched the profile since. The library can call
                                             // this function several times, and the comparison
                                             // avoids reopening the database each time. Both sides
                                             // use native separators because useProfile stores the
                                             // path that way.
                                             if (qEnvironmentVariable("USERPROFILE") !=
                                                 QDir::toNativeSeparators(profile))
                                                 useProfile(profile);
                                             service(); // the opening of the connection is not part of the figure
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(service());
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
            auto raw = q.raw;
            // Needs no change of profile, since its connection was opened on its own file in
            // prepareCatalogue.
            benchmark::RegisterBenchmark((base + "/raw").c_str(),
                                         [raw](benchmark::State& state) {
                                             for (auto _ : state)
                                                 benchmark::DoNotOptimize(raw());
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        }
    }
    if (!haveImport && sizes.empty()) {
        std::fprintf(stderr, "no catalogues in %s (run bench/run)\n", qPrintable(bench::dataDir()));
        return 1;
    }

    // The maps fill up while the benchmarks run, so printRatios can only come after them.
    bench::PairingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter, queryNames, sizes);
    // The connections have to be closed before root goes out of scope, since Windows cannot delete
    // files that are still open.
    for (const Catalogue& c : catalogues)
        sqlite3_close(c.raw);
    DatabaseHelper::instance().close();
    return 0;
}
