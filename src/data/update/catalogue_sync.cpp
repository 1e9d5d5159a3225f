#include "data/update/catalogue_sync.h"

#include "data/catalogue/schema.h"

#include "data/db/catalogue_indexes.h"
#include "data/db/statement.h"
#include "data/db/transaction.h"
#include "data/update/batch_source.h"
#include "data/update/catalogue_parser.h"
#include "services/price_service.h"
#include "util/debug_log.h"
#include "util/text/json_text.h"
#include "util/text/number_text.h"

#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>

namespace vantel {

namespace cataloguesync {

namespace {

using json = nlohmann::json;

QString insertSql()
{
    QStringList names;
    QStringList marks;
    for (const Column& c : columns()) {
        names << QString::fromLatin1(c.name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO druglist (%1) VALUES (%2)")
        .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A JSON value read as an integer: JSON integers as they are, texts parsed as integer text.
// Reals (even 3.0), booleans and structures are not integers.
OptInt integerForm(const json& v)
{
    switch (v.type()) {
    case json::value_t::number_integer:
        return v.get<std::int64_t>();
    case json::value_t::number_unsigned: {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case json::value_t::string:
        return numtext::parseInteger(fromStd(v.get_ref<const std::string&>()));
    default:
        return std::nullopt;
    }
}

using SourcePtr = std::shared_ptr<BatchSource>;

// Inserts the rows of one batch with the prepared statement, binding the texts as the UTF-8 they
// came in; stops at the first error.
DbStatus insertBatch(Statement& insert, const RowBatch& batch)
{
    sqlite3_stmt* stmt = insert.handle();
    for (qsizetype row = 0; row < batch.rows(); ++row) {
        for (int i = 0; i < kColumnCount; ++i) {
            const RowBatch::Cell& c = batch.cell(row, i);
            if (c.isNull()) {
                sqlite3_bind_null(stmt, i + 1);
            } else if (c.isInteger()) {
                sqlite3_bind_int64(stmt, i + 1, c.value);
            } else {
                // A null pointer would bind NULL: an empty text must stay an empty text.
                const QByteArrayView text = batch.text(c);
                sqlite3_bind_text(stmt, i + 1, text.isEmpty() ? "" : text.data(), int(text.size()), SQLITE_STATIC);
            }
        }
        if (!insert.exec())
            return DbStatus::fail(insert.failure());
        insert.reset();
    }
    return DbStatus::done();
}

// The summary of the rows `written` brings against `before`; nothing when the source fails.
QFuture<cataloguechanges::Summary> compareAside(SourcePtr written, std::vector<cataloguechanges::Row> before)
{
    auto rows = std::make_shared<std::vector<cataloguechanges::Row>>(std::move(before));
    return QtConcurrent::run([written, rows] {
        constexpr int originalId = 0;
        constexpr int name = 1;
        constexpr int price = 4;
        cataloguechanges::Comparison comparison(std::move(*rows));
        BatchPtr batch;
        BatchSource::Next got;
        while ((got = written->next(&batch)) == BatchSource::Next::Batch) {
            for (qsizetype row = 0; row < batch->rows(); ++row)
                comparison.add(batch->integerAt(row, originalId), batch->textAt(row, name), batch->textAt(row, price));
            batch.reset();
        }
        return got == BatchSource::Next::End ? comparison.finish() : cataloguechanges::Summary{};
    });
}

// Ends a source (as failed, unless it ended before) when the scope is left.
struct EndOnExit
{
    BatchSource& source;
    ~EndOnExit() { source.end(QStringLiteral("the write stopped")); }
};

// The whole replacement on the database thread: one transaction, rolled back on any error, and on
// an error of the rows' source (a body that ended badly) too. Nothing is touched before the first
// row has come.
DbResult<SyncResult> writeRows(sqlite3* db, DbContext& context, BatchSource& source)
{
    source.rewind();
    BatchPtr batch;
    BatchSource::Next got = source.next(&batch);
    if (got == BatchSource::Next::Failed)
        return DbResult<SyncResult>::fail(source.error());
    if (got == BatchSource::Next::End)
        return DbResult<SyncResult>::of(SyncResult{});
    context.noteTableReplaced(QStringLiteral("druglist"));
    // The catalogue as it was stays as a copy; without one, the update does not replace it.
    const DbResult<QString> saved = context.backupBeforeAction();
    if (!saved.ok())
        return DbResult<SyncResult>::fail(saved.failure);

    // What changes, read before the write lock is taken; this program is the file's only writer
    // while it runs.
    SyncResult result{Outcome::Replaced, 0, nullptr, saved.value, pricehistory::stampNow()};
    DbResult<std::vector<cataloguechanges::Row>> before = cataloguechanges::readRows(db);
    if (!before.ok())
        return DbResult<SyncResult>::fail(before.failure);
    // Pairing the old rows with the new ones is no SQL: it runs on a pool thread beside the
    // inserts, taking each batch once it is written.
    const SourcePtr written = std::make_shared<BatchSource>(false);
    const QFuture<cataloguechanges::Summary> compared = compareAside(written, std::move(before.value));
    const EndOnExit stopComparing{*written};

    Transaction tx(db, Transaction::Kind::Immediate);
    if (!tx.ok())
        return DbResult<SyncResult>::fail(tx.begun().failure);
    // Inside the transaction, so the old rows (and druglist's sequence entry) come back on rollback.
    DbStatus status = runSql(db, QStringLiteral("DROP TABLE IF EXISTS druglist;"));
    if (status.ok())
        status = schema::createTables(db);
    if (status.ok())
        status = catalogue::dropDruglistSpeedIndexes(db);
    if (status.ok()) {
        Statement insert(db, insertSql());
        if (!insert.ok())
            status = DbStatus::fail(insert.failure());
        while (status.ok() && got == BatchSource::Next::Batch) {
            status = insertBatch(insert, *batch);
            result.rows += batch->rows();
            written->push(std::move(batch));
            if (!status.ok())
                break;
            got = source.next(&batch);
            if (got == BatchSource::Next::Failed)
                status = DbStatus::fail(source.error());
        }
    }
    if (status.ok())
        status = catalogue::createSpeedIndexes(db);
    if (status.ok()) {
        written->end(QString());
        result.changes = std::make_shared<const cataloguechanges::Summary>(compared.result());
        status = pricehistory::record(db, cataloguechanges::historyOf(*result.changes), pricehistory::Source::Update,
                                      result.batch);
    }
    if (status.ok())
        status = tx.commit();
    if (!status.ok())
        return DbResult<SyncResult>::fail(status.failure);

    // Same connection reset as after emptying a table: later callers get a freshly opened file.
    // The new catalogue is committed by now, so a reopening that fails does not undo the success.
    context.reopenAfterCommit("instant update");
    return DbResult<SyncResult>::of(std::move(result));
}

// The write of a streamed body; a write that fails stops the parse and drops the rest of the body.
QFuture<DbResult<SyncResult>> writeFrom(DbContext& context, SourcePtr source, std::shared_ptr<BodyStream> body)
{
    return writeOn<SyncResult>(context, [ctx = &context, source, body](sqlite3* db) {
        DbResult<SyncResult> written = writeRows(db, *ctx, *source);
        if (!written.ok()) {
            source->abandon();
            body->fail(QStringLiteral("the write failed"));
        }
        return written;
    });
}

// The rows of a parsed answer as a finished source.
SourcePtr sourceOf(const ParsedCatalogue& parsed)
{
    auto source = std::make_shared<BatchSource>(true);
    for (size_t first = 0; first < parsed.rows.size(); first += kBatchRows) {
        auto batch = std::make_shared<RowBatch>();
        const size_t last = std::min(parsed.rows.size(), first + kBatchRows);
        for (size_t i = first; i < last; ++i)
            batch->appendRecord(parsed.rows[i]);
        source->push(std::move(batch));
    }
    source->end(QString());
    return source;
}

} // namespace

MedicineModel recordFromJson(const json& element)
{
    MedicineModel record;
    for (const Column& c : columns()) {
        const auto it = element.find(c.name);
        const bool present = it != element.end();
        if (c.intField) {
            OptInt value = present ? integerForm(*it) : std::nullopt;
            if (!value && c.zeroWhenAbsent)
                value = 0;
            record.*(c.intField) = value;
        } else {
            record.*(c.textField) = present ? jsontext::textForm(*it) : std::nullopt;
        }
    }
    return record;
}

namespace {

const QString kNotUtf8 = QStringLiteral("رد الخادم ليس نصاً بترميز UTF-8، ولم يُغيَّر دليل الأدوية.");

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

// The charset rule of the service's answers, reduced to the question whether the body is UTF-8.
bool isUtf8(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        charset = parameter.mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        charset = charset.trimmed().toLower();
    }
    if (!charset.isEmpty() && QStringDecoder(charset.constData()).isValid())
        return charset == "utf-8" || charset == "utf8";
    return parts.value(0).trimmed().toLower() == "application/json";
}

// Whether decoding the body by its charset takes a leading byte-order mark off (the raw bytes are
// parsed instead, and must read the same).
bool decodingDropsBom(const QByteArray& contentType)
{
    return priceservice::decodeText(QByteArrayLiteral("\xEF\xBB\xBF"), contentType).isEmpty();
}

ParsedPtr parseUtf8(const QByteArray& utf8, bool dropOneBom)
{
    auto result = std::make_shared<ParsedCatalogue>();
    bool given = false;
    const ParseEnd end = CatalogueParser::parse(
        [&](QByteArray* piece) {
            if (given)
                return false;
            given = true;
            *piece = utf8;
            return true;
        },
        [&](RowBatch&& batch) {
            for (qsizetype row = 0; row < batch.rows(); ++row)
                result->rows.push_back(batch.record(row));
            return true;
        },
        dropOneBom);
    result->error = end.error;
    result->notJson = end.notJson;
    if (!end.ok())
        result->rows.clear();
    return result;
}

// Reads the whole body through the parser, each batch to `deliver`; the parse's end, the transfer's
// failure in its error when the body did not come whole.
ParseEnd parseBody(BodyStream& body, const CatalogueParser::Deliver& deliver)
{
    QByteArray first;
    bool firstPending = body.next(&first); // the content type is set before the first piece
    const QByteArray contentType = body.contentType();
    ParseEnd end;
    if (isUtf8(contentType)) {
        end = CatalogueParser::parse(
            [&](QByteArray* piece) {
                if (firstPending) {
                    firstPending = false;
                    *piece = std::move(first);
                    return true;
                }
                return body.next(piece);
            },
            deliver, decodingDropsBom(contentType));
        if (end.notJson) {
            // Judged on the whole body, as a whole answer is.
            body.abandon();
            QByteArray rest;
            while (body.next(&rest)) {
            }
            if (!body.wellFormedUtf8()) {
                end.error = kNotUtf8;
                end.notUtf8 = true;
            }
        }
    } else {
        // Another charset: decoded whole, then read as the UTF-8 it becomes.
        QByteArray whole = std::move(first);
        QByteArray piece;
        while (firstPending && body.next(&piece))
            whole += piece;
        if (!body.failed()) {
            const QByteArray utf8 = priceservice::decodeText(whole, contentType).toUtf8();
            whole = {};
            bool given = false;
            end = CatalogueParser::parse(
                [&](QByteArray* p) {
                    if (given)
                        return false;
                    given = true;
                    *p = utf8;
                    return true;
                },
                deliver, false);
        }
    }
    body.abandon();
    // The transfer must have ended whole too, whatever the parse made of the part it read.
    if (body.failed())
        end.error = QStringLiteral("the answer was cut off (%1)").arg(body.failure());
    return end;
}

// The parsing thread of writeStreamed.
DbResult<SyncResult> readAndWrite(DbContext& context, const std::shared_ptr<BodyStream>& stream,
                                  QPromise<qint64>* parsedRows)
{
    BodyStream& body = *stream;
    auto source = std::make_shared<BatchSource>(context.usesSharedDatabase());
    // The database thread is taken with the first batch parsed once the transfer has ended whole:
    // a slow or stalled server must not hold every other read and write of the program (nor the
    // write lock) for as long as it takes, and a transfer cut off never touches the database.
    // Until then the parsed batches wait.
    QFuture<DbResult<SyncResult>> written;
    const auto startWriting = [&] {
        if (!written.isValid() && body.ended() && !body.failed())
            written = writeFrom(context, source, stream);
    };
    const CatalogueParser::Deliver deliver = [&](RowBatch&& batch) {
        startWriting();
        return source->push(std::make_shared<const RowBatch>(std::move(batch)));
    };
    const ParseEnd end = parseBody(body, deliver);
    source->end(end.ok() ? QString() : end.error);
    if (parsedRows) {
        if (end.ok())
            parsedRows->addResult(end.rows);
        parsedRows->finish();
    }
    if (!written.isValid())
        return end.ok() ? DbResult<SyncResult>::of(SyncResult{}) : DbResult<SyncResult>::fail(end.error);
    written.waitForFinished();
    return written.result();
}

const QString kNotCatalogue = QStringLiteral("رد الخادم ليس قائمة أدوية صالحة، ولم يُغيَّر دليل الأدوية.");
const QString kCutOff = QStringLiteral("انقطع رد الخادم قبل أن يكتمل، ولم يُغيَّر دليل الأدوية.");

// The parsing thread of prepareStreamed.
DbResult<PreparedPtr> readAndPrepare(DbContext& context, BodyStream& body, QPromise<qint64>* parsedRows)
{
    auto source = std::make_shared<BatchSource>(true);
    const ParseEnd end = parseBody(
        body, [&](RowBatch&& batch) { return source->push(std::make_shared<const RowBatch>(std::move(batch))); });
    source->end(end.ok() ? QString() : end.error);
    if (parsedRows) {
        if (end.ok())
            parsedRows->addResult(end.rows);
        parsedRows->finish();
    }
    if (!end.ok()) {
        // The user reads what became of the answer; the parser's or the network's words go to the log.
        debuglog::write(QStringLiteral("Error fetching data: ") + end.error);
        if (end.notUtf8)
            return DbResult<PreparedPtr>::fail(kNotUtf8);
        return DbResult<PreparedPtr>::fail(
            DbFailure{DbFailureKind::Other, body.failed() ? kCutOff : kNotCatalogue, end.error});
    }
    auto prepared = std::make_shared<PreparedUpdate>();
    prepared->source = source;
    prepared->rows = end.rows;
    if (end.rows == 0)
        return DbResult<PreparedPtr>::of(std::move(prepared));

    // Only the read is the database thread's; the pairing runs here, as the write's runs beside it.
    DbResult<std::vector<cataloguechanges::Row>> before =
        writeOn<std::vector<cataloguechanges::Row>>(context, [](sqlite3* db) {
            return cataloguechanges::readRows(db);
        }).result();
    if (!before.ok())
        return DbResult<PreparedPtr>::fail(before.failure);
    prepared->before = qint64(before.value.size());
    constexpr int originalId = 0;
    constexpr int name = 1;
    constexpr int price = 4;
    cataloguechanges::Comparison comparison(std::move(before.value));
    BatchPtr batch;
    while (source->next(&batch) == BatchSource::Next::Batch) {
        for (qsizetype row = 0; row < batch->rows(); ++row)
            comparison.add(batch->integerAt(row, originalId), batch->textAt(row, name), batch->textAt(row, price));
    }
    batch.reset();
    source->rewind();
    prepared->removed = comparison.finish().removed;
    return DbResult<PreparedPtr>::of(std::move(prepared));
}

} // namespace

ParsedPtr parseCatalogue(const QByteArray& body, const QByteArray& contentType)
{
    // A UTF-8 body is parsed as it came; any other charset is decoded first. Should the raw bytes
    // not parse, the decoded text decides, as it would for any charset; but bytes that are no
    // UTF-8 would turn into replacement characters in the names: such an answer is refused, as
    // the catalogue file's import refuses one.
    const bool utf8 = isUtf8(contentType);
    ParsedPtr parsed = utf8 ? parseUtf8(body, decodingDropsBom(contentType))
                            : parseUtf8(priceservice::decodeText(body, contentType).toUtf8(), false);
    if (utf8 && parsed->notJson) {
        if (!isValidUtf8(body)) {
            auto refused = std::make_shared<ParsedCatalogue>();
            refused->error = kNotUtf8;
            return refused;
        }
        parsed = parseUtf8(priceservice::decodeText(body, contentType).toUtf8(), false);
    }
    return parsed;
}

QFuture<ParsedPtr> parseCatalogueAsync(QByteArray body, QByteArray contentType)
{
    return QtConcurrent::run([body = std::move(body), contentType = std::move(contentType)]() -> ParsedPtr {
        return parseCatalogue(body, contentType);
    });
}

QFuture<DbResult<SyncResult>> writeCatalogue(DbContext& context, ParsedPtr parsed)
{
    if (!parsed)
        return writeOn<SyncResult>(
            context, [](sqlite3*) { return DbResult<SyncResult>::fail(QStringLiteral("no catalogue to write")); });
    if (!parsed->ok()) {
        const QString error = parsed->error;
        return writeOn<SyncResult>(context, [error](sqlite3*) { return DbResult<SyncResult>::fail(error); });
    }
    // The rows become batches on the database thread, not on the caller's.
    return writeOn<SyncResult>(context, [ctx = &context, parsed = std::move(parsed)](sqlite3* db) {
        const SourcePtr source = sourceOf(*parsed);
        return writeRows(db, *ctx, *source);
    });
}

QFuture<DbResult<SyncResult>> writeStreamed(DbContext& context, std::shared_ptr<BodyStream> body,
                                            std::shared_ptr<QPromise<qint64>> parsedRows)
{
    auto promise = std::make_shared<QPromise<DbResult<SyncResult>>>();
    QFuture<DbResult<SyncResult>> future = promise->future();
    promise->start();
    if (parsedRows)
        parsedRows->start();
    // A thread of the global pool, never the database thread: it waits for the body's pieces.
    QThreadPool::globalInstance()->start([ctx = &context, body = std::move(body), parsedRows, promise] {
        promise->addResult(readAndWrite(*ctx, body, parsedRows.get()));
        promise->finish();
    });
    return future;
}

QFuture<DbResult<PreparedPtr>> prepareStreamed(DbContext& context, std::shared_ptr<BodyStream> body,
                                               std::shared_ptr<QPromise<qint64>> parsedRows)
{
    auto promise = std::make_shared<QPromise<DbResult<PreparedPtr>>>();
    QFuture<DbResult<PreparedPtr>> future = promise->future();
    promise->start();
    if (parsedRows)
        parsedRows->start();
    // A thread of the global pool, never the database thread: it waits for the body's pieces.
    QThreadPool::globalInstance()->start([ctx = &context, body = std::move(body), parsedRows, promise] {
        promise->addResult(readAndPrepare(*ctx, *body, parsedRows.get()));
        promise->finish();
    });
    return future;
}

QFuture<DbResult<SyncResult>> writePrepared(DbContext& context, PreparedPtr prepared)
{
    if (!prepared || !prepared->source)
        return writeOn<SyncResult>(context, [](sqlite3*) {
            return DbResult<SyncResult>::fail(QStringLiteral("لا توجد بيانات مستلمة لكتابتها في دليل الأدوية."));
        });
    return writeOn<SyncResult>(context, [ctx = &context, prepared = std::move(prepared)](sqlite3* db) {
        return writeRows(db, *ctx, *prepared->source);
    });
}

StreamedUpdate startUpdate(DbContext& context, int stallLimitMs)
{
    auto body = std::make_shared<BodyStream>();
    auto parsed = std::make_shared<QPromise<qint64>>();
    StreamedUpdate update;
    update.download = fetchCatalogue(body, stallLimitMs);
    update.parsed = parsed->future();
    update.prepared = prepareStreamed(context, std::move(body), std::move(parsed));
    return update;
}

QFuture<DbResult<SyncResult>> rebuildCatalogue(DbContext& context, QByteArray body, QByteArray contentType)
{
    return writeOn<SyncResult>(
        context, [ctx = &context, body = std::move(body), contentType = std::move(contentType)](sqlite3* db) {
            const ParsedPtr parsed = parseCatalogue(body, contentType);
            if (!parsed->ok())
                return DbResult<SyncResult>::fail(parsed->error);
            const SourcePtr source = sourceOf(*parsed);
            return writeRows(db, *ctx, *source);
        });
}

} // namespace cataloguesync

} // namespace vantel
