// The long lists and the details page, through the service and through their real pages in the
// window: medicines by use, the calculator's search page by page, and the details page with its
// alternatives; each page case ends with the window painted.
#include "bench_window.h"
#include "cases.h"

#include "app/main_dashboard.h"
#include "data/database_helper.h"
#include "data/search/catalogue_rows.h"
#include "kit/gui/app_window.h"
#include "pages/calculator/calculate_page.h"
#include "pages/search/medication_page.h"
#include "pages/uses/item_use_page.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <sqlite3.h>

using namespace vantel;

namespace perf {

namespace {

// The original statement of the medicines-by-use listing.
const QString kPlainUsesSql =
    QStringLiteral("SELECT * FROM druglist WHERE description LIKE ? UNION ALL SELECT * FROM custom_druglist WHERE "
                   "description LIKE ? ORDER BY sold_times DESC");

// The window painted now, as the screen would show it.
void paint(QWidget* w) { w->window()->repaint(); }

PageStack* stackOf(const Window& w) { return PageStack::of(w.dashboard); }

void popAll(const Window& w)
{
    PageStack* stack = stackOf(w);
    while (stack->depth() > 0)
        stack->pop();
    QCoreApplication::processEvents();
}

// One row of the lists table.
void listsRow(const Catalogue& c, Report& r, const QString& what, qint64 results, double first, const Samples& s,
              const QString& base)
{
    r.lists += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n")
                   .arg(c.rows)
                   .arg(what)
                   .arg(results)
                   .arg(first < 0 ? QStringLiteral("–") : fmt(first, 1), fmt(s.median(), 2), fmt(s.p99(), 2), base);
    std::fprintf(stderr, "  %s: %lld results, first %.1f ms, median %.2f ms (plain %s)\n", qPrintable(what),
                 qlonglong(results), first, s.median(), qPrintable(base));
}

// Opens the page of one use and times it until its cards are painted.
double openUsePage(const Window& w, const QString& term, qint64* rows)
{
    const double start = nowMs();
    auto* page = new ItemUsePage(term, QStringLiteral("ادوية الضغط"));
    stackOf(w)->push(page, QStringLiteral("أدوية: ادوية الضغط"), theme::green, Qt::white);
    waitUntil([&] { return !page->isLoading(); }, 600000);
    paint(page);
    const double ms = nowMs() - start;
    *rows = page->total();
    popAll(w);
    return ms;
}

// A druglist row whose active ingredient the most rows share (so its page lists the most
// alternatives).
std::pair<qint64, qint64> mostAlternatives()
{
    auto future = DatabaseHelper::instance().withDatabase<std::pair<qint64, qint64>>([](sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, original_id FROM druglist WHERE active = (SELECT active FROM druglist WHERE "
                           "active <> '' GROUP BY active ORDER BY COUNT(*) DESC LIMIT 1) AND original_id <> 0 LIMIT 1",
                           -1, &st, nullptr);
        std::pair<qint64, qint64> ids{0, 0};
        if (sqlite3_step(st) == SQLITE_ROW)
            ids = {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
        sqlite3_finalize(st);
        return DbResult<std::pair<qint64, qint64>>::of(ids);
    });
    waitFor(future);
    return future.result().value;
}

} // namespace

void measureLists(const Catalogue& c, Report& r)
{
    const bool large = c.rows > 100000;
    const int reps = large ? 9 : 15;
    useProfile(makeProfile(c.workDir, QStringLiteral("lists%1").arg(c.rows), c.database));
    DatabaseHelper& db = DatabaseHelper::instance();
    sqlite3* plain = openRaw(c.baseline);
    const std::string n = std::to_string(c.rows);
    const auto row = [&](const QString& what, qint64 results, double first, const Samples& s, const QString& base) {
        listsRow(c, r, what, results, first, s, base);
    };

    // Medicines by use: the first call after the file is opened reads the descriptions.
    for (const QString& term : {QStringLiteral("hypertens"), QStringLiteral("colon.")}) {
        DatabaseHelper::instance().close();
        qint64 results = 0;
        double start = nowMs();
        results = db.getUses(term).result().value.size();
        const double first = nowMs() - start;
        const Samples s = repeat(1, reps, [&] { db.getUses(term).waitForFinished(); });
        const QString pattern = QLatin1Char('%') + term + QLatin1Char('%');
        const Samples p = repeat(0, large ? 3 : 5, [&] { runRaw(plain, kPlainUsesSql, {pattern, pattern}); });
        row(QStringLiteral("`getUses(\"%1\")`, service").arg(term), results, first, s, fmt(p.median(), 1));
        r.figures["uses_service_" + term.left(5).toStdString() + "_" + n] = s.median();
    }
    // Calculator, the first page and the whole answer.
    const QString letter = c.prefix5.left(1);
    {
        qint64 total = 0;
        const Samples s = repeat(2, reps, [&] {
            total = db.getCalculatePage(letter, 0, catalogue::kCalculatorPageSize).result().value.total;
        });
        const Samples whole = repeat(1, large ? 3 : 5, [&] { db.getMapsCalculate(letter).result().value; });
        row(QStringLiteral("calculator \"%1\": first %2 rows and the count, service")
                .arg(letter)
                .arg(catalogue::kCalculatorPageSize),
            total, -1, s, QStringLiteral("whole answer as maps: %1").arg(fmt(whole.median(), 1)));
        r.figures["calculator_first_service_" + n] = s.median();
    }

    // Through the pages of the window.
    Window w;
    w.waitForCount();
    {
        qint64 results = 0;
        // The first opening reads the descriptions (the file was just opened).
        const double first = openUsePage(w, QStringLiteral("hypertens"), &results);
        Samples s;
        for (int i = 0; i < reps; ++i)
            s.add(openUsePage(w, QStringLiteral("hypertens"), &results));
        row(QStringLiteral("page of a use \"hypertens\": opened → cards painted"), results, first, s, QString());
        r.figures["uses_page_" + n] = s.median();
    }
    {
        auto* page = new CalculatePage;
        stackOf(w)->push(page, QStringLiteral("حاسبة"), theme::green, Qt::white);
        QCoreApplication::processEvents();
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("searchField"));
        Samples s;
        for (int i = 0; i < reps + 2; ++i) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            waitUntil([&] { return page->resultsCount() == 0; }, 10000);
            paint(page);
            const double start = nowMs();
            QTest::keyClicks(field, letter);
            waitUntil([&] { return page->resultsCount() > 0; }, 600000);
            paint(page);
            if (i >= 2)
                s.add(nowMs() - start);
        }
        row(QStringLiteral("calculator page: key \"%1\" → first cards and the count painted").arg(letter),
            page->resultsCount(), -1, s, QString());
        r.figures["calculator_page_" + n] = s.median();
        popAll(w);
    }
    sqlite3_close(plain);
    DatabaseHelper::instance().close();
}

void measureDetails(const Catalogue& c, Report& r)
{
    const bool large = c.rows > 100000;
    // VANTEL_BENCH_DETAILS_REPS: more openings, for a profiler (perf record).
    const int reps = qEnvironmentVariableIntValue("VANTEL_BENCH_DETAILS_REPS") > 0
                         ? qEnvironmentVariableIntValue("VANTEL_BENCH_DETAILS_REPS")
                         : (large ? 9 : 15);
    useProfile(makeProfile(c.workDir, QStringLiteral("details%1").arg(c.rows), c.database));
    const std::string n = std::to_string(c.rows);
    Window w;
    w.waitForCount();
    const auto [id, originalId] = mostAlternatives();
    qint64 alternatives = 0;
    // Wall time, and the UI thread's own CPU time in it (the rest is waiting: for the database
    // thread, or for a core on a loaded machine).
    Samples s, cpu;
    for (int i = 0; i < reps + 2; ++i) {
        const double start = nowMs();
        const double startCpu = threadCpuMs();
        MedicationPage* page = MedicationPage::open(w.dashboard, id, originalId);
        waitUntil([&] { return page->state() != MedicationPage::State::Loading; }, 60000);
        paint(page);
        const double ms = nowMs() - start;
        const double cpuMs = threadCpuMs() - startCpu;
        alternatives = page->alternatives().size();
        if (i >= 2) {
            s.add(ms);
            cpu.add(cpuMs);
        }
        popAll(w);
    }
    // The page's statements alone, through the database thread and back.
    const Samples service = repeat(2, reps, [&, id = id, originalId = originalId] {
        DatabaseHelper::instance().getMedicineDetails(id, originalId).result();
    });
    listsRow(c, r, QStringLiteral("details page: opened → record and %1 alternatives painted").arg(alternatives),
             alternatives, -1, s,
             QStringLiteral("UI thread's own CPU: %1; its statements alone: %2")
                 .arg(fmt(cpu.median(), 2), fmt(service.median(), 2)));
    r.figures["details_page_cpu_" + n] = cpu.median();
    r.figures["details_page_" + n] = s.median();
    DatabaseHelper::instance().close();
}

} // namespace perf
