// The invoice report taken away: the period filter, the CSV as a spreadsheet program's reader
// (Python's csv module) sees it, and the summary PDF's day totals read back with poppler.
#include "pdf_reader.h"
#include "print/invoice_print.h"
#include "print/report_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vantel;

namespace {

// Builds a stored row whose uid follows from its id, so id 1 gives REC-1. A day gets a fixed time
// of 10:30 AM added; an empty day gives a null readable_date.
QVariantMap invoice(qint64 id, const QString& items, QVariant cost, const QString& day, const QString& user = "u")
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("items"), items},
            {QStringLiteral("cost"), cost},
            {QStringLiteral("user"), user},
            {QStringLiteral("uid"), QStringLiteral("REC-%1").arg(id)},
            {QStringLiteral("readable_date"), day.isEmpty() ? QVariant() : QVariant(day + " 10:30 AM")}};
}

// Keeps the order of the list, so comparing the result checks the order of the invoices as well as
// which ones were kept.
QStringList ids(const QList<QVariantMap>& invoices)
{
    QStringList out;
    for (const QVariantMap& i : invoices)
        out << i.value("id").toString();
    return out;
}

// The rows of a CSV file as Python's csv module reads them (the BOM taken off by utf-8-sig).
QList<QStringList> pythonRows(const QString& path, QString* error)
{
    QProcess python;
    // The path is passed as an argument of its own and read from sys.argv, so blanks or quotes in
    // it need no escaping. newline='' leaves line ends to the csv module, which is what keeps a
    // line break inside a quoted cell.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "raw = open(sys.argv[1], 'rb').read()\n"
                                 "assert raw.startswith(b'\\xef\\xbb\\xbf'), 'no byte order mark'\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))\n"),
                  path});
    // Covers a Python that does not start, one that runs longer than 60 seconds and one that stops
    // on an error, such as the assertion about the byte order mark. No rows are returned in these
    // cases.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    QList<QStringList> rows;
    // The rows travel as a JSON array of arrays, so commas, quotes and line breaks in a cell
    // survive the way back. The csv module gives every cell as a string, so toString loses
    // nothing.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

} // namespace

// Each test feeds rows shaped like stored invoices to one of the export functions. Period and CSV
// results are compared whole; the PDF is searched line by line, because its layout is not fixed.
class TestReportExport : public QObject
{
    Q_OBJECT
private slots:
    void period_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("kept");
        // The undated invoice 4 is kept only here. One bound is enough to drop it, as the open end
        // and open start rows show.
        QTest::newRow("no bounds: everything, undated too") << QDate() << QDate() << QStringList{"1", "2", "3", "4"};
        QTest::newRow("one day") << QDate(2026, 12, 2) << QDate(2026, 12, 2) << QStringList{"2"};
        QTest::newRow("bounds included") << QDate(2026, 12, 1) << QDate(2026, 12, 2) << QStringList{"1", "2"};
        QTest::newRow("open end") << QDate(2026, 12, 2) << QDate() << QStringList{"2", "3"};
        QTest::newRow("open start") << QDate() << QDate(2026, 12, 1) << QStringList{"1"};
        QTest::newRow("nothing in range") << QDate(2027, 1, 1) << QDate(2027, 1, 31) << QStringList{};
    }

    void period()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, kept);
        // Invoice 4 has no readable_date, and its uid holds no number that could be taken for a
        // moment, so no day can be found for it.
        const QList<QVariantMap> invoices{invoice(1, "[]", 1.0, "2026-12-01"),
                                          invoice(2, "[]", 2.0, "2026-12-02"),
                                          invoice(3, "[]", 3.0, "2026-12-31"),
                                          {{"id", 4}, {"uid", "manual"}, {"cost", 4.0}}};
        QCOMPARE(ids(printing::invoicesBetween(invoices, from, to)), kept);
    }

    // Writes the CSV to disk and has another program parse it, so the quoting is judged by an
    // independent reader. The names hold a comma, double quotes and a line break, the characters
    // that force a cell to be quoted.
    void csvReadsBackExactly()
    {
        const QList<QVariantMap> invoices{
            invoice(1,
                    "[{\"name\":\"بانادول, أقراص\",\"quantity\":2,\"unitprice\":12.5},"
                    "{\"name\":\"Vitamin \\\"C\\\" 1000mg\",\"quantity\":1,\"unitprice\":0.125}]",
                    25.125, "2026-12-01", "د. سارة"),
            invoice(2, "[{\"name\":", 40.0, "2026-12-02"), // broken items: the invoice still has its row
            invoice(3, "[{\"name\":\"شراب\\nللكحة\",\"quantity\":2.5,\"unitprice\":3}]", 6.0, "2026-12-03"),
        };
        const QByteArray csv = printing::invoicesCsv(invoices);
        // These three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding and show the Arabic properly.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("report.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(csv);
        // Closing flushes the buffered bytes. Without it Python could open a file that is still
        // empty or cut short.
        file.close();

        QString error;
        const QList<QStringList> rows = pythonRows(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // There is one row per item, with number, date and user repeated. 0.125 is rounded to
        // 0.13, and 2.5 at 3.00 gives 6.00 because the quantity is cut to 2 for the total. REC-2
        // keeps its first three cells and leaves the four item cells empty.
        const QList<QStringList> expected{
            {"رقم الفاتورة", "التاريخ", "المستخدم", "الصنف", "الكمية", "سعر الوحدة", "إجمالي الصنف"},
            {"REC-1", "2026-12-01 10:30 AM", "د. سارة", "بانادول, أقراص", "2", "12.50", "25.00"},
            {"REC-1", "2026-12-01 10:30 AM", "د. سارة", "Vitamin \"C\" 1000mg", "1", "0.13", "0.13"},
            {"REC-2", "2026-12-02 10:30 AM", "u", "", "", "", ""},
            {"REC-3", "2026-12-03 10:30 AM", "u", "شراب\nللكحة", "2.5", "3.00", "6.00"},
        };
        QCOMPARE(rows, expected);
    }

    void csvOfNoInvoicesIsTheHeader()
    {
        const QByteArray csv = printing::invoicesCsv({});
        // Compared byte by byte, since the Python reader would hide the line end: the header must
        // close with a carriage return and a line feed.
        QCOMPARE(csv,
                 QByteArray("\xEF\xBB\xBF") +
                     QStringLiteral("رقم الفاتورة,التاريخ,المستخدم,الصنف,الكمية,سعر الوحدة,إجمالي الصنف\r\n").toUtf8());
    }

    void summaryTotalsPerDay()
    {
        // The later day comes first and its two invoices are apart, so the summary has to group
        // and sort. 10.125 + 2.25 = 12.375 prints as 12.38, and all four add up to 18.375, printed
        // as 18.38.
        const QList<QVariantMap> invoices{invoice(1, "[]", 10.125, "2026-12-02"),
                                          invoice(2, "[]", 5.0, "2026-12-01"),
                                          invoice(3, "[]", 2.25, "2026-12-02"),
                                          {{"id", 4}, {"uid", "x"}, {"cost", 1.0}}};
        appsettings::PharmacyDetails pharmacy;
        pharmacy.name = QStringLiteral("صيدلية النور");
        const QByteArray pdf = printing::summaryPdf(invoices, pharmacy, QDate(2026, 12, 1), QDate(2026, 12, 31));
        const pdfreader::Pages pages = pdfreader::pages(pdf);
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        QVERIFY(qAbs(pages.sizes.value(0).width() - 595.3) <= 1.0);

        const QString text = pdfreader::text(pdf);
        // Each day on its own line with its count and total; the undated invoice last.
        const QStringList lines = text.split('\n');
        // Asks for the currency word as well, because a day may also stand in the sentence that
        // names the period. The result is -1 when no such line exists.
        const auto lineWith = [&lines](const QString& needle) {
            for (int i = 0; i < lines.size(); ++i) {
                if (lines[i].contains(needle) && lines[i].contains(QStringLiteral("جنيه")))
                    return i;
            }
            return -1;
        };
        const int first = lineWith("2026-12-01");
        const int second = lineWith("2026-12-02");
        const int undated = lineWith(QStringLiteral("بدون تاريخ"));
        // Must come before the checks below: it proves that all three indexes are valid, and a -1
        // used on lines would be out of range.
        QVERIFY2(first >= 0 && second > first && undated > second, qPrintable(text));
        // The blanks around the count keep it from matching a digit of the date or of the amount.
        QVERIFY2(lines[first].contains("5.00") && lines[first].contains(" 1 "), qPrintable(lines[first]));
        QVERIFY2(lines[second].contains("12.38") && lines[second].contains(" 2 "), qPrintable(lines[second]));
        QVERIFY(lines[undated].contains("1.00"));
        QVERIFY2(text.contains(QStringLiteral("الإجمالي الكلي")) && text.contains("18.38"), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("صيدلية النور")));
        QVERIFY(text.contains(QStringLiteral("ملخص المبيعات")));
        // The period's dates keep their order inside the Arabic sentence.
        QVERIFY2(text.contains("2026-12-01") && text.contains("2026-12-31"), qPrintable(text));
    }
};

// As with the invoice print, the PDF needs fonts, so this is not the guiless main.
QTEST_MAIN(TestReportExport)
#include "tst_report_export.moc"
