#include "data/catalogue_sync.h"

#include "data/catalogue_indexes.h"
#include "data/statement.h"
#include "services/price_service.h"
#include "util/json_nesting.h"
#include "util/number_text.h"

#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>

namespace cataloguesync {

namespace {

using json = nlohmann::json;

// The 23 columns written per medicine (all but `id`), in table order, with the record field each
// one comes from. Integer columns name `intField`, text columns `textField`.
struct Column
{
    const char* name;
    OptInt MedicineModel::*intField = nullptr;
    OptText MedicineModel::*textField = nullptr;
    bool zeroWhenAbsent = false;
};

const std::array<Column, 23>& columns()
{
    using M = MedicineModel;
    static const std::array<Column, 23> list{{
        {"original_id", &M::original_id},
        {"name", nullptr, &M::name},
        {"arabic", nullptr, &M::arabic},
        {"oldprice", nullptr, &M::oldprice},
        {"price", nullptr, &M::price},
        {"active", nullptr, &M::active},
        {"img", nullptr, &M::img},
        {"description", nullptr, &M::description},
        {"company", nullptr, &M::company},
        {"dosage_form", nullptr, &M::dosage_form},
        {"units", &M::units},
        {"barcode", nullptr, &M::barcode},
        {"route", nullptr, &M::route},
        {"pharmacology", nullptr, &M::pharmacology},
        {"sold_times", &M::sold_times},
        {"Date_updated", nullptr, &M::Date_updated},
        {"cosmo", &M::cosmo},
        {"barcode2", nullptr, &M::barcode2},
        {"qrcode", nullptr, &M::qrcode},
        {"uses", nullptr, &M::uses},
        {"dose", nullptr, &M::dose},
        {"custom", &M::custom, nullptr, true},
        {"shortage", &M::shortage, nullptr, true},
    }};
    return list;
}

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

QVariant bindValue(const OptInt& v) { return v ? QVariant::fromValue<qlonglong>(*v) : QVariant(); }

QVariant bindValue(const OptText& v) { return v ? QVariant(*v) : QVariant(); }

// Inserts every row with one prepared statement; stops at the first error.
DbStatus insertRows(sqlite3* db, const std::vector<MedicineModel>& rows)
{
    Statement insert(db, insertSql());
    if (!insert.ok())
        return DbStatus::fail(insert.failure());
    const auto& cols = columns();
    for (const MedicineModel& row : rows) {
        for (int i = 0; i < int(cols.size()); ++i) {
            const Column& c = cols[size_t(i)];
            insert.bind(i + 1, c.intField ? bindValue(row.*(c.intField)) : bindValue(row.*(c.textField)));
        }
        if (!insert.exec())
            return DbStatus::fail(insert.failure());
        insert.reset();
    }
    return DbStatus::done();
}

// The whole replacement on the database thread: one transaction, rolled back on any error.
DbResult<SyncResult> writeRows(sqlite3* db, const ParsedCatalogue* parsed)
{
    if (!parsed)
        return DbResult<SyncResult>::fail(QStringLiteral("no catalogue to write"));
    if (!parsed->ok())
        return DbResult<SyncResult>::fail(parsed->error);
    if (parsed->rows.empty())
        return DbResult<SyncResult>::of(SyncResult{});
    DatabaseHelper::instance().noteTableReplacedOnDbThread(QStringLiteral("druglist"));
    // The catalogue as it was stays as a copy; without one, the update does not replace it.
    const DbResult<QString> saved = DatabaseHelper::instance().backupBeforeActionOnDbThread();
    if (!saved.ok())
        return DbResult<SyncResult>::fail(saved.failure());

    // What changes, read before the write lock is taken so the lock is held no longer than the
    // write itself; this program is the file's only writer while it runs.
    SyncResult result{Outcome::Replaced, qint64(parsed->rows.size()), nullptr, saved.value, pricehistory::stampNow()};
    DbResult<std::vector<cataloguechanges::Row>> before = cataloguechanges::readRows(db);
    if (!before.ok())
        return DbResult<SyncResult>::fail(before.failure());
    result.changes =
        std::make_shared<const cataloguechanges::Summary>(cataloguechanges::compare(before.value, parsed->rows));
    before.value = {};

    DbStatus status = runSql(db, QStringLiteral("BEGIN IMMEDIATE"));
    if (!status.ok())
        return DbResult<SyncResult>::fail(status.failure());
    // Inside the transaction, so the old rows (and druglist's sequence entry) come back on rollback.
    status = runSql(db, QStringLiteral("DROP TABLE IF EXISTS druglist;"));
    if (status.ok())
        status = DatabaseHelper::createTables(db);
    if (status.ok())
        status = catalogue::dropDruglistSpeedIndexes(db);
    if (status.ok())
        status = insertRows(db, parsed->rows);
    if (status.ok())
        status = catalogue::createSpeedIndexes(db);
    if (status.ok())
        status = pricehistory::record(db, cataloguechanges::historyOf(*result.changes), pricehistory::Source::Update,
                                      result.batch);
    if (status.ok())
        status = runSql(db, QStringLiteral("COMMIT"));
    if (!status.ok()) {
        if (!sqlite3_get_autocommit(db))
            runSql(db, QStringLiteral("ROLLBACK"));
        return DbResult<SyncResult>::fail(status.failure());
    }

    // Same connection reset as after emptying a table: later callers get a freshly opened file.
    // The new catalogue is committed by now, so a reopening that fails does not undo the success.
    DatabaseHelper::instance().reopenAfterCommitOnDbThread("instant update");
    return DbResult<SyncResult>::of(std::move(result));
}

} // namespace

OptText textForm(const json& v)
{
    switch (v.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
        return std::nullopt;
    case json::value_t::string:
        return fromStd(v.get_ref<const std::string&>());
    case json::value_t::boolean:
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case json::value_t::number_integer:
        return QString::number(v.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return QString::number(v.get<std::uint64_t>());
    case json::value_t::number_float:
        return numtext::shortestReal(v.get<double>());
    case json::value_t::object:
    case json::value_t::array:
    case json::value_t::binary:
        // Not expected in a catalogue column; kept readable as compact JSON rather than lost.
        return fromStd(v.dump());
    }
    return std::nullopt;
}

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
            record.*(c.textField) = present ? textForm(*it) : std::nullopt;
        }
    }
    return record;
}

namespace {

const QString kNotJson = QStringLiteral("the answer is not valid JSON");
const QString kNotUtf8 = QStringLiteral("رد الخادم ليس نصاً بترميز UTF-8، ولم يُغيَّر دليل الأدوية.");

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString notAnObject(size_t index)
{
    return QStringLiteral("element %1 of the answer is not a JSON object").arg(index + 1);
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

// Streams the array straight into records, without building a document of 30,000 objects first.
// An element holding a nested array or object stops it (`needsDocument`): the document path then
// gives such a field its compact JSON text.
class CatalogueReader : public nlohmann::json_sax<json>
{
public:
    ParsedCatalogue result;
    bool needsDocument = false;

    bool null() override
    {
        return value([](const Column&) { return Value{}; });
    }
    bool boolean(bool v) override
    {
        return value([v](const Column& c) {
            return c.intField ? Value{} : Value{std::nullopt, v ? QStringLiteral("true") : QStringLiteral("false")};
        });
    }
    bool number_integer(number_integer_t v) override
    {
        return value([v](const Column&) { return Value{qint64(v), QString::number(v)}; });
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        return value([v](const Column&) {
            const OptInt i = v > std::uint64_t(std::numeric_limits<qint64>::max()) ? OptInt() : OptInt(qint64(v));
            return Value{i, QString::number(v)};
        });
    }
    bool number_float(number_float_t v, const string_t&) override
    {
        return value([v](const Column&) { return Value{std::nullopt, numtext::shortestReal(v)}; });
    }
    bool string(string_t& v) override
    {
        return value([&v](const Column& c) {
            const QString text = fromStd(v);
            return Value{c.intField ? numtext::parseInteger(text) : OptInt(), text};
        });
    }
    bool binary(binary_t&) override { return nested(); }
    bool start_object(std::size_t) override
    {
        if (_depth == 1) {
            _record = MedicineModel{};
            _column = nullptr;
            _depth = 2;
            return true;
        }
        return _depth == 0 ? notArray() : nested();
    }
    bool key(string_t& name) override
    {
        _column = nullptr;
        for (const Column& c : columns()) {
            if (name == c.name) {
                _column = &c;
                break;
            }
        }
        return true;
    }
    bool end_object() override
    {
        for (const Column& c : columns()) {
            if (c.zeroWhenAbsent && !(_record.*(c.intField)))
                _record.*(c.intField) = 0;
        }
        result.rows.push_back(std::move(_record));
        _depth = 1;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (_depth == 0) {
            _depth = 1;
            _sawArray = true;
            return true;
        }
        return _depth == 1 ? element() : nested();
    }
    bool end_array() override
    {
        _depth = 0;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override
    {
        result.error = QStringLiteral("%1 (%2)").arg(kNotJson, QString::fromUtf8(e.what()));
        return false;
    }

    bool finish(bool parsedAll)
    {
        if (!parsedAll && result.error.isEmpty() && !needsDocument)
            result.error = kNotJson;
        if (parsedAll && !_sawArray)
            result.error = QStringLiteral("the answer is not a JSON array");
        if (!result.error.isEmpty())
            result.rows.clear();
        return result.ok();
    }

private:
    struct Value
    {
        OptInt integer;
        OptText text;
    };

    // A scalar: a whole element at depth 1 (not an object: error), a field at depth 2.
    template <typename Make>
    bool value(Make make)
    {
        if (_depth == 0)
            return notArray();
        if (_depth == 1)
            return element();
        if (_column) {
            const Value v = make(*_column);
            if (_column->intField)
                _record.*(_column->intField) = v.integer;
            else
                _record.*(_column->textField) = v.text;
        }
        return true;
    }
    bool element()
    {
        result.error = notAnObject(result.rows.size());
        return false;
    }
    bool notArray()
    {
        result.error = QStringLiteral("the answer is not a JSON array");
        return false;
    }
    bool nested()
    {
        needsDocument = true;
        return false;
    }

    int _depth = 0; // 0 outside, 1 in the array, 2 in an element
    bool _sawArray = false;
    const Column* _column = nullptr;
    MedicineModel _record;
};

// The document path: every JSON value allowed anywhere, at the cost of the whole tree in memory.
ParsedPtr parseDocument(const QByteArray& utf8)
{
    auto result = std::make_shared<ParsedCatalogue>();
    json doc;
    try {
        doc = json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const json::exception& e) {
        result->error = QStringLiteral("%1 (%2)").arg(kNotJson, QString::fromUtf8(e.what()));
        return result;
    }
    if (!doc.is_array()) {
        result->error = QStringLiteral("the answer is not a JSON array");
        return result;
    }
    result->rows.reserve(doc.size());
    for (size_t i = 0; i < doc.size(); ++i) {
        const json& element = doc[i];
        if (!element.is_object()) {
            result->rows.clear();
            result->error = notAnObject(i);
            return result;
        }
        result->rows.push_back(recordFromJson(element));
    }
    return result;
}

ParsedPtr parseUtf8(const QByteArray& utf8)
{
    // Checked before either parser: a field nested without end would overflow the stack when
    // written back out as text, and a NUL byte would end the input early.
    if (const QString problem = jsonnesting::problem(utf8); !problem.isEmpty()) {
        auto result = std::make_shared<ParsedCatalogue>();
        result->error = kNotJson + QStringLiteral(" (it ") + problem + QLatin1Char(')');
        return result;
    }
    CatalogueReader reader;
    const bool parsedAll = json::sax_parse(utf8.constBegin(), utf8.constEnd(), &reader);
    if (reader.needsDocument)
        return parseDocument(utf8);
    reader.finish(parsedAll);
    return std::make_shared<ParsedCatalogue>(std::move(reader.result));
}

} // namespace

ParsedPtr parseCatalogue(const QByteArray& body, const QByteArray& contentType)
{
    // A UTF-8 body is parsed as it came; any other charset is decoded first. Should the raw bytes
    // not parse, the decoded text decides, as it would for any charset; but bytes that are no
    // UTF-8 would turn into replacement characters in the names: such an answer is refused, as
    // the catalogue file's import refuses one.
    const bool utf8 = isUtf8(contentType);
    ParsedPtr parsed = parseUtf8(utf8 ? body : priceservice::decodeText(body, contentType).toUtf8());
    if (utf8 && !parsed->ok() && parsed->error.startsWith(kNotJson)) {
        if (!isValidUtf8(body)) {
            auto refused = std::make_shared<ParsedCatalogue>();
            refused->error = kNotUtf8;
            return refused;
        }
        parsed = parseUtf8(priceservice::decodeText(body, contentType).toUtf8());
    }
    return parsed;
}

QFuture<ParsedPtr> parseCatalogueAsync(QByteArray body, QByteArray contentType)
{
    return QtConcurrent::run([body = std::move(body), contentType = std::move(contentType)]() -> ParsedPtr {
        return parseCatalogue(body, contentType);
    });
}

QFuture<DbResult<SyncResult>> writeCatalogue(ParsedPtr parsed)
{
    return DatabaseHelper::instance().withDatabase<SyncResult>(
        [parsed = std::move(parsed)](sqlite3* db) { return writeRows(db, parsed.get()); });
}

QFuture<DbResult<qint64>> undoUpdate(const SyncResult& update)
{
    const QString batch = update.batch;
    return DatabaseHelper::instance().restoreTableFromBackup(
        QStringLiteral("druglist"), update.backupPath,
        [batch](sqlite3* db) { return pricehistory::forgetUpdate(db, batch); });
}

QFuture<DbResult<SyncResult>> rebuildCatalogue(QByteArray body, QByteArray contentType)
{
    return DatabaseHelper::instance().withDatabase<SyncResult>(
        [body = std::move(body), contentType = std::move(contentType)](sqlite3* db) {
            const ParsedPtr parsed = parseCatalogue(body, contentType);
            return writeRows(db, parsed.get());
        });
}

} // namespace cataloguesync
