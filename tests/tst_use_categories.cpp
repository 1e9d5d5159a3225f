// The built-in categories of the uses guide: their number, order, keys and pictures.
#include "data/use_categories.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTest>

// Holds the list from useCategories() to its fixed contents: ids and order, exact keys and names,
// and a packaged picture for each entry. The tests share no state; each walks the list afresh.
// Sample rows pin down unusual spellings, while the set comparisons cover the list as a whole, so
// adding, removing or renaming a category usually means changing the expected numbers here and the
// picture folder together.
class TestUseCategories : public QObject
{
    Q_OBJECT

private slots:
    void seventyTwoCategoriesNumberedOneToSeventyThreeWithoutThirteen()
    {
        const QList<UseCategory>& all = useCategories();
        QCOMPARE(all.size(), 72);
        QStringList ids;
        for (const UseCategory& c : all)
            ids << c.id;
        QStringList expected;
        // Runs from 1 to 73 and leaves out 13, which gives the 72 ids expected. They are compared
        // as strings and in order, so swapping two categories fails too.
        for (int id = 1; id <= 73; ++id) {
            if (id != 13)
                expected << QString::number(id);
        }
        QCOMPARE(ids, expected);
    }

    void tumoursComeRightAfterAntivirals()
    {
        const QList<UseCategory>& all = useCategories();
        // Stays at -1 if the name is not found. The comparison with 11 then ends the test before
        // the list is indexed.
        qsizetype antiviral = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].arabic_uses == QStringLiteral("مضاد فيروسات"))
                antiviral = i;
        }
        // Index 11 is the twelfth entry, with id 12. As 13 is left out, the entry at index 12
        // carries id 14.
        QCOMPARE(antiviral, 11);
        QCOMPARE(all[antiviral + 1].arabic_uses, QStringLiteral("الاورام"));
        QCOMPARE(all[antiviral + 1].english_uses, QStringLiteral("antineoplastic"));
        QCOMPARE(all[antiviral + 1].id, QStringLiteral("14"));
    }

    // These rows guard spellings that look like slips: cut-off words such as "hypertens", the dot
    // in "colon.", the capital in "vitamin B" and the picture name "anethesia.png". Tidying one of
    // them in the list fails here, so a change has to be made on purpose and in both places.
    void rowsHoldTheirKeysExactlyAsWritten_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("arabic");
        QTest::addColumn<QString>("img");
        QTest::newRow("first") << "1"
                               << "acne"
                               << "حب الشباب"
                               << "acne.png";
        QTest::newRow("word stem") << "9"
                                   << "hypertens"
                                   << "ادوية الضغط"
                                   << "htn.png";
        QTest::newRow("blank inside the key") << "4"
                                              << "tonic for men"
                                              << "مقوي للرجال"
                                              << "tonic.png";
        QTest::newRow("hamza in the name") << "22"
                                           << "delay action"
                                           << "للتأخير للرجال"
                                           << "delay.png";
        QTest::newRow("capital letter kept") << "31"
                                             << "vitamin B"
                                             << "فيتامين بي"
                                             << "vitaminb.png";
        QTest::newRow("latin letter in the name") << "32"
                                                  << "vitamin c"
                                                  << "فيتامين C"
                                                  << "vitaminc.png";
        QTest::newRow("misspelt picture name") << "37"
                                               << "local anesthesia"
                                               << "مخدر موضعي"
                                               << "anethesia.png";
        QTest::newRow("stem") << "48"
                              << "inflamm"
                              << "مضادات الالتهاب"
                              << "inflammatory.png";
        QTest::newRow("trailing dot") << "57"
                                      << "colon."
                                      << "ادوية القولون"
                                      << "colon.png";
        QTest::newRow("long name") << "69"
                                   << "infertility"
                                   << "زيادة الخصوبة وتأخر الانجاب"
                                   << "sperm.png";
        QTest::newRow("long key") << "72"
                                  << "cerebral circulatory inhancer"
                                  << "زيادة التركيز والانتباه"
                                  << "concentration.png";
        QTest::newRow("last") << "73"
                              << "whitening"
                              << "تفتيح البشرة"
                              << "whitening.png";
    }

    void rowsHoldTheirKeysExactlyAsWritten()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, arabic);
        QFETCH(QString, img);
        // The pointer is used after the loop, so useCategories() has to return a list that lives
        // on, not a temporary.
        const UseCategory* found = nullptr;
        for (const UseCategory& c : useCategories()) {
            if (c.id == id)
                found = &c;
        }
        // An unknown id stops the test here, before the null pointer would be read.
        QVERIFY(found);
        QCOMPARE(found->english_uses, key);
        QCOMPARE(found->arabic_uses, arabic);
        QCOMPARE(found->img, img);
    }

    void twoSkinCategoriesShareAPictureButSearchApart()
    {
        // Collected in list order, so the checks below also fix which of the two comes first.
        QList<UseCategory> emollient;
        for (const UseCategory& c : useCategories()) {
            if (c.img == QStringLiteral("emollient.png"))
                emollient << c;
        }
        // The size is checked first because the lines below index both entries.
        QCOMPARE(emollient.size(), 2);
        QCOMPARE(emollient[0].arabic_uses, QStringLiteral("ملطف للجلد"));
        QCOMPARE(emollient[0].english_uses, QStringLiteral("soothing"));
        QCOMPARE(emollient[1].arabic_uses, QStringLiteral("مرطب الجلد"));
        QCOMPARE(emollient[1].english_uses, QStringLiteral("moisturizing"));
    }

    void keysAndNamesAreDistinct()
    {
        // A set drops duplicates, so a size below the number of categories reveals a repeated
        // value.
        QSet<QString> keys, names, pictures;
        for (const UseCategory& c : useCategories()) {
            keys.insert(c.english_uses);
            names.insert(c.arabic_uses);
            pictures.insert(c.img);
        }
        QCOMPARE(keys.size(), 72);
        QCOMPARE(names.size(), 72);
        // One less than 72, because two categories share emollient.png.
        QCOMPARE(pictures.size(), 71);
    }

    void everyPictureIsPackagedAndNothingElse()
    {
        // Gathers each picture name once, to be compared with the folder's contents after the
        // loop.
        QSet<QString> wanted;
        for (const UseCategory& c : useCategories()) {
            wanted.insert(c.img);
            const QString path = QStringLiteral(":/assets/usesimg/") + c.img;
            // The path is given as the message, so a failure names the missing picture.
            QVERIFY2(QFile::exists(path), qPrintable(path));
            const QImage image(path);
            // A file can exist and still not decode; the image is null then.
            QVERIFY2(!image.isNull(), qPrintable(path));
            // Drawn at twice the tile's 120 pixels, so it stays sharp on dense screens.
            QCOMPARE(image.size(), QSize(240, 240));
        }
        const QStringList packaged = QDir(QStringLiteral(":/assets/usesimg")).entryList(QDir::Files);
        // Equality works both ways: a packaged file that no category uses fails just like a
        // missing one. Subfolders are not looked at, since only files are listed.
        QCOMPARE(QSet<QString>(packaged.begin(), packaged.end()), wanted);
    }
};

// Starts no GUI application; reading resources and decoding a QImage work without one.
QTEST_GUILESS_MAIN(TestUseCategories)
#include "tst_use_categories.moc"
