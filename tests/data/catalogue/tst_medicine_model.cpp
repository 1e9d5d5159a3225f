/*
 * Checks how MedicineModel turns a row keyed by column name into typed optional fields and back,
 * and how a record decides which of the two tables it belongs to. Rows are built as maps, read
 * with fromMap and written out with toMap, whose result is an ordered list; asMap makes that list
 * a map again for comparing or for a second reading. The column list below is the reference for
 * both the names and their order. The table tests fill the fields directly instead of going
 * through a row. No database is opened, and the tests share nothing but constants and helpers.
 */
#include "data/catalogue/medicine_model.h"

#include <QtTest>

using namespace vantel;

namespace {

// Order matters twice: columnNames() and the keys of toMap() must match it exactly, and fullRow()
// derives its integers from the positions, so moving an entry changes expected numbers such as
// 1011 for units.
const QStringList kColumns{"id",       "original_id", "name",         "arabic",     "oldprice",     "price",
                           "active",   "img",         "description",  "company",    "dosage_form",  "units",
                           "barcode",  "route",       "pharmacology", "sold_times", "Date_updated", "cosmo",
                           "barcode2", "qrcode",      "uses",         "dose",       "custom",       "shortage"};

// Every column not listed here gets text in fullRow(). A column put in the wrong group makes
// fromMap refuse the whole row, since neither kind is converted to the other.
const QStringList kIntegerColumns{"id", "original_id", "units", "sold_times", "cosmo", "custom", "shortage"};

// A row with a value in every column: integers as SQLite hands them over (qlonglong).
QVariantMap fullRow()
{
    QVariantMap row;
    for (int i = 0; i < kColumns.size(); ++i) {
        const QString& c = kColumns.at(i);
        // Each value tells which column it came from, so two swapped fields show up: custom at
        // position 22 holds 1022, barcode holds "text of barcode".
        row.insert(c, kIntegerColumns.contains(c) ? QVariant::fromValue<qlonglong>(1000 + i)
                                                  : QVariant(QStringLiteral("text of %1").arg(c)));
    }
    return row;
}

// Loses the order and would merge a repeated key, so tests that care about either look at the
// ColumnList itself.
QVariantMap asMap(const ColumnList& list)
{
    QVariantMap m;
    for (const auto& [k, v] : list)
        m.insert(k, v);
    return m;
}

} // namespace

class TestMedicineModel : public QObject
{
    Q_OBJECT
private slots:
    void columnNamesAreTheTableColumnsInOrder() { QCOMPARE(MedicineModel::columnNames(), kColumns); }

    void nullRowGivesAllAbsentAndToMapGives24Nulls()
    {
        // Here every key is present with a null value; keys that are missing altogether are
        // covered by the next test.
        QVariantMap row;
        for (const QString& c : kColumns)
            row.insert(c, QVariant());
        const std::optional<MedicineModel> r = MedicineModel::fromMap(row);
        QVERIFY(r.has_value());
        QVERIFY(!r->id && !r->name && !r->price && !r->units && !r->Date_updated && !r->shortage);

        const ColumnList map = r->toMap();
        // An absent field still yields its column, as a null, so the list has the same length and
        // order whatever is filled in.
        QCOMPARE(map.size(), 24);
        QStringList keys;
        for (const auto& [k, v] : map) {
            keys << k;
            QVERIFY2(v.isNull(), qPrintable(k));
        }
        QCOMPARE(keys, kColumns);
    }

    void missingKeysAreAbsentAndUnknownKeysIgnored()
    {
        QVariantMap row = fullRow();
        row.remove("shortage");
        row.insert("quantity", QVariant(3.5)); // a stock column, not a record field
        row.insert("date_updated", 7);         // wrong capitalisation: not the column
        const std::optional<MedicineModel> r = MedicineModel::fromMap(row);
        QVERIFY(r.has_value());
        QVERIFY(!r->shortage.has_value());
        QCOMPARE(r->custom, OptInt(1022));
        // Map keys are case-sensitive, so the 7 sits beside the real column. Had it been taken,
        // the row would have been refused, as this column accepts text only.
        QCOMPARE(r->Date_updated, OptText("text of Date_updated"));
    }

    void everyFieldTakesItsValueUnchanged()
    {
        const std::optional<MedicineModel> r = MedicineModel::fromMap(fullRow());
        QVERIFY(r.has_value());
        QCOMPARE(asMap(r->toMap()), fullRow());
        QCOMPARE(r->id, OptInt(1000));
        QCOMPARE(r->units, OptInt(1011));
        QCOMPARE(r->barcode, OptText("text of barcode"));
    }

    void emptyTextStaysText()
    {
        // QVariant(QString()) is a valid variant of the string kind, unlike QVariant(), so even a
        // null string counts as a present text. The columns not given here stay absent.
        const std::optional<MedicineModel> r = MedicineModel::fromMap({{"price", QString("")}, {"barcode", QString()}});
        QVERIFY(r.has_value());
        QCOMPARE(r->price, OptText(QString("")));
        QVERIFY(r->barcode.has_value());
    }

    void kindsOfValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("price text") << "price" << QVariant(QString("12")) << true;
        // Numbers are not turned into text for a text column, nor texts, bools or reals into
        // integers, not even a whole real such as 3.0.
        QTest::newRow("price integer") << "price" << QVariant::fromValue<qlonglong>(12) << false;
        QTest::newRow("price real") << "price" << QVariant(12.5) << false;
        QTest::newRow("name bytes") << "name" << QVariant(QByteArray("Panadol")) << false;
        QTest::newRow("Date_updated integer") << "Date_updated" << QVariant(1700000000) << false;
        QTest::newRow("units qlonglong") << "units" << QVariant::fromValue<qlonglong>(3) << true;
        QTest::newRow("units int") << "units" << QVariant(int(3)) << true;
        QTest::newRow("units uint") << "units" << QVariant(uint(3)) << true;
        QTest::newRow("units real") << "units" << QVariant(3.0) << false;
        QTest::newRow("units text") << "units" << QVariant(QString("3")) << false;
        QTest::newRow("units bool") << "units" << QVariant(true) << false;
        // This is 2^53 + 1, which a double cannot hold; a detour through one would give back
        // 9007199254740992.
        QTest::newRow("id big") << "id" << QVariant::fromValue<qlonglong>(Q_INT64_C(9007199254740993)) << true;
        QTest::newRow("shortage text") << "shortage" << QVariant(QString("0")) << false;
    }

    void kindsOfValues()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);

        // All other columns hold acceptable values, so a refusal can only come from the one
        // replaced here.
        QVariantMap row = fullRow();
        row.insert(column, value);
        QString error;
        const std::optional<MedicineModel> r = MedicineModel::fromMap(row, &error);
        QCOMPARE(r.has_value(), accepted);
        // A refusal names the column; an acceptance keeps the value as it came.
        QCOMPARE(error.contains(column), !accepted);
        // Compared as text because the integer type may change on the way: an int 3 and a
        // qlonglong 3 both read "3". After a refusal both sides are empty.
        const QString kept = r ? asMap(r->toMap()).value(column).toString() : QString();
        QCOMPARE(kept, accepted ? value.toString() : QString());
    }

    void roundTripKeepsAllValues()
    {
        MedicineModel a;
        a.id = 5;
        // Zero is a real value and must not come back as absent: it is what makes this record
        // custom below.
        a.original_id = 0;
        a.name = "Panadol";
        a.arabic = "بانادول";
        a.price = "36.5";
        a.units = 24;
        a.sold_times = -1;
        a.Date_updated = "1700000000";
        // The smallest 64-bit integer, written as a subtraction because its positive counterpart
        // does not fit the signed type.
        a.shortage = Q_INT64_C(-9223372036854775807) - 1;

        const std::optional<MedicineModel> b = MedicineModel::fromMap(asMap(a.toMap()));
        QVERIFY(b.has_value());
        QCOMPARE(b->toMap(), a.toMap());
        QVERIFY(b->isCustom());
        QCOMPARE(b->tableOriginalId(), 0);
    }

    void tableChoiceByOriginalId()
    {
        MedicineModel m;
        QVERIFY(!m.isCustom());
        // -1 stands for "no original_id", since 0 already means the custom table.
        QCOMPARE(m.tableOriginalId(), -1);
        m.original_id = 3;
        QVERIFY(!m.isCustom());
        m.custom = 1; // the flag plays no part
        QVERIFY(!m.isCustom());
        m.original_id = 0;
        QVERIFY(m.isCustom());
    }

    // A record read from a table knows it: its source decides, original_id only when it is unknown.
    void sourceDecidesTheTable_data()
    {
        QTest::addColumn<int>("source"); // -1: unknown
        QTest::addColumn<QVariant>("originalId");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<qint64>("tableOriginalId");
        const int druglist = int(CatalogueTable::Druglist);
        const int own = int(CatalogueTable::Custom);
        QTest::newRow("unknown, 0") << -1 << QVariant(0) << true << qint64(0);
        QTest::newRow("unknown, 7") << -1 << QVariant(7) << false << qint64(7);
        QTest::newRow("unknown, none") << -1 << QVariant() << false << qint64(-1);
        QTest::newRow("druglist, 7") << druglist << QVariant(7) << false << qint64(7);
        // The 0 is not passed on, because it would point to the custom table; the druglist source
        // turns it into -1.
        QTest::newRow("druglist, 0 from the price service") << druglist << QVariant(0) << false << qint64(-1);
        QTest::newRow("druglist, none") << druglist << QVariant() << false << qint64(-1);
        QTest::newRow("custom, 0") << own << QVariant(0) << true << qint64(0);
        QTest::newRow("custom, none") << own << QVariant() << true << qint64(0);
        // The reverse case: a custom record answers 0 whatever original_id it carries, so the 7 is
        // dropped.
        QTest::newRow("custom, 7") << own << QVariant(7) << true << qint64(0);
    }

    void sourceDecidesTheTable()
    {
        QFETCH(int, source);
        QFETCH(QVariant, originalId);
        QFETCH(bool, custom);
        QFETCH(qint64, tableOriginalId);
        MedicineModel m;
        if (source >= 0)
            m.source = CatalogueTable(source);
        // An invalid variant must leave the field absent; toLongLong() would make it 0, and the
        // "unknown, none" row would become custom.
        if (originalId.isValid())
            m.original_id = originalId.toLongLong();
        QCOMPARE(m.isCustom(), custom);
        QVERIFY(m.table() == (custom ? CatalogueTable::Custom : CatalogueTable::Druglist));
        QCOMPARE(m.tableOriginalId(), tableOriginalId);
        // The source is no column: the record's columns are the same with or without it.
        MedicineModel plain = m;
        plain.source.reset();
        QCOMPARE(m.toMap(), plain.toMap());
    }
};

QTEST_GUILESS_MAIN(TestMedicineModel)
#include "tst_medicine_model.moc"
