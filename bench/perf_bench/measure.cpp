/*
 * Supplies the clock, statistics, event-loop and SQLite helpers that the benchmark cases are built
 * from. `repeat` times a call with `nowMs` and collects `Samples`, which sort a copy only when a
 * median or p99 is asked for. `StallProbe` sees a stall as a late timer tick, so it needs a
 * running event loop, which `waitUntil` provides while other work goes on. `openRaw`, `execOrDie`
 * and `runRaw` end the process on an open, execution or prepare error, so their callers check
 * nothing.
 */
#include "measure.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>

namespace perf {

// A steady clock does not jump when the system time is changed. Only differences between two calls
// mean anything.
double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Samples::median() const
{
    if (ms.empty())
        return 0;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

double Samples::p99() const
{
    if (ms.empty())
        return 0;
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    // With 200 samples the rank is 198, so index 197 is returned; with 50 it is 49.5 rounded up to
    // 50, the largest sample.
    const size_t rank = size_t(std::ceil(0.99 * double(s.size())));
    return s[std::clamp<size_t>(rank, 1, s.size()) - 1];
}

double Samples::max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }

Samples repeat(int warmup, int reps, const std::function<void()>& once)
{
    for (int i = 0; i < warmup; ++i)
        once();
    Samples s;
    for (int i = 0; i < reps; ++i) {
        const double t0 = nowMs();
        once();
        s.add(nowMs() - t0);
    }
    return s;
}

StallProbe::StallProbe(QObject* parent)
    : QObject(parent)
{
    // A coarse timer may shift its ticks, and the probe would report that as gaps.
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(1);
    connect(&_timer, &QTimer::timeout, this, &StallProbe::tick);
    restart();
}

double threadCpuMs()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
        return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
#endif
    return -1;
}

void StallProbe::restart()
{
    _last = nowMs();
    _longest = 0;
    _lastCpu = threadCpuMs();
    _longestBusy = _lastCpu < 0 ? -1 : 0;
    _timer.start();
}

// A gap is counted only when the tick that ends it arrives, so the event loop must run once more
// after a stall before the result is read. If a tick comes 40 ms late and the thread used 6 ms of
// CPU time, the gap is 40 and the busy time 6. The two maxima may come from different gaps.
void StallProbe::tick()
{
    const double now = nowMs();
    _longest = std::max(_longest, now - _last);
    _last = now;
    const double cpu = threadCpuMs();
    if (cpu >= 0 && _lastCpu >= 0)
        _longestBusy = std::max(_longestBusy, cpu - _lastCpu);
    _lastCpu = cpu;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const double end = nowMs() + timeoutMs;
    // Sleeps in the event loop between events; the tick wakes it to look again at conditions that
    // other threads change. No busy waiting: on two cores it would take one from the work measured.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        // Checked only between rounds of events, so a slow handler can push the return past the
        // timeout.
        if (nowMs() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

sqlite3* openRaw(const QString& path, bool writable)
{
    sqlite3* db = nullptr;
    const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    // Without the create flag, a wrong path fails here and does not leave a new empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), db ? sqlite3_errmsg(db) : "?");
        std::exit(1);
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void execOrDie(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), error ? error : "?");
        std::exit(1);
    }
}

qint64 runRaw(sqlite3* db, const QString& sql, const QVariantList& args)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", text.constData(), sqlite3_errmsg(db));
        std::exit(1);
    }
    // SQLITE_STATIC makes SQLite use these bytes without copying them, so they must outlive the
    // statement.
    std::vector<QByteArray> keep;
    keep.reserve(size_t(args.size()));
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& a = args.at(i);
        if (a.typeId() == QMetaType::QString) {
            keep.push_back(a.toString().toUtf8());
            sqlite3_bind_text(st, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_int64(st, i + 1, a.toLongLong());
        }
    }
    qint64 rows = 0;
    // Volatile, so the compiler cannot drop the sums that use each value read.
    volatile qint64 checksum = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                checksum = checksum + sqlite3_column_int64(st, c);
                break;
            case SQLITE_TEXT:
                checksum = checksum + sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return rows;
}

QString textOf(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    QString v;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return v;
}

namespace {
// The key includes its colon. A line "VmHWM: 204800 kB" gives 204800, which the callers turn into
// 200 MiB.
double statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}
} // namespace

double peakRssMiB() { return statusKiB("VmHWM:") / 1024.0; }

double currentRssMiB() { return statusKiB("VmRSS:") / 1024.0; }

} // namespace perf
