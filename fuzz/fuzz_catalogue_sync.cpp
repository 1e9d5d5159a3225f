// The full-catalogue answer turned into druglist records (the instant update's conversion).
//
// Input: a Content-Type line, then the body. The conversion must accept exactly a JSON array of
// objects and give one record per element, each column following its rule: integer columns take
// JSON integers and integer texts (custom and shortage 0 instead of NULL), text columns take the
// value's text form, which reads back to the same value.
#include "data/update/catalogue_parser.h"
#include "data/update/catalogue_sync.h"
#include "services/price_service.h"
#include "util/text/number_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

using namespace vantel;

namespace {

using json = nlohmann::json;

// Splits each fuzz input at its first newline, runs parseCatalogue on the body, and parses the
// same decoded text again with nlohmann::json as the reference. The two verdicts are compared
// first, then the record count, then each record column by column through checkInteger and
// checkText, so record i can be held against element i. Any mismatch ends in fail, which prints at
// most 400 bytes of the body and aborts, so the fuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what, const QByteArray& body)
{
    std::fprintf(stderr, "catalogue sync fuzz check failed: %s\n%s\n", what, body.left(400).constData());
    std::abort();
}

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Levels of arrays and objects, counted without recursion.
int depthOf(const json& root)
{
    int deepest = 0;
    std::vector<std::pair<const json*, int>> todo{{&root, 0}};
    while (!todo.empty()) {
        // Copied out, not bound by reference, because pop_back destroys the element.
        const auto [v, d] = todo.back();
        todo.pop_back();
        if (!v->is_structured())
            continue;
        // Scalars add no level and an empty array counts as one: [{"a":[1]}] gives 1 for the root,
        // 2 for the object, 3 for the inner array.
        deepest = std::max(deepest, d + 1);
        for (const json& child : *v)
            todo.push_back({&child, d + 1});
    }
    return deepest;
}

// Reals, booleans, null, arrays and objects all give no integer, so 5.0 is expected as NULL and
// not as 5.
OptInt expectedInteger(const json& v)
{
    // The unsigned case goes first because is_number_integer is true for both kinds.
    // 9223372036854775807 is kept, while 9223372036854775808 does not fit qint64 and becomes NULL
    // instead of wrapping to a negative number.
    if (v.is_number_integer() && v.is_number_unsigned())
        return v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::nullopt
                   : OptInt(qint64(v.get<std::uint64_t>()));
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_string())
        return numtext::parseInteger(fromStd(v.get<std::string>()));
    return std::nullopt;
}

// A null pointer means the key is absent, which counts the same as a JSON null. For arrays and
// objects only the presence of a text is checked.
void checkText(const json* v, const OptText& stored, const QByteArray& body)
{
    if (!v || v->is_null()) {
        if (stored)
            fail("missing or null text column is not NULL", body);
        return;
    }
    if (!stored)
        fail("present text column is NULL", body);
    if (v->is_string() && *stored != fromStd(v->get<std::string>()))
        fail("text changed", body);
    if (v->is_boolean() && *stored != (v->get<bool>() ? "true" : "false"))
        fail("boolean text", body);
    // Compared by value, and skipped for integers beyond qint64, which have no expected integer.
    if (v->is_number_integer() && expectedInteger(*v) && numtext::parseInteger(*stored) != expectedInteger(*v))
        fail("integer text does not read back", body);
    // The text must also not parse as an integer, so 5.0 stored as "5" fails. Integer literals too
    // large for 64 bits arrive here as well, since the JSON parser turns them into doubles.
    if (v->is_number_float()) {
        const auto back = numtext::parseReal(*stored);
        if (!back || *back != v->get<double>() || numtext::parseInteger(*stored))
            fail("real text does not read back as a real", body);
    }
}

void checkInteger(const json* v, const OptInt& stored, bool zeroWhenAbsent, const QByteArray& body)
{
    OptInt expected = v ? expectedInteger(*v) : std::nullopt;
    // Zero also replaces a null or a value that is no integer, not just a missing key.
    if (!expected && zeroWhenAbsent)
        expected = 0;
    if (stored != expected)
        fail("integer column differs", body);
}

// The parse of the body in pieces of `pieceSize` bytes: its rows (as records) and its error.
std::pair<std::vector<MedicineModel>, QString> parsedInPieces(const QByteArray& body, qsizetype pieceSize)
{
    std::vector<MedicineModel> rows;
    qsizetype at = 0;
    const cataloguesync::ParseEnd end = cataloguesync::CatalogueParser::parse(
        [&](QByteArray* piece) {
            if (at >= body.size())
                return false;
            *piece = body.mid(at, pieceSize);
            at += pieceSize;
            return true;
        },
        [&](cataloguesync::RowBatch&& batch) {
            for (qsizetype row = 0; row < batch.rows(); ++row)
                rows.push_back(batch.record(row));
            return true;
        },
        true, 3);
    if (!end.ok())
        rows.clear();
    return {std::move(rows), end.error};
}

bool sameRecord(const MedicineModel& a, const MedicineModel& b) { return a.toMap() == b.toMap(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);

    const cataloguesync::ParsedPtr parsed = cataloguesync::parseCatalogue(body, contentType);
    if (!parsed)
        fail("no result", body);

    // The update parses the body as it arrives: pieces cut anywhere read as the whole body does.
    const auto whole = parsedInPieces(body, std::max<qsizetype>(1, body.size()));
    const auto pieces = parsedInPieces(body, 1 + (body.isEmpty() ? 0 : static_cast<unsigned char>(body.back()) % 7));
    if (whole.second != pieces.second || whole.first.size() != pieces.first.size())
        fail("pieces read differently from the whole body", body);
    for (size_t i = 0; i < whole.first.size(); ++i) {
        if (!sameRecord(whole.first[i], pieces.first[i]))
            fail("a record differs when read in pieces", body);
    }

    // Bytes that are no UTF-8 in an answer read as UTF-8 are refused rather than turned into
    // replacement characters: only ever for such bytes.
    if (parsed->error == QStringLiteral("رد الخادم ليس نصاً بترميز UTF-8، ولم يُغيَّر دليل الأدوية.")) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(body);
        if (!decoder.hasError())
            fail("well-formed UTF-8 refused as ill-formed", body);
        return 0;
    }

    const QByteArray utf8 = priceservice::decodeText(body, contentType).toUtf8();
    const json doc = json::parse(utf8.begin(), utf8.end(), nullptr, false);
    // Answers nested deeper than the program reads anything are refused.
    // (The parser takes a NUL byte for the end of the input; the program refuses such answers.)
    bool acceptable = !doc.is_discarded() && doc.is_array() && depthOf(doc) <= 64 && !utf8.contains('\0');
    for (size_t i = 0; acceptable && i < doc.size(); ++i)
        acceptable = doc[i].is_object();
    if (parsed->ok() != acceptable)
        fail(acceptable ? "a good catalogue was refused" : "a bad catalogue was taken", body);
    if (!parsed->ok()) {
        if (!parsed->rows.empty())
            fail("a refused catalogue kept rows", body);
        return 0;
    }
    if (size_t(parsed->count()) != doc.size())
        fail("one record per element", body);

    for (size_t i = 0; i < doc.size(); ++i) {
        const json& e = doc[i];
        const MedicineModel& r = parsed->rows[i];
        auto at = [&e](const char* key) -> const json* {
            const auto it = e.find(key);
            return it == e.end() ? nullptr : &*it;
        };
        if (r.id)
            fail("a record carries an id", body);
        checkInteger(at("original_id"), r.original_id, false, body);
        checkInteger(at("units"), r.units, false, body);
        checkInteger(at("sold_times"), r.sold_times, false, body);
        checkInteger(at("cosmo"), r.cosmo, false, body);
        checkInteger(at("custom"), r.custom, true, body);
        checkInteger(at("shortage"), r.shortage, true, body);
        checkText(at("name"), r.name, body);
        checkText(at("arabic"), r.arabic, body);
        checkText(at("oldprice"), r.oldprice, body);
        checkText(at("price"), r.price, body);
        checkText(at("active"), r.active, body);
        checkText(at("img"), r.img, body);
        checkText(at("description"), r.description, body);
        checkText(at("company"), r.company, body);
        checkText(at("dosage_form"), r.dosage_form, body);
        checkText(at("barcode"), r.barcode, body);
        checkText(at("route"), r.route, body);
        checkText(at("pharmacology"), r.pharmacology, body);
        checkText(at("Date_updated"), r.Date_updated, body);
        checkText(at("barcode2"), r.barcode2, body);
        checkText(at("qrcode"), r.qrcode, body);
        checkText(at("uses"), r.uses, body);
        checkText(at("dose"), r.dose, body);
    }
    return 0;
}
