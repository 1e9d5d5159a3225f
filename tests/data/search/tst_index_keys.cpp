// The first bytes the catalogue index keeps of a name: the folded key made from the text's first
// code points is the key of the whole folded text, whatever folding drops or changes on the way.
#include "data/search/catalogue_index_keys.h"
#include "util/text/arabic_fold.h"

#include <QtTest>

using namespace vantel;

// Checks the eight-byte keys that stand in for catalogue names in two table-driven tests. One
// compares a key folded straight from raw UTF-8 with the key of text folded in full; the other
// takes a typed prefix through its pattern, the stored name's key and the whole-name comparison.
// Qt Test runs each test once per row of its matching _data method, and the rows share no state.
class TestIndexKeys : public QObject
{
    Q_OBJECT

private slots:
    void foldedKeyIsTheKeyOfTheFoldedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain latin") << "Amoxicillin 500mg";
        QTest::newRow("short") << "Ab";
        QTest::newRow("empty") << "";
        QTest::newRow("hamza seats") << "أموكسيل إبر آمن";
        QTest::newRow("taa marbuta and alef maqsura") << "ةىةىةى";
        // Each letter and each mark takes two bytes, so the first eight raw bytes hold just two
        // letters; with the marks dropped, filling the key takes four letters, read from beyond
        // byte eight.
        QTest::newRow("tashkeel dropped before the eighth byte") << "بَاَنَاَدَوَلَ";
        QTest::newRow("tatweel first") << "ـــبانادول";
        // Folding leaves nothing here, so the key has to equal that of an empty text.
        QTest::newRow("only dropped marks") << "ًٌٍَُِّْ";
        QTest::newRow("arabic-indic digits") << "١٢٣٤٥٦٧٨٩";
        QTest::newRow("letters beyond A–Z") << "ÉCLAIR Ωmega";
        QTest::newRow("lam-alef ligature") << "ﻻمبي";
        QTest::newRow("four-byte code points") << "𝐀𝐁𝐂 x";
        QTest::newRow("a code point cut by the eighth byte") << "abcdeféé";
    }
    void foldedKeyIsTheKeyOfTheFoldedText()
    {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(catalogue::foldedKeyOf(utf8), catalogue::keyOf(arabicfold::foldText(text).toUtf8()));
    }

    // A typed text matches a key on the bytes it has; past 8 bytes a key equal to its head is a
    // candidate only, and the whole name decides.
    void patternsMatchKeys_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("keyMatches");
        QTest::addColumn<bool>("wholeMatches");
        QTest::newRow("prefix, other case") << "Panadol"
                                            << "pAN" << true << true << true;
        QTest::newRow("not a prefix") << "Panadol"
                                      << "pab" << true << false << false;
        // The mask covers four bytes but the name supplies three, so the missing fourth must not
        // pass for a match.
        QTest::newRow("typed longer than stored") << "Pan"
                                                  << "Pana" << true << false << false;
        QTest::newRow("eight bytes exactly") << "Amoxicillin"
                                             << "AMOXICIL" << true << true << true;
        QTest::newRow("longer, a candidate that holds") << "Amoxicillin"
                                                        << "amoxicilli" << false << true << true;
        // Both begin with the eight bytes "amoxicil", so the keys agree; the ninth byte, x against
        // l, is seen only in the whole name.
        QTest::newRow("longer, a candidate that fails") << "Amoxicillin"
                                                        << "amoxicilx" << false << true << false;
        QTest::newRow("longer, head differs") << "Amoxicillin"
                                              << "amoxicxll" << false << false << false;
        QTest::newRow("arabic, bytes exactly") << "بانادول"
                                               << "بان" << true << true << true;
        // É and é share their first UTF-8 byte and differ in the second (C3 89, C3 A9), so without
        // case folding the prefix fails.
        QTest::newRow("beyond A–Z keeps its case") << "Éclair"
                                                   << "éc" << true << false << false;
    }
    void patternsMatchKeys()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, exact);
        QFETCH(bool, keyMatches);
        QFETCH(bool, wholeMatches);
        const catalogue::KeyPattern p = catalogue::KeyPattern::of(typed.toUtf8());
        QCOMPARE(!p.longer, exact);
        const quint64 key = catalogue::keyOf(stored.toUtf8());
        // A longer pattern fills all eight bytes and needs an equal key; a shorter one masks off
        // the name's bytes past its own length first.
        QCOMPARE(p.longer ? key == p.head : (key & p.mask) == p.head, keyMatches);
        // Checked even where the key said no: a key may admit a name that fails here, but no row
        // lets it reject one that matches.
        QCOMPARE(catalogue::likePrefixBytes(stored.toUtf8(), p.bytes), wholeMatches);
    }
};

QTEST_GUILESS_MAIN(TestIndexKeys)
#include "tst_index_keys.moc"
