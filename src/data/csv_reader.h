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

struct CsvField {
    enum class Kind : quint8 { Text, Integer, Real };
    Kind kind = Kind::Text;
    // Ended with its closing quote; such a field is always text.
    bool quoted = false;
    // In the document's text buffer (false) or in its buffer of unescaped quoted text (true).
    bool unescaped = false;
    qint32 size = 0;      // bytes of the text as written (doubled quotes reduced)
    qsizetype offset = 0; // where those bytes start
    union {
        qint64 integer;
        double real;
    };
    CsvField() : integer(0) {}
};

class CsvDocument {
public:
    // Parses the whole UTF-8 text. An empty text gives no rows; every other text gives at least one.
    static CsvDocument parse(QByteArray utf8);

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
    std::vector<CsvField> _fields;
    std::vector<qsizetype> _rowStart; // index of each row's first field, plus one past the end
};
