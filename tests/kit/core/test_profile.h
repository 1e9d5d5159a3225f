#pragma once
// A fresh user profile for one test, and a few helpers to fill and inspect its database.
//
// Usage (one profile per test function):
//
//     std::optional<TestProfile> _profile;
//     void init()    { _profile.emplace(); QVERIFY(_profile->isValid()); }
//     void cleanup() { _profile.reset(); }
//
// While it lives: USERPROFILE points at a new temporary folder (so the database file is
// <tmp>/Desktop/vantel_database.db), QStandardPaths runs in test mode and QSettings writes into
// the temporary folder, starting empty; the file system below SQLite is the test kit's own
// (faulty_vfs.h), with no fault armed. When it ends: no fault armed, the desktop file chosen again,
// the shipped catalogue as the import's source, queued work finished and the connection closed
// (DatabaseHelper::close), USERPROFILE and the settings location restored, the folder removed.
#include "data/catalogue/medicine_model.h"
#include "data/database_helper.h"
#include "data/shared/server_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

using namespace vantel;

// Once per program: when the application object goes, the shared network manager's requests end
// and Qt's HTTP thread finishes what it has queued first. A profile does it by itself; a test
// program that uses the network without a profile calls it.
void settleNetworkAtExit();

class TestProfile
{
public:
    TestProfile();
    ~TestProfile();
    TestProfile(const TestProfile&) = delete;
    TestProfile& operator=(const TestProfile&) = delete;

    bool isValid() const { return _dir.isValid(); }
    QString path() const { return _dir.path(); } // the USERPROFILE folder
    QString desktopPath() const;                 // path() + "/Desktop"
    QString databasePath() const;                // the database file (may not exist yet)
    // The twins on the server (test_backend.h): this profile's own database there, for a test
    // that plays another counter or looks at the server's rows; nothing with the desktop file.
    std::optional<shareddb::ServerSettings> server() const;
    // The connection's openings since this profile began (DatabaseHelper::openings).
    int openings() const;

private:
    QTemporaryDir _dir;
    int _openingsAtStart = 0;
    std::optional<QByteArray> _previousProfile; // nullopt: USERPROFILE was not set
};

// Helpers that run raw SQL on the application's own connection (opening the file as the
// application would, on the database thread) and wait for the answer. Test code only.
namespace testdb {

// Runs one statement with `args` bound in order; "" on success, otherwise the error.
QString exec(const QString& sql, const QVariantList& args = {});
// Rows of one query as column → value maps (empty on error; the error goes to *error when given).
QList<QVariantMap> query(const QString& sql, const QVariantList& args = {}, QString* error = nullptr);
// The first value of the first row as an integer (0 on error or no row).
qint64 scalar(const QString& sql, const QVariantList& args = {});

// Runs the statements in order in one transaction (a failure rolls them all back); "" or the
// first error. Several rows written as SQL expressions (a BLOB, a NUL, a number in a text column).
QString execAll(const QStringList& statements);
// Inserts rows into `table`, each given as its columns in order (any kinds, so a test can store
// a wrong kind on purpose, e.g. a real in `units`). One transaction; "" or the error.
QString insertRows(const QString& table, const QList<ColumnList>& rows);
// Inserts records (all 24 columns from toMap(); a null id lets the table assign it).
QString insertMedicines(const QString& table, const QList<MedicineModel>& records);
// The records' names in order ("<null>" for a missing one): what a search answered.
QStringList names(const QList<MedicineModel>& records);

// From now on the application's database may grow by no page (SQLite's max_page_count), so the
// next write that needs a new page fails with SQLITE_FULL, as on a full disk; `false` lifts the
// limit. SQLite's own fault, so it reaches the shared database's in-memory copy too, which no
// file fault (faulty_vfs.h) does. Lasts as long as the connection. "" or the error.
QString limitGrowth(bool limited);

// A record for seeding: the given fields set, all others absent.
MedicineModel medicine(const QString& name, std::optional<qint64> soldTimes = std::nullopt,
                       const QString& arabic = QString(), const QString& barcode = QString());

// Direct access to a database file, bypassing DatabaseHelper (to prepare a file before the
// application opens it, or to inspect one it wrote, such as a backup copy). execFile accepts
// several statements separated by ";" and creates the file when missing; queryFile is read-only.
QString execFile(const QString& file, const QString& sql);
QList<QVariantMap> queryFile(const QString& file, const QString& sql, QString* error = nullptr);

} // namespace testdb
