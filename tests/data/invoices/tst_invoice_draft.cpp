// A counter's invoice in progress kept as its draft: the lines' text read back as written, texts
// that are not a draft's, and the draft stored, replaced and removed per counter.
#include "data/database_helper.h"
#include "data/invoices/invoice_draft.h"
#include "kit/core/await.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"

#include <QtTest>

using namespace vantel;

namespace {

// Checks how an invoice in progress is turned into text and back, and how that text is stored for
// each counter. line() builds the input, linesJson() and linesFrom() convert it, and described()
// flattens the result into strings, so that a failed comparison shows the differing line. The
// storage cases go through the one DatabaseHelper and wait for each call before the next, as each
// step relies on the state the last one left. A new test profile is set up before each case and
// dropped after it. Parked invoices use the same save call as a counter's own draft, under keys
// made by parkedKey().
receipts::InvoiceItem line(const QString& key, const QString& name, qint64 quantity, double price, qint64 units,
                           bool byPack)
{
    receipts::InvoiceItem item;
    item.key = key;
    // Drops the leading letter of the key: "o301" gives 301. A key without a number after its
    // letter would give 0.
    item.id = key.mid(1).toLongLong();
    item.name = name;
    item.quantity = quantity;
    item.price = price;
    item.units = units;
    // The pack price is spread over its units, 41.5 over 30 being about 1.3833, so callers must
    // pass at least one unit.
    item.unitprice = price / double(units);
    item.byPack = byPack;
    return item;
}

// What a line keeps, as one text to compare.
QString described(const receipts::InvoiceItem& item)
{
    // Seventeen significant digits tell any two doubles apart; with the default six, a price that
    // lost digits in the text would still compare equal.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(item.key, QString::number(item.id), item.name, QString::number(item.quantity),
             QString::number(item.price, 'g', 17), QString::number(item.unitprice, 'g', 17),
             QString::number(item.units), item.byPack ? QStringLiteral("pack") : QStringLiteral("unit"));
}

QStringList described(const QList<receipts::InvoiceItem>& lines)
{
    QStringList out;
    for (const receipts::InvoiceItem& item : lines)
        out << described(item);
    return out;
}

} // namespace

class TestInvoiceDraft : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    DatabaseHelper& db = DatabaseHelper::instance();

private slots:
    void init()
    {
        // emplace() destroys a profile that is still there before it builds the new one.
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup() { _profile.reset(); }

    void linesReadBackAsWritten()
    {
        // The names hold quotes, a backslash and Arabic digits, and one is empty. The prices
        // include 0.1 and 1e-7 over three units, which come back equal only if the text keeps
        // their full precision.
        const QList<receipts::InvoiceItem> lines{
            line(QStringLiteral("o301"), QStringLiteral("Concor 5 \"كونكور\" \\ ٥"), 35, 41.5, 30, true),
            line(QStringLiteral("c12"), QStringLiteral("Own cream"), 2, 0.1, 1, false),
            line(QStringLiteral("d7"), QString(), 1, 1e-7, 3, false)};
        QCOMPARE(described(invoicedraft::linesFrom(invoicedraft::linesJson(lines))), described(lines));
        // No lines give empty bytes and not "[]". Empty bytes are also what saveInvoiceDraft()
        // takes to remove a draft.
        QCOMPARE(invoicedraft::linesJson({}), QByteArray());
    }

    // Unreadable text yields no lines, while a bad line inside a readable array is dropped alone.
    // The good line placed after the bad one shows that reading goes on.
    void textsThatAreNoDraft_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("kept");
        const QString good = QStringLiteral("o1|1|A|2|10|5|2|pack");
        QTest::newRow("empty") << QByteArray() << QStringList();
        QTest::newRow("not JSON") << QByteArray("[{\"key\":") << QStringList();
        QTest::newRow("an object") << QByteArray("{\"key\":\"o1\"}") << QStringList();
        const QByteArray a = "{\"key\":\"o1\",\"id\":1,\"name\":\"A\",\"quantity\":2,\"price\":10,\"unitprice\":5,"
                             "\"units\":2,\"pack\":true}";
        QTest::newRow("a good line") << "[" + a + "]" << QStringList{good};
        QTest::newRow("no key") << QByteArray("[{\"id\":1,\"quantity\":2,\"price\":1,\"unitprice\":1},") + a + "]"
                                << QStringList{good};
        // A line must have a quantity to be kept; zero drops it even though its key and prices are
        // valid.
        QTest::newRow("quantity 0") << QByteArray("[{\"key\":\"o2\",\"quantity\":0,\"price\":1,\"unitprice\":1},") + a +
                                           "]"
                                    << QStringList{good};
        // A price must be a JSON number: the text "1" is not converted, and the line is dropped.
        QTest::newRow("price as text") << QByteArray(
                                              "[{\"key\":\"o2\",\"quantity\":1,\"price\":\"1\",\"unitprice\":1},") +
                                              a + "]"
                                       << QStringList{good};
        // Zero units are raised to 1 and the pack flag is cleared, so the line is kept as sold by
        // the unit. The id is missing in this text and reads as 0.
        QTest::newRow("units 0 count 1, no packs")
            << QByteArray("[{\"key\":\"o3\",\"quantity\":4,\"price\":8,\"unitprice\":8,\"units\":0,\"pack\":true}]")
            << QStringList{QStringLiteral("o3|0|<none>|4|8|8|1|unit")};
        QTest::newRow("not an object among lines") << "[3,\"x\"," + a + "]" << QStringList{good};
    }

    void textsThatAreNoDraft()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, kept);
        QStringList read = described(invoicedraft::linesFrom(json));
        // A missing name reads as empty text.
        for (QString& text : read)
            text.replace(QStringLiteral("||"), QStringLiteral("|<none>|"));
        QCOMPARE(read, kept);
    }

    void storedPerCounterReplacedAndRemoved()
    {
        // A counter without a draft is no error and reads as empty bytes.
        QCOMPARE(await(db.invoiceDraft(QStringLiteral("counter-1"))).value, QByteArray());
        const QByteArray first = invoicedraft::linesJson({line(QStringLiteral("o1"), "A", 1, 10, 1, false)});
        const QByteArray second = invoicedraft::linesJson({line(QStringLiteral("o2"), "B", 60, 41.5, 30, true)});
        QVERIFY(await(db.saveInvoiceDraft(QStringLiteral("counter-1"), first)).ok());
        QVERIFY(await(db.saveInvoiceDraft(QStringLiteral("counter-2"), second)).ok());
        QCOMPARE(await(db.invoiceDraft(QStringLiteral("counter-1"))).value, first);
        // Saving again under the same key replaces the draft and does not add to it.
        QVERIFY(await(db.saveInvoiceDraft(QStringLiteral("counter-1"), second)).ok());
        QCOMPARE(await(db.invoiceDraft(QStringLiteral("counter-1"))).value, second);
        // Saving empty bytes removes the draft of this counter only; the other counter's must
        // still be there.
        QVERIFY(await(db.saveInvoiceDraft(QStringLiteral("counter-1"), {})).ok());
        QCOMPARE(await(db.invoiceDraft(QStringLiteral("counter-1"))).value, QByteArray());
        QCOMPARE(await(db.invoiceDraft(QStringLiteral("counter-2"))).value, second);

        // With the desktop file the draft is a row of its own table; the shared database's
        // counters keep theirs in their own preferences, so the server holds none.
        if (!onSharedDatabase())
            QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM invoice_drafts")), qint64(1));

        // Kept across a restart.
        db.close();
        // The read follows close() directly, so the helper has to open the database again by
        // itself.
        QCOMPARE(await(db.invoiceDraft(QStringLiteral("counter-2"))).value, second);
    }

    void parkedDraftsNewestFirstPerCounter()
    {
        const QByteArray first = invoicedraft::linesJson({line(QStringLiteral("o1"), "A", 1, 10, 1, false)});
        const QByteArray second = invoicedraft::linesJson({line(QStringLiteral("o2"), "B", 30, 41.5, 30, true)});
        // "a_1" read as a LIKE pattern would take in "ab1"'s invoices too.
        QVERIFY(await(db.saveInvoiceDraft(invoicedraft::parkedKey(QStringLiteral("a_1"), 1000), first)).ok());
        // The newer invoice is saved second, so the expected order of 2000 before 1000 cannot come
        // from the order of saving.
        QVERIFY(await(db.saveInvoiceDraft(invoicedraft::parkedKey(QStringLiteral("a_1"), 2000), second)).ok());
        QVERIFY(await(db.saveInvoiceDraft(invoicedraft::parkedKey(QStringLiteral("ab1"), 3000), first)).ok());
        QVERIFY(await(db.saveInvoiceDraft(QStringLiteral("a_1"), first)).ok()); // the page's own draft

        // Gives each parked invoice as its time in milliseconds and the name of its first line,
        // such as "2000:B". first() needs at least one line, which the drafts saved here have.
        const auto listed = [this](const QString& counter) {
            QStringList out;
            for (const invoicedraft::Parked& one : await(db.parkedInvoiceDrafts(counter)).value)
                out << QString::number(invoicedraft::parkedAt(one.key).toMSecsSinceEpoch()) + ":" +
                           invoicedraft::linesFrom(one.lines).first().name;
            return out;
        };
        QCOMPARE(listed(QStringLiteral("a_1")), (QStringList{"2000:B", "1000:A"}));
        QCOMPARE(listed(QStringLiteral("ab1")), QStringList{"3000:A"});
        // "a" begins both other counter names but has nothing parked, so a match on the bare
        // prefix would show up here.
        QCOMPARE(listed(QStringLiteral("a")), QStringList());

        // Resumed: removed by its key, the others stay.
        const QList<invoicedraft::Parked> parked = await(db.parkedInvoiceDrafts(QStringLiteral("a_1"))).value;
        // The list runs from newest to oldest, so last() is the invoice parked at 1000.
        QVERIFY(await(db.saveInvoiceDraft(parked.last().key, {})).ok());
        QCOMPARE(listed(QStringLiteral("a_1")), QStringList{"2000:B"});
        QCOMPARE(await(db.invoiceDraft(QStringLiteral("a_1"))).value, first);
        // A counter's own key carries no parking time, and parkedAt() answers with an invalid date
        // instead of a made-up one.
        QVERIFY(!invoicedraft::parkedAt(QStringLiteral("a_1")).isValid());
    }
};

QTEST_MAIN(TestInvoiceDraft)
#include "tst_invoice_draft.moc"
