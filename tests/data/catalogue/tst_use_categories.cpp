// The built-in categories of the uses guide: their number, order, keys and pictures.
#include "data/catalogue/use_categories.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTest>
#include <iterator>

using namespace vantel;

// Checks the fixed list returned by useCategories() from several sides: numbering and order, the
// exact texts of a row, which values may repeat, and the pictures in the resources. The tests
// share no state and open no database. A category that is added, renamed or given another picture
// needs changes in several of them, the guide table above all.
class TestUseCategories : public QObject
{
    Q_OBJECT

private slots:
    void seventyTwoCategoriesNumberedOneToSeventyThreeWithoutThirteen()
    {
        const QList<UseCategory>& all = useCategories();
        // 73 numbers with 13 left out make 72. The size is compared first, so a wrong count is
        // reported as such and not as a long difference between two lists.
        QCOMPARE(all.size(), 72);
        QStringList ids;
        for (const UseCategory& c : all)
            ids << c.id;
        // Built in counting order and compared as a list, so a swapped pair fails as well as a gap
        // or a repeated id. The ids are texts, hence the conversion of the number.
        QStringList expected;
        for (int id = 1; id <= 73; ++id) {
            if (id != 13)
                expected << QString::number(id);
        }
        QCOMPARE(ids, expected);
    }

    void tumoursComeRightAfterAntivirals()
    {
        const QList<UseCategory>& all = useCategories();
        // Stays at -1 if the name is not found. The comparison after the loop then ends the test
        // before the value is used as an index.
        qsizetype antiviral = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].arabic_uses == QStringLiteral("مضاد فيروسات"))
                antiviral = i;
        }
        // Positions count from 0, so ids 1 to 12 fill positions 0 to 11. With 13 left out,
        // position 12 holds id 14, which the last check confirms.
        QCOMPARE(antiviral, 11);
        QCOMPARE(all[antiviral + 1].arabic_uses, QStringLiteral("الاورام"));
        QCOMPARE(all[antiviral + 1].english_uses, QStringLiteral("antineoplastic"));
        QCOMPARE(all[antiviral + 1].id, QStringLiteral("14"));
    }

    void everyRowMatchesTheGuideTable()
    {
        // The whole guide, written out once: a typo in any id, key, name or picture shows here.
        // Keys are used exactly as written (stems, trailing dots, capitals, inner blanks).
        const struct
        {
            // UTF-16 literals, so the Arabic names stand in the source as they are read, and
            // QString::fromUtf16 can take them up to their closing zero.
            const char16_t* id;
            const char16_t* key;
            const char16_t* arabic;
            const char16_t* img;
        } guide[] = {
            {u"1", u"acne", u"حب الشباب", u"acne.png"},
            {u"2", u"diarrhea", u"الاسهال", u"diarrhea.png"},
            {u"3", u"analgesic", u"المسكنات", u"analgesic.png"},
            {u"4", u"tonic for men", u"مقوي للرجال", u"tonic.png"},
            {u"5", u"vitamin", u"فيتامينات", u"vitamins.png"},
            {u"6", u"cold", u"ادوية البرد", u"cold.png"},
            {u"7", u"laxative", u"الملينات", u"laxative.png"},
            {u"8", u"cough", u"ادوية الكحة", u"cough.png"},
            {u"9", u"hypertens", u"ادوية الضغط", u"htn.png"},
            {u"10", u"antibiotic", u"مضاد حيوي", u"antibiotic.png"},
            {u"11", u"antifungal", u"مضاد فطريات", u"antifungal.png"},
            {u"12", u"antiviral", u"مضاد فيروسات", u"antiviral.png"},
            {u"14", u"antineoplastic", u"الاورام", u"tumor.png"},
            {u"15", u"soothing", u"ملطف للجلد", u"emollient.png"},
            {u"16", u"psychiatric", u"امراض نفسية", u"psycho.png"},
            {u"17", u"antacid", u"الحموضة", u"acidity.png"},
            {u"18", u"psoriasis", u"علاج الصدفية", u"psoriasis.png"},
            {u"19", u"hyperlipidemic", u"الكوليسترول", u"cholesterol.png"},
            {u"20", u"bronchodilator", u"موسع الشعب", u"bronchodilator.png"},
            {u"21", u"anti-diabetic", u"ادوية السكر", u"diabetes.png"},
            {u"22", u"delay action", u"للتأخير للرجال", u"delay.png"},
            {u"23", u"vaccine", u"أمصال وتطعيمات", u"vaccine.png"},
            {u"24", u"mucolytic", u"مذيبات البلغم", u"mucus.png"},
            {u"25", u"antipyretic", u"ادوية السخونة", u"antipyretic.png"},
            {u"26", u"penicillins", u"مضادات حيوية", u"penicillin.png"},
            {u"27", u"sweetner", u"سكر صناعي", u"sugar.png"},
            {u"28", u"contraceptive", u"موانع الحمل", u"contraceptive.png"},
            {u"29", u"edema", u"مضادات التورم", u"edema.png"},
            {u"30", u"migraine", u"الصداع النصفي", u"migraine.png"},
            {u"31", u"vitamin B", u"فيتامين بي", u"vitaminb.png"},
            {u"32", u"vitamin c", u"فيتامين C", u"vitaminc.png"},
            {u"33", u"folic acid", u"حمض الفوليك", u"folic.png"},
            {u"34", u"iron", u"ادوية الحديد والانيميا", u"iron.png"},
            {u"35", u"calcium supplement", u"الكالسيوم للعظام", u"calcium.png"},
            {u"36", u"vitamin d", u"فيتامين D", u"vitamind.png"},
            {u"37", u"local anesthesia", u"مخدر موضعي", u"anethesia.png"},
            {u"38", u"immunity", u"مقويات المناعة", u"immunity.png"},
            {u"39", u"rheumatic", u"الروماتيزم", u"rheumatic.png"},
            {u"40", u"gout", u"النقرس", u"gout.png"},
            {u"41", u"histamin", u"مضادات الحساسية", u"allergy.png"},
            {u"42", u"epileptic", u"مهدئات", u"calm.png"},
            {u"43", u"antiprotozoal", u"مضاد طفيليات", u"parasite.png"},
            {u"44", u"oxidant", u"مضادات اكسدة", u"oxidant.png"},
            {u"45", u"coagulant", u"مضاد جلطات", u"clot.png"},
            {u"46", u"zinc", u"الزنك", u"zinc.png"},
            {u"47", u"asthma", u"ادوية الازمة", u"asthma.png"},
            {u"48", u"inflamm", u"مضادات الالتهاب", u"inflammatory.png"},
            {u"49", u"aspirin", u"الاسبرين", u"aspirin.png"},
            {u"50", u"depressant", u"مضادات الاكتئاب", u"depression.png"},
            {u"51", u"massage", u"مساج العظام والعضلات", u"massage.png"},
            {u"52", u"muscle", u"ادوية العضلات", u"muscle.png"},
            {u"53", u"cerebral", u"ادوية المخ", u"brain.png"},
            {u"54", u"diuretic", u"مدر البول", u"diuretic.png"},
            {u"55", u"peptic", u"قرحة المعدة", u"ulcer.png"},
            {u"56", u"hypotens", u"انخفاض ضغط الدم", u"hypotension.png"},
            {u"57", u"colon.", u"ادوية القولون", u"colon.png"},
            {u"58", u"flatulen", u"الانتفاخ والغازات", u"gases.png"},
            {u"59", u"spasm", u"المغص والتقلصات", u"spasm.png"},
            {u"60", u"vomit", u"القيء والترجيع", u"vomit.png"},
            {u"61", u"nausea", u"ادوية الغثيان", u"nausea.png"},
            {u"62", u"antiseptic", u"المطهرات", u"desinfectant.png"},
            {u"63", u"prostate", u"ادوية البروستاتا", u"prostate.png"},
            {u"64", u"healing", u"تسريع الالتئام", u"healing.png"},
            {u"65", u"moisturizing", u"مرطب الجلد", u"emollient.png"},
            {u"66", u"appetizer", u"فاتح الشهية", u"appetizer.png"},
            {u"67", u"digestive", u"عسر الهضم", u"digestion.png"},
            {u"68", u"anthelmintic", u"للديدان", u"worms.png"},
            {u"69", u"infertility", u"زيادة الخصوبة وتأخر الانجاب", u"sperm.png"},
            {u"70", u"dandruff", u"مضاد للقشرة", u"dandruff.png"},
            {u"71", u"scar therapy", u"اخفاء الندبات", u"scar.png"},
            {u"72", u"cerebral circulatory inhancer", u"زيادة التركيز والانتباه", u"concentration.png"},
            {u"73", u"whitening", u"تفتيح البشرة", u"whitening.png"},
        };
        const QList<UseCategory>& all = useCategories();
        // Must come before the loop: guide is a plain array without bounds checks, and the loop
        // runs to the size of the other list. A longer list would read past its end.
        QCOMPARE(all.size(), qsizetype(std::size(guide)));
        for (qsizetype i = 0; i < all.size(); ++i) {
            // The rows are matched by position, not looked up by id, so a category in the wrong
            // place fails even if its texts are right. The struct has no name, which is why auto
            // is needed here.
            const auto& want = guide[i];
            const UseCategory& got = all[i];
            // One text per row, so a failure names the row and the field that differs.
            const QString row = QStringLiteral("row %1: ").arg(i + 1);
            // The same prefix goes on both sides, so it does not affect the result but appears in
            // the message. For i = 12 both texts read "row 13: 14", where 13 is the position and
            // 14 the id.
            QCOMPARE(row + got.id, row + QString::fromUtf16(want.id));
            QCOMPARE(row + got.english_uses, row + QString::fromUtf16(want.key));
            QCOMPARE(row + got.arabic_uses, row + QString::fromUtf16(want.arabic));
            QCOMPARE(row + got.img, row + QString::fromUtf16(want.img));
        }
    }

    void twoSkinCategoriesShareAPictureButSearchApart()
    {
        // Collected in list order, so the row with id 15 comes before the one with id 65, and the
        // indexes below rely on that.
        QList<UseCategory> emollient;
        for (const UseCategory& c : useCategories()) {
            if (c.img == QStringLiteral("emollient.png"))
                emollient << c;
        }
        // Guards the two indexes below, and fails too when a third category takes the same
        // picture.
        QCOMPARE(emollient.size(), 2);
        QCOMPARE(emollient[0].arabic_uses, QStringLiteral("ملطف للجلد"));
        QCOMPARE(emollient[0].english_uses, QStringLiteral("soothing"));
        QCOMPARE(emollient[1].arabic_uses, QStringLiteral("مرطب الجلد"));
        QCOMPARE(emollient[1].english_uses, QStringLiteral("moisturizing"));
    }

    void keysAndNamesAreDistinct()
    {
        // A set keeps equal texts once, so a size below the number of rows means a repeat.
        // Capitals and blanks count: "vitamin", "vitamin B" and "vitamin c" are three different
        // keys.
        QSet<QString> keys, names, pictures;
        for (const UseCategory& c : useCategories()) {
            keys.insert(c.english_uses);
            names.insert(c.arabic_uses);
            pictures.insert(c.img);
        }
        QCOMPARE(keys.size(), 72);
        QCOMPARE(names.size(), 72);
        // One less than the 72 rows, because emollient.png serves two of them. Another shared
        // picture, or a picture of its own for one of those two, changes this number.
        QCOMPARE(pictures.size(), 71);
    }

    void everyPictureIsPackagedAndNothingElse()
    {
        QSet<QString> wanted;
        for (const UseCategory& c : useCategories()) {
            wanted.insert(c.img);
            // The ":/" prefix reads from the resources built into the program, so the test checks
            // what is packaged and not a folder on the disk.
            const QString path = QStringLiteral(":/assets/usesimg/") + c.img;
            // Asked before the image is loaded, to tell a picture that is not packaged from one
            // that is there but cannot be decoded; QImage is null in both cases.
            QVERIFY2(QFile::exists(path), qPrintable(path));
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            // Drawn at twice the tile's 120 pixels, so it stays sharp on dense screens.
            QCOMPARE(image.size(), QSize(240, 240));
        }
        // Lists the files of this one folder, without going into subfolders.
        const QStringList packaged = QDir(QStringLiteral(":/assets/usesimg")).entryList(QDir::Files);
        // Compared as sets, since the order of the files does not matter and emollient.png is
        // wanted twice but packaged once. Equality works in both directions: a leftover picture
        // without a category fails here, which the loop above could not notice.
        QCOMPARE(QSet<QString>(packaged.begin(), packaged.end()), wanted);
    }
};

// No window is opened, and QImage loads without a GUI application, so the plain core application
// is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestUseCategories)
#include "tst_use_categories.moc"
