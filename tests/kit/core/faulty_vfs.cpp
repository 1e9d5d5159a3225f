/*
 * Puts a layer between SQLite and its default VFS. Each file opened through it gets a wrapper that
 * remembers path and serial; open, read, write and sync first ask takeFault() whether to fail, and
 * everything else goes straight to the real file behind the wrapper. The one armed fault is global
 * and guarded by g_lock: failNth() replaces it and clear() empties it. install() has to find the
 * real VFS before faultyVfs() builds its table, because the table copies sizes and version from
 * it.
 */
#include "kit/core/faulty_vfs.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <climits>
#include <new>
#include <sqlite3.h>

namespace {

// The armed fault; every field under `g_lock` (the VFS is called from any connection's thread).
struct Fault
{
    // Compared as a prefix, so the path of a database also matches its "-journal" and "-wal"
    // files.
    QByteArray prefix; // empty: nothing armed
    FaultyVfs::Op op = FaultyVfs::Op::Read;
    // With 3, two matching operations pass and the third brings it to 0 and fails. At 0 nothing
    // fails any more, which makes the fault a single one.
    int left = 0; // operations until the one that fails
    int code = SQLITE_OK;
    int skipLeft = 0;         // openings still to pass over
    // ULLONG_MAX while openings are still to be skipped, so that no file qualifies yet.
    quint64 eligibleFrom = 0; // files opened with this serial or later count
    bool fired = false;
};

// Held only for the bookkeeping, never across a call into the real VFS.
QMutex g_lock;
Fault g_fault;
// Not reset when a fault is armed, so files opened earlier keep lower serials than later ones.
quint64 g_serial = 0; // openings of files with a name, since the start
// Set once in install(), before the wrapper is registered, and afterwards only read, so it needs
// no lock.
sqlite3_vfs* g_real = nullptr;

// Lives in raw memory that SQLite allocates by szOsFile and frees itself. SQLite knows nothing of
// the QByteArray inside, so path is constructed and destroyed by hand.
struct FaultyFile
{
    // Must stay the first member: SQLite passes a sqlite3_file*, which is cast back to the whole
    // struct.
    sqlite3_file base;
    sqlite3_file* real; // right behind this struct, in the same allocation
    QByteArray path;
    quint64 serial;
};

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<FaultyFile*>(file)->real; }

int defaultCode(FaultyVfs::Op op)
{
    switch (op) {
    case FaultyVfs::Op::Open:
        return SQLITE_CANTOPEN;
    case FaultyVfs::Op::Read:
        return SQLITE_IOERR_READ;
    case FaultyVfs::Op::Write:
        return SQLITE_IOERR_WRITE;
    case FaultyVfs::Op::Sync:
        return SQLITE_IOERR_FSYNC;
    }
    return SQLITE_IOERR;
}

// The code the operation fails with, or SQLITE_OK when it goes through.
int takeFault(const QByteArray& path, quint64 serial, FaultyVfs::Op op)
{
    const QMutexLocker lock(&g_lock);
    // All conditions are tested before the countdown, so operations of another kind, on other
    // files or on files opened too early do not use it up.
    if (g_fault.prefix.isEmpty() || g_fault.left <= 0 || g_fault.op != op || !path.startsWith(g_fault.prefix) ||
        serial < g_fault.eligibleFrom)
        return SQLITE_OK;
    if (--g_fault.left > 0)
        return SQLITE_OK;
    g_fault.fired = true;
    return g_fault.code;
}

// A new opening of `path`: its serial, after passing over the openings the fault skips.
quint64 noteOpening(const QByteArray& path)
{
    const QMutexLocker lock(&g_lock);
    // Counted even with nothing armed, so that a fault armed later can tell older files from newer
    // ones.
    const quint64 serial = ++g_serial;
    if (!g_fault.prefix.isEmpty() && path.startsWith(g_fault.prefix) && g_fault.skipLeft > 0) {
        // With one opening to skip and serial 8 here, eligibleFrom becomes 9: file 8 stays
        // unharmed for as long as it is open, and the next opening is the first that counts.
        if (--g_fault.skipLeft == 0)
            g_fault.eligibleFrom = serial + 1;
    }
    return serial;
}

int faultyClose(sqlite3_file* file)
{
    auto* f = reinterpret_cast<FaultyFile*>(file);
    // The real file may have no methods, and then has nothing to close. The path is destroyed in
    // either case, or its memory would leak.
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    f->path.~QByteArray();
    return rc;
}

int faultyRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    auto* f = reinterpret_cast<FaultyFile*>(file);
    // An injected failure returns before the real read, so the buffer is left as it was.
    if (const int rc = takeFault(f->path, f->serial, FaultyVfs::Op::Read); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xRead(f->real, buffer, amount, offset);
}

int faultyWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    auto* f = reinterpret_cast<FaultyFile*>(file);
    // On an injected failure nothing is written, not even a part, so the file keeps its former
    // bytes at this offset.
    if (const int rc = takeFault(f->path, f->serial, FaultyVfs::Op::Write); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
}

int faultySync(sqlite3_file* file, int flags)
{
    auto* f = reinterpret_cast<FaultyFile*>(file);
    if (const int rc = takeFault(f->path, f->serial, FaultyVfs::Op::Sync); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

// The methods of a wrapped file, at the version of the file they wrap (1 to 3).
const sqlite3_io_methods* methodsFor(int version)
{
    // Static because SQLite keeps the pointer for as long as a file is open. Files of the same
    // version share one table.
    static sqlite3_io_methods methods[3] = {};
    static const bool made = [] {
        for (int i = 0; i < 3; ++i) {
            sqlite3_io_methods& m = methods[i];
            // SQLite goes by this number to decide which members it may call. Version 2 adds the
            // shared memory that WAL uses and version 3 the memory-mapped pages; in the lower
            // tables those members stay null.
            m.iVersion = i + 1;
            m.xClose = faultyClose;
            m.xRead = faultyRead;
            m.xWrite = faultyWrite;
            m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                return realOf(f)->pMethods->xTruncate(realOf(f), size);
            };
            m.xSync = faultySync;
            m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return realOf(f)->pMethods->xFileSize(realOf(f), size);
            };
            m.xLock = [](sqlite3_file* f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); };
            m.xUnlock = [](sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); };
            m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
            };
            m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
            };
            m.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
            m.xDeviceCharacteristics = [](sqlite3_file* f) {
                return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
            };
            if (i >= 1) {
                m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
                };
                m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
                };
                m.xShmBarrier = [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
                m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
                    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
                };
            }
            if (i >= 2) {
                // Pages handed out here do not pass through faultyRead, so they do not count as a
                // Read.
                m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
                    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
                };
                m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
                    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
                };
            }
        }
        return true;
    }();
    Q_UNUSED(made);
    // Version 1 takes index 0 and version 3 index 2; a higher version is served with the table for
    // 3.
    return &methods[qBound(1, version, 3) - 1];
}

int faultyOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = reinterpret_cast<FaultyFile*>(file);
    // Null until the opening has succeeded, since SQLite closes a file only when its methods are
    // set.
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // Placement new, as the memory has never held a QByteArray; a plain assignment would work on
    // garbage.
    new (&f->path) QByteArray(name ? QByteArray(name) : QByteArray());
    // A temporary file comes without a name. It keeps an empty path and serial 0, and no armed
    // prefix matches it. For named files the serial is taken before the fault is asked, so the
    // opening that uses up the last skip does not fail itself.
    f->serial = name ? noteOpening(f->path) : 0;
    if (name) {
        if (const int rc = takeFault(f->path, f->serial, FaultyVfs::Op::Open); rc != SQLITE_OK) {
            f->path.~QByteArray();
            return rc;
        }
    }
    // SQLite's own pointer is passed on instead of the copy in path, because URI parameters may
    // lie in memory behind the name.
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (!f->real->pMethods) {
        // SQLite calls no method of a file whose opening left none, xClose included.
        f->path.~QByteArray();
        return rc;
    }
    // Set even when rc is an error, as long as the real file has methods: SQLite then calls
    // xClose, which must reach the real file.
    f->base.pMethods = methodsFor(f->real->pMethods->iVersion);
    return rc;
}

sqlite3_vfs* faultyVfs()
{
    // Static since SQLite keeps the registered pointer. It is built at the first call, when g_real
    // must already be set.
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v{};
        // The real version is kept so that SQLite does not call entries that the default VFS
        // lacks; the later members are filled in by the same number.
        v.iVersion = g_real->iVersion;
        // Room for the wrapper and the real file behind it in one allocation, which faultyOpen
        // relies on.
        v.szOsFile = int(sizeof(FaultyFile)) + g_real->szOsFile;
        v.mxPathname = g_real->mxPathname;
        v.zName = "vantel-faulty";
        v.xOpen = faultyOpen;
        // Here and below the real VFS gets itself as first argument, not the wrapper, as its
        // functions may read their own data from it.
        v.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); };
        v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return g_real->xAccess(g_real, name, flags, out);
        };
        v.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return g_real->xFullPathname(g_real, name, size, out);
        };
        v.xDlOpen = [](sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); };
        v.xDlError = [](sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); };
        v.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
            return g_real->xDlSym(g_real, handle, symbol);
        };
        v.xDlClose = [](sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); };
        v.xRandomness = [](sqlite3_vfs*, int size, char* out) { return g_real->xRandomness(g_real, size, out); };
        v.xSleep = [](sqlite3_vfs*, int micros) { return g_real->xSleep(g_real, micros); };
        v.xCurrentTime = [](sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); };
        v.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return g_real->xGetLastError(g_real, size, out); };
        if (v.iVersion >= 2)
            v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
                return g_real->xCurrentTimeInt64(g_real, out);
            };
        if (v.iVersion >= 3) {
            v.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
                return g_real->xSetSystemCall(g_real, name, call);
            };
            v.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return g_real->xGetSystemCall(g_real, name); };
            v.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return g_real->xNextSystemCall(g_real, name); };
        }
        return v;
    }();
    return &vfs;
}

// The path as SQLite names the file: absolute, its folder with the links resolved when it exists.
QByteArray sqlitePath(const QString& file)
{
    const QFileInfo info(file);
    // The folder is resolved, not the file, because canonicalFilePath() is empty for something
    // that does not exist, and a fault may be armed before the database is created. If /a/link
    // points to /b, then /a/link/x.db becomes /b/x.db.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString path = folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
    return QDir::toNativeSeparators(path).toUtf8();
}

} // namespace

void FaultyVfs::install()
{
    // A static initializer runs once even when several threads arrive together, so the VFS is not
    // registered twice.
    static const bool installed = [] {
        sqlite3_initialize();
        // Looked up before the registration below; afterwards the default would be the wrapper,
        // and it would call itself without end.
        g_real = sqlite3_vfs_find(nullptr);
        // The 1 makes it the default for connections opened from now on. Those already open keep
        // the VFS they were opened with.
        return g_real && sqlite3_vfs_register(faultyVfs(), 1) == SQLITE_OK;
    }();
    if (!installed)
        qFatal("FaultyVfs: SQLite has no default VFS to wrap");
}

void FaultyVfs::failNth(const QString& file, Op op, int nth, int code, int skipOpenings)
{
    // Outside the lock, and needed first so that files opened after this call pass through the
    // wrapper.
    install();
    const QMutexLocker lock(&g_lock);
    g_fault = Fault{};
    g_fault.prefix = sqlitePath(file);
    g_fault.op = op;
    // Zero or a negative count is taken as the first operation, as takeFault() treats 0 as nothing
    // left to fail.
    g_fault.left = nth > 0 ? nth : 1;
    g_fault.code = code != 0 ? code : defaultCode(op);
    g_fault.skipLeft = skipOpenings;
    // 0 admits files that are already open. With skips, no file counts until noteOpening() has
    // passed over the last of them and lowers this.
    g_fault.eligibleFrom = skipOpenings > 0 ? ULLONG_MAX : 0;
}

bool FaultyVfs::clear()
{
    const QMutexLocker lock(&g_lock);
    // Read and reset under the same lock, so a hit from another thread cannot fall between the two
    // and be lost.
    const bool fired = g_fault.fired;
    g_fault = Fault{};
    return fired;
}

bool FaultyVfs::fired()
{
    const QMutexLocker lock(&g_lock);
    return g_fault.fired;
}
