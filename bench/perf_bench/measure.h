#pragma once
// Measuring helpers of the end-to-end benchmark: samples with median and p99, a probe of the UI
// thread's event loop, raw statements through the SQLite C API, waiting without blocking the event
// loop, and the process's peak memory.
#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <vector>

struct sqlite3;

namespace perf {

// Milliseconds since an arbitrary start, with sub-millisecond resolution.
double nowMs();

struct Samples
{
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    bool empty() const { return ms.empty(); }
    double median() const;
    // Nearest rank: the smallest sample that at least 99% of the samples do not exceed (with fewer
    // than 100 samples, the largest).
    double p99() const;
    double max() const;
};

// Runs `once` `reps` times after `warmup` untimed runs; each run is timed on its own.
Samples repeat(int warmup, int reps, const std::function<void()>& once);

// A 1 ms timer on the UI thread; the longest gap between two of its ticks is the longest time the
// event loop did not run (a stall). Where the platform tells a thread's CPU time, it also keeps the
// longest time the UI thread itself was busy within one gap: that tells its own work apart from
// waiting for a core on a loaded machine. Starts on construction.
class StallProbe : public QObject
{
public:
    explicit StallProbe(QObject* parent = nullptr);
    void restart();
    double longestGapMs() const { return _longest; }
    double longestBusyMs() const { return _longestBusy; } // < 0 where unknown

private:
    void tick();
    QTimer _timer;
    double _last = 0;
    double _longest = 0;
    double _lastCpu = 0;
    double _longestBusy = 0;
};

// CPU time of the calling thread in ms, or < 0 where the platform does not tell.
double threadCpuMs();

// Spins the event loop until `done` holds or `timeoutMs` passes; false on timeout.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 600000);
// Waits for a future while the event loop runs (so the UI thread stays live under a probe).
template <typename T>
bool waitFor(const QFuture<T>& future, int timeoutMs = 600000)
{
    QFutureWatcher<T> watcher; // its signal wakes the event loop the moment the future finishes
    watcher.setFuture(future);
    return waitUntil([&] { return future.isFinished(); }, timeoutMs);
}

// A connection of its own to a database file (read-only unless asked otherwise); aborts on failure.
sqlite3* openRaw(const QString& path, bool writable = false);
void execOrDie(sqlite3* db, const QString& sql);
// Prepares, binds (text or integers), steps through every row reading every column, finalizes.
// Returns the number of rows.
qint64 runRaw(sqlite3* db, const QString& sql, const QVariantList& args);
QString textOf(sqlite3* db, const QString& sql);

// Peak and current resident memory of this process in MiB (0 where unknown).
double peakRssMiB();
double currentRssMiB();

} // namespace perf
