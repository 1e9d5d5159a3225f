// sync_bench: a full instant update of N catalogue rows from the local price service (request,
// parse, write, commit), driven through the real page, next to DatabaseHelper::importCsvData of
// the same rows; while each runs, a 1 ms timer on the UI thread records how late it fires (the
// longest stall of the event loop). Then the same update split into its steps.
//
//   VANTEL_BENCH_DATA=<dir with catalogue_<rows>.csv> sync_bench [--rows 30000] [--runs 3]
//       [--body-per-request 1]
// The stand-in serves a body serialised once before any timing (a real server's cost of building
// its answer is not the update's); --body-per-request 1 makes it build the JSON at every request,
// as the first rounds measured.
#include "data/database_helper.h"
#include "data/update/catalogue_sync.h"
#include "fake_price_service.h"
#include "pages/update/instant_update_page.h"
#include "services/price_service.h"
#include "test_profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <time.h>
#include <vector>

using namespace vantel;

namespace {

// CPU time of the calling thread in nanoseconds (0 where the platform gives none): within a stall
// it tells the UI thread's own work apart from waiting for a core on a loaded machine.
qint64 threadCpuNs()
{
#if defined(Q_OS_LINUX)
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
#else
    return 0;
#endif
}

// Lateness of a 1 ms timer on this thread's event loop while it lives.
class StallProbe
{
public:
    StallProbe()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (now - _last - 1'000'000 > _worstNs) {
                _worstNs = now - _last - 1'000'000;
                _worstAtNs = _last;
                _worstCpuNs = cpu - _lastCpu;
            }
            _busiestNs = std::max(_busiestNs, cpu - _lastCpu);
            _last = now;
            _lastCpu = cpu;
        });
        _clock.start();
        _last = 0;
        _lastCpu = threadCpuNs();
        _timer.start();
    }
    double worstMs() const { return double(std::max<qint64>(_worstNs, 0)) / 1e6; }
    double worstAtMs() const { return double(_worstAtNs) / 1e6; }   // when the stall began
    double worstCpuMs() const { return double(_worstCpuNs) / 1e6; } // UI thread's CPU time in it
    // The most CPU time the thread spent between two ticks: its own longest piece of work.
    double busiestMs() const { return double(_busiestNs) / 1e6; }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _worstNs = 0;
    qint64 _worstAtNs = 0;
    qint64 _lastCpu = 0;
    qint64 _worstCpuNs = 0;
    qint64 _busiestNs = 0;
};

// Spins the event loop until `done` holds (checked after every event batch).
// Sleeps in the event loop between checks: processEvents with a time limit never waits, and a UI
// thread polling without rest would take a core from the work being measured.
void spinUntil(const std::function<bool()>& done)
{
    QTimer wake; // a finished future posts nothing to this thread: look again every 2 ms
    wake.start(2);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

template <typename T>
T waitFor(QFuture<T> future)
{
    spinUntil([&] { return future.isFinished(); });
    return future.result();
}

// Resident memory of the process in MiB, now and at its peak since the last resetPeakMemory()
// (Linux; 0 elsewhere). The stand-in's catalogue and prepared body are in it too.
double memoryMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Process CPU time (every thread, the stand-in's included) since `start`.
double cpuMsSince(std::clock_t start) { return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Figures
{
    std::vector<double> importCpuMs, syncCpuMs, syncStallCpuMs, importBusyMs, syncBusyMs, uiFetchBusyMs, fetchBusyMs,
        parseBusyMs, writeBusyMs, importRiseMiB, syncRiseMiB, fetchRiseMiB, importMs, importStallMs, syncMs,
        syncStallMs, uiFetchMs, uiFetchStallMs, fetchMs, fetchStallMs, parseMs, parseStallMs, writeMs, writeStallMs;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantel"));
    QApplication::setApplicationName(QStringLiteral("sync_bench"));
    int rows = 30000;
    int runs = 3;
    bool bodyPerRequest = false;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--body-per-request"))
            bodyPerRequest = args[i + 1].toInt() != 0;
    }
    const QString dataDir = qEnvironmentVariable("VANTEL_BENCH_DATA", QStringLiteral("bench_data"));
    const QString csv = QDir(dataDir).absoluteFilePath(QStringLiteral("catalogue_%1.csv").arg(rows));
    if (!QFileInfo::exists(csv)) {
        std::fprintf(stderr, "missing %s (make it with catalogue_generator --rows %d --csv …)\n", qPrintable(csv),
                     rows);
        return 1;
    }

    // The service on its own thread, as a real server would be: its work must not count as a
    // stall of the UI thread.
    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    FakePriceService* service = nullptr;
    QString loadError;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            service = new FakePriceService;
            if (!service->loadCatalogueCsv(csv, &loadError))
                return;
            if (!bodyPerRequest)
                service->setCatalogueAnswer({200, "application/json; charset=utf-8",
                                             QJsonDocument(service->catalogue()).toJson(QJsonDocument::Compact)});
            service->start();
        },
        Qt::BlockingQueuedConnection);
    if (!service->port()) {
        std::fprintf(stderr, "price service stand-in: %s\n", qPrintable(loadError));
        return 1;
    }
    qputenv("VANTEL_PRICE_SERVICE_URL", service->baseUrl().toUtf8());

    Figures f;
    double idleStallMs = 0;
    { // the noise floor: the same probe over an idle second
        StallProbe probe;
        QElapsedTimer t;
        t.start();
        spinUntil([&] { return t.elapsed() >= 1000; });
        idleStallMs = probe.worstMs();
    }
    for (int run = 0; run < runs; ++run) {
        TestProfile profile;
        DatabaseHelper::instance().setCatalogueSource(csv);
        waitFor(DatabaseHelper::instance().getTotalMedicinesCount()).value; // open the file outside the timings

        { // CSV import into the empty catalogue
            StallProbe probe;
            resetPeakMemory();
            const double startMiB = memoryMiB("VmRSS:");
            const std::clock_t cpu = std::clock();
            QElapsedTimer t;
            t.start();
            const DbResult<QString> imported = waitFor(DatabaseHelper::instance().importCsvData());
            const QString message = imported.ok() ? imported.value : imported.sentence();
            f.importRiseMiB.push_back(memoryMiB("VmHWM:") - startMiB);
            f.importMs.push_back(double(t.nsecsElapsed()) / 1e6);
            f.importCpuMs.push_back(cpuMsSince(cpu));
            f.importStallMs.push_back(probe.worstMs());
            f.importBusyMs.push_back(probe.busiestMs());
            if (run == 0)
                std::printf("import: %s\n", qPrintable(message));
        }

        { // the page's full update, replacing those rows
            QWidget window;
            window.resize(1366, 768);
            bool called = false;
            auto* page = new InstantUpdatePage([&] { called = true; }, &window);
            page->resize(window.size());
            window.show();
            auto* button = window.findChild<QAbstractButton*>(QStringLiteral("startButton"));
            QElapsedTimer settle; // the window's first paint is not part of the update
            settle.start();
            spinUntil([&] { return settle.elapsed() >= 300; });
            StallProbe probe;
            resetPeakMemory();
            const double startMiB = memoryMiB("VmRSS:");
            const std::clock_t cpu = std::clock();
            QElapsedTimer t;
            t.start();
            button->click();
            spinUntil([&] { return !page->isRunning(); });
            f.syncRiseMiB.push_back(memoryMiB("VmHWM:") - startMiB);
            f.syncMs.push_back(double(t.nsecsElapsed()) / 1e6);
            f.syncCpuMs.push_back(cpuMsSince(cpu));
            f.syncStallMs.push_back(probe.worstMs());
            const double stallAt = probe.worstAtMs();
            f.syncStallCpuMs.push_back(probe.worstCpuMs());
            f.syncBusyMs.push_back(probe.busiestMs());
            const qint64 count = waitFor(DatabaseHelper::instance().getTotalMedicinesCount()).value;
            std::printf("update run %d: %s (%lld rows), %.0f ms, worst stall %.1f ms (UI thread busy %.1f ms of it)"
                        " starting at %.0f ms\n",
                        run + 1, qPrintable(page->statusText()), count, f.syncMs.back(), f.syncStallMs.back(),
                        f.syncStallCpuMs.back(), stallAt);
            // The page calls back after a short pause when nothing changed; with changes its summary
            // stays open and it never does.
            QElapsedTimer pause;
            pause.start();
            spinUntil([&] { return called || pause.elapsed() >= 2000; });
        }

        { // the same update by its steps
            // The request through the UI thread's shared network manager, for comparison.
            QObject context;
            bool answered = false;
            QElapsedTimer t;
            t.start();
            std::optional<StallProbe> probe(std::in_place);
            priceservice::fetchAllDrugs(&context, [&](const ServiceAnswer&) { answered = true; });
            spinUntil([&] { return answered; });
            f.uiFetchMs.push_back(double(t.nsecsElapsed()) / 1e6);
            f.uiFetchStallMs.push_back(probe->worstMs());
            f.uiFetchBusyMs.push_back(probe->busiestMs());

            // What the page does: the request on its own worker thread, then parse, then write.
            probe.emplace();
            resetPeakMemory();
            const double startMiB = memoryMiB("VmRSS:");
            t.restart();
            const ServiceAnswer answer = waitFor(cataloguesync::fetchCatalogue());
            f.fetchRiseMiB.push_back(memoryMiB("VmHWM:") - startMiB);
            f.fetchMs.push_back(double(t.nsecsElapsed()) / 1e6);
            f.fetchStallMs.push_back(probe->worstMs());
            f.fetchBusyMs.push_back(probe->busiestMs());
            probe.emplace();
            t.restart();
            const cataloguesync::ParsedPtr parsed =
                waitFor(cataloguesync::parseCatalogueAsync(answer.body, answer.contentType));
            f.parseMs.push_back(double(t.nsecsElapsed()) / 1e6);
            f.parseStallMs.push_back(probe->worstMs());
            f.parseBusyMs.push_back(probe->busiestMs());
            probe.emplace();
            t.restart();
            const auto written = waitFor(DatabaseHelper::instance().writeCatalogue(parsed));
            f.writeMs.push_back(double(t.nsecsElapsed()) / 1e6);
            f.writeStallMs.push_back(probe->worstMs());
            f.writeBusyMs.push_back(probe->busiestMs());
            if (run == 0)
                std::printf("steps: %lld rows, %.1f MB body, write %s\n", qlonglong(parsed->count()),
                            double(answer.body.size()) / 1e6, written.ok() ? "ok" : qPrintable(written.sentence()));
        }
    }

    const double importMs = median(f.importMs);
    const double syncMs = median(f.syncMs);
    std::printf("\nrows %d, runs %d (medians); the stand-in's body %s\n\n", rows, runs,
                bodyPerRequest ? "built at every request" : "serialised once before the timings");
    std::printf("| work | wall | process CPU | longest UI stall | longest UI busy |\n|---|---:|---:|---:|---:|\n");
    const auto row = [](const char* work, const std::vector<double>& wall, const std::vector<double>* cpu,
                        const std::vector<double>& stall, const std::vector<double>& busy) {
        std::printf("| %s | %.0f ms | %s | %.1f ms | %.1f ms |\n", work, median(wall),
                    cpu ? qPrintable(QStringLiteral("%1 ms").arg(median(*cpu), 0, 'f', 0)) : "", median(stall),
                    median(busy));
    };
    row("CSV import (importCsvData)", f.importMs, &f.importCpuMs, f.importStallMs, f.importBusyMs);
    row("instant update, click to final status", f.syncMs, &f.syncCpuMs, f.syncStallMs, f.syncBusyMs);
    std::printf("| ratio update / import | %.2f | %.2f | | |\n", importMs > 0 ? syncMs / importMs : 0.0,
                median(f.importCpuMs) > 0 ? median(f.syncCpuMs) / median(f.importCpuMs) : 0.0);
    row("steps: request + download, UI-thread manager (fetchAllDrugs)", f.uiFetchMs, nullptr, f.uiFetchStallMs,
        f.uiFetchBusyMs);
    row("steps: request + download, worker thread (fetchCatalogue)", f.fetchMs, nullptr, f.fetchStallMs, f.fetchBusyMs);
    row("steps: decode + parse + convert (pool thread)", f.parseMs, nullptr, f.parseStallMs, f.parseBusyMs);
    row("steps: drop + create + insert + commit (database thread)", f.writeMs, nullptr, f.writeStallMs, f.writeBusyMs);
    std::printf("\npeak resident memory above its level at the start (Linux, medians): CSV import %.0f MiB,"
                " instant update %.0f MiB; the request alone, its body received whole (the stand-in serving it"
                " included) %.0f MiB\n",
                median(f.importRiseMiB), median(f.syncRiseMiB), median(f.fetchRiseMiB));
    std::printf("\nidle event loop, longest stall over one second (machine noise): %.1f ms\n", idleStallMs);
    const auto worst = std::max_element(f.syncStallMs.begin(), f.syncStallMs.end());
    std::printf("\nworst stall over all update runs: %.1f ms, of which the UI thread was busy %.1f ms;"
                " longest UI busy stretch over all update runs: %.1f ms\n",
                *worst, f.syncStallCpuMs[size_t(worst - f.syncStallMs.begin())],
                *std::max_element(f.syncBusyMs.begin(), f.syncBusyMs.end()));

    QMetaObject::invokeMethod(
        &anchor, [&] { delete service; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
