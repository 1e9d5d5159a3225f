#pragma once
// The automatic backups on disk: where they go, how they are named and rotated, and what a
// candidate file for a restore holds. Plain file work, no connection of the application's own;
// DatabaseHelper runs it on the database thread.
#include "data/db/db_result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace vantel {

namespace backups {

// Why a copy was made; each kind lives in a folder of its own under the backups folder and is
// rotated on its own.
enum class Kind { Daily, BeforeAction };

inline constexpr int kKeepDaily = 14;
inline constexpr int kKeepBeforeAction = 10;

// "vantel_backup_yyyy-MM-dd_HH-mm-ss.db", the name the manual copies have too.
QString fileNameFor(const QDateTime& when);
// That name, or with "_2", "_3"… before ".db" when a file in `folder` has it already: an
// automatic copy never replaces another made in the same second.
QString freeFileName(const QString& folder, const QDateTime& when);
// When a file of either form was made; nothing for any other name.
std::optional<QDateTime> madeAt(const QString& fileName);

// The backups folder: the one chosen on the settings page, else `vantel_backups` beside the database.
QString rootFolder();
QString defaultRootFolder();
// Empty goes back to the default.
void setRootFolder(const QString& folder);
QString folderOf(Kind kind, const QString& root);
int keepCount(Kind kind);

// Deletes the oldest backups in `folder` beyond the newest `keep`, looking only at files named
// as backups (nothing else in the folder is touched) and sparing `spare` (a copy about to be read,
// such as the file being restored). Returns the paths deleted.
QStringList rotate(const QString& folder, int keep, const QString& spare = QString());

struct Entry
{
    QString path;
    QDateTime made;
    qint64 bytes = 0;
    Kind kind = Kind::Daily;
};
// Every automatic backup under `root`, newest first. A folder not made yet holds none; one that
// cannot be read is a failure.
DbResult<QList<Entry>> list(const QString& root);
// Whether the daily folder already has a copy made on `day`.
bool hasDailyCopyOf(const QString& root, const QDate& day);

// What a file fit to replace the database holds.
struct Inspection
{
    qint64 medicines = 0;
    qint64 invoices = 0;
};
// What the file at `path` holds, or why it cannot replace the database. `Counts` skips the
// integrity check (it reads the whole file): enough to list what a copy holds.
enum class Depth { Whole, Counts };
DbResult<Inspection> inspect(const QString& path, Depth depth = Depth::Whole);

// The outcome of the last automatic backup, kept with the preferences for the settings page.
struct LastRun
{
    QDateTime at;  // the last successful copy; invalid when there never was one
    QString error; // why the last attempt failed; empty when it worked
};
LastRun lastRun();
void recordSuccess(const QDateTime& at);
void recordFailure(const QString& error);

} // namespace backups

} // namespace vantel
