// Inputs found while fuzzing the readers of outside data (see fuzz/README.md), kept so that each
// finding stays fixed.
#include "data/invoices/receipt_items.h"
#include "data/update/catalogue_sync.h"
#include "services/service_answers.h"
#include "util/text/json_nesting.h"

#include <QtTest>

using namespace vantel;

namespace {

// A JSON value nested `depth` levels deep: [[[…]]].
QByteArray nested(int depth, char open = '[', char close = ']')
{
    return QByteArray(depth, open) + QByteArray(depth, close);
}

} // namespace

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    // Finding: a field nested a few hundred thousand levels deep parsed fine, but writing it back
    // out as text recursed once per level and overflowed the stack (the catalogue's worker thread,
    // the price list on the UI thread, the invoice report). Such answers are now refused whole.
    void deeplyNestedFieldIsRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::newRow("deep enough to overflow") << 200000;
        QTest::newRow("one beyond the limit") << jsonnesting::maxDepth; // the element adds a level
    }

    void deeplyNestedFieldIsRefused()
    {
        QFETCH(int, depth);
        const QByteArray field = nested(depth);
        const QByteArray catalogue = "[{\"name\":" + field + ",\"price\":\"1\"}]";
        const cataloguesync::ParsedPtr parsed = cataloguesync::parseCatalogue(catalogue, "application/json");
        QVERIFY(!parsed->ok());
        QVERIFY2(parsed->error.contains("nests deeper"), qPrintable(parsed->error));
        QVERIFY(parsed->rows.empty());

        QString error;
        QVERIFY(!serviceanswers::parsePriceIncreases(QString::fromLatin1(catalogue), &error));
        QVERIFY2(error.contains("nests deeper"), qPrintable(error));
        QVERIFY(!serviceanswers::parseAccountName(QString::fromLatin1("[{\"name\":" + field + "}]"), &error));

        const QByteArray items = "[{\"name\":" + field + ",\"quantity\":1,\"unitprice\":2}]";
        QVERIFY(receipts::decodeItems(QVariant(QString::fromLatin1(items))).isEmpty());
    }

    // Finding: the JSON parser takes a NUL byte for the end of the input, so "[…]\0anything" was
    // read as a complete answer. JSON allows no NUL byte: such answers are refused.
    void nulByteEndsNothing()
    {
        const QByteArray tail("\0[{\"name\":\"hidden\"}]", 20);
        QVERIFY(!cataloguesync::parseCatalogue("[{\"name\":\"a\"}]" + tail, "application/json")->ok());
        QVERIFY(!cataloguesync::parseCatalogue("[{\"name\":\"a\"}]" + tail, "text/plain; charset=utf-8")->ok());
        QString error;
        QVERIFY(!serviceanswers::parseMessage("{\"title\":\"x\"}" + tail, &error));
        QVERIFY2(error.contains("NUL"), qPrintable(error));
        QVERIFY(!serviceanswers::parsePriceIncreases(QString::fromUtf8("[{\"name\":\"a\"}]" + tail), &error));
        QVERIFY(!serviceanswers::parseAccountName(QString::fromUtf8("[{\"name\":\"a\"}]" + tail), &error));
        QVERIFY(receipts::decodeItems(QVariant(QString::fromUtf8("[{\"name\":\"a\"}]" + tail))).isEmpty());
        // An escaped NUL inside a text is fine.
        const QList<receipts::ReportItem> lines =
            receipts::decodeItems(QVariant(QString("[{\"name\":\"a\\u0000b\"}]")));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().name, QString("a") + QChar(0) + "b");
    }

    void nestingWithinTheLimitIsKept()
    {
        // A field of arrays inside the limit is still kept as its compact JSON text.
        const QByteArray field = nested(jsonnesting::maxDepth - 2);
        const cataloguesync::ParsedPtr parsed =
            cataloguesync::parseCatalogue("[{\"name\":" + field + "}]", "application/json");
        QCOMPARE(parsed->error, QString());
        QCOMPARE(parsed->rows.size(), size_t(1));
        QCOMPARE(parsed->rows.front().name, std::optional<QString>(QString::fromLatin1(field)));

        const QList<receipts::ReportItem> lines =
            receipts::decodeItems(QVariant(QString::fromLatin1("[{\"name\":" + field + "}]")));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().name, QString::fromLatin1(field));
    }

    void nestingCountsOnlyBracketsOutsideTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("within");
        QTest::newRow("flat") << QByteArray("[{\"a\":1}]") << 2 << true;
        QTest::newRow("one too deep") << QByteArray("[{\"a\":[1]}]") << 2 << false;
        QTest::newRow("brackets in a text") << QByteArray("[\"[[[[{{{{\"]") << 1 << true;
        QTest::newRow("escaped quote in a text") << QByteArray("[\"\\\"[[[\"]") << 1 << true;
        QTest::newRow("escaped backslash ends the text") << QByteArray("[\"\\\\\",[[1]]]") << 2 << false;
        QTest::newRow("siblings do not add up") << QByteArray("[[1],[2],[3]]") << 2 << true;
        QTest::newRow("stray closers") << QByteArray("]]]}}[1]") << 1 << true;
        QTest::newRow("unclosed") << QByteArray("[[[") << 2 << false;
        QTest::newRow("empty") << QByteArray() << 0 << true;
    }

    void nestingCountsOnlyBracketsOutsideTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, limit);
        QFETCH(bool, within);
        QCOMPARE(jsonnesting::within(json, limit), within);
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
