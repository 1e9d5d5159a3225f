#pragma once
// Reader for the catalogue CSV layout: "," between fields, double-quote text delimiters with
// doubled quotes inside, CR LF as the only line end (a lone CR or LF is an ordinary character),
// an unclosed quote running to the end of the text. Unquoted fields are read as numbers when they
// are numbers. The whole text is parsed in one pass over its UTF-8 bytes; fields are views into
// the document, so reading a catalogue of many thousands of rows allocates only a few buffers.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

namespace vantel {

// Where one field lies; 16 bytes, so a large catalogue's field table stays small.
struct CsvField
{
    qsizetype offset = 0; // where the text as written starts
    qint32 size = 0;      // its bytes (doubled quotes reduced)
    // Ended with its closing quote; such a field is always text.
    bool quoted = false;
    // In the document's buffer of unescaped quoted text rather than in the text itself.
    bool unescaped = false;
};

// What a field reads as: quoted fields are text; other fields are numbers when their text,
// white space removed at both ends, is a 64-bit integer (sign, decimal or 0x hex) or a real
// (point, exponent, NaN, Infinity); otherwise text as written.
struct CsvValue
{
    enum class Kind : quint8 { Text, Integer, Real };
    Kind kind = Kind::Text;
    qint64 integer = 0;
    double real = 0;
};

class CsvDocument
{
public:
    // Parses the whole UTF-8 text. An empty text gives no rows; every other text gives at least one.
    // Invalid UTF-8 sequences become replacement characters (see hadInvalidUtf8()).
    static CsvDocument parse(QByteArray utf8);
    bool hadInvalidUtf8() const { return _invalidUtf8; }

    qsizetype rowCount() const { return qsizetype(_rowStart.size()) - 1; }
    qsizetype fieldCount(qsizetype row) const { return _rowStart[row + 1] - _rowStart[row]; }
    // nullptr when the row has no field at that position (an absent field).
    const CsvField* fieldAt(qsizetype row, qsizetype column) const
    {
        if (column < 0 || column >= fieldCount(row))
            return nullptr;
        return &_fields[_rowStart[row] + column];
    }

    // The field's text as written, UTF-8 (doubled quotes reduced, quotes around removed).
    QByteArrayView bytes(const CsvField& field) const
    {
        const char* base = field.unescaped ? _unescaped.constData() : _text.constData();
        return QByteArrayView(base + field.offset, field.size);
    }
    QString text(const CsvField& field) const { return QString::fromUtf8(bytes(field)); }
    // Text or number, decided when asked (the import asks once per field).
    CsvValue value(const CsvField& field) const;

    // ---- field → column value ----
    // Text column: absent → nullopt; text unchanged; an integer in plain decimal; a real in its
    // shortest round-trip form (12.50 → "12.5", 7.0 → "7.0", 1e21 → "1e+21").
    std::optional<QString> textColumn(qsizetype row, qsizetype column) const;
    // Integer column: the field's text form parsed as an integer (sign, decimal or 0x hex);
    // absent or not an integer (a real such as 2.0, an empty field) → nullopt.
    std::optional<qint64> integerColumn(qsizetype row, qsizetype column) const;

    // The text column value as UTF-8 without building a QString: a view into the document for
    // text fields, or into `scratch` (overwritten) for numbers. Returns false when absent.
    bool textColumnUtf8(const CsvField* field, QByteArrayView* out, QByteArray& scratch) const;
    std::optional<qint64> integerColumn(const CsvField* field) const;

private:
    QByteArray _text;
    QByteArray _unescaped;
    bool _invalidUtf8 = false;
    std::vector<CsvField> _fields;
    std::vector<qsizetype> _rowStart; // index of each row's first field, plus one past the end
};

} // namespace vantel
