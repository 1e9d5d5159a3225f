// Rebuilding druglist from the full-catalogue answer: the record conversion, and that the previous
// catalogue survives every failure until the new rows are committed.
#include "data/backup/backup_files.h"
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "data/update/catalogue_sync.h"
#include "kit/core/await.h"
#include "test_profile.h"

#include "kit/core/test_backend.h"
#include <QDir>
#include <QTest>
#include <optional>

using namespace vantel;

using namespace cataloguesync;

namespace {

// Feeds catalogue answers to DatabaseHelper and checks what druglist holds afterwards. An answer
// goes in by one of three ways: whole through rebuild, in pieces through a BodyStream that is
// written once it has ended, or prepared first, counted, and written on a second call. Each test
// starts on a fresh profile, mostly seeded with three old rows whose ids are 6 to 8, so both a
// replaced and an untouched table can be told by names and ids. The helpers turn rows and results
// into plain text, which lets two ways of updating be compared as strings.
DbResult<SyncResult> rebuild(const QByteArray& body, const QByteArray& contentType = "application/json")
{
    return await(DatabaseHelper::instance().rebuildCatalogue(body, contentType));
}

// Ordered by id, so the list shows the order in which the rows were inserted.
QStringList druglistNames()
{
    QStringList names;
    for (const QVariantMap& row : testdb::query(QStringLiteral("SELECT name FROM druglist ORDER BY id")))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

// Ids tell an untouched table from one rewritten with the same names: a rebuild numbers from 1
// again.
QList<qint64> druglistIds()
{
    QList<qint64> ids;
    for (const QVariantMap& row : testdb::query(QStringLiteral("SELECT id FROM druglist ORDER BY id")))
        ids << row.value(QStringLiteral("id")).toLongLong();
    return ids;
}

// A value with its SQLite storage class, so 12 and "12" never compare equal.
QString typed(const QVariantMap& row, const QString& column)
{
    // A column the row does not have gives an invalid value and so also reads as NULL; a misspelt
    // column name would look like an empty field.
    const QVariant v = row.value(column);
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::LongLong)
        return QStringLiteral("int:") + QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::QString)
        return QStringLiteral("text:") + v.toString();
    // Reals and blobs end up here. No expected value in this file starts with "other:", so a
    // number stored as a real fails the comparison.
    return QStringLiteral("other:") + v.toString();
}

// Every row of druglist with every column and its storage class, one line per row.
QStringList druglistDump()
{
    QStringList lines;
    for (const QVariantMap& row : testdb::query(QStringLiteral("SELECT * FROM druglist ORDER BY id"))) {
        QStringList fields;
        // The columns come from the model, not from the row, so both dumps of a comparison list
        // the same fields in the same order.
        for (const QString& column : MedicineModel::columnNames())
            fields << typed(row, column);
        lines << fields.join(QLatin1Char('|'));
    }
    return lines;
}

// The outcome of an update as a test compares it: its error, or its rows and its summary.
QString outcomeOf(const DbResult<SyncResult>& result)
{
    if (!result.ok())
        return QStringLiteral("error: ") + result.sentence();
    // The counts may be absent. They then read as -1, which cannot be mistaken for a real count of
    // 0.
    const auto* c = result.value.changes.get();
    return QStringLiteral("rows %1; added %2, removed %3, up %4, down %5, unchanged %6, other %7")
        .arg(result.value.rows)
        .arg(c ? c->added : -1)
        .arg(c ? c->removed : -1)
        .arg(c ? c->up : -1)
        .arg(c ? c->down : -1)
        .arg(c ? c->unchanged : -1)
        .arg(c ? c->other : -1);
}

// The update as the page runs it, with the body handed over in pieces of `pieceSize` bytes.
DbResult<SyncResult> streamed(const QByteArray& body, int pieceSize, qint64* parsedRows = nullptr)
{
    auto stream = std::make_shared<BodyStream>();
    auto parsed = std::make_shared<QPromise<qint64>>();
    // The future is taken before the promise is handed over, so the count can be waited for
    // whatever the worker does meanwhile.
    QFuture<qint64> count = parsed->future();
    stream->setContentType("application/json");
    // The writer is started before the first piece is appended, so parsing may overlap with the
    // arrival of the body, as it does in a real transfer.
    QFuture<DbResult<SyncResult>> written = DatabaseHelper::instance().writeStreamedCatalogue(stream, parsed);
    // mid() shortens the last piece: a body of 10 bytes in pieces of 4 goes over as 4, 4 and 2.
    for (qsizetype at = 0; at < body.size(); at += pieceSize)
        stream->append(body.mid(at, pieceSize));
    stream->finish();
    const DbResult<SyncResult> result = await(written);
    // The local pointer keeps the promise alive, so it is not cancelled by being destroyed. This
    // wait ends only because the update finishes the promise for a bad body too.
    count.waitForFinished();
    // A promise finished without a result means that no row count was told; that becomes -1, as 0
    // is the count of a good empty array.
    if (parsedRows)
        *parsedRows = count.resultCount() ? count.result() : -1;
    return result;
}

// `count` small medicines as the elements of an array, without its brackets.
QByteArray manyElements(int count)
{
    // Element i has original_id i and price i % 50, so element 51 costs "1". Numbering starts at 0
    // on each call, so two calls joined together repeat the same ids and names.
    QByteArray elements;
    for (int i = 0; i < count; ++i)
        elements += (i ? "," : "") +
                    QStringLiteral(R"({"name":"دواء %1","original_id":%1,"price":"%2"})").arg(i).arg(i % 50).toUtf8();
    return elements;
}

int copiesBeforeActions()
{
    // A folder that does not exist yet lists no files and counts as 0, so this can be called
    // before the first copy is made.
    return int(
        QDir(backups::folderOf(backups::Kind::BeforeAction, backups::rootFolder())).entryList(QDir::Files).size());
}

// Bodies good and bad for reading in pieces.
QList<QPair<const char*, QByteArray>> streamedBodies()
{
    // The good bodies mix multi-byte characters, escapes, a surrogate pair and nested values, so
    // that small pieces cut through each of them. Several bad ones have thousands of good rows
    // first, so the error comes late. The NUL case passes its length of 15, 14 characters and the
    // NUL, because a plain literal would end at that byte.
    return {
        {"texts, escapes and numbers",
         QStringLiteral(" [ {\"name\":\"بانادول إكسترا\",\"arabic\":\"\\u0628\\u0627 \\\"q\\\" \\\\ \\/ "
                        "\\ud83d\\ude00 é\",\"price\":12.50,\"units\":\"12\",\"original_id\":7,\"sold_times\":-3,"
                        "\"cosmo\":18446744073709551615,\"barcode\":true},{\"name\":\"Brufen\",\"description\":"
                        "{\"a\":[1,{\"b\":null}],\"c\":\"ي\"},\"uses\":[],\"custom\":\"1\",\"dose\":1e21,"
                        "\"unknown\":{\"x\":[2]},\"price\":\"7.0\",\"shortage\":null} ] ")
             .toUtf8()},
        {"several batches", "[" + manyElements(4500) + "]"},
        {"byte-order mark first", "\xEF\xBB\xBF[{\"name\":\"\xD8\xAF\"}]"},
        {"empty array", "[ ]"},
        {"cut off inside a text", QStringLiteral("[{\"name\":\"a\"},{\"name\":\"دو").toUtf8()},
        {"cut off after an element", R"([{"name":"a"},)"},
        {"malformed after good rows", "[" + manyElements(3000) + R"(,{"name":})"},
        {"not an object after good rows", "[" + manyElements(2100) + ",7]"},
        {"text after the array", R"([{"name":"a"}] [])"},
        {"ill-formed UTF-8 after good rows", "[" + manyElements(2100) + ",{\"name\":\"\xD8\"}]"},
        {"NUL byte", QByteArray("[{\"name\":\"a\"}]\0", 15)},
        {"nested too deeply", "[{\"name\":" + QByteArray(70, '[') + QByteArray(70, ']') + "}]"},
    };
}

// Listed in the order seedOldCatalogue inserts them, which is also the order druglistNames
// returns.
const QStringList kOldNames{QStringLiteral("Old A"), QStringLiteral("Old B"), QStringLiteral("Old C")};

} // namespace

// Qt Test calls init and cleanup around each data row as well, so no row of a table sees what the
// row before it wrote. A slot ending in _data fills the table for the slot of the same name.
class TestCatalogueSync : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Building the profile anew gives the test its own empty catalogue and its own count of
        // openings.
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }

    void cleanup() { _profile.reset(); }

    void storesEachFieldAsTheColumnTypeDemands_data()
    {
        // Each row holds one JSON object, the column to look at, and the expected value in the
        // notation of typed(), where "int:12" and "text:12" differ.
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");

        // integer columns
        QTest::newRow("units integer text") << QByteArray(R"({"units":"12"})") << "units"
                                            << "int:12";
        QTest::newRow("units JSON integer") << QByteArray(R"({"units":12})") << "units"
                                            << "int:12";
        // Only the spelling of an integer counts: 12.0 has a whole value but is still stored as
        // NULL, both as a number and as text.
        QTest::newRow("units real 12.0 is not an integer") << QByteArray(R"({"units":12.0})") << "units"
                                                           << "NULL";
        QTest::newRow("units real text") << QByteArray(R"({"units":"12.0"})") << "units"
                                         << "NULL";
        QTest::newRow("units word") << QByteArray(R"({"units":"box"})") << "units"
                                    << "NULL";
        QTest::newRow("units true") << QByteArray(R"({"units":true})") << "units"
                                    << "NULL";
        QTest::newRow("units null") << QByteArray(R"({"units":null})") << "units"
                                    << "NULL";
        QTest::newRow("units missing") << QByteArray(R"({"name":"x"})") << "units"
                                       << "NULL";
        QTest::newRow("original_id negative text") << QByteArray(R"({"original_id":"-45"})") << "original_id"
                                                   << "int:-45";
        // The value is 2^53 + 1. Read through a double it would become 9007199254740992, so the
        // parser has to keep integers as integers.
        QTest::newRow("sold_times beyond 2^53 stays exact")
            << QByteArray(R"({"sold_times":9007199254740993})") << "sold_times"
            << "int:9007199254740993";
        // This is 2^64 - 1, too large for SQLite's signed 64-bit integer. It becomes NULL instead
        // of wrapping round to -1.
        QTest::newRow("cosmo beyond 64 bits") << QByteArray(R"({"cosmo":18446744073709551615})") << "cosmo"
                                              << "NULL";
        // custom and shortage fall back to 0 where the other integer columns give NULL; a value of
        // the wrong kind, such as 1.0, falls back in the same way.
        QTest::newRow("custom missing → 0") << QByteArray(R"({"name":"x"})") << "custom"
                                            << "int:0";
        QTest::newRow("shortage missing → 0") << QByteArray(R"({"name":"x"})") << "shortage"
                                              << "int:0";
        QTest::newRow("shortage null → 0") << QByteArray(R"({"shortage":null})") << "shortage"
                                           << "int:0";
        QTest::newRow("custom real → 0") << QByteArray(R"({"custom":1.0})") << "custom"
                                         << "int:0";
        QTest::newRow("shortage text 1") << QByteArray(R"({"shortage":"1"})") << "shortage"
                                         << "int:1";
        // text columns
        QTest::newRow("price integer 25") << QByteArray(R"({"price":25})") << "price"
                                          << "text:25";
        // A JSON number is written out again from its value, so the trailing zero goes. The same
        // price sent as text keeps it, as the "price text unchanged" row shows.
        QTest::newRow("price real 12.50") << QByteArray(R"({"price":12.50})") << "price"
                                          << "text:12.5";
        // A real with a whole value keeps one decimal, which tells it from the integer 7, stored
        // as "7".
        QTest::newRow("price real 7.0 keeps .0") << QByteArray(R"({"price":7.0})") << "price"
                                                 << "text:7.0";
        QTest::newRow("price text unchanged") << QByteArray(R"({"price":"12.50"})") << "price"
                                              << "text:12.50";
        QTest::newRow("oldprice shortest real") << QByteArray(R"({"oldprice":0.1})") << "oldprice"
                                                << "text:0.1";
        QTest::newRow("price huge real") << QByteArray(R"({"price":1e21})") << "price"
                                         << "text:1e+21";
        QTest::newRow("price negative integer") << QByteArray(R"({"price":-3})") << "price"
                                                << "text:-3";
        QTest::newRow("barcode true") << QByteArray(R"({"barcode":true})") << "barcode"
                                      << "text:true";
        QTest::newRow("barcode false") << QByteArray(R"({"barcode":false})") << "barcode"
                                       << "text:false";
        // An empty text must not turn into NULL, which is kept for null and missing fields.
        QTest::newRow("empty text stays text") << QByteArray(R"({"dose":""})") << "dose"
                                               << "text:";
        QTest::newRow("name null") << QByteArray(R"({"name":null})") << "name"
                                   << "NULL";
        QTest::newRow("name missing") << QByteArray(R"({"price":"1"})") << "name"
                                      << "NULL";
        QTest::newRow("Date_updated integer") << QByteArray(R"({"Date_updated":1700000000})") << "Date_updated"
                                              << "text:1700000000";
        QTest::newRow("arabic text") << QByteArray(R"({"arabic":"بانادول إكسترا"})") << "arabic"
                                     << QStringLiteral("text:بانادول إكسترا");
        // The nested value is written out again without its optional blanks: [1, 2] comes back as
        // [1,2].
        QTest::newRow("nested object as compact JSON text")
            << QByteArray(R"({"description":{"a":[1, 2]},"name":"n"})") << "description"
            << R"(text:{"a":[1,2]})";
        // An array is not unwrapped, even when it holds just one integer.
        QTest::newRow("nested array in an integer column") << QByteArray(R"({"units":[12]})") << "units"
                                                           << "NULL";
        // The nested value has to be consumed to its end, or the fields after it would be lost or
        // read at the wrong level.
        QTest::newRow("field after a nested value") << QByteArray(R"({"uses":[],"sold_times":"30"})") << "sold_times"
                                                    << "int:30";
        QTest::newRow("last duplicate key wins") << QByteArray(R"({"price":"1","price":"2"})") << "price"
                                                 << "text:2";
        // The escapes are decoded before storing: the column holds a real quote, an é and a line
        // break, not the backslash sequences.
        QTest::newRow("escaped text") << QByteArray("{\"description\":\"a\\\"b\\u00e9\\n\"}") << "description"
                                      << QStringLiteral("text:a\"b\u00e9\n");
    }

    void storesEachFieldAsTheColumnTypeDemands()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, column);
        QFETCH(QString, stored);

        // The element is wrapped into an array of one, so the single row must get id 1.
        const DbResult<SyncResult> result = rebuild("[" + element + "]");
        QVERIFY2(result.ok(), qPrintable(result.sentence()));
        const QList<QVariantMap> rows = testdb::query(QStringLiteral("SELECT * FROM druglist"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(typed(rows.first(), column), stored);
        QCOMPARE(typed(rows.first(), QStringLiteral("id")), QStringLiteral("int:1"));
    }

    void readsTheBodyByItsCharset_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("name");

        const QByteArray arabicUtf8 = QStringLiteral(R"([{"name":"دواء"}])").toUtf8();
        QTest::newRow("application/json is UTF-8") << arabicUtf8 << QByteArray("application/json") << "دواء";
        QTest::newRow("charset named") << arabicUtf8 << QByteArray("text/html; charset=utf-8") << "دواء";
        // The byte E9 is é in Latin-1 but ill-formed as UTF-8 here, so this row passes only if the
        // content type decides the decoding.
        QTest::newRow("other type without charset is Latin-1")
            << QByteArray("[{\"name\":\"caf\xe9\"}]") << QByteArray("text/html") << QStringLiteral("caf\u00e9");
    }

    void readsTheBodyByItsCharset()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, name);
        const DbResult<SyncResult> result = rebuild(body, contentType);
        QVERIFY2(result.ok(), qPrintable(result.sentence()));
        // Comparing the whole list also shows that exactly one row was stored.
        QCOMPARE(druglistNames(), QStringList{name});
    }

    // Bytes that are no UTF-8 in a body read as UTF-8 would reach the names as replacement
    // characters: the answer is refused and the catalogue stays as it was.
    void refusesIllFormedUtf8_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // FF cannot occur anywhere in UTF-8.
        QTest::newRow("stray byte, application/json")
            << QByteArray("[{\"name\":\"a\xff\"}]") << QByteArray("application/json");
        QTest::newRow("stray byte, charset named")
            << QByteArray("[{\"name\":\"a\xff\"}]") << QByteArray("text/html; charset=utf-8");
        // ED A0 80 would decode to U+D800, a lone surrogate, which UTF-8 does not allow.
        QTest::newRow("surrogate encoded")
            << QByteArray("[{\"name\":\"a\xed\xa0\x80\"}]") << QByteArray("application/json");
        // C0 AF spells "/" in two bytes; UTF-8 accepts only the shortest form, the single byte 2F.
        QTest::newRow("overlong slash") << QByteArray("[{\"name\":\"a\xc0\xaf\"}]") << QByteArray("application/json");
    }

    void refusesIllFormedUtf8()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QVERIFY(seedOldCatalogue());
        const QStringList before = druglistNames();
        const DbResult<SyncResult> result = rebuild(body, contentType);
        QCOMPARE(result.sentence(), QStringLiteral("رد الخادم ليس نصاً بترميز UTF-8، ولم يُغيَّر دليل الأدوية."));
        // The parser alone must give the same sentence, which shows that the rebuild passes the
        // parser's error on unchanged.
        QCOMPARE(parseCatalogue(body, contentType)->error, result.sentence());
        QCOMPARE(druglistNames(), before);
    }

    void replacesTheCatalogueInArrayOrderWithIdsFromOne()
    {
        QVERIFY(seedOldCatalogue());
        // A row in the user's own table, to show that replacing druglist leaves custom_druglist as
        // it was.
        QVERIFY(
            testdb::insertMedicines(QStringLiteral("custom_druglist"), {testdb::medicine(QStringLiteral("Mine"), 3)})
                .isEmpty());
        const int openingsBefore = _profile->openings();

        // The array is sorted neither by name nor by original_id, so the expected order can only
        // come from the array itself. The last element has no original_id and must be kept all the
        // same.
        const DbResult<SyncResult> result =
            rebuild(R"([{"name":"Zeta","original_id":9},{"name":"Alpha","original_id":4},{"name":"Mid"}])");
        QVERIFY2(result.ok(), qPrintable(result.sentence()));
        QCOMPARE(result.value.outcome, Outcome::Replaced);
        QCOMPARE(result.value.rows, 3);
        QCOMPARE(druglistNames(), (QStringList{"Zeta", "Alpha", "Mid"}));
        // The old rows had ids 6 to 8; numbering has to start over at 1.
        QCOMPARE(druglistIds(), (QList<qint64>{1, 2, 3}));
        const QList<QVariantMap> custom = testdb::query(QStringLiteral("SELECT id, name FROM custom_druglist"));
        QCOMPARE(custom.size(), 1);
        QCOMPARE(custom.first().value(QStringLiteral("name")).toString(), QStringLiteral("Mine"));
        // The indexes of the rebuilt table are there, and the connection was opened anew.
        QCOMPARE(testdb::scalar(
                     QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"
                                    " AND tbl_name = 'druglist' AND name IN ('idx_name', 'idx_active', 'idx_barcode',"
                                    " 'idx_listing_order', 'idx_barcode2')")),
                 5);
        // On a shared database the in-memory copy is kept: it is the only one this counter has.
        if (!onSharedDatabase())
            QCOMPARE(_profile->openings(), openingsBefore + 1);
    }

    void badAnswersLeaveTheOldCatalogue_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("errorPart");
        // The third column is only a part of the sentence, so the parser may add details such as a
        // position without breaking these rows.
        QTest::newRow("not JSON") << QByteArray("<html>down</html>") << "not valid JSON";
        QTest::newRow("truncated") << QByteArray(R"([{"name":"a"},{"name":)") << "not valid JSON";
        QTest::newRow("object, not array") << QByteArray(R"({"name":"a"})") << "not a JSON array";
        // Elements are counted from 1 in the message: the only element of [1] is "element 1".
        QTest::newRow("number element") << QByteArray(R"([1])") << "element 1";
        QTest::newRow("later element not an object") << QByteArray(R"([{"name":"a"},{"name":"b"},"c"])") << "element 3";
        QTest::newRow("null element") << QByteArray(R"([{"name":"a"},null])") << "element 2";
    }

    void badAnswersLeaveTheOldCatalogue()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, errorPart);
        QVERIFY(seedOldCatalogue());
        // Kept because the names alone would also match if the old rows had been deleted and
        // inserted again.
        const QList<qint64> oldIds = druglistIds();

        const DbResult<SyncResult> result = rebuild(body);
        QVERIFY(!result.ok());
        QVERIFY2(result.sentence().contains(errorPart), qPrintable(result.sentence()));
        QCOMPARE(druglistNames(), kOldNames);
        QCOMPARE(druglistIds(), oldIds);
    }

    // An empty array is a valid answer, so the result is ok, but it must not empty the catalogue;
    // only the outcome tells the caller that nothing was replaced.
    void emptyArrayChangesNothing()
    {
        QVERIFY(seedOldCatalogue());
        const DbResult<SyncResult> result = rebuild("[]");
        QVERIFY2(result.ok(), qPrintable(result.sentence()));
        QCOMPARE(result.value.outcome, Outcome::EmptyAnswer);
        QCOMPARE(druglistNames(), kOldNames);
    }

    void failedInsertMidwayRollsEverythingBack()
    {
        QVERIFY(seedOldCatalogue());
        const QList<qint64> oldIds = druglistIds();
        QByteArray body = "[";
        // Descriptions long enough that the rows need more pages than the old table leaves free.
        const QString description(500, QLatin1Char('d'));
        for (int i = 0; i < 100; ++i)
            body += (i ? "," : "") +
                    QStringLiteral(R"({"name":"New %1","description":"%2"})").arg(i).arg(description).toUtf8();
        body += "]";
        // Parsed before the growth limit is set, so that the write is the only step that can fail.
        const ParsedPtr parsed = await(parseCatalogueAsync(body, "application/json"));
        QVERIFY(parsed->ok());
        QCOMPARE(parsed->count(), 100);

        // The disk is full: an insert part-way through finds no free page left.
        QCOMPARE(testdb::limitGrowth(true), QString());
        // The parsed rows are shared and used again for the retry below, so a failed write must
        // not consume or change them.
        const DbResult<SyncResult> failed = await(DatabaseHelper::instance().writeCatalogue(parsed));
        // Lifted before the result is checked: a failing check returns from the test at once and
        // would leave the limit in place.
        QCOMPARE(testdb::limitGrowth(false), QString());
        QVERIFY(!failed.ok());
        // SQLite words this error "database or disk is full"; looking for "full" makes sure the
        // write failed for the intended reason and not for another one.
        QVERIFY2(failed.failure.detail.contains(QStringLiteral("full")),
                 qPrintable(failed.sentence() + " / " + failed.failure.detail));
        QCOMPARE(druglistNames(), kOldNames);
        QCOMPARE(druglistIds(), oldIds);
        QCOMPARE(testdb::scalar(
                     QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"
                                    " AND tbl_name = 'druglist' AND name IN ('idx_name', 'idx_active', 'idx_barcode',"
                                    " 'idx_listing_order', 'idx_barcode2')")),
                 5);

        // The connection is still usable: the same rows go in on the next try.
        const DbResult<SyncResult> retried = await(DatabaseHelper::instance().writeCatalogue(parsed));
        QVERIFY2(retried.ok(), qPrintable(retried.sentence()));
        QCOMPARE(druglistIds().size(), 100);
        // The failed attempt used up no ids: the retry numbers from 1 again.
        QCOMPARE(druglistIds().first(), 1);
        QCOMPARE(druglistNames().last(), QStringLiteral("New 99"));
    }

    void parseErrorReachesTheWriterWithoutTouchingTheDatabase()
    {
        QVERIFY(seedOldCatalogue());
        const ParsedPtr parsed = await(parseCatalogueAsync("[1,2]", "application/json"));
        QVERIFY(!parsed->ok());
        // A refused answer offers no rows, not even those read before the bad element.
        QCOMPARE(parsed->count(), 0);
        const DbResult<SyncResult> result = await(DatabaseHelper::instance().writeCatalogue(parsed));
        // The writer returns the parser's error as its own, so a caller need not check the parsed
        // answer first.
        QCOMPARE(result.sentence(), parsed->error);
        QCOMPARE(druglistNames(), kOldNames);
    }

    // The page's update hands the body over as it arrives, in pieces cut anywhere: inside an
    // Arabic character, a text, an escape, a number, a key. Every cut gives the rows (or the
    // refusal) of the whole body read at once.
    void piecesCutAnywhereReadAsTheWholeBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("pieceSize");
        const QList<QPair<const char*, QByteArray>> bodies = streamedBodies();
        for (const auto& [name, body] : bodies) {
            // Size 1 splits at every byte, and 16 MiB is larger than any of the bodies, so it
            // hands each over in one piece. The 12 bodies and 7 sizes make 84 rows.
            for (const int size : {1, 2, 3, 7, 64, 4096, 16 * 1024 * 1024})
                QTest::addRow("%s, pieces of %d", name, size) << body << size;
        }
    }

    void piecesCutAnywhereReadAsTheWholeBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, pieceSize);

        QVERIFY(seedOldCatalogue());
        qint64 parsedRows = 0;
        const QString streamedOutcome = outcomeOf(streamed(body, pieceSize, &parsedRows));
        // Dumped now, because the profile is replaced before the second update.
        const QStringList streamedRows = druglistDump();

        _profile.reset();
        // The second update needs the same starting state: its added, removed and price counts are
        // measured against the old catalogue, which the streamed update may have replaced.
        _profile.emplace();
        QVERIFY(seedOldCatalogue());
        // Parsed separately only to learn whether the body is good and how many rows it has; the
        // rebuild on the next line parses it again.
        const ParsedPtr whole = parseCatalogue(body, "application/json");
        const QString wholeOutcome = outcomeOf(rebuild(body));
        QCOMPARE(streamedOutcome, wholeOutcome);
        QCOMPARE(streamedRows, druglistDump());
        // The number of rows is told once the whole body is read, and only for a good one.
        QCOMPARE(parsedRows, whole->ok() ? whole->count() : -1);
        // The two ways agreeing is not enough for a bad body, since both could have damaged the
        // catalogue alike; this compares it with the seeded names.
        if (!whole->ok())
            QCOMPARE(druglistNames(), kOldNames);
    }

    // A body that turns out bad after thousands of good rows: the writer has made its copy and
    // inserted those rows by then, and rolls it all back; the catalogue is the one from before.
    // A transfer cut off never reaches the database at all.
    void bodyEndingBadlyAfterManyRowsLeavesTheOldCatalogue_data()
    {
        QTest::addColumn<QByteArray>("tail"); // after 5,000 good elements
        QTest::addColumn<bool>("cut");        // the transfer then fails
        QTest::addColumn<QString>("error");
        QTest::newRow("cut off between elements") << QByteArray(",") << true << "the answer was cut off";
        QTest::newRow("cut off inside a text") << QByteArray(",{\"name\":\"Pan") << true << "the answer was cut off";
        // The array is complete here, yet the failed transfer still decides: the answer counts as
        // cut off.
        QTest::newRow("cut off after the array") << QByteArray("]") << true << "the answer was cut off";
        QTest::newRow("body ends inside an element")
            << QByteArray(",{\"name\":\"Pan") << false << "the answer is not valid JSON";
        QTest::newRow("malformed") << QByteArray(R"(,{"name":})") << false << "the answer is not valid JSON";
        // With 5,000 good elements ahead, the bad one is number 5001.
        QTest::newRow("element not an object")
            << QByteArray(",[1]]") << false << "element 5001 of the answer is not a JSON object";
        QTest::newRow("ill-formed UTF-8") << QByteArray(",{\"name\":\"\xFF\"}]") << false
                                          << QStringLiteral("رد الخادم ليس نصاً بترميز UTF-8، ولم يُغيَّر دليل الأدوية.");
        // The length of 14 is given because the text contains a NUL, where a plain literal would
        // end.
        QTest::newRow("NUL byte") << QByteArray(",{\"name\":\"\0\"}]", 14) << false << "the answer is not valid JSON";
    }

    void bodyEndingBadlyAfterManyRowsLeavesTheOldCatalogue()
    {
        QFETCH(QByteArray, tail);
        QFETCH(bool, cut);
        QFETCH(QString, error);
        QVERIFY(seedOldCatalogue());
        const QList<qint64> oldIds = druglistIds();
        // Taken after seeding, so only copies made by the update itself show up as a difference.
        const int copies = copiesBeforeActions();

        // The transfer is over before the parse starts: the batches parsed before the bad part
        // all reach the writer before it learns of the error.
        auto stream = std::make_shared<BodyStream>();
        stream->setContentType("application/json; charset=utf-8");
        stream->append("[" + manyElements(5000));
        stream->append(tail);
        if (cut)
            stream->fail(QStringLiteral("connection closed"));
        else
            stream->finish();
        const DbResult<SyncResult> result = await(DatabaseHelper::instance().writeStreamedCatalogue(stream));

        QVERIFY(!result.ok());
        QVERIFY2(result.sentence().startsWith(error), qPrintable(result.sentence()));
        // The copy is made just before writing starts. A cut transfer never gets that far, while a
        // bad body that came whole does, and its copy stays even though the rows are rolled back.
        QCOMPARE(copiesBeforeActions(), cut ? copies : copies + 1);
        QCOMPARE(druglistNames(), kOldNames);
        QCOMPARE(druglistIds(), oldIds);
        // A refused update must leave no trace in the price history either.
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM price_history")), 0);
        QCOMPARE(testdb::scalar(
                     QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"
                                    " AND tbl_name = 'druglist' AND name IN ('idx_name', 'idx_active', 'idx_barcode',"
                                    " 'idx_listing_order', 'idx_barcode2')")),
                 5);
    }

    // Nothing is written while the transfer is still going (a stalled server must not hold the
    // database); the rows parsed meanwhile wait and go in once it has ended.
    // A prepared answer is counted against the catalogue as it is, and nothing is written until
    // it is: it asks first when it would take more than a third of the medicines away or leave
    // fewer than 100 of them, and never when it takes none away.
    void preparedAnswerCountsWhatItWouldRemove_data()
    {
        QTest::addColumn<int>("before");   // medicines now, vendor ids 1 … before
        QTest::addColumn<int>("keptUpTo"); // the answer brings back ids 1 … keptUpTo
        QTest::addColumn<int>("newOnes");  // and this many new ones
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("asks");
        // 30 of 150 go, less than the limit of 50, and 120 kept plus 30 new leave 150, so nothing
        // is asked.
        QTest::newRow("a fifth gone, 150 left") << 150 << 120 << 30 << 30 << false;
        // Both limits are met exactly: 50 is a third of 150 but not more, and 100 left is not
        // fewer than 100.
        QTest::newRow("exactly a third gone") << 150 << 100 << 0 << 50 << false;
        // One medicine fewer than in the row above tips it: 51 is more than 50. The 60 new ones
        // leave 159 in all but do not make up for the loss.
        QTest::newRow("more than a third gone") << 150 << 99 << 60 << 51 << true;
        // 25 of 120 is well under a third, so the 95 that are left are the reason to ask.
        QTest::newRow("few gone but under 100 left") << 120 << 95 << 0 << 25 << true;
        QTest::newRow("all gone") << 150 << 0 << 3 << 150 << true;
        // Only 25 are left, but an answer that takes nothing away is never questioned, however
        // small the catalogue.
        QTest::newRow("nothing gone, under 100") << 20 << 20 << 5 << 0 << false;
        QTest::newRow("empty catalogue") << 0 << 0 << 3 << 0 << false;
    }

    void preparedAnswerCountsWhatItWouldRemove()
    {
        QFETCH(int, before);
        QFETCH(int, keptUpTo);
        QFETCH(int, newOnes);
        QFETCH(int, removed);
        QFETCH(bool, asks);
        QByteArray seed = "[";
        for (int id = 1; id <= before; ++id)
            seed += (id > 1 ? "," : "") +
                    QStringLiteral(R"({"name":"Old %1","original_id":%1,"price":"5"})").arg(id).toUtf8();
        // Skipped for 0, where the seed would be an empty array that writes nothing. The first
        // five characters are "rows " on success and "error" on failure, so this checks success
        // without fixing the counts.
        if (before > 0)
            QCOMPARE(outcomeOf(rebuild(seed + "]")).left(5), QStringLiteral("rows "));
        const QStringList dump = druglistDump();
        const int copies = copiesBeforeActions();

        QByteArray answer = "[";
        // Runs on through both loops, so just the first element of the whole array goes without a
        // comma, also when keptUpTo is 0. It ends as the total number of rows.
        int rows = 0;
        // These have the ids of old rows but another price, so they must count as changed, not as
        // removed and added.
        for (int id = 1; id <= keptUpTo; ++id)
            answer += (rows++ ? "," : "") +
                      QStringLiteral(R"({"name":"Old %1","original_id":%1,"price":"6"})").arg(id).toUtf8();
        // Ids from 1000 up lie above every seeded id, the highest being 150, so these never match
        // an old medicine.
        for (int i = 0; i < newOnes; ++i)
            answer += (rows++ ? "," : "") +
                      QStringLiteral(R"({"name":"New %1","original_id":%2})").arg(i).arg(1000 + i).toUtf8();
        answer += "]";
        auto stream = std::make_shared<BodyStream>();
        stream->setContentType("application/json");
        // Started before the body arrives; the future is ready only after finish() below.
        QFuture<DbResult<PreparedPtr>> future = DatabaseHelper::instance().prepareStreamedCatalogue(stream);
        stream->append(answer);
        stream->finish();
        const DbResult<PreparedPtr> prepared = await(future);
        // An empty sentence means success; comparing it, instead of ok(), prints the message when
        // the test fails.
        QCOMPARE(prepared.sentence(), QString());
        QCOMPARE(prepared.value->rows, qint64(rows));
        QCOMPARE(prepared.value->before, qint64(before));
        QCOMPARE(prepared.value->removed, qint64(removed));
        QCOMPARE(prepared.value->asksFirst(), asks);
        // Counted, not written: the same rows, and no copy made.
        QCOMPARE(druglistDump(), dump);
        QCOMPARE(copiesBeforeActions(), copies);

        // Written when told to, from the rows kept.
        const DbResult<SyncResult> written = await(DatabaseHelper::instance().writePreparedCatalogue(prepared.value));
        QCOMPARE(written.sentence(), QString());
        QCOMPARE(written.value.rows, qint64(rows));
        // The write must remove as many as the preparation announced, since that is the number a
        // user would have agreed to.
        QCOMPARE(written.value.changes->removed, qint64(removed));
        QCOMPARE(int(druglistNames().size()), rows);
    }

    // A body that is no catalogue, or does not come whole, is refused with an Arabic sentence; the
    // English detail stays in the failure's detail.
    void preparedAnswerFailuresAreArabic_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cutOff");
        QTest::addColumn<QString>("sentence");
        const QString notCatalogue = QStringLiteral("رد الخادم ليس قائمة أدوية صالحة، ولم يُغيَّر دليل الأدوية.");
        QTest::newRow("not JSON") << QByteArray("<html>") << false << notCatalogue;
        QTest::newRow("an object") << QByteArray(R"({"a":1})") << false << notCatalogue;
        // Good rows before the error do not soften the refusal: the sentence is the same as for a
        // body that was never JSON.
        QTest::newRow("malformed after good rows")
            << "[" + manyElements(3000) + R"(,{"name":})" << false << notCatalogue;
        // The array is left open and the transfer fails too; the sentence must speak of the broken
        // transfer, not of a bad list.
        QTest::newRow("cut off") << "[" + manyElements(10) << true
                                 << QStringLiteral("انقطع رد الخادم قبل أن يكتمل، ولم يُغيَّر دليل الأدوية.");
    }

    void preparedAnswerFailuresAreArabic()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, cutOff);
        QFETCH(QString, sentence);
        const QStringList dump = druglistDump();
        auto stream = std::make_shared<BodyStream>();
        stream->setContentType("application/json");
        QFuture<DbResult<PreparedPtr>> future = DatabaseHelper::instance().prepareStreamedCatalogue(stream);
        stream->append(body);
        if (cutOff)
            stream->fail(QStringLiteral("Connection closed"));
        else
            stream->finish();
        const DbResult<PreparedPtr> prepared = await(future);
        QCOMPARE(prepared.sentence(), sentence);
        // Only its presence is checked, as its wording depends on the kind of failure.
        QVERIFY(!prepared.failure.detail.isEmpty());
        QCOMPARE(druglistDump(), dump);
    }

    void writesOnlyOnceTheTransferHasEnded()
    {
        QVERIFY(seedOldCatalogue());
        const int copies = copiesBeforeActions();
        auto stream = std::make_shared<BodyStream>();
        stream->setContentType("application/json");
        auto parsed = std::make_shared<QPromise<qint64>>();
        QFuture<qint64> count = parsed->future();
        QFuture<DbResult<SyncResult>> written = DatabaseHelper::instance().writeStreamedCatalogue(stream, parsed);
        // The array is left open and the stream unfinished, so the parser has rows in hand but no
        // end of the body.
        stream->append("[" + manyElements(5000));
        // The database thread stays free for other work meanwhile.
        QCOMPARE(druglistNames(), kOldNames);
        // The copy is the first thing a write leaves behind, so an unchanged number shows that the
        // write has not begun.
        QCOMPARE(copiesBeforeActions(), copies);
        QVERIFY(!written.isFinished());
        // The row count must wait as well: more rows could still follow in the stream.
        QVERIFY(!count.isFinished());

        stream->append("]");
        stream->finish();
        const DbResult<SyncResult> result = await(written);
        QVERIFY2(result.ok(), qPrintable(result.sentence()));
        // The rows appended before the pause must all be there, none lost or stored twice.
        QCOMPARE(result.value.rows, 5000);
        QCOMPARE(count.result(), 5000);
        QCOMPARE(druglistIds().size(), 5000);
        // One update makes one copy, however many pieces the body came in.
        QCOMPARE(copiesBeforeActions(), copies + 1);
    }

    // An insert that fails part-way through a streamed body rolls the whole update back.
    void failedInsertOfAStreamedBodyRollsBack()
    {
        QVERIFY(seedOldCatalogue());
        auto stream = std::make_shared<BodyStream>();
        stream->setContentType("application/json");
        // The second half repeats the names and ids of the first. That does not matter here, as
        // only the amount of data counts: 10,000 rows need more pages than are free.
        stream->append("[" + manyElements(5000) + "," + manyElements(5000) + "]");
        stream->finish();
        // The disk is full: the pages the dropped table leaves free hold only part of the rows.
        QCOMPARE(testdb::limitGrowth(true), QString());
        const DbResult<SyncResult> result = await(DatabaseHelper::instance().writeStreamedCatalogue(stream));
        // Lifted before the checks for the same reason as in the test of the unstreamed write: a
        // failing check would return with the limit still set.
        QCOMPARE(testdb::limitGrowth(false), QString());
        QVERIFY(!result.ok());
        QVERIFY2(result.failure.detail.contains(QStringLiteral("full")),
                 qPrintable(result.sentence() + " / " + result.failure.detail));
        QCOMPARE(druglistNames(), kOldNames);
    }

private:
    // Three old rows whose ids do not start at 1, so fresh ids prove the table was rebuilt.
    static bool seedOldCatalogue()
    {
        QList<MedicineModel> rows;
        // These five take ids 1 to 5 and are deleted again, so the three rows that stay get 6, 7
        // and 8.
        for (int i = 0; i < 5; ++i)
            rows << testdb::medicine(QStringLiteral("Gone %1").arg(i));
        if (!testdb::insertMedicines(QStringLiteral("druglist"), rows).isEmpty() ||
            !testdb::exec(QStringLiteral("DELETE FROM druglist")).isEmpty())
            return false;
        rows.clear();
        for (const QString& name : kOldNames)
            rows << testdb::medicine(name);
        // The ids are part of the result: if the table handed out 1 to 3 again, the tests could
        // not tell old rows from rebuilt ones, and the callers' QVERIFY stops them here.
        return testdb::insertMedicines(QStringLiteral("druglist"), rows).isEmpty() &&
               druglistIds() == QList<qint64>{6, 7, 8};
    }

    // Optional so that init can build a profile for each test and cleanup can close it, instead of
    // one living as long as the test object.
    std::optional<TestProfile> _profile;
};

// Starts a core application without a GUI, which gives the awaited futures an event loop to run
// on.
QTEST_GUILESS_MAIN(TestCatalogueSync)
#include "tst_catalogue_sync.moc"
