// End-to-end benchmark of the catalogue at 30,000 and 300,000 rows: keystroke to results (through
// DatabaseHelper and through the real quick search page), the management table's refresh, the
// calculator's unlimited search, cold start of the application, the longest stall of the UI thread
// during long operations, and peak memory. Every figure is a median and a p99 over repeated runs,
// next to the original plain statement run raw through the SQLite C API in the same run.
//
// Needs catalogue_<rows>.csv in VANTEL_BENCH_DATA (bench/run makes them) and, for the cold start,
// the start-up probe (VANTEL_STARTUP_PROBE, else ../startup_probe/startup_probe from here). Writes Markdown
// to the file VANTEL_BENCH_PERF_FIGURES, else to standard output.
//
//   perf_bench                          everything
//   perf_bench --only <case>[,<case>…]  these cases alone: keystrokes, refresh, calculator, lists, details, memory,
//                                       cold-start, first-use, stalls, picture (the details page opening a
//                                       large picture; needs no catalogue), shared (needs
//                                       VANTEL_BENCH_DATABASE_URL, a PostgreSQL server)
//   perf_bench --memory <profile> <t>   (child process of the memory case)
//   perf_bench --repeat-search <profile> <text> <n> [walk|ranges|original]
//                                       n searches through DatabaseHelper and their median, and
//                                       where the time goes (also for a profiler: perf record …)
//   perf_bench --repeat-page <profile> <text> <n>
//                                       n keystrokes completing <text> in the quick search page
#include "cases.h"

#include "app/startup.h"
#include "data/database_helper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace vantel;

using namespace perf;

namespace {

// Builds one row of the targets table by looking up `key` in `r.figures`. The key has to match,
// letter for letter, the one under which a measuring case stored its figure; a mismatch is not
// reported as an error but looks just like a case that was not run. With `below` the limit itself
// counts as a miss, otherwise reaching it exactly still counts as met.
QString targetLine(const Report& r, const char* what, const std::string& key, double limit, const char* unit,
                   bool below = false)
{
    const auto it = r.figures.find(key);
    // In a partial run a missing figure adds no row at all, so `--only refresh` yields a table of
    // the refresh targets without a long tail of unmeasured ones.
    if (it == r.figures.end() && r.partial)
        return {};
    // A full run keeps the row and says so, which makes a target that produced no figure visible
    // instead of silently dropping it.
    if (it == r.figures.end())
        return QStringLiteral("| %1 | ≤ %2 %3 | not measured | – |\n")
            .arg(QString::fromUtf8(what))
            .arg(limit)
            .arg(unit);
    // The stored figure is compared, not its formatted text. For a limit of 1 a figure of exactly
    // 1 is missed with `below` and met without it; the sign printed in the row follows the same
    // flag.
    const bool met = below ? it->second < limit : it->second <= limit;
    // The order of the `arg` calls matters: the first fills %1 and %2 in one go, so text in `what`
    // cannot be taken for a marker, then the limit takes the lowest marker left, %3, and the last
    // call fills %4 to %6. %4 stands twice, so the unit follows both the limit and the figure. The
    // test on the first letter passes 1 to `fmt` for MiB and 3 for ms and ×; it is case-sensitive,
    // so "ms" does not match.
    return QStringLiteral("| %1 | %2 %3 %4 | %5 %4 | %6 |\n")
        .arg(QString::fromUtf8(what), below ? QStringLiteral("<") : QStringLiteral("≤"))
        .arg(limit)
        .arg(QString::fromUtf8(unit), fmt(it->second, unit[0] == 'M' ? 1 : 3),
             met ? QStringLiteral("met") : QStringLiteral("**missed**"));
}

} // namespace

// Turns the collected figures and section texts into one document: the verdicts first, then the
// detailed tables in a fixed order. It reads the report without changing it, so it has to be
// called after the cases have filled it in.
QString Report::markdown() const
{
    QString out;
    // Four columns, matching the four cells of both row forms in `targetLine`. A new column has to
    // be added in all three places or the Markdown table falls apart.
    out += QStringLiteral(
        "#### Targets\n\n| target | limit | measured (median; stalls: longest) | |\n|---|---:|---:|---|\n");
    const Report& r = *this;
    out += targetLine(r, "keystroke → results, 30,000 rows (slowest prefix, service)", "keystroke_service_worst_30000",
                      5, "ms");
    out += targetLine(r, "keystroke → results, 30,000 rows (slowest prefix, quick search page)",
                      "keystroke_page_worst_30000", 5, "ms");
    out += targetLine(r, "keystroke → results, 300,000 rows (slowest prefix, service)",
                      "keystroke_service_worst_300000", 15, "ms");
    out += targetLine(r, "keystroke → results, 300,000 rows (slowest prefix, quick search page)",
                      "keystroke_page_worst_300000", 15, "ms");
    // A ratio rather than a time: 0.1 asks for at most a tenth of the plain statement's time, so 2
    // ms against 40 ms gives 0.05 and is met. Being relative to a statement timed in the same run,
    // it depends less on the speed of the machine than the limits in ms do.
    out += targetLine(r, "keystroke ÷ plain statement, 300,000 rows (worst prefix)", "keystroke_ratio_worst_300000",
                      0.1, "×");
    // The trailing `true` makes this limit strict, here and in the other rows that pass it.
    out += targetLine(r, "barcode → results, 30,000 rows", "barcode_30000", 1, "ms", true);
    out += targetLine(r, "barcode → results, 300,000 rows", "barcode_300000", 1, "ms", true);
    out += targetLine(r, "table refresh, first page, 300,000 rows", "refresh_first_300000", 10, "ms");
    out += targetLine(r, "table refresh, middle page, 300,000 rows", "refresh_middle_300000", 50, "ms");
    out += targetLine(r, "table refresh, last page, 300,000 rows", "refresh_last_300000", 50, "ms");
    out +=
        targetLine(r, "table refresh, one letter, middle page, 300,000 rows", "refresh_letter_middle_300000", 50, "ms");
    out += targetLine(r, "UI stall while typing, 30,000 rows", "stall_typing_30000", 16, "ms");
    out += targetLine(r, "UI stall while typing, 300,000 rows", "stall_typing_300000", 16, "ms");
    out += targetLine(r, "UI stall, start-up import", "stall_startup_import", 50, "ms");
    out += targetLine(r, "UI stall, import of 30,000 rows", "stall_import_30k", 50, "ms");
    out += targetLine(r, "UI stall, emptying druglist (300,000 rows)", "stall_emptying", 50, "ms");
    out += targetLine(r, "UI stall, backup (300,000 rows)", "stall_backup", 50, "ms");
    out +=
        targetLine(r, "UI stall, automatic backup before an action (300,000 rows)", "stall_backup_automatic", 50, "ms");
    out += targetLine(r, "UI stall, restore of the 300,000-row file", "stall_restore", 50, "ms");
    out += targetLine(r, "UI stall, details page opening a 16 MB-class picture", "stall_details_picture", 50, "ms");
    // This key carries no row count, unlike the one for 300,000 rows below it. The two names have
    // to stay as the cold start case stores them.
    out += targetLine(r, "cold start to first frame (30,000 rows present)", "cold_first_frame", 500, "ms", true);
    out +=
        targetLine(r, "cold start to first frame (300,000 rows present)", "cold_first_frame_300000", 200, "ms", true);
    out += targetLine(r, "medicines by use \"hypertens\", 300,000 rows: page opened → cards painted",
                      "uses_page_300000", 16, "ms");
    out += targetLine(r, "calculator, one letter, 300,000 rows: key → first cards and count painted",
                      "calculator_page_300000", 16, "ms");
    // Here too a smaller ratio is better: 0.2 allows the first use a fifth of the time the
    // statement takes.
    out += targetLine(r, "first use after start, quick search (hamza, folded) ÷ design's statement, 300,000 rows",
                      "first_use_ratio_search_hamza_300000", 0.2, "×");
    out += targetLine(r, "first use after start, calculator ÷ design's statement, 300,000 rows",
                      "first_use_ratio_calculator_300000", 0.2, "×");
    out += targetLine(r, "first use after start, medicines by use ÷ design's statement, 300,000 rows",
                      "first_use_ratio_uses_300000", 0.2, "×");
    out +=
        targetLine(r, "first page switch after start, uses guide, 300,000 rows", "first_switch_uses_300000", 50, "ms");
    out += targetLine(r, "details page with its alternatives painted, 300,000 rows", "details_page_300000", 5, "ms");
    out += targetLine(r, "peak memory after a 200-result search, 300,000 rows", "memory_search_300000", 60, "MiB");
    out += targetLine(r, "shared database: keystroke → results, 300,000 rows (median of all texts)",
                      "shared_search_all_300000", 15, "ms");
    out += targetLine(r, "peak memory after start, 30,000 rows", "memory_start_30000", 150, "MiB", true);
    out += targetLine(r, "peak memory after a 200-result search, 30,000 rows", "memory_search_30000", 150, "MiB", true);

    // A section whose case did not run (perf_bench --only) is left out.
    const auto section = [&](const QString& head, const QString& body) {
        // Nothing is dropped in a full run, where an empty body still gets its heading and so
        // shows that the case gave no rows. The lambda appends straight to `out`, so the order of
        // the calls below is the order in the document.
        if (!(partial && body.isEmpty()))
            out += head + body;
    };
    // This introduction ends in prose, without a table header, so the text in `keystrokes` has to
    // bring its own. The same holds for the refresh and shared database sections.
    section(QStringLiteral("\n#### Keystroke to results\n\nOne keystroke that completes the search text, with the "
                           "answer for the text before it already shown. *Service*: from calling "
                           "`searchMedicines` to its future holding the records. *Page*: from the key event on "
                           "the quick search field of the real dashboard to the result model holding the new "
                           "rows. *Plain statement*: the original search statement with the same arguments, "
                           "prepared, stepped and read column by column through the SQLite C API on a file "
                           "without the added indexes, as it ran before.\n"),
            keystrokes);
    section(QStringLiteral("\n#### Management table refresh\n\n`getFilteredMedicinesCount` and "
                           "`getPaginatedMedicines` asked together, until both have answered; next to the plain "
                           "count and page statements.\n"),
            refresh);
    // This introduction ends with the table header, so `calculator` must hold bare rows of nine
    // cells, each ending in a line break. The sections for lists, cold start, first use, stalls
    // and memory work the same way with their own column counts.
    section(QStringLiteral("\n#### Calculator search (`getMapsCalculate`, no limit) for one letter\n\n"
                           "The service returns every row as a column → value map. *Plain statement*: read "
                           "column by column, no maps; *plain + maps*: the same rows turned into the same maps, "
                           "as the service did before.\n\n"
                           "| rows | text | results | service median ms | p99 | plain statement median ms | plain + "
                           "maps median ms | ÷ plain | ÷ plain + maps |\n"
                           "|---:|---|---:|---:|---:|---:|---:|---:|---:|\n"),
            calculator);
    section(QStringLiteral("\n#### Long lists and the details page\n\n*Service*: the `DatabaseHelper` call until its "
                           "future holds the answer (*first*: the first call after the file is opened, which "
                           "reads the descriptions into memory). *Page*: the real page in the window, from "
                           "opening it (or the key event) until its cards are painted. *Plain*: the original "
                           "statement raw through the SQLite C API on the file without the added indexes.\n\n"
                           "| rows | operation | results | first ms | median ms | p99 ms | plain median ms |\n"
                           "|---:|---|---:|---:|---:|---:|---|\n"),
            lists);
    section(QStringLiteral("\n#### Cold start of the application binary\n\nFrom starting the process to the "
                           "probe line it writes (bench/startup_probe: the product's start-up that reports the "
                           "first frame or the shown count and quits); offscreen "
                           "platform, database file in the OS file cache, first run not counted.\n\n"
                           "| case | median ms | p99 ms | runs |\n|---|---:|---:|---:|\n"),
            coldStart);
    section(QStringLiteral("\n#### First use after a start\n\nThe product's start-up (bench/startup_probe) in a "
                           "process of its own on the largest catalogue, from the key or click to the window "
                           "painted with the answer: *at once* when the count shows, or *1 s later* (a person's "
                           "first key); *warm*: the same use again in the same process. *Design's statement*: the "
                           "plain statement raw through the SQLite C API on the file without the added indexes, "
                           "in the same run. Medians of the starts, the first start not counted.\n\n"
                           "| screen | rows | at once ms | 1 s later ms | warm ms | design's statement ms | "
                           "at once ÷ statement | 1 s later ÷ statement |\n"
                           "|---|---:|---:|---:|---:|---:|---:|---:|\n"),
            firstUse);
    section(QStringLiteral("\n#### Longest stall of the UI thread's event loop\n\nA 1 ms timer on the UI thread "
                           "with the dashboard shown; the longest gap between two of its ticks while the "
                           "operation runs, and the longest time the UI thread itself was busy (its CPU time) "
                           "within one gap: a gap much longer than that is the thread waiting for a core of "
                           "this shared machine.\n\n| operation | longest stall ms (all runs) | median of the "
                           "runs' longest ms | UI thread busy in a gap, longest ms | runs |\n"
                           "|---|---:|---:|---:|---:|\n"),
            stalls);
    section(QStringLiteral("\n#### Peak resident memory\n\nA child process opens the dashboard on the catalogue "
                           "(VmHWM once the count is shown), then types one letter into the quick search "
                           "(VmHWM once the results are shown).\n\n| rows | after start MiB | after the search "
                           "MiB |\n|---:|---:|---:|\n"),
            memory);
    section(QStringLiteral("\n#### Shared database (PostgreSQL) beside the desktop file\n\nThe same catalogue moved "
                           "to a database on a PostgreSQL server on this machine's loopback (bench/run starts one), "
                           "then the same calls through `DatabaseHelper` on both stores: the quick search's "
                           "`searchMedicines` for each text, and the management table's count and first page "
                           "asked together. On the server every call first asks whether another counter changed "
                           "a table (one round trip), then answers from the catalogue kept in memory.\n"),
            shared);
    return out;
}

// Runs in three stages: the child and repeat modes return early, then the arguments and the data
// are checked, then the wanted cases fill one `Report` that is written at the end. The exit code
// is 2 for wrong arguments to `--only` and 1 when the work folder or the catalogues are not there.
int main(int argc, char** argv)
{
    // No window on the screen, and the network services of the dashboard kept on this machine.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A value already in the environment wins, as with the platform above. Being process-wide,
    // these settings also reach child processes that inherit the environment.
    if (!qEnvironmentVariableIsSet("VANTEL_PRICE_SERVICE_URL"))
        qputenv("VANTEL_PRICE_SERVICE_URL", "http://127.0.0.1:9");
    if (!qEnvironmentVariableIsSet("VANTEL_GA4_HOST"))
        qputenv("VANTEL_GA4_HOST", "http://127.0.0.1:9");
    // Qt picks its platform plugin while this object is constructed, so QT_QPA_PLATFORM has to be
    // set before this line; setting it later would have no effect.
    QApplication app(argc, argv);
    startup::configureApplication(app);

    // Qt has already taken out the options it knows itself, so the positions below count what is
    // left. `value` gives an empty string past the end, and `toInt` turns a missing or non-numeric
    // count into 0, so a short command line reaches the modes as empty text or 0 and not as an
    // index out of range.
    const QStringList args = app.arguments();
    // Peak resident memory is a high-water mark that does not fall when memory is freed. Measured
    // in the main process it would still include what the earlier cases used, hence a mode that
    // starts with a fresh process and returns before any catalogue is prepared.
    if (args.value(1) == QLatin1String("--memory"))
        return memoryChild(args.value(2), args.value(3));
    if (args.value(1) == QLatin1String("--repeat-page"))
        return repeatPage(args.value(2), args.value(3), args.value(4).toInt());
    // The last argument is optional; left out, it arrives as an empty string.
    if (args.value(1) == QLatin1String("--repeat-search"))
        return repeatSearch(args.value(2), args.value(3), args.value(4).toInt(), args.value(5));

    // perf_bench --only a,b: those cases alone.
    static const QStringList cases{
        QStringLiteral("keystrokes"), QStringLiteral("refresh"), QStringLiteral("calculator"), QStringLiteral("lists"),
        QStringLiteral("details"),    QStringLiteral("memory"),  QStringLiteral("cold-start"), QStringLiteral("stalls"),
        QStringLiteral("picture"),    QStringLiteral("shared"),  QStringLiteral("first-use")};
    // Empty stands for every case, and both `wants` and `report.partial` rely on that. A name in
    // the list above has to be spelled as in the `wants` calls below: one missing there would be
    // accepted and run nothing, one missing from the list could not be chosen.
    QStringList only;
    if (args.value(1) == QLatin1String("--only")) {
        // Empty parts vanish, so "refresh,,lists" gives two names and "," gives none. Spaces are
        // not trimmed: " lists" is an unknown case.
        only = args.value(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // All names are checked before any work starts, so a typo in the last one does not surface
        // after minutes of measuring.
        for (const QString& name : std::as_const(only)) {
            if (!cases.contains(name)) {
                std::fprintf(stderr, "unknown case %s (cases: %s)\n", qPrintable(name),
                             qPrintable(cases.join(QStringLiteral(", "))));
                return 2;
            }
        }
        // Without this check `--only` with no names would leave the list empty, which means
        // everything, and start the full run.
        if (only.isEmpty()) {
            std::fprintf(stderr, "usage: perf_bench --only %s\n", qPrintable(cases.join(QLatin1Char(','))));
            return 2;
        }
    }
    const auto wants = [&only](const char* name) { return only.isEmpty() || only.contains(QLatin1String(name)); };
    // The picture case is the one left out, so `--only picture` runs without any CSV file. A new
    // case that reads a catalogue has to be added here, or `first()` and `last()` below could be
    // called on an empty list.
    const bool needsCatalogues = wants("keystrokes") || wants("refresh") || wants("calculator") || wants("lists") ||
                                 wants("details") || wants("memory") || wants("cold-start") || wants("stalls") ||
                                 wants("shared") || wants("first-use");

    const QString dataDir =
        qEnvironmentVariable("VANTEL_BENCH_DATA", QDir::current().filePath(QStringLiteral("bench_data")));
    // The result is not looked at here; if the folder could not be made, creating the work folder
    // inside it fails as well and is reported below.
    QDir().mkpath(dataDir);
    // The X's are replaced to give a name of its own, so two runs can share one data folder. The
    // folder is deleted with its contents when `work` goes out of scope, on the early returns too.
    QTemporaryDir work(QDir(dataDir).filePath(QStringLiteral("perf-XXXXXX")));
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder in %s\n", qPrintable(dataDir));
        return 1;
    }
    QList<Catalogue> catalogues;
    if (needsCatalogues) {
        // The smaller size has to come first: the cases below take `catalogues.first()` as the
        // small catalogue and `catalogues.last()` as the large one.
        for (int rows : {30000, 300000}) {
            if (QFile::exists(QDir(dataDir).filePath(QStringLiteral("catalogue_%1.csv").arg(rows))))
                catalogues << prepareCatalogue(rows, dataDir, work.path());
        }
        // The start-up and stall cases compare the two sizes; the others take whichever are there.
        if (catalogues.isEmpty() || ((wants("cold-start") || wants("stalls")) && catalogues.size() < 2)) {
            // A full run wants the cold start and stall cases, so it needs both files. With just
            // the 300,000-row file, `--only lists` carries on, while `--only lists,stalls` and a
            // run without `--only` end here.
            std::fprintf(stderr, "needs catalogue_30000.csv and catalogue_300000.csv in %s (run bench/run)\n",
                         qPrintable(dataDir));
            return 1;
        }
    }

    Report report;
    // Has to be set before `markdown()` is called, since it decides whether missing figures and
    // empty sections are shown or left out.
    report.partial = !only.isEmpty();
    // One catalogue goes through all its cases before the next begins. The report keeps a separate
    // text for each section, so this order does not mix the sections in the document.
    for (const Catalogue& c : catalogues) {
        // Progress goes to standard error, which keeps standard output clear for the Markdown when
        // it is redirected.
        std::fprintf(stderr, "%d rows: prefix \"%s\", Arabic \"%s\", barcode %s\n", c.rows, qPrintable(c.prefix5),
                     qPrintable(c.arabic), qPrintable(c.barcode));
        if (wants("keystrokes")) {
            // New maps for each catalogue, so samples of the two sizes do not mix. All three have
            // the same type, and the two functions below take them in different orders: swapping
            // `page` and `raw` would still compile and put the times under the wrong heading.
            std::map<QString, Samples> service, page, raw;
            measureKeystrokesService(c, report, service, raw);
            measureKeystrokesPage(c, page);
            // Comes after both measurements because it sets their samples side by side in one
            // table.
            writeKeystrokeTable(c, report, service, page, raw);
        }
        if (wants("refresh"))
            measureRefresh(c, report);
        if (wants("calculator"))
            measureCalculator(c, report);
        if (wants("lists"))
            measureLists(c, report);
        if (wants("details"))
            measureDetails(c, report);
        if (wants("memory"))
            measureMemory(c, work.path(), report);
        if (wants("shared"))
            measureShared(c, report);
    }
    if (wants("cold-start"))
        measureColdStart(catalogues.first(), catalogues.last(), work.path(), report);
    // Takes the largest catalogue that is there. The list cannot be empty at this point, because
    // wanting this case made the check above demand at least one file.
    if (wants("first-use"))
        measureFirstUse(catalogues.last(), report);
    if (wants("stalls"))
        measureStalls(catalogues.first(), catalogues.last(), work.path(), report);
    // Needs just the work folder, so it stands outside the loop and runs once, whichever
    // catalogues are present.
    if (wants("picture"))
        measurePictureStalls(work.path(), report);

    const QString markdown = report.markdown();
    const QString file = qEnvironmentVariable("VANTEL_BENCH_PERF_FIGURES");
    QFile out(file);
    // Opening for writing replaces an earlier file of that name. If the file cannot be opened, the
    // figures go to standard output instead of being lost at the end of a long run.
    if (!file.isEmpty() && out.open(QIODevice::WriteOnly))
        out.write(markdown.toUtf8());
    else
        std::fputs(markdown.toUtf8().constData(), stdout);
    // Locals are destroyed in reverse order after the return, `work` before `app`. Closing the
    // database here comes ahead of both, so it is not left open while the work folder is deleted.
    DatabaseHelper::instance().close();
    // Missed targets do not change the exit code; a script that wants to act on them has to look
    // for "missed" in the Markdown.
    return 0;
}
