// The printed invoice, read back from its PDF: page width of each paper, a roll as long as its
// content, every line's name, quantity and money present and unbroken, the Arabic in reading order.
#include "pdf_reader.h"
#include "print/invoice_document.h"
#include "print/invoice_print.h"

#include <QRegularExpression>
#include <QTest>

using namespace vantel;

using appsettings::Paper;
using printing::InvoicePrint;

// QTest keeps table values as QVariant, so addColumn<Paper> and QFETCH need Paper as a metatype.
// The macro specializes a Qt template and must stay outside every namespace.
Q_DECLARE_METATYPE(appsettings::Paper)

namespace {

// Mixes Arabic, Latin, digits and a unit in one name. It is the second line of an invoice, so an
// invoice of one line does not hold it.
const QString kLongName =
    QStringLiteral("شراب مهدئ للكحة للأطفال Bronchicum Elixir 100ml بطعم العسل والليمون الطبيعي الطازج");

// Latin names carry their number; Arabic ones are told apart by their words (poppler may move a
// digit glued to an Arabic word, which is no fault of the print).
QString nameFor(int i)
{
    static const QStringList words{QStringLiteral("شراب"), QStringLiteral("أقراص"), QStringLiteral("كريم"),
                                   QStringLiteral("نقط"),  QStringLiteral("مرهم"),  QStringLiteral("حقن"),
                                   QStringLiteral("بخاخ"), QStringLiteral("لبوس")};
    if (i == 1)
        return kLongName;
    // The number is glued to the Latin word, which lets a test look up the first line by the
    // single token Panadol0.
    if (i % 2 == 0)
        return QStringLiteral("Panadol%1 Extra").arg(i);
    // The two indexes are the base-8 digits of i, so the pairs differ for i below 64: 3 takes
    // words 3 and 0, 11 takes words 3 and 1. An invoice of more than 64 lines would begin to
    // repeat names.
    return QStringLiteral("بنادول %1 %2").arg(words.at(i % words.size()), words.at((i / words.size()) % words.size()));
}

InvoicePrint invoiceOf(int lines)
{
    InvoicePrint invoice;
    invoice.number = QStringLiteral("REC-1765712345678");
    invoice.date = QStringLiteral("2026-12-14 04:05 PM");
    invoice.user = QStringLiteral("د. سارة");
    for (int i = 0; i < lines; ++i) {
        const int quantity = i % 4 + 1;
        // Prices are multiples of 0.25, which a double holds exactly, so the sums carry no
        // rounding error into the comparison with the printed text.
        const double unit = 10.25 + i * 1.5;
        // Filled by position: name, quantity as text, unit price, line total. Changing the field
        // order of the line type would mix up the two amounts without a compile error.
        invoice.lines.append({nameFor(i), QString::number(quantity), unit, unit * quantity});
        invoice.total += unit * quantity;
    }
    return invoice;
}

// Fills in the name, address, phone and footer, so every optional part of the header and footer
// has something to print. emptyDetailsAreLeftOut relies on this phone beginning with +20.
appsettings::PharmacyDetails pharmacy()
{
    appsettings::PharmacyDetails details;
    details.name = QStringLiteral("صيدلية النور");
    details.address = QStringLiteral("شارع الجمهورية، المنصورة");
    details.phone = QStringLiteral("+20 100 123 4567");
    details.footer = QStringLiteral("لا ترد الأدوية بعد خروجها من الصيدلية");
    return details;
}

// Every blank-separated word of `text` present in the extracted text (a long name may wrap).
bool hasWords(const QString& extracted, const QString& text)
{
    // Words are looked for separately and their order is not compared, so a line break inside the
    // text does no harm. A text of blanks alone has no words and counts as present.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (!extracted.contains(word))
            return false;
    }
    return true;
}

// A number as one token: not glued to another digit or point on either side.
bool hasNumber(const QString& extracted, const QString& number)
{
    // Escaping makes the point literal; otherwise 10.25 would also match 10925. The left side
    // refuses a digit or point, so 12.50 is not found inside 112.50. The right side refuses only a
    // digit, so a whole number followed by a point still matches.
    const QRegularExpression token(QStringLiteral("(?<![0-9.])") + QRegularExpression::escape(number) +
                                   QStringLiteral("(?![0-9])"));
    return token.match(extracted).hasMatch();
}

// On the first line holding both, `right` stands to the right of `left`.
bool rightOf(const QString& extracted, const QString& right, const QString& left)
{
    // The first line that holds both texts decides, even if a later one would answer differently.
    // If no line holds both, the answer is false, so a missing column heading fails the check too.
    for (const QString& line : extracted.split(QLatin1Char('\n'))) {
        const qsizetype r = line.indexOf(right);
        const qsizetype l = line.indexOf(left);
        if (r >= 0 && l >= 0)
            return r > l;
    }
    return false;
}

} // namespace

// QTest pairs each slot with the one of the same name ending in _data and runs it once per row.
// The tests go from an InvoicePrint to a PDF and back to text, and separately check how a stored
// database row becomes an InvoicePrint, a day and a file name.
class TestInvoicePrint : public QObject
{
    Q_OBJECT
private slots:
    void paperAndContent_data();
    void paperAndContent();
    void emptyDetailsAreLeftOut();
    void storedInvoiceReadsLikeTheReport_data();
    void storedInvoiceReadsLikeTheReport();
    void invoiceDay_data();
    void invoiceDay();
    void fileName_data();
    void fileName();
};

void TestInvoicePrint::paperAndContent_data()
{
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("width"); // points

    // Widths are millimetres / 25.4 x 72: 58 mm gives 164.4 points, 80 mm gives 226.8 and the 210
    // mm of A4 gives 595.3.
    const struct
    {
        const char* name;
        Paper paper;
        double width;
    } papers[] = {{"58 mm", Paper::Roll58, 164.4}, {"80 mm", Paper::Roll80, 226.8}, {"A4", Paper::A4, 595.3}};
    for (const auto& p : papers) {
        // One line is the shortest invoice, three is the smallest of these that holds the long
        // mixed name, and forty makes a long table. With three papers that gives nine rows.
        for (int lines : {1, 3, 40})
            QTest::addRow("%s, %d lines", p.name, lines) << p.paper << lines << p.width;
    }
}

// Prints one invoice and reads it back twice: once for the page sizes, once for the text. Sizes
// come first, then fixed phrases, then column order, then every amount.
void TestInvoicePrint::paperAndContent()
{
    QFETCH(Paper, paper);
    QFETCH(int, lines);
    QFETCH(double, width);

    const InvoicePrint invoice = invoiceOf(lines);
    const QByteArray pdf = printing::invoicePdf(invoice, pharmacy(), paper);
    QVERIFY(pdf.startsWith("%PDF"));

    const pdfreader::Pages pages = pdfreader::pages(pdf);
    QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
    // One point of tolerance, about a third of a millimetre, absorbs the rounding of the page
    // size. The measured width is shown on failure.
    for (const QSizeF& size : pages.sizes)
        QVERIFY2(qAbs(size.width() - width) <= 1.0, qPrintable(QString::number(size.width())));
    if (paper == Paper::A4) {
        // 297 mm is 841.9 points. Each page must be full height, while the number of pages is left
        // open because a long invoice may need several.
        for (const QSizeF& size : pages.sizes)
            QVERIFY(qAbs(size.height() - 841.9) <= 1.0);
    } else {
        // One page, as long as the content: longer with more lines.
        QCOMPARE(pages.sizes.size(), 1);
        const double height = pages.sizes.first().height();
        // The fixed 100 points is the stronger bound for 1 and 3 lines, where lines * 10 is only
        // 10 and 30. For 40 lines the roll must exceed 400 points.
        QVERIFY2(height > 100 && height > lines * 10, qPrintable(QString::number(height)));
        const pdfreader::Pages shorter = pdfreader::pages(printing::invoicePdf(invoiceOf(1), pharmacy(), paper));
        // The comparison is with a one-line invoice on the same paper, so the one-line row is let
        // through: it would be compared with itself.
        QVERIFY(lines == 1 || height > shorter.sizes.value(0).height());
    }

    const QString text = pdfreader::text(pdf);
    QVERIFY(!text.isEmpty());
    // Whole Arabic phrases in reading order, words not reversed.
    for (const QString& phrase :
         {QStringLiteral("صيدلية النور"), QStringLiteral("رقم الفاتورة"), QStringLiteral("الإجمالي الكلي"),
          QStringLiteral("سعر الوحدة"), QStringLiteral("شارع الجمهورية")})
        QVERIFY2(text.contains(phrase), qPrintable(phrase + QStringLiteral("\n") + text));
    // Left-to-right values keep their order.
    for (const QString& value : {QStringLiteral("REC-1765712345678"), QStringLiteral("2026-12-14 04:05 PM"),
                                 QStringLiteral("+20 100 123 4567")})
        QVERIFY2(text.contains(value), qPrintable(value + QStringLiteral("\n") + text));
    // The footer is checked word by word because it may wrap on a narrow roll, where the whole
    // sentence would not be found on one line.
    QVERIFY2(hasWords(text, pharmacy().footer), qPrintable(text));
    // Right to left on paper (pdftotext -layout writes each line as seen, from the left): the
    // name column at the right edge, the money at the left.
    QVERIFY2(rightOf(text, QStringLiteral("الصنف"), QStringLiteral("الإجمالي")), qPrintable(text));
    QVERIFY2(rightOf(text, QStringLiteral("الصنف"), QStringLiteral("الكمية")), qPrintable(text));
    // The first line has quantity 1, so its unit price and its total are both 10.25. indexOf finds
    // the leftmost of them, and the name has to stand to the right of that.
    QVERIFY2(rightOf(text, QStringLiteral("Panadol0"), printing::money(invoice.lines.first().lineTotal)),
             qPrintable(text));

    // Names are matched by words because they may wrap, while quantities and amounts must be found
    // as unbroken numbers. Amounts go through printing::money, so the test expects the same
    // formatting that the print uses.
    for (const printing::InvoiceLine& line : invoice.lines) {
        QVERIFY2(hasWords(text, line.name), qPrintable(line.name + QStringLiteral("\n") + text));
        QVERIFY2(hasNumber(text, line.quantity), qPrintable(line.quantity));
        QVERIFY2(hasNumber(text, printing::money(line.unitPrice)), qPrintable(printing::money(line.unitPrice)));
        QVERIFY2(hasNumber(text, printing::money(line.lineTotal)), qPrintable(printing::money(line.lineTotal)));
    }
    QVERIFY2(hasNumber(text, printing::money(invoice.total)), qPrintable(printing::money(invoice.total)));
    QVERIFY(text.contains(QStringLiteral("جنيه")));
}

// Only the name is set. The HTML is checked first because it shows the structure, then the PDF
// text confirms that nothing of the phone appears.
void TestInvoicePrint::emptyDetailsAreLeftOut()
{
    appsettings::PharmacyDetails details;
    details.name = QStringLiteral("صيدلية الشفاء");
    const QString html = printing::invoiceHtml(invoiceOf(1), details, Paper::Roll80);
    QVERIFY(html.contains(QStringLiteral("صيدلية الشفاء")));
    // No empty header paragraphs and no footer rule for the missing note.
    QCOMPARE(html.count(QStringLiteral("<p align=\"center\"")), 1);
    // These counts depend on the exact markup, here and in the paragraph count above. Writing the
    // tag or its attributes differently in invoiceHtml changes them even if the page looks the
    // same.
    QCOMPARE(html.count(QStringLiteral("<hr/>")), 3);

    const QString text = pdfreader::text(printing::invoicePdf(invoiceOf(1), details, Paper::Roll58));
    QVERIFY(text.contains(QStringLiteral("صيدلية الشفاء")));
    QVERIFY(!text.contains(QStringLiteral("+20")));
}

void TestInvoicePrint::storedInvoiceReadsLikeTheReport_data()
{
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("lines"); // name|quantity|unit|total
    QTest::addColumn<QString>("total");

    // Builds a row with the columns a stored invoice has. The id is fixed at 7 so that a missing
    // uid can be recognised by the number that replaces it, and the date column is a null of type
    // string.
    const auto row = [](QVariant items, QVariant cost, QVariant uid, QVariant user, QVariant readable) {
        return QVariantMap{{QStringLiteral("id"), qlonglong(7)},
                           {QStringLiteral("items"), items},
                           {QStringLiteral("cost"), cost},
                           {QStringLiteral("uid"), uid},
                           {QStringLiteral("user"), user},
                           {QStringLiteral("readable_date"), readable},
                           {QStringLiteral("date"), QVariant(QMetaType::fromType<QString>())}};
    };
    const QVariant null;
    // 7.125 and 32.125 lie exactly halfway between two cents and are held exactly by a double, so
    // this row fixes the rounding: halves go up, to 7.13 and 32.13.
    QTest::newRow("two lines")
        << row(QStringLiteral("[{\"id\":3,\"name\":\"Panadol\",\"quantity\":2,\"price\":25.0,\"unitprice\":12.5},"
                              "{\"id\":0,\"name\":\"شراب\",\"quantity\":1,\"price\":7.125,\"unitprice\":7.125}]"),
               32.125, QStringLiteral("REC-5"), QStringLiteral("أحمد"), QStringLiteral("2026-12-01 09:15 AM"))
        << QStringLiteral("REC-5") << QStringLiteral("أحمد") << QStringLiteral("2026-12-01 09:15 AM")
        << QStringList{QStringLiteral("Panadol|2|12.50|25.00"), QStringLiteral("شراب|1|7.13|7.13")}
        << QStringLiteral("32.13");
    // The items text is cut off in the middle of the JSON. With uid, user and date null as well,
    // the number falls back to the id 7, the user to a fixed Arabic text and the date to nothing.
    QTest::newRow("broken items: no lines, the stored total")
        << row(QStringLiteral("[{\"name\":"), 40.0, null, null, null) << QStringLiteral("7")
        << QStringLiteral("غير معروف") << QString() << QStringList() << QStringLiteral("40.00");
    // The quantity is shown as 2.5 but multiplied as 2, so the line total is 2 x 2 = 4.00. The
    // invoice total is 5.00 because it comes from the stored cost, not from adding up the lines.
    QTest::newRow("cost as text, fractional quantity cut for the total")
        << row(QStringLiteral("[{\"name\":\"X\",\"quantity\":2.5,\"unitprice\":2}]"), QStringLiteral("5"),
               QStringLiteral("REC-9"), QStringLiteral("u"), QStringLiteral("2026-12-02 10:00 PM"))
        << QStringLiteral("REC-9") << QStringLiteral("u") << QStringLiteral("2026-12-02 10:00 PM")
        << QStringList{QStringLiteral("X|2.5|2.00|4.00")} << QStringLiteral("5.00");
}

void TestInvoicePrint::storedInvoiceReadsLikeTheReport()
{
    QFETCH(QVariantMap, row);
    QFETCH(QString, number);
    QFETCH(QString, user);
    QFETCH(QString, date);
    QFETCH(QStringList, lines);
    QFETCH(QString, total);

    const InvoicePrint invoice = printing::invoiceFromStored(row);
    QCOMPARE(invoice.number, number);
    QCOMPARE(invoice.user, user);
    QCOMPARE(invoice.date, date);
    // Each line is flattened to the name|quantity|unit|total form of the table, so one comparison
    // covers the number of lines, their order and all four values.
    QStringList got;
    for (const printing::InvoiceLine& line : invoice.lines)
        got << QStringList{line.name, line.quantity, printing::money(line.unitPrice), printing::money(line.lineTotal)}
                   .join(QLatin1Char('|'));
    QCOMPARE(got, lines);
    QCOMPARE(printing::money(invoice.total), total);

    // Default details leave every pharmacy field unset, so this also shows that an invoice without
    // a header still prints its total.
    const QString text = pdfreader::text(printing::invoicePdf(invoice, {}, Paper::Roll80));
    QVERIFY2(hasNumber(text, total), qPrintable(text));
}

void TestInvoicePrint::invoiceDay_data()
{
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QDate>("day");
    // The uid carries milliseconds since 1970. Noon is far from both midnights, so a time zone
    // offset of a few hours cannot move the moment to another day.
    const qint64 noon = QDateTime(QDate(2026, 3, 4), QTime(12, 0)).toMSecsSinceEpoch();
    QTest::newRow("readable date") << QVariantMap{{QStringLiteral("readable_date"),
                                                   QStringLiteral("2026-12-01 11:59 PM")}}
                                   << QDate(2026, 12, 1);
    QTest::newRow("uid moment") << QVariantMap{{QStringLiteral("uid"), QStringLiteral("REC-%1").arg(noon)}}
                                << QDate(2026, 3, 4);
    // The uid has the right prefix but no number after it, so the day has to come from the date
    // column, of which only the date part counts.
    QTest::newRow("date column") << QVariantMap{{QStringLiteral("uid"), QStringLiteral("REC-x")},
                                                {QStringLiteral("date"), QStringLiteral("2025-01-31T10:00:00")}}
                                 << QDate(2025, 1, 31);
    // A text that is no date gives an invalid QDate rather than an error, and two such dates
    // compare equal.
    QTest::newRow("nothing readable") << QVariantMap{{QStringLiteral("readable_date"), QStringLiteral("أمس")}}
                                      << QDate();
}

void TestInvoicePrint::invoiceDay()
{
    QFETCH(QVariantMap, row);
    QFETCH(QDate, day);
    QCOMPARE(printing::invoiceDay(row), day);
}

void TestInvoicePrint::fileName_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("uid") << QStringLiteral("REC-1765712345678") << QStringLiteral("فاتورة_REC-1765712345678.pdf");
    // Slash and colon are each replaced by one underscore, so the number cannot add a folder to
    // the path: A/B:C becomes A_B_C.
    QTest::newRow("separators replaced") << QStringLiteral("A/B:C") << QStringLiteral("فاتورة_A_B_C.pdf");
}

void TestInvoicePrint::fileName()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    InvoicePrint invoice;
    invoice.number = number;
    QCOMPARE(printing::invoiceFileName(invoice), name);
}

// Creates a GUI application when the test is linked with Qt GUI, as fonts and text layout need
// one.
QTEST_MAIN(TestInvoicePrint)
#include "tst_invoice_print.moc"
