// The first use after a start, through the product's start-up (bench/startup_probe) in a process
// of its own: the quick search, the calculator and the medicines of one use, each from the key or
// click to the window painted with the answer, at once when the count shows and one second
// later; beside it the same use again in the same process (warm) and the design's statement run
// raw on the file without the added indexes, in the same run.
#include "cases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <sqlite3.h>

namespace perf {

namespace {

// The original statement of the medicines-by-use listing (as cases_lists.cpp runs it).
const QString kPlainUsesSql =
    QStringLiteral("SELECT * FROM druglist WHERE description LIKE ? UNION ALL SELECT * FROM custom_druglist WHERE "
                   "description LIKE ? ORDER BY sold_times DESC");

// The environment variable wins; otherwise the path is resolved from the folder of this program,
// not from the current directory.
QString probe()
{
    const QString fromEnv = qEnvironmentVariable("VANTEL_STARTUP_PROBE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../startup_probe/startup_probe"));
}

// A time of -1 means the probe printed no line for it, which the caller tests before it adds a
// sample.
struct Use
{
    double switchMs = -1; // the page switch before it, where there is one
    double firstMs = -1;
    double warmMs = -1;
    qint64 rows = 0;
};

// Each call starts a new process, so nothing held in memory by an earlier start can make the first
// use faster.
Use runProbe(const QString& profile, const QString& mode, const QString& text, int delayMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These settings go to the child alone; this process keeps its own environment. The profile
    // and the configuration both lie in the given folder, and the offscreen platform lets Qt run
    // without a display.
    env.insert(QStringLiteral("USERPROFILE"), profile);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // Output and errors arrive as one stream, so the probe's lines are found whichever of the two
    // it writes to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(probe(), {mode, text, QString::number(delayMs)});
    // After two minutes the probe is killed, and the second wait lets it end before the QProcess
    // object is destroyed. A probe that cannot start also lands here and leaves the times at -1.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    Use use;
    for (const QByteArray& line : process.readAll().split('\n')) {
        if (!line.startsWith("vantel-probe: "))
            continue;
        // 14 is the length of the prefix tested above. A line "vantel-probe: first-use 84.2 200"
        // gives the parts first-use, 84.2 and 200, that is 84.2 ms and 200 rows.
        const QList<QByteArray> parts = line.mid(14).split(' ');
        if (parts.value(0) == "switch")
            use.switchMs = parts.value(1).toDouble();
        else if (parts.value(0) == "first-use") {
            use.firstMs = parts.value(1).toDouble();
            use.rows = parts.value(2).toLongLong();
        } else if (parts.value(0) == "warm-use") {
            use.warmMs = parts.value(1).toDouble();
        }
    }
    if (use.firstMs < 0)
        std::fprintf(stderr, "  the probe reported no first use for %s %s\n", qPrintable(mode), qPrintable(text));
    return use;
}

// Follows the same rule as the function of that name in cases_db.cpp, so both cases search for the
// same text.
QString withHamza(const QString& arabic)
{
    QString t = arabic;
    const qsizetype alef = t.indexOf(QChar(0x0627));
    return alef >= 0 ? t.replace(alef, 1, QChar(0x0623)) : QChar(0x0623) + t;
}

} // namespace

void measureFirstUse(const Catalogue& c, Report& r)
{
    // Without the probe the section gets a note and no figures are set.
    if (!QFileInfo::exists(probe())) {
        r.firstUse += QStringLiteral("(start-up probe %1 not built)\n").arg(probe());
        return;
    }
    // One profile serves all the starts below, so files that a start leaves there are present for
    // the next one.
    const QString profile = makeProfile(c.workDir, QStringLiteral("first-use%1").arg(c.rows), c.database);
    sqlite3* plain = openRaw(c.baseline);
    const int reps = c.rows > 100000 ? 5 : 7;
    const std::string n = std::to_string(c.rows);
    const QString letter = c.prefix5.left(1);
    struct Screen
    {
        // mode and text go to the probe, sql and args run raw on the baseline, and key becomes
        // part of the names of the figures.
        QString label;
        QString mode;
        QString text;
        std::string key;
        QString sql;
        QVariantList args;
    };
    // A percent sign on both sides finds the text anywhere in the description, so no index on that
    // column could narrow the scan.
    const QString pattern = QStringLiteral("%hypertens%");
    const QList<Screen> screens{
        {QStringLiteral("quick search, one letter \"%1\"").arg(letter), QStringLiteral("search"), letter,
         "search_letter", plainSearchSql(), plainSearchArgs(letter)},
        {QStringLiteral("quick search, Arabic with a hamza \"%1\" (found by folding)").arg(withHamza(c.arabic)),
         QStringLiteral("search"), withHamza(c.arabic), "search_hamza", plainSearchSql(),
         plainSearchArgs(withHamza(c.arabic))},
        {QStringLiteral("calculator, one letter \"%1\": first cards and count").arg(letter),
         QStringLiteral("calculator"), letter, "calculator", plainMapsSql(), plainMapsArgs(letter)},
        {QStringLiteral("medicines by use \"hypertens\": tile clicked → cards"),
         QStringLiteral("uses"),
         QStringLiteral("hypertens"),
         "uses",
         kPlainUsesSql,
         {pattern, pattern}},
    };
    // Index 1 collects the switches of the uses screen, index 0 those of the other modes that
    // report one. Both gather over the whole loop and are printed once after it.
    Samples switches[2];
    for (const Screen& screen : screens) {
        // first[0] is the use at once, first[1] the use one second later. The warm times of both
        // kinds go into one set.
        Samples first[2], warm;
        qint64 rows = 0;
        // One round more than is counted: 5 repetitions mean 6 rounds of two starts, of which 10
        // starts are recorded.
        for (int i = 0; i < reps + 1; ++i) {
            // The two delays alternate within a round, so a slow spell of the machine touches both
            // alike.
            for (int at = 0; at < 2; ++at) {
                const Use use = runProbe(profile, screen.mode, screen.text, at == 0 ? 0 : 1000);
                if (i == 0 || use.firstMs < 0)
                    continue; // the first start also loads the libraries from disk: not counted
                first[at].add(use.firstMs);
                if (use.warmMs >= 0)
                    warm.add(use.warmMs);
                rows = use.rows;
                if (use.switchMs >= 0)
                    switches[screen.mode == QLatin1String("uses") ? 1 : 0].add(use.switchMs);
            }
        }
        const Samples raw = repeat(1, 3, [&] { runRaw(plain, screen.sql, screen.args); });
        // Above 1 the first use takes longer than the raw statement. The probe's time includes
        // painting the window, the raw time does not.
        const double ratioAtOnce = first[0].median() / raw.median();
        const double ratioLater = first[1].median() / raw.median();
        r.firstUse += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |\n")
                          .arg(screen.label)
                          .arg(rows)
                          .arg(fmt(first[0].median(), 1), fmt(first[1].median(), 1), fmt(warm.median(), 1),
                               fmt(raw.median(), 1), fmt(ratioAtOnce, 2), fmt(ratioLater, 2));
        // The time kept as a key figure is the one measured a second after the start; the use at
        // once is kept only as a ratio.
        r.figures["first_use_" + screen.key + "_" + n] = first[1].median();
        r.figures["first_use_ratio_" + screen.key + "_" + n] = ratioLater;
        r.figures["first_use_ratio_at_once_" + screen.key + "_" + n] = ratioAtOnce;
        std::fprintf(stderr, "  first use %s: at once %.1f ms, 1 s later %.1f ms, warm %.1f ms, raw %.1f ms\n",
                     qPrintable(screen.label), first[0].median(), first[1].median(), warm.median(), raw.median());
    }
    // The number of starts is taken from the calculator's samples and counts both delays, so 7
    // complete repetitions print 14.
    r.firstUse += QStringLiteral("\nPage switch, the first after the start (sidebar entry chosen → page painted), "
                                 "median of %1 starts: calculator %2 ms, uses guide (72 pictures) %3 ms.\n")
                      .arg(switches[0].ms.size())
                      .arg(fmt(switches[0].median(), 1), fmt(switches[1].median(), 1));
    r.figures["first_switch_calculator_" + n] = switches[0].median();
    r.figures["first_switch_uses_" + n] = switches[1].median();
    sqlite3_close(plain);
    QDir(profile).removeRecursively();
}

} // namespace perf
