// The card lists' shared model: the paging talk with the fetcher (one request at a time, a
// dropped or failed answer, an empty page, a new answer meanwhile), and cards built once per
// record only when a row is asked for, dropped with the records they came from.
#include "ui/cards/card_list_model.h"

#include <QtTest>

using namespace vantel;

namespace {

// A card that counts how often one is built.
struct CountedCard
{
    QString name;
    static inline int built = 0;

    static CountedCard from(const MedicineModel& record)
    {
        ++built;
        return {record.name.value_or(QString())};
    }
    QString text() const { return QStringLiteral("card ") + name; }
    QList<CardRun> layout(const QRectF&) const { return {}; }
    static int height() { return 10; }
};

// Records named r<first>, r<first + 1>, ...: a page of the answer from `first` on.
QList<MedicineModel> page(int first, int count)
{
    QList<MedicineModel> records;
    for (int i = first; i < first + count; ++i) {
        MedicineModel m;
        m.name = QStringLiteral("r%1").arg(i);
        records.append(m);
    }
    return records;
}

QStringList names(const QList<MedicineModel>& records)
{
    QStringList out;
    for (const MedicineModel& m : records)
        out.append(m.name.value_or(QString()));
    return out;
}

} // namespace

Q_DECLARE_METATYPE(CountedCard)

class TestPagedRecordModel : public QObject
{
    Q_OBJECT
private slots:
    void paging_data()
    {
        // `steps`, in order: "fetch" (the view asks for more), "answer N" (the fetcher's answer
        // brings N records), "drop" (its answer no longer fits), "stop" (its answer failed),
        // "reset N T" (a new answer: N records of T).
        QTest::addColumn<int>("loaded");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("withFetcher");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<qint64>>("asked"); // the offsets the fetcher was asked for
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("finalTotal");
        QTest::addColumn<bool>("canFetch");
        using L = QList<qint64>;
        const QStringList fetch{"fetch"};

        QTest::newRow("total unknown: the records are all")
            << 3 << qint64(-1) << true << fetch << L{} << 3 << qint64(3) << false;
        QTest::newRow("total below the records: the records count")
            << 5 << qint64(2) << true << fetch << L{} << 5 << qint64(5) << false;
        QTest::newRow("no fetcher: never asks") << 2 << qint64(6) << false << fetch << L{} << 2 << qint64(6) << false;
        QTest::newRow("total known: pages until it")
            << 2 << qint64(5) << true << QStringList{"fetch", "answer 2", "fetch", "answer 1", "fetch"} << L{2, 4} << 5
            << qint64(5) << false;
        QTest::newRow("one request at a time")
            << 2 << qint64(6) << true << QStringList{"fetch", "fetch", "fetch"} << L{2} << 2 << qint64(6) << false;
        QTest::newRow("an answer lets the next be asked")
            << 2 << qint64(6) << true << QStringList{"fetch", "answer 2"} << L{2} << 4 << qint64(6) << true;
        QTest::newRow("fetch dropped: asked again from the same row")
            << 2 << qint64(6) << true << QStringList{"fetch", "drop", "fetch"} << L{2, 2} << 2 << qint64(6) << false;
        QTest::newRow("fetch dropped: may ask")
            << 2 << qint64(6) << true << QStringList{"fetch", "drop"} << L{2} << 2 << qint64(6) << true;
        QTest::newRow("stop fetching: the rows loaded are the answer")
            << 2 << qint64(6) << true << QStringList{"fetch", "stop", "fetch"} << L{2} << 2 << qint64(2) << false;
        QTest::newRow("empty answer: the rows loaded are the answer")
            << 2 << qint64(6) << true << QStringList{"fetch", "answer 0", "fetch"} << L{2} << 2 << qint64(2) << false;
        QTest::newRow("a new answer ends the pending request")
            << 2 << qint64(6) << true << QStringList{"fetch", "reset 1 4", "fetch"} << L{2, 1} << 1 << qint64(4)
            << false;
        QTest::newRow("a new answer after a stop pages again")
            << 2 << qint64(6) << true << QStringList{"fetch", "stop", "reset 2 3", "fetch", "answer 1"} << L{2, 2} << 3
            << qint64(3) << false;
    }

    void paging()
    {
        QFETCH(int, loaded);
        QFETCH(qint64, total);
        QFETCH(bool, withFetcher);
        QFETCH(QStringList, steps);

        CardListModel<CountedCard> model;
        QList<qint64> asked;
        if (withFetcher)
            model.setFetcher([&](qint64 offset) { asked.append(offset); });
        model.setRecords(page(0, loaded), total);
        for (const QString& step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == "fetch")
                model.fetchMore({});
            else if (words[0] == "answer")
                model.appendRecords(page(model.rowCount(), words[1].toInt()));
            else if (words[0] == "drop")
                model.fetchDropped();
            else if (words[0] == "stop")
                model.stopFetching();
            else if (words[0] == "reset")
                model.setRecords(page(0, words[1].toInt()), words[2].toInt());
            else
                QFAIL(qPrintable("unknown step " + step));
        }

        QTEST(asked, "asked");
        QTEST(model.rowCount(), "rows");
        QTEST(model.total(), "finalTotal");
        QTEST(model.canFetchMore({}), "canFetch");
        QCOMPARE(names(model.records()), names(page(0, model.rowCount())));
        // A child index never pages.
        QVERIFY(!model.canFetchMore(model.index(0, 0)));
    }

    void rowsGoInBeforeTheNextRequest()
    {
        // A view asks for more as soon as it hears of new rows: still inside the answer, so it
        // must wait, and the request it makes afterwards is the only one open.
        CardListModel<CountedCard> model;
        QList<qint64> asked;
        model.setFetcher([&](qint64 offset) { asked.append(offset); });
        model.setRecords(page(0, 2), 10);
        connect(&model, &QAbstractItemModel::rowsInserted, &model, [&] { model.fetchMore({}); });
        model.fetchMore({});
        model.appendRecords(page(2, 2));
        QCOMPARE(asked, (QList<qint64>{2}));
        model.fetchMore({});
        model.fetchMore({});
        QCOMPARE(asked, (QList<qint64>{2, 4}));
    }

    void cardsAreBuiltOncePerRecordWhenAskedFor()
    {
        CountedCard::built = 0;
        CardListModel<CountedCard> model;
        model.setRecords(page(0, 100), 200);
        QCOMPARE(CountedCard::built, 0);

        const QModelIndex row5 = model.index(5, 0);
        QCOMPARE(row5.data().toString(), QStringLiteral("card r5"));
        QCOMPARE(row5.data(Qt::AccessibleTextRole).toString(), QStringLiteral("card r5"));
        QCOMPARE(row5.data(PagedRecordModel::CardRole).value<CountedCard>().name, QStringLiteral("r5"));
        QCOMPARE(model.card(5).name, QStringLiteral("r5"));
        QCOMPARE(CountedCard::built, 1);
        // The record itself, and no tool tip unless the list wants one.
        QCOMPARE(row5.data(PagedRecordModel::RecordRole).value<MedicineModel>().name, QStringLiteral("r5"));
        QVERIFY(!row5.data(Qt::ToolTipRole).isValid());
        model.setTextAsToolTip(true);
        QCOMPARE(row5.data(Qt::ToolTipRole).toString(), QStringLiteral("card r5"));
        QCOMPARE(CountedCard::built, 1);

        // An appended row gets its card when asked for.
        model.appendRecords(page(100, 3));
        QCOMPARE(model.index(102, 0).data().toString(), QStringLiteral("card r102"));
        QCOMPARE(CountedCard::built, 2);

        // A new answer: the cards of the old one go with it.
        QList<MedicineModel> other = page(0, 10);
        other[5].name = QStringLiteral("other");
        model.setRecords(other);
        QCOMPARE(model.index(5, 0).data().toString(), QStringLiteral("card other"));
        QCOMPARE(CountedCard::built, 3);
        QVERIFY(!model.index(10, 0).data().isValid());
    }
};

QTEST_GUILESS_MAIN(TestPagedRecordModel)
#include "tst_paged_record_model.moc"
