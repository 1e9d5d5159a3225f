// The shipped catalogue import: its messages, the conversion of every kind of field, the
// all-or-nothing batch, the guard against filling twice and the shipped file itself.
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "kit/core/faulty_vfs.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"

#include <QFile>
#include <QSet>
#include <QtTest>
#include <atomic>
#include <optional>
#include <sqlite3.h>

using namespace vantel;

namespace {

const QString kFullPrefix = QStringLiteral("قاعدة البيانات ممتلئة بـ ");
const QString kFullSuffix = QStringLiteral(" صنف بالفعل.");
const QString kEmptyFile = QStringLiteral("ملف الـ CSV فارغ تماماً!");
const QString kDonePrefix = QStringLiteral("تم استيراد ");
const QString kDoneSuffix = QStringLiteral(" صنف بنجاح.");
const QString kErrorPrefix = QStringLiteral("خطأ أثناء الاستيراد: ");

const QString kNothingImported =
    kErrorPrefix + QStringLiteral("لا يحوي ملف الأصناف أي صنف يمكن استيراده (صفوف من ثلاثة حقول على الأقل بعد سطر "
                                  "العناوين، تنتهي أسطرها بـ CR LF).");

// Armed by a test: the commit hook lets the commit through, and the next opening of the file,
// which is the reopening after the commit, fails as a file that cannot be opened does.
std::atomic<bool> g_failTheReopening{false};

int failTheReopeningAfterCommit(void*)
{
    if (g_failTheReopening.exchange(false))
        FaultyVfs::failNth(DatabaseHelper::databasePath(), FaultyVfs::Op::Open, 1);
    return 0;
}

QString full(qint64 n) { return kFullPrefix + QString::number(n) + kFullSuffix; }
QString done(qint64 n) { return kDonePrefix + QString::number(n) + kDoneSuffix; }

const QByteArray kHeader =
    "original_id,name,arabic,oldprice,price,active,img,description,company,dosage_form,units,barcode,route,"
    "pharmacology,sold_times,Date_updated,cosmo,barcode2,qrcode,uses,dose,custom,shortage\r\n";

// The 72 search keys of the uses guide, exactly as the guide passes them.
const char* const kUseKeys[] = {
    "acne",
    "diarrhea",
    "analgesic",
    "tonic for men",
    "vitamin",
    "cold",
    "laxative",
    "cough",
    "hypertens",
    "antibiotic",
    "antifungal",
    "antiviral",
    "antineoplastic",
    "soothing",
    "psychiatric",
    "antacid",
    "psoriasis",
    "hyperlipidemic",
    "bronchodilator",
    "anti-diabetic",
    "delay action",
    "vaccine",
    "mucolytic",
    "antipyretic",
    "penicillins",
    "sweetner",
    "contraceptive",
    "edema",
    "migraine",
    "vitamin B",
    "vitamin c",
    "folic acid",
    "iron",
    "calcium supplement",
    "vitamin d",
    "local anesthesia",
    "immunity",
    "rheumatic",
    "gout",
    "histamin",
    "epileptic",
    "antiprotozoal",
    "oxidant",
    "coagulant",
    "zinc",
    "asthma",
    "inflamm",
    "aspirin",
    "depressant",
    "massage",
    "muscle",
    "cerebral",
    "diuretic",
    "peptic",
    "hypotens",
    "colon.",
    "flatulen",
    "spasm",
    "vomit",
    "nausea",
    "antiseptic",
    "prostate",
    "healing",
    "moisturizing",
    "appetizer",
    "digestive",
    "anthelmintic",
    "infertility",
    "dandruff",
    "scar therapy",
    "cerebral circulatory inhancer",
    "whitening",
};

qint64 druglistCount() { return testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist")); }

DbResult<QString> importNow() { return DatabaseHelper::instance().importCsvData().result(); }

// The import builds druglist's speed indexes after the rows: they must be there either way.
QStringList druglistIndexes()
{
    QStringList names;
    for (const QVariantMap& row :
         testdb::query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'druglist' "
                                      "AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

const QStringList kDruglistIndexes{"idx_active", "idx_barcode", "idx_barcode2", "idx_listing_order", "idx_name"};

} // namespace

class TestCsvImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fullCatalogueIsLeftAlone();
    void outcomes_data();
    void outcomes();
    void fieldsBecomeColumns();
    void shortRowsAndEmptyLinesAreSkipped();
    void committedImportWhoseReopeningFailsIsASuccess();
    void failedInsertChangesNothing();
    void twoImportsAtOnceFillOnce();
    void secondImportAfterSuccessIsRefused();
    void shippedCatalogueCoversEveryUse();

private:
    QString writeFile(const QByteArray& bytes);
    std::optional<TestProfile> _profile;
};

void TestCsvImport::init()
{
    _profile.emplace();
    QVERIFY(_profile->isValid());
}

void TestCsvImport::cleanup()
{
    g_failTheReopening = false;
    _profile.reset();
}

QString TestCsvImport::writeFile(const QByteArray& bytes)
{
    const QString path = _profile->path() + QStringLiteral("/catalogue.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void TestCsvImport::fullCatalogueIsLeftAlone()
{
    QCOMPARE(testdb::insertMedicines(QStringLiteral("druglist"), {testdb::medicine(QStringLiteral("Existing"))}),
             QString());
    const int opens = _profile->openings();
    // A path that cannot be read: the answer proves the file was never opened.
    DatabaseHelper::instance().setCatalogueSource(_profile->path() + QStringLiteral("/missing.csv"));

    QCOMPARE(importNow().value, full(1));
    QCOMPARE(druglistCount(), 1);
    QCOMPARE(_profile->openings(), opens);
}

void TestCsvImport::outcomes_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("errorPrefixOnly");
    QTest::addColumn<bool>("reopened");

    // An empty file is no failure: nothing changes and the sentence says why.
    QTest::newRow("empty file") << true << QByteArray() << false << kEmptyFile << false << false;
    // A file that yields no medicine is a failure, never "0 imported": the table stays empty and
    // the next start tries again.
    QTest::newRow("header only") << true << kHeader << true << kNothingImported << false << false;
    QTest::newRow("header without line end")
        << true << kHeader.chopped(2) << true << kNothingImported << false << false;
    QTest::newRow("LF-only file is one row")
        << true << QByteArray("original_id,name,arabic\n1,A,ا\n2,B,ب\n") << true << kNothingImported << false << false;
    QTest::newRow("only rows of two fields")
        << true << (kHeader + "1,A\r\n2,B\r\n\r\n") << true << kNothingImported << false << false;
    QTest::newRow("missing file") << false << QByteArray() << true << kErrorPrefix << true << false;
    QTest::newRow("not UTF-8") << true << (kHeader + "1,Bad\xff,x\r\n") << true << kErrorPrefix << true << false;
}

void TestCsvImport::outcomes()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(bool, failed);
    QFETCH(QString, expected);
    QFETCH(bool, errorPrefixOnly);
    QFETCH(bool, reopened);

    const QString path = exists ? writeFile(file) : _profile->path() + QStringLiteral("/missing.csv");
    QVERIFY(!path.isEmpty());
    DatabaseHelper::instance().setCatalogueSource(path);
    QCOMPARE(druglistCount(), 0); // opens the connection first
    const int opens = _profile->openings();

    const DbResult<QString> imported = importNow();
    QCOMPARE(!imported.ok(), failed);
    const QString message = imported.ok() ? imported.value : imported.sentence();
    // Errors are checked by their fixed prefix; they must carry the error's text after it.
    QCOMPARE(errorPrefixOnly ? message.left(expected.size()) : message, expected);
    QCOMPARE(message.size() > expected.size(), errorPrefixOnly);
    QCOMPARE(druglistCount(), 0);
    QCOMPARE(druglistIndexes(), kDruglistIndexes);
    // Only a finished import drops the connection and opens a new one.
    QCOMPARE(_profile->openings(), opens + (reopened ? 1 : 0));
}

void TestCsvImport::committedImportWhoseReopeningFailsIsASuccess()
{
    if (onSharedDatabase())
        QSKIP("a shared database keeps its in-memory copy open: there is no reopening of a file to fail");
    DatabaseHelper::instance().setCatalogueSource(writeFile(kHeader + "1,A,ا\r\n2,B,ب\r\n"));
    QCOMPARE(druglistCount(), 0); // opens the connection that will commit
    const int opens = _profile->openings();
    g_failTheReopening = true;
    QCOMPARE(DatabaseHelper::instance()
                 .withDatabase<bool>([](sqlite3* db) {
                     sqlite3_commit_hook(db, failTheReopeningAfterCommit, nullptr);
                     return DbResult<bool>::of(true);
                 })
                 .result()
                 .sentence(),
             QString());

    // The rows are committed: the import succeeded, whatever the reopening did.
    QCOMPARE(importNow().value, done(2));
    QVERIFY(!g_failTheReopening);
    QVERIFY(FaultyVfs::clear());
    QCOMPARE(_profile->openings(), opens); // closed, not open again yet
    QCOMPARE(druglistCount(), 2);          // the next use opens the file
    QCOMPARE(_profile->openings(), opens + 1);
    QCOMPARE(importNow().value, full(2));
}

void TestCsvImport::fieldsBecomeColumns()
{
    QByteArray csv = kHeader;
    // original_id, name, arabic, oldprice, price, active, img, description, company, dosage_form,
    // units, barcode, route, pharmacology, sold_times, Date_updated, cosmo, barcode2, qrcode, uses,
    // dose, custom, shortage
    csv += "0x1F,Panadol 500mg,\"بانادول, ٥٠٠\",7.0,12.50,paracetamol,,\"Analgesic, \"\"antipyretic\"\"\r\nfor fever\","
           "Co,Tablet,2.0,012,Oral,,+15,1700000000,\"1\",\"012\",1e21,1e-7,\" 3 \",NaN,-0\r\n";
    csv += "5,Empty,فارغ,,,,,,,,,,,,,,,,,,,,,extra,fields\r\n";
    csv +=
        "\"6\",Quoted,مقتبس,\"12.50\",\"045\",x,,d,c,f,\"3\",\"6221234567890\",r,p,7,\"1700000001\",0,,q,u,\"0x10\",,\r\n";
    DatabaseHelper::instance().setCatalogueSource(writeFile(csv));

    QCOMPARE(importNow().value, done(3));

    const QString columns = QStringLiteral(
        "original_id, name, arabic, oldprice, price, active, img, description, company, dosage_form, units, barcode, "
        "route, pharmacology, sold_times, Date_updated, cosmo, barcode2, qrcode, uses, dose, custom, shortage");
    const QList<QVariantMap> rows = testdb::query(QStringLiteral("SELECT %1 FROM druglist ORDER BY id").arg(columns));
    QCOMPARE(rows.size(), 3);
    // Each value as typeof:value, so that text "7" and integer 7 and NULL are told apart.
    QList<QStringList> got;
    for (const QVariantMap& row : rows) {
        QStringList values;
        for (const QString& column : columns.split(QStringLiteral(", "))) {
            const QVariant v = row.value(column);
            if (v.isNull())
                values << QStringLiteral("null");
            else if (v.typeId() == QMetaType::QString)
                values << QStringLiteral("t:") + v.toString();
            else
                values << QStringLiteral("i:") + v.toString();
        }
        got << values;
    }
    const QList<QStringList> expected = {
        {"i:31",
         "t:Panadol 500mg",
         "t:بانادول, ٥٠٠",
         "t:7.0",
         "t:12.5",
         "t:paracetamol",
         "t:",
         "t:Analgesic, \"antipyretic\"\r\nfor fever",
         "t:Co",
         "t:Tablet",
         "null",
         "t:12",
         "t:Oral",
         "t:",
         "i:15",
         "t:1700000000",
         "i:1",
         "t:012",
         "t:1e+21",
         "t:1e-7",
         "t: 3 ",
         "null",
         "i:0"},
        {"i:5", "t:Empty", "t:فارغ", "t:", "t:",   "t:", "t:", "t:", "t:", "t:",   "null", "t:",
         "t:",  "t:",      "null",   "t:", "null", "t:", "t:", "t:", "t:", "null", "null"},
        {"i:6", "t:Quoted", "t:مقتبس",         "t:12.50", "t:045", "t:x", "t:",           "t:d", "t:c",
         "t:f", "i:3",      "t:6221234567890", "t:r",     "t:p",   "i:7", "t:1700000001", "i:0", "t:",
         "t:q", "t:u",      "t:0x10",          "null",    "null"},
    };
    QCOMPARE(got, expected);
}

void TestCsvImport::shortRowsAndEmptyLinesAreSkipped()
{
    const QByteArray csv = kHeader + "1,Two fields\r\n\r\n7,Three,ثلاثة\r\n" + "8\r\n";
    DatabaseHelper::instance().setCatalogueSource(writeFile(csv));

    QCOMPARE(importNow().value, done(1));

    const QList<QVariantMap> rows = testdb::query(QStringLiteral("SELECT * FROM druglist"));
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.first();
    QCOMPARE(row.value(QStringLiteral("original_id")), QVariant(qlonglong(7)));
    QCOMPARE(row.value(QStringLiteral("name")), QVariant(QStringLiteral("Three")));
    QCOMPARE(row.value(QStringLiteral("arabic")), QVariant(QStringLiteral("ثلاثة")));
    QCOMPARE(row.value(QStringLiteral("id")), QVariant(qlonglong(1)));
    QStringList nonNull;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        if (!it.value().isNull())
            nonNull << it.key();
    nonNull.sort();
    QCOMPARE(nonNull, (QStringList{"arabic", "id", "name", "original_id"}));
}

void TestCsvImport::failedInsertChangesNothing()
{
    QByteArray csv = kHeader;
    for (int i = 1; i <= 5; ++i)
        csv += QByteArray::number(i) + (i == 4 ? ",Boom," : ",Fine,") + "اسم\r\n";
    DatabaseHelper::instance().setCatalogueSource(writeFile(csv));
    // The fourth insert fails inside SQLite, after three rows went into the open transaction.
    QCOMPARE(testdb::exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON druglist "
                                         "WHEN NEW.name = 'Boom' BEGIN SELECT RAISE(ABORT, 'refused row'); END")),
             QString());
    const int opens = _profile->openings();

    const DbResult<QString> refused = importNow();
    QVERIFY(!refused.ok());
    QCOMPARE(refused.sentence(), kErrorPrefix + QStringLiteral("refused row"));
    QCOMPARE(druglistCount(), 0);
    QCOMPARE(druglistIndexes(), kDruglistIndexes);
    QCOMPARE(_profile->openings(), opens); // left open, not reopened

    // The connection is still usable and the next import goes through.
    QCOMPARE(testdb::exec(QStringLiteral("DROP TRIGGER refuse")), QString());
    QCOMPARE(importNow().value, done(5));
    QCOMPARE(druglistCount(), 5);
    QCOMPARE(druglistIndexes(), kDruglistIndexes);
}

void TestCsvImport::twoImportsAtOnceFillOnce()
{
    QByteArray csv = kHeader;
    for (int i = 1; i <= 200; ++i)
        csv += QByteArray::number(i) + ",Name" + QByteArray::number(i) + ",اسم\r\n";
    DatabaseHelper::instance().setCatalogueSource(writeFile(csv));

    // The dashboard at start and the settings button, before either has finished.
    QFuture<DbResult<QString>> first = DatabaseHelper::instance().importCsvData();
    QFuture<DbResult<QString>> second = DatabaseHelper::instance().importCsvData();
    const QStringList answers{first.result().value, second.result().value};

    QCOMPARE(answers, (QStringList{done(200), full(200)}));
    QCOMPARE(druglistCount(), 200);
}

void TestCsvImport::secondImportAfterSuccessIsRefused()
{
    DatabaseHelper::instance().setCatalogueSource(writeFile(kHeader + "1,A,ا\r\n2,B,ب\r\n"));
    QCOMPARE(importNow().value, done(2));
    QCOMPARE(importNow().value, full(2));
    QCOMPARE(druglistCount(), 2);
    // The user's own medicines are never touched by the import.
    QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM custom_druglist")), 0);
}

void TestCsvImport::shippedCatalogueCoversEveryUse()
{
    QVERIFY(QFile::exists(QStringLiteral(":/assets/druglist.csv")));
    const QString message = importNow().value;
    const qint64 count = druglistCount();
    QCOMPARE(message, done(count));
    QVERIFY2(count >= 3000, qPrintable(message));

    for (const char* key : kUseKeys) {
        const qsizetype matches = DatabaseHelper::instance().getUses(QString::fromUtf8(key)).result().value.size();
        QVERIFY2(matches >= 5, qPrintable(QStringLiteral("\"%1\" matches %2 medicines").arg(key).arg(matches)));
    }

    // Alternatives exist: most active ingredients are shared by several products.
    QVERIFY(testdb::scalar(QStringLiteral(
                "SELECT COUNT(*) FROM (SELECT active FROM druglist GROUP BY active HAVING COUNT(*) >= 3)")) >= 100);
    // Arabic names in Arabic script, 13-digit barcodes, some price changes and second barcodes.
    QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist WHERE arabic GLOB '*[A-Za-z]*'")), 0);
    QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist WHERE length(barcode) != 13 "
                                           "OR barcode GLOB '*[^0-9]*'")),
             0);
    QVERIFY(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist WHERE oldprice != price")) > count / 10);
    QVERIFY(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist WHERE barcode2 != ''")) > 0);
    QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM druglist WHERE CAST(price AS REAL) <= 0")), 0);
}

QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csv_import.moc"
