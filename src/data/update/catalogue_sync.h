#pragma once
// Rebuilding the main catalogue (druglist) from the price service's full-catalogue answer.
//
// The answer is parsed and converted off the UI thread; the write replaces druglist inside one
// transaction on the database thread, so the previous rows stay until the new ones are
// committed: a bad element, a database error or a crash part-way leaves the old catalogue intact.
#include "data/catalogue/medicine_model.h"
#include "data/db/db_context.h"
#include "data/update/catalogue_changes.h"
#include "services/catalogue_download.h"
#include "services/price_service.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace vantel {

namespace cataloguesync {

// The converted answer: one record per array element, in array order, `id` absent.
struct ParsedCatalogue
{
    std::vector<MedicineModel> rows;
    QString error;        // empty when the body was a JSON array of objects
    bool notJson = false; // the body is no JSON at all
    bool ok() const { return error.isEmpty(); }
    qsizetype count() const { return qsizetype(rows.size()); }
};
using ParsedPtr = std::shared_ptr<const ParsedCatalogue>;

enum class Outcome {
    Replaced,    // druglist now holds exactly the answer's rows
    EmptyAnswer, // the answer was [] : nothing was changed
};

struct SyncResult
{
    Outcome outcome = Outcome::EmptyAnswer;
    qint64 rows = 0;
    // What changed, the copy made just before (for the undo) and the stamp of the update's
    // price-history rows. Set when the catalogue was replaced.
    std::shared_ptr<const cataloguechanges::Summary> changes;
    QString backupPath;
    QString batch;
};

// One JSON element (an object) → the record stored for it. Integer columns take JSON integers
// and integer text; anything else (3.0, "abc", true) is NULL, and custom/shortage 0 instead.
// Text columns take the value's text form: strings unchanged, integers in decimal, reals in
// shortest round-trip form with ".0", true/false as words; missing or null → NULL.
MedicineModel recordFromJson(const nlohmann::json& element);

// Decodes `body` by the answer's charset and converts it. Pure; safe on any thread.
ParsedPtr parseCatalogue(const QByteArray& body, const QByteArray& contentType);

// parseCatalogue on QtConcurrent's global pool (never the UI thread, never the database thread,
// so a long parse does not hold up other database work).
QFuture<ParsedPtr> parseCatalogueAsync(QByteArray body, QByteArray contentType);

// Database thread: compares the rows with the catalogue as it is, drops druglist, recreates the
// schema, inserts every row and records the price changes, all in one transaction; any error rolls back and leaves the previous rows in place. After the commit the
// connection is reset like the table-emptying operations do. An empty list changes nothing
// (Outcome::EmptyAnswer); a parse error comes back as the error without touching the database.
QFuture<DbResult<SyncResult>> writeCatalogue(DbContext& context, ParsedPtr parsed);

// Parses `body` as it arrives, on a thread of its own, and writes its rows while the rest is still
// being parsed: once the transfer has ended whole, the first batch of rows sends the database
// thread to make the copy, read the catalogue as it is, drop druglist and fill it again batch by
// batch inside the one transaction; the indexes, the price history and the commit follow the last
// row. A transfer cut off never reaches the database; a body that turns out bad after many good
// rows (malformed, not an array of objects, not UTF-8) rolls everything back. Either way the
// catalogue stays as it was and the result is the parse's error (or the transfer's, which the
// caller knows from the request). `parsedRows`, when given, gets the number of rows as soon as
// the whole body is read, before the write ends (no result when the body is refused).
QFuture<DbResult<SyncResult>> writeStreamed(DbContext& context, std::shared_ptr<BodyStream> body,
                                            std::shared_ptr<QPromise<qint64>> parsedRows = {});

class BatchSource;

// An answer received and parsed whole, not written yet: its rows, and what writing them would take
// off the shelf, so that the user can be asked before an answer that empties it.
struct PreparedUpdate
{
    // An answer that leaves fewer medicines than this, or takes away more than a third of them,
    // is asked about first.
    static constexpr qint64 fewestKept = 100;

    std::shared_ptr<BatchSource> source; // every batch, kept for the write
    qint64 rows = 0;                     // the answer's medicines: what the catalogue will hold
    qint64 before = 0;                   // druglist's medicines now
    qint64 removed = 0; // of those, the ones the answer does not bring back (paired as the summary pairs them)
    bool asksFirst() const { return removed > 0 && (removed * 3 > before || rows < fewestKept); }
};
using PreparedPtr = std::shared_ptr<const PreparedUpdate>;

// Parses `body` as it arrives, on a thread of its own, and keeps its rows; once the body has come
// whole and good, reads the catalogue as it is (on the database thread) and counts what the rows
// would remove. Nothing is written. A body that is cut off or no catalogue is a failure whose
// sentence is Arabic (its English detail goes to the debug log). `parsedRows` as in writeStreamed.
QFuture<DbResult<PreparedPtr>> prepareStreamed(DbContext& context, std::shared_ptr<BodyStream> body,
                                               std::shared_ptr<QPromise<qint64>> parsedRows = {});
// Database thread: writes a prepared answer as writeCatalogue writes a parsed one (the comparison
// made again on the catalogue as it is by then). An answer of no rows changes nothing.
QFuture<DbResult<SyncResult>> writePrepared(DbContext& context, PreparedPtr prepared);

// The whole instant update up to its question: the request, with prepareStreamed on its body; the
// caller then decides whether writePrepared follows.
struct StreamedUpdate
{
    QFuture<ServiceAnswer> download; // status and transfer error; finished before `prepared`
    QFuture<qint64> parsed;
    QFuture<DbResult<PreparedPtr>> prepared;
};
// `stallLimitMs`: how long the transfer may receive nothing (fetchCatalogue).
StreamedUpdate startUpdate(DbContext& context, int stallLimitMs);

// Both steps in one go, entirely on the database thread (for callers that need no count first).
QFuture<DbResult<SyncResult>> rebuildCatalogue(DbContext& context, QByteArray body, QByteArray contentType);

} // namespace cataloguesync

} // namespace vantel
