#pragma once
// The shared database of several counters (a PostgreSQL server) behind DatabaseHelper.
//
// The server holds the data of record. Each counter keeps the catalogue tables (druglist,
// custom_druglist, stock, price_history) in an in-memory SQLite copy — the "mirror" — and every
// catalogue read (the search, its folding and its order, the listings, the details page) runs on
// that copy with exactly the code and indexes the desktop file uses, so both stores answer alike.
// A table's copy is brought up to date when the server says another counter changed it (a version
// number per table, asked before each operation: one small round trip): by reading only the rows
// the server's change log names since the copy's version, or the whole table where the log does
// not reach back that far (pg_change_log.h).
// Writes run on the mirror as they do on the file, with SQLite's session recorder on; their
// changes then go to the server in one transaction that first checks the versions the mirror was
// read at. Another counter's write in between makes the transaction a conflict: the mirror reads
// those tables again and the operation runs once more. Whole-table writes (the import, the instant
// update, emptying, restore) name the tables they replace and send them whole.
// Invoices live only on the server, which numbers them.
// Database thread only, like the connection it serves.
#include "data/db/db_result.h"
#include "data/shared/server_settings.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

struct sqlite3;

namespace vantel {

namespace shareddb {

enum class Push { Done, Conflict, Failed };

// How a connection's login went: whether the failure is one a password would mend.
enum class Login {
    Granted,
    PasswordNeeded,  // the server asks for a password and none was given (nor in ~/.pgpass)
    PasswordRefused, // the password given (or found in ~/.pgpass) was refused
    Failed,          // anything else: no server, no such database, no client library
};

// What moving the desktop file's data to a server did.
struct MoveReport
{
    bool moved = false;         // false: the server holds data already and no merge was asked
    qint64 medicines = 0;       // catalogue rows and own medicines sent
    qint64 invoices = 0;        // invoices sent
    qint64 serverMedicines = 0; // what the server held before
    qint64 serverInvoices = 0;
};

// How a store brought its copy's tables up to date (for the debug log and the tests of the catch-up).
struct ReadCounts
{
    int wholeReads = 0;      // tables read whole
    int caughtUp = 0;        // tables brought up to date by key
    qint64 rowsCaughtUp = 0; // the rows those read (changed or deleted)
};

class SharedStore
{
public:
    // A store for `settings`; none when this build has no PostgreSQL client.
    // `pruning`: how this store's writes keep the server's change log short.
    static std::unique_ptr<SharedStore> create(const ServerSettings& settings, const ChangeLogPruning& pruning = {});
    static bool available();
    // What the user reads where this build has none.
    static QString unavailableSentence()
    {
        return QStringLiteral("هذه النسخة من البرنامج لا تدعم قاعدة البيانات المشتركة");
    }

    virtual ~SharedStore() = default;
    // Connects, makes the tables the server lacks, and reads the catalogue tables into `mirror`
    // (an open SQLite database with the program's schema).
    virtual DbStatus open(sqlite3* mirror) = 0;
    // Reads again the tables another counter changed since they were read.
    virtual DbStatus refresh(sqlite3* mirror) = 0;

    // Records the mirror's changes from here until finishWrite.
    virtual void beginWrite(sqlite3* mirror) = 0;
    virtual bool writing() const = 0;
    // The running write replaces `table` as a whole (rows and id counter): it is sent whole.
    virtual void noteReplaced(const QString& table) = 0;
    // Sends the recorded changes, and the tables replaced whole when the write `succeeded` (a
    // failed restore must not send the copy's empty invoice table over the server's). On a
    // conflict or a failure the mirror's changed tables are read again from the server, so the
    // mirror never holds what the server refused.
    virtual Push finishWrite(sqlite3* mirror, bool succeeded, DbFailure* failure) = 0;

    // Invoices, on the server itself.
    virtual DbResult<qint64> insertReceipt(const QVariantMap& record) = 0;
    virtual DbResult<QList<QVariantMap>> allReceipts() = 0;
    virtual DbResult<qint64> deleteReceipt(qint64 id) = 0;
    virtual DbResult<qint64> receiptCount() = 0;
    // Copies the server's invoices into the table `receipts` of `db` (a backup being written).
    virtual DbStatus copyReceiptsInto(sqlite3* db) = 0;

    // Sends everything in `source` (the desktop file) to an empty server in one transaction and
    // checks the counts there before it commits. A server that holds data gets only the
    // invoices, renumbered (the former number kept beside each), and only when `mergeInvoices`.
    virtual DbResult<MoveReport> adopt(sqlite3* source, bool mergeInvoices) = 0;

    // How the copy's tables were brought up to date so far.
    virtual ReadCounts readCounts() const { return {}; }
};

// Connects once and answers the server's version text, or the failure (the settings page's test).
DbResult<QString> testConnection(const ServerSettings& settings);
// Connects once and says how the login went; the failure's sentence in `failure` when given.
Login tryLogin(const ServerSettings& settings, DbFailure* failure = nullptr);

} // namespace shareddb

} // namespace vantel
