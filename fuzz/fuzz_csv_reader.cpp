// The catalogue CSV reader and its field → column conversion.
//
// Besides the sanitizers, every input is checked against a plain character-by-character reader
// of the same layout, and every converted value against the rules the import relies on: field
// texts are valid UTF-8, an integer field's text reads back as the same integer, a real field's
// text reads back as the same real, and a real never becomes an integer column.
#include "data/update/csv_reader.h"
#include "util/text/number_text.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vantel;

namespace {

struct RefField
{
    std::string text;
    bool quoted = false;
};
using RefRow = std::vector<RefField>;

// Same layout, written for clarity rather than speed.
std::vector<RefRow> referenceParse(const std::string& s)
{
    std::vector<RefRow> rows;
    if (s.empty())
        return rows;
    RefRow row;
    size_t i = 0;
    const size_t n = s.size();
    auto atLineEnd = [&](size_t k) { return k + 1 < n && s[k] == '\r' && s[k + 1] == '\n'; };
    for (;;) {
        RefField f;
        if (i < n && s[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == '"') {
                    if (i + 1 < n && s[i + 1] == '"') {
                        f.text += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                f.text += s[i++];
            }
            if (closed && (i == n || s[i] == ',' || atLineEnd(i))) {
                f.quoted = true;
            } else {
                while (i < n && s[i] != ',' && !atLineEnd(i))
                    f.text += s[i++];
            }
        } else {
            while (i < n && s[i] != ',' && !atLineEnd(i))
                f.text += s[i++];
        }
        row.push_back(f);
        if (i == n) {
            rows.push_back(row);
            break;
        }
        if (s[i] == ',') {
            ++i;
            continue;
        }
        i += 2;
        rows.push_back(row);
        row.clear();
        if (i == n)
            break;
    }
    return rows;
}

[[noreturn]] void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "csv fuzz check failed: %s %s\n", what, detail.c_str());
    std::abort();
}

bool sameReal(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const CsvDocument doc = CsvDocument::parse(input);

    // The reader replaces broken UTF-8 first; the reference reads what the reader read.
    const bool validInput = QByteArrayView(input).isValidUtf8();
    if (doc.hadInvalidUtf8() == validInput)
        fail("invalid UTF-8 not reported");
    const QByteArray valid = validInput ? input : QString::fromUtf8(input).toUtf8();
    const std::vector<RefRow> ref = referenceParse(valid.toStdString());
    if (qsizetype(ref.size()) != doc.rowCount())
        fail("row count", std::to_string(ref.size()) + " vs " + std::to_string(doc.rowCount()));

    for (qsizetype r = 0; r < doc.rowCount(); ++r) {
        if (qsizetype(ref[size_t(r)].size()) != doc.fieldCount(r))
            fail("field count in row", std::to_string(r));
        // One beyond the last field must read as absent.
        for (qsizetype c = 0; c <= doc.fieldCount(r); ++c) {
            const CsvField* field = doc.fieldAt(r, c);
            const std::optional<QString> text = doc.textColumn(r, c);
            const std::optional<qint64> integer = doc.integerColumn(r, c);
            if (!field) {
                if (c != doc.fieldCount(r) || text || integer)
                    fail("absent field gave a value");
                continue;
            }
            const RefField& expected = ref[size_t(r)][size_t(c)];
            const QByteArrayView bytes = doc.bytes(*field);
            if (field->quoted != expected.quoted)
                fail("quoted flag", expected.text);
            if (std::string(bytes.data(), size_t(bytes.size())) != expected.text)
                fail("field text", expected.text);
            if (!bytes.isValidUtf8())
                fail("field is not UTF-8");
            if (!text)
                fail("present field without text");

            const CsvValue value = doc.value(*field);
            switch (value.kind) {
            case CsvValue::Kind::Text:
                if (*text != QString::fromUtf8(bytes))
                    fail("text column changed the text");
                break;
            case CsvValue::Kind::Integer: {
                if (field->quoted)
                    fail("quoted field read as a number");
                const auto back = numtext::parseInteger(*text, false);
                if (!back || *back != value.integer || !integer || *integer != value.integer)
                    fail("integer text does not read back", text->toStdString());
                // The same number the shared parser reads from the field as written.
                if (numtext::parseInteger(QString::fromUtf8(bytes)) != value.integer)
                    fail("integer differs from the shared parser", expected.text);
                break;
            }
            case CsvValue::Kind::Real: {
                if (field->quoted)
                    fail("quoted field read as a number");
                if (integer)
                    fail("real field became an integer column");
                const auto back = numtext::parseReal(*text);
                if (!back || !sameReal(*back, value.real))
                    fail("real text does not read back", text->toStdString());
                // The stored text is the shared shortest form of the whole program.
                if (*text != numtext::shortestReal(value.real))
                    fail("real text differs from the shared shortest form", text->toStdString());
                const auto shared = numtext::parseReal(QString::fromUtf8(bytes));
                if (!shared || !sameReal(*shared, value.real))
                    fail("real differs from the shared parser", expected.text);
                break;
            }
            }
            // An unquoted field that the shared parsers read as a number must be that number.
            if (!field->quoted && value.kind == CsvValue::Kind::Text &&
                (numtext::parseInteger(QString::fromUtf8(bytes)) || numtext::parseReal(QString::fromUtf8(bytes))))
                fail("a number was left as text", expected.text);
        }
    }
    return 0;
}
