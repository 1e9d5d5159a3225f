/*
 * Feeds byte strings to CsvDocument::parse and compares the rows, field kinds and column readings
 * that come out. The table-driven slots get their input from the _data slot of the same name,
 * which Qt Test runs first; the later slots build their own documents. describe() flattens a
 * parsed field into a tagged string, so one comparison covers kind, quoting and content. The
 * column readings are checked apart from that, because the integer reading also accepts quoted
 * numbers, which describe() reports as text. No state passes from one slot to another.
 */
#include "data/update/csv_reader.h"

#include <QtTest>

using namespace vantel;

using Rows = QList<QStringList>;

namespace {

// Each field as a tag and its value: q: quoted text, t: other text, i: integer, r: real (shortest form).
QString describe(const CsvDocument& doc, qsizetype row, qsizetype column)
{
    // fieldAt() answers null for a field that is not there, and the result is dereferenced at
    // once, so callers must stay within rowCount() and fieldCount().
    const CsvField* f = doc.fieldAt(row, column);
    const CsvValue v = doc.value(*f);
    switch (v.kind) {
    case CsvValue::Kind::Text:
        // Only text looks at the quoted flag. A field whose opening quote is never closed is
        // expected as "t:", so the flag stands for a complete pair of quotes.
        return (f->quoted ? QStringLiteral("q:") : QStringLiteral("t:")) + doc.text(*f);
    case CsvValue::Kind::Integer:
        return QStringLiteral("i:") + QString::number(v.integer);
    case CsvValue::Kind::Real:
        // The text comes from textColumn() rather than QString::number(), so the real rows also
        // check the reader's own number format: 12.50 must come out as "r:12.5".
        return QStringLiteral("r:") + *doc.textColumn(row, column);
    }
    // Reached only for a kind the switch does not list. The empty string then fails the
    // comparison, as every expected value carries a tag.
    return {};
}

Rows describeAll(const CsvDocument& doc)
{
    Rows rows;
    for (qsizetype r = 0; r < doc.rowCount(); ++r) {
        QStringList fields;
        // The field count is asked for each row, since rows of one document may differ in length.
        for (qsizetype c = 0; c < doc.fieldCount(r); ++c)
            fields << describe(doc, r, c);
        rows << fields;
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order of declaration and pairs x_data() with x() by name,
// so the two must be renamed together. Because the class with Q_OBJECT lives in a .cpp file, its
// moc output is included at the end.
class TestCsvReader : public QObject
{
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void numbers_data();
    void numbers();
    void columns_data();
    void columns();
    void absentFieldIsNull();
    void invalidUtf8IsReplaced();
    void largeDocumentKeepsEveryField();
};

void TestCsvReader::rows_data()
{
    // The column names and types must match the QFETCH lines in rows(); the lookup happens by name
    // at run time.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("empty text has no rows") << QByteArray() << Rows{};
    QTest::newRow("two rows") << QByteArray("a,b,c\r\nd,e,f") << Rows{{"t:a", "t:b", "t:c"}, {"t:d", "t:e", "t:f"}};
    // CRLF ends a row instead of separating two, so nothing follows the last one. By the same rule
    // the lone CRLF below still ends one row, which holds one empty field.
    QTest::newRow("final line end adds no row") << QByteArray("a,b\r\n") << Rows{{"t:a", "t:b"}};
    QTest::newRow("a lone line end is one empty row") << QByteArray("\r\n") << Rows{{"t:"}};
    QTest::newRow("empty line is one empty field")
        << QByteArray("h\r\n\r\nrow\r\n") << Rows{{"t:h"}, {"t:"}, {"t:row"}};
    QTest::newRow("trailing comma is an empty field") << QByteArray("a,\r\n") << Rows{{"t:a", "t:"}};
    // The fields are 26 and 27 bytes long, and the second holds a CR without LF that must not end
    // the row. The last row ends with the input, without a line end.
    QTest::newRow("long unquoted fields")
        << QByteArray("abcdefghijklmnopqrstuvwxyz,0123456789abcdefghij\rklmnop,end\r\nnext row here")
        << Rows{{"t:abcdefghijklmnopqrstuvwxyz", "t:0123456789abcdefghij\rklmnop", "t:end"}, {"t:next row here"}};
    QTest::newRow("comma inside quotes") << QByteArray("\"a,b\",c") << Rows{{"q:a,b", "t:c"}};
    QTest::newRow("doubled quotes") << QByteArray("\"say \"\"hi\"\"\",x") << Rows{{"q:say \"hi\"", "t:x"}};
    // Four quotes: the first opens the field, the middle two stand for one quote, the last closes
    // it.
    QTest::newRow("only a doubled quote") << QByteArray("\"\"\"\"") << Rows{{"q:\""}};
    QTest::newRow("empty quoted field") << QByteArray("\"\",x") << Rows{{"q:", "t:x"}};
    QTest::newRow("line break inside quotes")
        << QByteArray("\"l1\r\nl2\",z\r\nnext") << Rows{{"q:l1\r\nl2", "t:z"}, {"t:next"}};
    // Only CRLF ends a row, so each LF stays inside its field, the final one included.
    QTest::newRow("LF-only file is one row") << QByteArray("a,b\nc,d\n") << Rows{{"t:a", "t:b\nc", "t:d\n"}};
    QTest::newRow("lone CR is ordinary") << QByteArray("a\rb,c\r") << Rows{{"t:a\rb", "t:c\r"}};
    // Without a closing quote, commas and line ends up to the end of the input belong to the
    // field, and it no longer counts as quoted.
    QTest::newRow("unclosed quote runs to the end")
        << QByteArray("x,\"abc,def\r\nghi") << Rows{{"t:x", "t:abc,def\r\nghi"}};
    QTest::newRow("unclosed quote with doubled quote") << QByteArray("\"ab\"\"c") << Rows{{"t:ab\"c"}};
    QTest::newRow("unclosed quote is tried as a number") << QByteArray("\"123") << Rows{{"i:123"}};
    // The quotes are dropped and the pieces joined, but the field loses its quoted state, so 1 and
    // 2 become the integer 12 and not the text "12".
    QTest::newRow("text after the closing quote joins the field")
        << QByteArray("\"ab\"cd,e\r\n\"1\"2") << Rows{{"t:abcd", "t:e"}, {"i:12"}};
    // A quote opens a quoted field only as its very first character; after a blank or a letter it
    // is content.
    QTest::newRow("blank before a quote keeps it literal") << QByteArray(" \"a\",b\"c") << Rows{{"t: \"a\"", "t:b\"c"}};
    QTest::newRow("quoted number stays text") << QByteArray("\"12\",\"007\"") << Rows{{"q:12", "q:007"}};
    QTest::newRow("arabic text") << QByteArray("دواء,\"باراسيتامول, ٥٠٠\",١٢")
                                 << Rows{{"t:دواء", "q:باراسيتامول, ٥٠٠", "t:١٢"}};
}

void TestCsvReader::rows()
{
    QFETCH(QByteArray, csv);
    QFETCH(Rows, expected);
    const CsvDocument doc = CsvDocument::parse(csv);
    // The whole list is compared, so a surplus row or field fails as well as a wrong value.
    QCOMPARE(describeAll(doc), expected);
}

// Each input is a document of one unquoted field. The expected order of choice is integer, then
// real, then text with the input kept unchanged.
void TestCsvReader::numbers_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("leading zeros") << QByteArray("007") << "i:7";
    QTest::newRow("plus sign") << QByteArray("+5") << "i:5";
    QTest::newRow("negative") << QByteArray("-42") << "i:-42";
    QTest::newRow("hex") << QByteArray("0x10") << "i:16";
    QTest::newRow("negative hex") << QByteArray("-0x1F") << "i:-31";
    QTest::newRow("blanks around") << QByteArray(" 42\t") << "i:42";
    // The literal is split because a hex escape takes every hex digit after it, so the 5 would be
    // read as part of \xa0. The bytes are U+00A0 before the digit and U+2000 after it.
    QTest::newRow("no-break spaces around") << QByteArray("\xc2\xa0"
                                                          "5\xe2\x80\x80")
                                            << "i:5";
    QTest::newRow("int64 max") << QByteArray("9223372036854775807") << "i:9223372036854775807";
    // The magnitude of the minimum is one more than the maximum, so it does not fit a positive
    // int64 before the sign is applied.
    QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << "i:-9223372036854775808";
    // The nearest double is 2^63. Its shortest digits that read back the same are
    // 9223372036854776, filled up with zeros to the point, and ".0" marks it as a real.
    QTest::newRow("past int64 is a real") << QByteArray("9223372036854775808") << "r:9223372036854776000.0";
    QTest::newRow("13-digit barcode") << QByteArray("6221234567890") << "i:6221234567890";
    QTest::newRow("decimal") << QByteArray("12.50") << "r:12.5";
    QTest::newRow("integral real") << QByteArray("7.0") << "r:7.0";
    QTest::newRow("leading point") << QByteArray(".5") << "r:0.5";
    QTest::newRow("trailing point") << QByteArray("3.") << "r:3.0";
    // Exponent form starts at 1e21; 1e20 below is still written out in full. At the small end
    // 0.000001 stays plain and 1e-7 does not.
    QTest::newRow("exponent large") << QByteArray("1e21") << "r:1e+21";
    QTest::newRow("exponent below 1e21") << QByteArray("1E20") << "r:100000000000000000000.0";
    QTest::newRow("exponent small") << QByteArray("1e-7") << "r:1e-7";
    QTest::newRow("1e-6 in plain form") << QByteArray("0.000001") << "r:0.000001";
    // All 17 digits are needed: this is the double next to 0.3, and a shorter form would read back
    // as another number.
    QTest::newRow("shortest round trip") << QByteArray("0.30000000000000004") << "r:0.30000000000000004";
    QTest::newRow("signed exponent") << QByteArray("-2.5e+3") << "r:-2500.0";
    QTest::newRow("negative zero") << QByteArray("-0.0") << "r:-0.0";
    QTest::newRow("NaN") << QByteArray("NaN") << "r:NaN";
    QTest::newRow("Infinity") << QByteArray("Infinity") << "r:Infinity";
    QTest::newRow("-Infinity") << QByteArray("-Infinity") << "r:-Infinity";
    // 1e400 lies above the largest double and becomes Infinity; 1e-400 lies below the smallest and
    // becomes zero. Neither falls back to text.
    QTest::newRow("overflow") << QByteArray("1e400") << "r:Infinity";
    QTest::newRow("underflow") << QByteArray("1e-400") << "r:0.0";
    QTest::newRow("lower-case nan is text") << QByteArray("nan") << "t:nan";
    QTest::newRow("inf is text") << QByteArray("inf") << "t:inf";
    QTest::newRow("bare exponent is text") << QByteArray("1e") << "t:1e";
    // The whole field has to be a number. A valid start, such as 1.2 here or 500 in "500mg", is
    // not taken on its own.
    QTest::newRow("two points is text") << QByteArray("1.2.3") << "t:1.2.3";
    QTest::newRow("bare hex prefix is text") << QByteArray("0x") << "t:0x";
    QTest::newRow("bad hex digit is text") << QByteArray("0x1G") << "t:0x1G";
    QTest::newRow("sign alone is text") << QByteArray("-") << "t:-";
    QTest::newRow("point alone is text") << QByteArray(".") << "t:.";
    QTest::newRow("inner blank is text") << QByteArray("1 2") << "t:1 2";
    QTest::newRow("unit suffix is text") << QByteArray("500mg") << "t:500mg";
    QTest::newRow("blank only is text") << QByteArray("  ") << "t:  ";
    QTest::newRow("arabic-indic digits are text") << QByteArray("١٢") << "t:١٢";
}

void TestCsvReader::numbers()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, expected);
    const CsvDocument doc = CsvDocument::parse(field);
    // The counts are checked first because describe() needs the field to exist.
    QCOMPARE(doc.rowCount(), 1);
    QCOMPARE(doc.fieldCount(0), 1);
    QCOMPARE(describe(doc, 0, 0), expected);
}

void TestCsvReader::columns_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("asText");
    QTest::addColumn<QVariant>("asInteger"); // null QVariant: NULL

    const QVariant null;
    // The text of an unquoted number is made from its value, so the zeros are lost; quotes keep
    // the characters as written. The integer reading gives 7 either way.
    QTest::newRow("unquoted 007") << QByteArray("007") << "7" << QVariant(qint64(7));
    QTest::newRow("quoted 007") << QByteArray("\"007\"") << "007" << QVariant(qint64(7));
    QTest::newRow("unquoted barcode 012") << QByteArray("012") << "12" << QVariant(qint64(12));
    QTest::newRow("quoted 3") << QByteArray("\"3\"") << "3" << QVariant(qint64(3));
    QTest::newRow("quoted hex") << QByteArray("\"0x1F\"") << "0x1F" << QVariant(qint64(31));
    QTest::newRow("plus sign") << QByteArray("+5") << "5" << QVariant(qint64(5));
    QTest::newRow("hex") << QByteArray("0xff") << "255" << QVariant(qint64(255));
    QTest::newRow("price 12.50") << QByteArray("12.50") << "12.5" << null;
    // A real is NULL as an integer even when its value is whole, with or without quotes.
    QTest::newRow("real 7.0") << QByteArray("7.0") << "7.0" << null;
    QTest::newRow("units 2.0") << QByteArray("2.0") << "2.0" << null;
    QTest::newRow("quoted 2.0") << QByteArray("\"2.0\"") << "2.0" << null;
    QTest::newRow("empty") << QByteArray("") << "" << null;
    QTest::newRow("quoted empty") << QByteArray("\"\"") << "" << null;
    QTest::newRow("1e21") << QByteArray("1e21") << "1e+21" << null;
    QTest::newRow("1e-7") << QByteArray("1e-7") << "1e-7" << null;
    QTest::newRow("NaN") << QByteArray("NaN") << "NaN" << null;
    QTest::newRow("text") << QByteArray("abc") << "abc" << null;
    QTest::newRow("blanks kept in text") << QByteArray("\" 3 \"") << " 3 " << QVariant(qint64(3));
    QTest::newRow("too large for an integer")
        << QByteArray("99999999999999999999") << "100000000000000000000.0" << null;
}

void TestCsvReader::columns()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, asText);
    QFETCH(QVariant, asInteger);
    // The field comes second so that an empty one still makes a row.
    const CsvDocument doc = CsvDocument::parse("x," + field + "\r\n");
    const std::optional<QString> text = doc.textColumn(0, 1);
    QVERIFY(text.has_value());
    QCOMPARE(*text, asText);
    const std::optional<qint64> integer = doc.integerColumn(0, 1);
    // Presence is compared on its own, because the next line turns a missing integer into 0 on
    // both sides and could not tell NULL from a real 0.
    QCOMPARE(integer.has_value(), !asInteger.isNull());
    QCOMPARE(integer.value_or(0), asInteger.toLongLong());
}

void TestCsvReader::absentFieldIsNull()
{
    const CsvDocument doc = CsvDocument::parse("1,name,arabic\r\n");
    QCOMPARE(doc.fieldCount(0), 3);
    QCOMPARE(doc.textColumn(0, 2), std::optional<QString>(QStringLiteral("arabic")));
    // Index 3 is the first one past the three fields. An absent field is nullopt, unlike an empty
    // one, which reads as an empty string.
    QCOMPARE(doc.textColumn(0, 3), std::nullopt);
    QCOMPARE(doc.integerColumn(0, 22), std::nullopt);
    QVERIFY(doc.fieldAt(0, 3) == nullptr);
}

void TestCsvReader::invalidUtf8IsReplaced()
{
    // Split so that the b of "byte" is not read as another hex digit. The byte 0xFF cannot occur
    // in valid UTF-8.
    const CsvDocument doc = CsvDocument::parse(QByteArray("ok,bad\xff"
                                                          "byte\r\n"));
    QVERIFY(doc.hadInvalidUtf8());
    // One bad byte becomes one replacement character, and the text on both sides of it stays.
    QCOMPARE(doc.textColumn(0, 1), std::optional<QString>(QStringLiteral("bad\uFFFDbyte")));
    QVERIFY(doc.bytes(*doc.fieldAt(0, 1)).isValidUtf8());
}

void TestCsvReader::largeDocumentKeepsEveryField()
{
    // Enough rows to make every internal buffer grow several times.
    QByteArray csv = "h1,h2,h3\r\n";
    // For i = 7 the line is 7,"n""7",x7: an integer, a quoted text with a doubled quote and a
    // plain text.
    for (int i = 0; i < 5000; ++i)
        csv += QByteArray::number(i) + ",\"n\"\"" + QByteArray::number(i) + "\",x" + QByteArray::number(i) + "\r\n";
    const CsvDocument doc = CsvDocument::parse(csv);
    QVERIFY(!doc.hadInvalidUtf8());
    QCOMPARE(doc.rowCount(), 5001);
    // Samples eleven rows, from 0 to 4990; i + 1 steps over the header row.
    for (int i = 0; i < 5000; i += 499) {
        QCOMPARE(doc.integerColumn(i + 1, 0), std::optional<qint64>(i));
        QCOMPARE(*doc.textColumn(i + 1, 1), QStringLiteral("n\"%1").arg(i));
        QCOMPARE(*doc.textColumn(i + 1, 2), QStringLiteral("x%1").arg(i));
    }
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
