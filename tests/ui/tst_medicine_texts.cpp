// The one place that turns a medicine record into the texts cards and rows show: capitalised
// names, prices with their fixed places, unit prices, old prices and the update date.
#include "ui/text/medicine_texts.h"

#include <QtTest>

using namespace vantel;

// Feeds hand-made records to MedicineTexts::from() and compares the strings that come out, along
// with those of capitalizeFirst(). The texts() test flattens the result into one list, so a data
// row can state the whole outcome, including the odd cases of empty, unreadable or missing values.
// composedLines() covers the two methods that join several of these strings. The time zone is
// fixed once before the tests, because the date text depends on it.
class TestMedicineTexts : public QObject
{
    Q_OBJECT
private slots:
    // The sample time 1700000000 is 22:13:20 on 14 November 2023 in UTC. In a zone two hours ahead
    // it would already be the 15th, and the expected date would fail.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void capitalizeFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("lower") << QStringLiteral("panadol extra") << QStringLiteral("Panadol extra");
        QTest::newRow("rest unchanged") << QStringLiteral("pANADOL") << QStringLiteral("PANADOL");
        QTest::newRow("already capital") << QStringLiteral("Brufen") << QStringLiteral("Brufen");
        QTest::newRow("one letter") << QStringLiteral("x") << QStringLiteral("X");
        QTest::newRow("accented") << QStringLiteral("éclair") << QStringLiteral("Éclair");
        QTest::newRow("Arabic unchanged") << QStringLiteral("بانادول") << QStringLiteral("بانادول");
        QTest::newRow("digit first") << QStringLiteral("1st aid") << QStringLiteral("1st aid");
        QTest::newRow("blank first") << QStringLiteral(" pan") << QStringLiteral(" pan");
        // Full upper case: one letter may become two.
        QTest::newRow("sharp s grows") << QStringLiteral("ßa") << QStringLiteral("SSa");
        // The first letter is a single ligature character whose upper case is the two letters F
        // and I; the x after it stays small.
        QTest::newRow("ligature grows") << QStringLiteral("ﬁx") << QStringLiteral("FIx");
        // A letter outside the first plane is two UTF-16 units and still one letter.
        QTest::newRow("surrogate pair") << QStringLiteral("𐐨x") << QStringLiteral("𐐀x");
        QTest::newRow("surrogate pair alone") << QStringLiteral("𐐨") << QStringLiteral("𐐀");
        // A high surrogate with no partner is not a whole letter, so the text must come back
        // unchanged.
        QTest::newRow("lone high surrogate kept")
            << (QString(QChar(0xD801)) + QStringLiteral("a")) << (QString(QChar(0xD801)) + QStringLiteral("a"));
        // Only the first code point: a combining accent after it stays as it is.
        QTest::newRow("combining mark") << QStringLiteral("e\u0301clair") << QStringLiteral("E\u0301clair");
    }

    void capitalizeFirst()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::capitalizeFirst(text), expected);
    }

    void texts_data()
    {
        QTest::addColumn<MedicineModel>("record");
        // Compared by position with the list built in texts(), so a new field must be added at the
        // same place in both and in each row below.
        QTest::addColumn<QStringList>("expected"); // the fields of MedicineTexts in declaration order

        MedicineModel full;
        full.name = QStringLiteral("panadol extra");
        full.sold_times = 12;
        full.arabic = QStringLiteral("بانادول اكسترا");
        full.active = QStringLiteral("paracetamol+caffeine");
        full.company = QStringLiteral("gsk egypt");
        full.units = 3;
        full.price = QStringLiteral("30");
        full.oldprice = QStringLiteral("27.5");
        full.Date_updated = QStringLiteral("1700000000");
        full.barcode = QStringLiteral("6221");
        // The price 30 appears in several forms: 10.00 for one of 3 units, 30.0 L.E. with one
        // decimal place, the stored 30 as it stands, and 30 L.E without the final dot.
        QTest::newRow("every field") << full
                                     << QStringList{"panadol extra",
                                                    "Panadol extra",
                                                    "12",
                                                    "بانادول اكسترا",
                                                    "paracetamol+caffeine",
                                                    "gsk egypt",
                                                    "3",
                                                    "10.00",
                                                    "30.0 L.E.",
                                                    "27.5 L.E.",
                                                    "30",
                                                    "27.5",
                                                    "30 L.E",
                                                    "14/11/2023",
                                                    "6221"};

        // A record with nothing set counts as 1 unit and 0 sold. Its price was never set, so the
        // listed price is empty, unlike the last row, where a price that is set but empty still
        // gets the currency.
        QTest::newRow("nothing") << MedicineModel() << QStringList{"",         "", "0", "", "", "", "1", "0.00",
                                                                   "0.0 L.E.", "", "",  "", "", "", ""};

        MedicineModel halves;
        // 0.125 is exact in binary, so it lies right between 0.12 and 0.13 and shows that halves
        // go up. With one decimal place it becomes 0.1.
        halves.price = QStringLiteral("0.125");
        // The units text still says 0, but the price is divided by 1, which avoids a division by
        // zero.
        halves.units = 0;
        halves.oldprice = QString();
        // A date that cannot be read as a number gives an empty text, not an error.
        halves.Date_updated = QStringLiteral("yesterday");
        QTest::newRow("exact halves up, units 0 divide by 1, empty old price, unreadable date")
            << halves
            << QStringList{"", "", "0", "", "", "", "0", "0.13", "0.1 L.E.", "", "0.125", "", "0.125 L.E", "", ""};

        MedicineModel words;
        // Counts as 0 in the calculated prices, while the stored and listed texts keep the
        // original wording.
        words.price = QStringLiteral("n/a");
        // The unit price must come out as 0.00 without a minus sign, even with negative units.
        words.units = -4;
        QTest::newRow("price not a number, negative units")
            << words
            << QStringList{"", "", "0", "", "", "", "-4", "0.00", "0.0 L.E.", "", "n/a", "", "n/a L.E", "", ""};

        MedicineModel emptyPrice;
        emptyPrice.price = QString();
        emptyPrice.units = 4;
        QTest::newRow("empty price is still listed")
            << emptyPrice << QStringList{"", "", "0", "", "", "", "4", "0.00", "0.0 L.E.", "", "", "", " L.E", "", ""};
    }

    void texts()
    {
        QFETCH(MedicineModel, record);
        QFETCH(QStringList, expected);
        const MedicineTexts t = MedicineTexts::from(record);
        // The order must match the expected lists; QCOMPARE reports the index of the first
        // difference, which leads back to the field.
        const QStringList actual{t.name,        t.displayName,    t.soldTimes,   t.arabic, t.active,
                                 t.company,     t.units,          t.unitPrice,   t.price,  t.oldPrice,
                                 t.storedPrice, t.storedOldPrice, t.listedPrice, t.date,   t.barcode};
        QCOMPARE(actual, expected);
    }

    void composedLines_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("company in capitals") << QStringLiteral("gsk egypt") << QStringLiteral(" (GSK EGYPT)");
        QTest::newRow("sharp s in capitals") << QStringLiteral("weiß") << QStringLiteral(" (WEISS)");
        // Without a company the suffix is empty altogether, with no blank and no empty brackets.
        QTest::newRow("no company") << QString() << QString();
    }

    void composedLines()
    {
        QFETCH(QString, company);
        QFETCH(QString, suffix);
        MedicineModel m;
        m.company = company;
        m.price = QStringLiteral("25");
        m.units = 2;
        const MedicineTexts t = MedicineTexts::from(m);
        QCOMPARE(t.companySuffix(), suffix);
        // 25 divided by 2 units gives 12.50, so the line carries the unit price with two places
        // and not the full price.
        QCOMPARE(t.unitsLine(), QStringLiteral("2 units * u. price: 12.50 L.E."));
    }
};

QTEST_MAIN(TestMedicineTexts)
#include "tst_medicine_texts.moc"
