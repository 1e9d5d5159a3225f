// The queue between the download, the parse and the database thread: order, the producers' end,
// the consumer giving up, and a full queue that holds its producer back.
#include "util/blocking_queue.h"

#include <QtTest>
#include <thread>
#include <vector>

using namespace vantel;

using vantel::BlockingQueue;

class TestBlockingQueue : public QObject
{
    Q_OBJECT

private slots:
    // Every item arrives once, in order, also through a queue of one place, and the rest queued
    // at the end is still taken.
    void keepsOrderAcrossThreads_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::newRow("unbounded") << 0;
        QTest::newRow("one place") << 1;
        QTest::newRow("three places") << 3;
    }
    void keepsOrderAcrossThreads()
    {
        QFETCH(int, capacity);
        BlockingQueue<int> queue(capacity > 0 ? size_t(capacity) : BlockingQueue<int>::unbounded);
        constexpr int kItems = 2000;
        std::thread producer([&queue] {
            for (int i = 0; i < kItems; ++i)
                queue.push(i);
            queue.close();
        });
        std::vector<int> taken;
        int item = -1;
        while (queue.pop(&item))
            taken.push_back(item);
        producer.join();
        QCOMPARE(int(taken.size()), kItems);
        for (int i = 0; i < kItems; ++i)
            QCOMPARE(taken[size_t(i)], i);
        QVERIFY(!queue.pop(&item)); // closed stays closed
    }

    void closeRefusesLaterItems()
    {
        BlockingQueue<int> queue;
        QVERIFY(queue.push(1));
        queue.close();
        QVERIFY(!queue.push(2));
        int item = 0;
        QVERIFY(queue.pop(&item));
        QCOMPARE(item, 1);
        QVERIFY(!queue.pop(&item));
    }

    // The consumer gives up: what waits is dropped, later items too, and a pop still waits for
    // the producers' end (the body's reader reads on to the end to judge all of its bytes).
    void cancelDropsButWaitsForTheEnd()
    {
        BlockingQueue<int> queue;
        QVERIFY(queue.push(1));
        queue.cancel();
        QVERIFY(queue.cancelled());
        QVERIFY(!queue.push(2));
        bool popped = true;
        std::thread consumer([&] {
            int item = 0;
            popped = queue.pop(&item);
        });
        queue.close();
        consumer.join();
        QVERIFY(!popped);
    }

    // A producer waiting on a full queue is let go by either end, its item refused.
    void fullQueueReleasesItsProducer_data()
    {
        QTest::addColumn<bool>("byCancel");
        QTest::newRow("consumer cancels") << true;
        QTest::newRow("producers close") << false;
    }
    void fullQueueReleasesItsProducer()
    {
        QFETCH(bool, byCancel);
        BlockingQueue<int> queue(1);
        QVERIFY(queue.push(1));
        bool pushed = true;
        std::thread producer([&] { pushed = queue.push(2); });
        if (byCancel)
            queue.cancel();
        else
            queue.close();
        producer.join();
        QVERIFY(!pushed);
        queue.close();
        int item = 0;
        QCOMPARE(queue.pop(&item), !byCancel); // a close keeps what was queued before it
    }
};

QTEST_GUILESS_MAIN(TestBlockingQueue)
#include "tst_blocking_queue.moc"
