#pragma once
// The cases of the end-to-end benchmark and what they share: the prepared catalogues, the plain
// statements that serve as the baseline, and the report they write into.
#include "measure.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <string>

namespace perf {

// One generated catalogue, imported by the application into a database file, and the same file
// without the indexes this program adds (the plain statements run there, as they did before).
struct Catalogue
{
    int rows = 0;
    QString workDir; // scratch folder for profiles
    QString csv;
    QString database; // with every index, as the application leaves it
    QString baseline; // the schema's own eight indexes only
    // Search texts taken from the catalogue itself.
    QString prefix5;                  // the most common five-letter start of a trade name
    QString arabic;                   // the first three letters of an Arabic name
    QString barcode;                  // the barcode of the row in the middle
    QStringList searchTerms() const;  // prefix 1..5, Arabic, barcode
    QStringList searchLabels() const; // their labels in the report
};

// Prepares (or reuses from the data folder) the database files of a catalogue.
Catalogue prepareCatalogue(int rows, const QString& dataDir, const QString& workDir);

// A fresh profile folder (USERPROFILE) under the work folder, holding a copy of `database` (none
// when empty); points the application's database service at it.
QString makeProfile(const QString& workDir, const QString& name, const QString& database);
void useProfile(const QString& profile);

// ---- the plain statements: the original text, without the fixed order of equal values ----
QString plainSearchSql();
QString plainPageSql();
QString plainPageAllSql();
QString plainCountSql();
QString plainTotalSql();
QString plainMapsSql();
QVariantList plainSearchArgs(const QString& text);
QVariantList plainMapsArgs(const QString& text);

// Figures in Markdown, kept by section so that the summary can come first.
struct Report
{
    QString keystrokes, refresh, calculator, lists, coldStart, firstUse, stalls, memory, shared;
    // Key figures for the summary of targets (ms, MiB).
    std::map<std::string, double> figures;
    // Some cases only (perf_bench --only): targets not measured and empty sections are left out.
    bool partial = false;
    QString markdown() const;
};

// How many timed runs each case gets (fewer for the 300,000 rows).
struct Reps
{
    int service;
    int page;
    int raw;
    int refresh;
    int refreshRaw;
    static Reps forRows(int rows);
};

// Cases through DatabaseHelper and raw SQLite.
void measureKeystrokesService(const Catalogue& c, Report& r, std::map<QString, Samples>& service,
                              std::map<QString, Samples>& raw);
void measureRefresh(const Catalogue& c, Report& r);
// The keystroke and the table refresh on a shared database (VANTEL_BENCH_DATABASE_URL) beside the
// desktop file (cases_shared.cpp).
void measureShared(const Catalogue& c, Report& r);
void measureCalculator(const Catalogue& c, Report& r);

// Cases through the real window.
void measureKeystrokesPage(const Catalogue& c, std::map<QString, Samples>& page);
void writeKeystrokeTable(const Catalogue& c, Report& r, const std::map<QString, Samples>& service,
                         const std::map<QString, Samples>& page, const std::map<QString, Samples>& raw);
// The long lists (medicines by use, the calculator page by page) and the details page, through the
// service and through their pages in the window.
void measureLists(const Catalogue& c, Report& r);
// The details page of a medicine with 12 alternatives, opened until painted.
void measureDetails(const Catalogue& c, Report& r);
void measureColdStart(const Catalogue& small, const Catalogue& large, const QString& workDir, Report& r);
// The first use of the quick search, the calculator and a use's medicines after a start, through
// the start-up probe, beside the same use warm and the design's statements (cases_first_use.cpp).
void measureFirstUse(const Catalogue& c, Report& r);
void measureStalls(const Catalogue& small, const Catalogue& large, const QString& workDir, Report& r);
void measureMemory(const Catalogue& c, const QString& workDir, Report& r);
// The details page opening a large picture, against the same page without one (needs no catalogue).
void measurePictureStalls(const QString& workDir, Report& r);

// Child process: opens the window on `profile`, reports peak memory after the count is shown and
// after a search that fills 200 results. Prints "after-start <MiB>" and "after-search <MiB> <rows>".
int memoryChild(const QString& profile, const QString& letter);

// Runs `n` searches for `text` on `profile` and prints their median, then the share of the listing
// and of the conversion to records on the database thread (plan: "walk", "ranges", "original",
// else the automatic choice).
int repeatSearch(const QString& profile, const QString& text, int n, const QString& plan);

// Runs `n` keystrokes completing `text` in the quick search page on `profile`; prints the median.
int repeatPage(const QString& profile, const QString& text, int n);

QString fmt(double v, int decimals = 2);

} // namespace perf
