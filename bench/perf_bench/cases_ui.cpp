// Cases through the real window: keystrokes in the quick search page, UI-thread stalls during long
// operations, cold start of the application binary, and peak memory in a child process.
#include "bench_window.h"
#include "cases.h"

#include "app/vantel_app.h"
#include "data/catalogue/data_events.h"
#include "data/database_helper.h"
#include "pages/search/quick_search_page.h"
#include "util/async.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <cstdio>

using namespace vantel;

namespace perf {

namespace {

// Keeps the system's environment and overrides three entries: both profile variables lead to the
// given folder, so that the started program works on that profile, and the offscreen platform
// needs no display.
QProcessEnvironment appEnvironment(const QString& profile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USERPROFILE"), profile);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The product's start-up with a probe (bench/startup_probe).
QString probeBinary()
{
    // The variable wins when it is set. Otherwise the path is relative to this binary's folder:
    // from /build/perf_bench it leads to /build/startup_probe/startup_probe. Whether the file
    // exists is checked in measureColdStart.
    const QString fromEnv = qEnvironmentVariable("VANTEL_STARTUP_PROBE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../startup_probe/startup_probe"));
}

// Starts the application and returns the milliseconds until it wrote its probe line for `moment`
// ("first-frame" or "count"; -1 on failure).
double timeToProbeLine(const QString& profile, const char* moment)
{
    QProcess process;
    process.setProcessEnvironment(appEnvironment(profile));
    // With both channels merged, the probe line is found whichever one it was written to, and the
    // failure message below can show everything the application printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Taken before start(), so creating the process is part of the measured time.
    const double t0 = nowMs();
    process.start(probeBinary(), {QString::fromLatin1(moment)});
    double at = -1;
    QByteArray err;
    // The output is collected because a line may arrive in pieces. The loop ends at the probe
    // line, when the process ends, or after 30 seconds without output; in the last two cases `at`
    // stays -1. The limit holds for each wait, not for the whole start.
    while (at < 0 && process.waitForReadyRead(30000)) {
        err += process.readAll();
        if (err.contains("vantel-probe:"))
            at = nowMs() - t0;
    }
    // The time is already taken, so a slow exit does not change it. A process still running after
    // 10 seconds is killed and then waited for, so that the QProcess is not destroyed while its
    // child runs.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    if (at < 0)
        std::fprintf(stderr, "  the application wrote no probe line: %s\n", err.constData());
    return at;
}

} // namespace

namespace {

// Keystrokes that complete each of `terms` in the quick search page of `w`, `reps` times each.
// Where a keystroke's time goes on the UI thread (diagnostics of --repeat-page).
struct KeystrokeParts
{
    Samples keyHandling;  // the key event until it returned (text, search started, page rebuilt)
    Samples untilAnswer;  // from then until the page began to show the answer
    Samples rowsReplaced; // replacing the rows of the result model (cards built)
};

// Types all but the last letter once, then alternates the last letter with a backspace, so that
// each timed keystroke starts from the same shown answer. A term whose answer does not come is
// broken off with the samples it has so far, and the next term follows.
void pageKeystrokes(Window& w, const QStringList& terms, int reps, std::map<QString, Samples>& page,
                    KeystrokeParts* parts = nullptr)
{
    for (const QString& term : terms) {
        // "colon" splits into "colo" and "n". A term must not be empty, since back() needs a
        // letter; a term of one letter leaves `before` empty.
        const QString before = term.chopped(1);
        const QChar last = term.back();
        // The state before the keystroke: the answer for all but the last letter is shown.
        w.clickField();
        // Read before the typing, so that a reset arriving while the letters are still being typed
        // counts as a new one.
        int since = w.resets;
        for (const QChar ch : before)
            w.type(ch);
        if (!before.isEmpty())
            w.waitForResults(before, since);
        Samples s;
        for (int i = 0; i < reps + 2; ++i) {
            // The view has laid out and painted the previous answer, as between two keystrokes.
            waitUntil([] { return false; }, 30);
            since = w.resets;
            const double t0 = nowMs();
            w.type(last);
            const double t1 = nowMs();
            if (!w.waitForResults(term, since)) {
                std::fprintf(stderr, "  no results shown for %s\n", qPrintable(term));
                break;
            }
            if (i >= 2) { // two warm-up keystrokes
                // Ends at the moment recorded with the reset and not when the wait returns, so the
                // delay until the wait notices it stays out of the sample.
                s.add(w.resetAt - t0);
                // The parts join without gaps: t0 to t1, t1 to resetStartAt, resetStartAt to
                // resetAt. For one keystroke they add up to the sample above, but their medians
                // need not.
                if (parts) {
                    parts->keyHandling.add(t1 - t0);
                    parts->untilAnswer.add(w.resetStartAt - t1);
                    parts->rowsReplaced.add(w.resetAt - w.resetStartAt);
                }
            }
            // Taken again before the backspace, so that the wait is for the shorter text's answer
            // and not satisfied by the reset just measured.
            since = w.resets;
            w.backspace();
            w.waitForResults(before, since);
        }
        page[term] = s;
        std::fprintf(stderr, "  page %-12s %.3f ms (%d rows shown)\n", qPrintable(term), s.median(), w.rows());
    }
}

} // namespace

// When the dashboard shows no count, `page` is left as it was; writeKeystrokeTable then uses empty
// samples for the texts it does not find there.
void measureKeystrokesPage(const Catalogue& c, std::map<QString, Samples>& page)
{
    useProfile(makeProfile(c.workDir, QStringLiteral("page%1").arg(c.rows), c.database));
    Window w;
    if (!w.waitForCount()) {
        std::fprintf(stderr, "  the dashboard showed no count\n");
        return;
    }
    pageKeystrokes(w, c.searchTerms(), Reps::forRows(c.rows).page, page);
}

// Prints to standard output and works on the given profile as it is, without making a copy.
// Answers 1 when the dashboard shows no count and 0 otherwise.
int repeatPage(const QString& profile, const QString& text, int n)
{
    useProfile(profile);
    Window w;
    if (!w.waitForCount())
        return 1;
    std::map<QString, Samples> page;
    KeystrokeParts parts;
    // Two warm-up keystrokes come on top of n: with n = 50 the last letter is typed 52 times and
    // 50 of them are kept.
    pageKeystrokes(w, {text}, n, page, &parts);
    std::printf("%s: median %.3f ms, p99 %.3f ms\n", qPrintable(text), page[text].median(), page[text].p99());
    std::printf("  key handled %.3f ms, then answer after %.3f ms, rows replaced in %.3f ms (medians)\n",
                parts.keyHandling.median(), parts.untilAnswer.median(), parts.rowsReplaced.median());
    // repaint() paints before it returns, whereas update() would only schedule the paint and leave
    // nothing to time.
    const Samples fieldPaint = repeat(2, 20, [&] { w.field()->repaint(); });
    const Samples windowPaint = repeat(2, 20, [&] { w.app->repaint(); });
    std::printf("  painting the search field %.3f ms, the whole window %.3f ms (medians)\n", fieldPaint.median(),
                windowPaint.median());
    // A database round trip answered through the event loop, as the page receives its answers.
    Samples roundTrip;
    for (int i = 0; i < 40; ++i) {
        waitUntil([] { return false; }, 10);
        bool done = false;
        double at = 0;
        const double t0 = nowMs();
        // The time is read inside the callback, so the sample ends when the answer is delivered
        // and not when the wait below sees `done`. The callback writes to this round's locals,
        // which is why the round waits for it.
        vantel::onReady(DatabaseHelper::instance().getTotalMedicinesCount(), w.app, [&](const DbResult<qint64>&) {
            at = nowMs();
            done = true;
        });
        waitUntil([&] { return done; });
        roundTrip.add(at - t0);
    }
    std::printf("  a database round trip through the event loop: %.3f ms (median)\n", roundTrip.median());
    return 0;
}

// Joins the three measurements by search text, one table row per term, and derives the worst cases
// from the medians. A text missing from a map gets empty samples, so its row is still written.
void writeKeystrokeTable(const Catalogue& c, Report& r, const std::map<QString, Samples>& service,
                         const std::map<QString, Samples>& page, const std::map<QString, Samples>& raw)
{
    r.keystrokes +=
        QStringLiteral(
            "\n#### %1 rows\n\n| search text | DatabaseHelper::searchMedicines median ms | p99 | quick search "
            "page median ms | p99 | plain statement median ms | p99 | service ÷ plain | page ÷ plain |\n"
            "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n")
            .arg(c.rows);
    const QStringList terms = c.searchTerms();
    const QStringList labels = c.searchLabels();
    double worstPrefix = 0, worstPagePrefix = 0, worstRatio = 0, barcode = 0;
    for (int i = 0; i < terms.size(); ++i) {
        const QString& t = terms.at(i);
        const Samples s = service.count(t) ? service.at(t) : Samples{};
        const Samples p = page.count(t) ? page.at(t) : Samples{};
        const Samples b = raw.count(t) ? raw.at(t) : Samples{};
        // All nine texts go into one arg() call, which replaces the markers in a single pass, so a
        // percent sign inside a label is not taken for a marker. The ratios are below 1 when the
        // application is faster: 2 ms against a plain 400 ms gives 0.0050.
        r.keystrokes += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |\n")
                            .arg(labels.at(i), fmt(s.median(), 3), fmt(s.p99(), 3), fmt(p.median(), 3), fmt(p.p99(), 3),
                                 fmt(b.median(), 1), fmt(b.p99(), 1), fmt(s.median() / b.median(), 4),
                                 fmt(p.median() / b.median(), 4));
        // Depends on searchTerms() putting the barcode last. It gets a figure of its own and stays
        // out of the worst values of the other texts.
        const bool isBarcode = i == terms.size() - 1;
        if (isBarcode) {
            barcode = std::max(s.median(), p.median());
        } else {
            worstPrefix = std::max(worstPrefix, s.median());
            worstPagePrefix = std::max(worstPagePrefix, p.median());
            // The slower of service and page counts: 1 ms and 4 ms against a plain 200 ms give
            // 0.02.
            worstRatio = std::max(worstRatio, std::max(s.median(), p.median()) / b.median());
        }
    }
    const std::string n = std::to_string(c.rows);
    r.figures["keystroke_service_worst_" + n] = worstPrefix;
    r.figures["keystroke_page_worst_" + n] = worstPagePrefix;
    r.figures["keystroke_ratio_worst_" + n] = worstRatio;
    r.figures["barcode_" + n] = barcode;
}

void measureColdStart(const Catalogue& small, const Catalogue& large, const QString& workDir, Report& r)
{
    // Without the probe binary a note takes the place of the rows, and no cold start figures are
    // set.
    if (!QFileInfo::exists(probeBinary())) {
        r.coldStart += QStringLiteral("(start-up probe %1 not built)\n").arg(probeBinary());
        return;
    }
    // These two profiles are made once and used again by each start on a present database; only
    // the empty profile is made anew for each start.
    const QString present = makeProfile(workDir, QStringLiteral("cold%1").arg(small.rows), small.database);
    const QString presentLarge = makeProfile(workDir, QStringLiteral("cold%1").arg(large.rows), large.database);
    auto run = [&](const char* label, const char* mode, int reps, bool freshEmpty, const std::string& key,
                   bool largeFile = false) {
        // A failed start answers -1 and is skipped, so the last column, the number of samples
        // kept, can be lower than reps.
        Samples s;
        for (int i = 0; i < reps + 1; ++i) {
            // The first start on an empty profile imports the catalogue, so a second one there
            // would find a filled database. With 5 repetitions the profiles are empty0 to empty5.
            const QString profile = freshEmpty ? makeProfile(workDir, QStringLiteral("empty%1").arg(i), QString())
                                               : (largeFile ? presentLarge : present);
            const double ms = timeToProbeLine(profile, mode);
            if (ms >= 0 && i > 0) // the first start also loads the libraries from disk: not counted
                s.add(ms);
        }
        r.coldStart += QStringLiteral("| %1 | %2 | %3 | %4 |\n")
                           .arg(QString::fromUtf8(label), fmt(s.median(), 0), fmt(s.p99(), 0))
                           .arg(s.ms.size());
        r.figures[key] = s.median();
        std::fprintf(stderr, "  cold start %s: %.0f ms\n", label, s.median());
    };
    run("process start → first frame, 30,000-row database present", "first-frame", 10, false, "cold_first_frame");
    run("process start → count shown, 30,000-row database present", "count", 5, false, "cold_count_present");
    run("process start → first frame, 300,000-row database present", "first-frame", 10, false,
        "cold_first_frame_300000", true);
    run("process start → count shown, 300,000-row database present", "count", 5, false, "cold_count_present_300000",
        true);
    run("process start → count shown, empty profile (automatic import of the shipped 3,200 rows)", "count", 5, true,
        "cold_count_empty");
}

// In each case the probe is created just before the part of interest and read right after it, so
// making the profile and opening the window stay outside. The cases change the helper's profile
// one after another and have to run in sequence.
void measureStalls(const Catalogue& small, const Catalogue& large, const QString& workDir, Report& r)
{
    DatabaseHelper& db = DatabaseHelper::instance();
    // One sample per run: the longest stall and the longest time the UI thread was busy in a gap.
    struct Runs
    {
        Samples stall;
        Samples busy;
        void add(const StallProbe& p)
        {
            stall.add(p.longestGapMs());
            busy.add(p.longestBusyMs());
        }
    };
    // The headline and the figure are the maximum over the runs, not the median: longest stalls of
    // 12, 80 and 15 ms give 80, with 15 in the median column. A negative busy time is shown as a
    // dash.
    auto row = [&](const QString& label, const Runs& s, const std::string& key) {
        r.stalls += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                        .arg(label, fmt(s.stall.max(), 1), fmt(s.stall.median(), 1),
                             s.busy.max() < 0 ? QStringLiteral("–") : fmt(s.busy.max(), 1))
                        .arg(s.stall.ms.size());
        r.figures[key] = s.stall.max();
        r.figures[key + "_busy"] = s.busy.max();
        std::fprintf(stderr, "  stall %s: longest %.1f ms (UI thread busy %.1f ms)\n", qPrintable(label), s.stall.max(),
                     s.busy.max());
    };

    {
        // The same probe over an idle second with the dashboard shown: what the machine alone does.
        Runs idle;
        useProfile(makeProfile(workDir, QStringLiteral("stall-idle"), small.database));
        Window w;
        w.waitForCount();
        StallProbe probe;
        // A condition that is never true makes the wait last its full time, here one second.
        waitUntil([] { return false; }, 1000);
        idle.add(probe);
        row(QStringLiteral("nothing (one idle second, for comparison)"), idle, "stall_idle");
    }
    Runs startImport, bigImport;
    for (int i = 0; i < 3; ++i) {
        // Each round needs a new empty profile, because the import takes place only when the
        // window opens on one.
        useProfile(makeProfile(workDir, QStringLiteral("stall-import%1").arg(i), QString()));
        Window w;
        StallProbe probe;
        w.waitForCount();
        startImport.add(probe);
    }
    row(QStringLiteral("start-up import of the shipped 3,200 rows (first frame → count shown)"), startImport,
        "stall_startup_import");
    for (int i = 0; i < 2; ++i) {
        useProfile(makeProfile(workDir, QStringLiteral("stall-import30k%1").arg(i), QString()));
        // Set before the window is made, since opening the window on the empty profile starts the
        // import from this source.
        db.setCatalogueSource(small.csv);
        Window w;
        StallProbe probe;
        w.waitForCount();
        bigImport.add(probe);
    }
    row(QStringLiteral("start-up import of %1 rows (first frame → count shown)").arg(small.rows), bigImport,
        "stall_import_30k");

    for (const Catalogue* c : {&small, &large}) {
        Runs typing;
        useProfile(makeProfile(workDir, QStringLiteral("stall-typing%1").arg(c->rows), c->database));
        Window w;
        w.waitForCount();
        for (int i = 0; i < 3; ++i) {
            // The click and the events it causes are dealt with before the probe exists, so they
            // do not count as a stall of the typing.
            w.clickField();
            QCoreApplication::processEvents();
            const int since = w.resets;
            StallProbe probe;
            // A quick typist: one letter every 100 ms, the word "prefix5".
            for (const QChar ch : c->prefix5) {
                w.type(ch);
                // The pause is counted from the end of the key's handling, so a key that takes 5
                // ms is followed by the next one 105 ms after it began.
                const double next = nowMs() + 100;
                waitUntil([&] { return nowMs() >= next; });
            }
            // Waits for the whole word's answer before the probe is read, so that showing the
            // final results falls into this sample too.
            w.waitForResults(c->prefix5, since);
            QCoreApplication::processEvents();
            typing.add(probe);
        }
        row(QStringLiteral("typing \"%1\" letter by letter (100 ms apart), %2 rows").arg(c->prefix5).arg(c->rows),
            typing, "stall_typing_" + std::to_string(c->rows));
    }

    Runs emptying, backup;
    for (int i = 0; i < 2; ++i) {
        // The profile is made again in each round, since the clearing leaves no druglist rows for
        // a second one.
        useProfile(makeProfile(workDir, QStringLiteral("stall-empty"), large.database));
        Window w;
        w.waitForCount();
        waitUntil([] { return false; }, 500); // the window's own start-up work done
        StallProbe probe;
        // A plain waitForFinished() would block the UI thread here and show up as one long stall
        // of its own.
        waitFor(db.clearSpecificTable(QStringLiteral("druglist")));
        QCoreApplication::processEvents();
        emptying.add(probe);
    }
    row(QStringLiteral("emptying druglist (%1 rows)").arg(large.rows), emptying, "stall_emptying");
    {
        useProfile(makeProfile(workDir, QStringLiteral("stall-backup"), large.database));
        Window w;
        w.waitForCount();
        const QString folder = workDir + QStringLiteral("/backups");
        for (int i = 0; i < 2; ++i) {
            // Emptied before the probe starts, so that both rounds write into an empty folder and
            // the deleting is not measured.
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            StallProbe probe;
            waitFor(db.backupDatabase(folder));
            QCoreApplication::processEvents();
            backup.add(probe);
        }
        QDir(folder).removeRecursively();
    }
    row(QStringLiteral("backup of the %1-row file").arg(large.rows), backup, "stall_backup");

    // The automatic copy made before a destructive action, and a restore of a whole file with the
    // dashboard reading its count and search again, as after a restore from the settings page.
    Runs automatic, restore;
    {
        useProfile(makeProfile(workDir, QStringLiteral("stall-restore"), large.database));
        Window w;
        w.waitForCount();
        waitUntil([] { return false; }, 500); // the window's own start-up work done
        // Carries the path of the last automatic copy to the restore loop. If it is empty, nothing
        // is restored and the restore row has no samples.
        QString copy;
        for (int i = 0; i < 2; ++i) {
            StallProbe probe;
            const QFuture<DbResult<QString>> made = db.makeBackupBeforeAction();
            waitFor(made);
            QCoreApplication::processEvents();
            automatic.add(probe);
            copy = made.result().value;
        }
        for (int i = 0; i < 2 && !copy.isEmpty(); ++i) {
            StallProbe probe;
            const QFuture<DbResult<backups::Inspection>> restored = db.restoreDatabase(copy);
            waitFor(restored);
            // Tells the dashboard to read again, only after a restore that worked. The 300 ms
            // below lie within the probe's time, so stalls from that reading count towards the
            // restore.
            if (restored.result().ok())
                emit DataEvents::instance().databaseReplaced();
            waitUntil([] { return false; }, 300); // the count and the search read again meanwhile
            restore.add(probe);
        }
    }
    row(QStringLiteral("automatic backup before an action, %1-row file").arg(large.rows), automatic,
        "stall_backup_automatic");
    row(QStringLiteral("restore of the %1-row file, then the dashboard reads it again").arg(large.rows), restore,
        "stall_restore");
    QDir(workDir + QStringLiteral("/stall-restore")).removeRecursively();
    QDir(workDir + QStringLiteral("/stall-empty")).removeRecursively();
    QDir(workDir + QStringLiteral("/stall-backup")).removeRecursively();
}

// Starts this same program again with --memory, which leads to memoryChild. A process's peak never
// goes down, so measuring here would include whatever the earlier cases had used.
void measureMemory(const Catalogue& c, const QString& workDir, Report& r)
{
    const QString profile = makeProfile(workDir, QStringLiteral("memory%1").arg(c.rows), c.database);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The profile variables are not set as in appEnvironment, because the child receives its
    // profile on the command line.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), profile, c.prefix5.left(1)});
    child.waitForFinished(600000);
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    double start = 0, search = 0;
    int rows = 0;
    for (const QByteArray& line : lines) {
        // "after-search 312.5 4100" gives 312.5 MiB and 4100 rows. value() answers an empty item
        // for a missing part, so other lines are passed over; a line that never came leaves its
        // number at 0.
        const QList<QByteArray> parts = line.split(' ');
        if (parts.value(0) == "after-start")
            start = parts.value(1).toDouble();
        if (parts.value(0) == "after-search") {
            search = parts.value(1).toDouble();
            rows = parts.value(2).toInt();
        }
    }
    r.memory +=
        QStringLiteral("| %1 | %2 | %3 (%4 results) |\n").arg(c.rows).arg(fmt(start, 1), fmt(search, 1)).arg(rows);
    r.figures["memory_start_" + std::to_string(c.rows)] = start;
    r.figures["memory_search_" + std::to_string(c.rows)] = search;
    std::fprintf(stderr, "  peak memory %d rows: %.1f MiB after start, %.1f MiB after a %d-result search\n", c.rows,
                 start, search, rows);
    // Deleted only after the wait for the child, which works on the database in this folder.
    QDir(profile).removeRecursively();
}

// The child's side of measureMemory: the words "after-start" and "after-search" and the order of
// the numbers have to match what is parsed there. `letter` must not be empty, as its first
// character is typed.
int memoryChild(const QString& profile, const QString& letter)
{
    useProfile(profile);
    Window w;
    if (!w.waitForCount())
        return 1;
    // The count label painted, start-up work settled: the memory the listings build ahead on the
    // database thread (half a second at 300,000 rows) included.
    waitUntil([] { return false; }, 1500);
    std::printf("after-start %.1f\n", peakRssMiB());
    const int since = w.resets;
    w.clickField();
    w.type(letter.at(0));
    w.waitForResults(letter, since);
    waitUntil([] { return false; }, 200); // the cards of the visible rows painted
    // This is again the peak since the process started, so it cannot be lower than the first
    // number; the difference is what the search added to the peak.
    std::printf("after-search %.1f %d\n", peakRssMiB(), w.rows());
    // Output into a pipe is held in a buffer, so it is pushed out here, before the window is taken
    // down.
    std::fflush(stdout);
    return 0;
}

} // namespace perf
