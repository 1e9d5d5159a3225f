// The fast catalogue listings (quick search, management pages and their count) give exactly the rows
// of the reference statements, in the same order, over a generated catalogue: every term is answered
// by the catalogue index where it can and compared row by row, all 24 columns with their storage
// kinds, with the reference statement read straight through the SQLite C API on the same connection. On a server (the "_on_server" twin)
// the rows are written through the program, reach the server, and the listings and the reference
// statements both run on the copy the counter keeps of them.
#include "data/catalogue/catalogue_queries.h"
#include "data/database_helper.h"
#include "data/search/catalogue_listing.h"
#include "kit/core/raw_rows.h"
#include "kit/core/rng.h"
#include "kit/core/test_backend.h"
#include "kit/core/test_profile.h"
#include "util/text/arabic_fold.h"

#include <QtTest>
#include <sqlite3.h>

using namespace vantel;

namespace {

using catalogue::ListingPlan;

// The reference statements: plain SQL with the one addition both forms share: equal
// sold_times are ordered by table (druglist first), then by id.
const QString kCondition = "WHERE LOWER(name) LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ?";
const QString kSearchSql = "SELECT *, 0 AS listing_table FROM druglist " + kCondition +
                           " UNION ALL SELECT *, 1 FROM custom_druglist " + kCondition +
                           " ORDER BY sold_times DESC, listing_table, id LIMIT 200";
const QString kPageSql = "SELECT *, 0 AS listing_table FROM druglist " + kCondition +
                         " UNION ALL SELECT *, 1 FROM custom_druglist " + kCondition +
                         " ORDER BY sold_times DESC, listing_table, id LIMIT ? OFFSET ?";
const QString kPageAllSql = "SELECT *, 0 AS listing_table FROM druglist UNION ALL SELECT *, 1 FROM custom_druglist "
                            "ORDER BY sold_times DESC, listing_table, id LIMIT ? OFFSET ?";
const QString kCountSql = "SELECT ( (SELECT COUNT(*) FROM druglist " + kCondition +
                          ") + (SELECT COUNT(*) FROM custom_druglist " + kCondition + ") ) as total_count";
const QString kMapsSql =
    "SELECT *, 0 AS listing_table FROM druglist WHERE name LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ? "
    "UNION ALL SELECT *, 1 FROM custom_druglist WHERE name LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ? "
    "ORDER BY sold_times DESC, listing_table, id";

// ---- the generated catalogue ----

// Trade names in every case, with wildcard characters, quotes, letters outside A–Z and Arabic.
const QStringList kNameStems{
    "Amoxil",
    "amoxicillin",
    "AMOXI",
    "Amlodipine",
    "aMLOR",
    "Panadol",
    "panadol extra",
    "PANAX",
    "Paracetamol",
    "Brufen",
    "brufen",
    "Zyrtec",
    "zinc",
    "Zinnat",
    "Cataflam",
    "cata",
    "Vitamin C",
    "vitacid",
    "O'Brien drops",
    "\"Quoted\" gel",
    "50% Cream",
    "100_units",
    "a_b",
    "Äpfel",
    "äpfel",
    "Éclair",
    "éclair",
    "İnci",
    "straße",
    "Straße",
    "Ωmega",
    "ωmega",
    "بانادول",
    "x",
    "X",
    "Xa",
    "  leading",
    "Amo",
    "AMO",
    "am",
};
const QStringList kArabicStems{
    "أموكسيل",    "اموكسيسيلين", "بانادول", "باراسيتامول", "بروفين", "زيرتك", "زنك", "كتافلام",
    "فيتامين سي", "Panadol",     "panadol", "ﻻمبي",        "ـتطويل", "أ",     "ا",   "amo",
};
const QStringList kForms{"tabs", "Tabs", "syrup", "SYRUP", "caps", "قرص", "شراب", "cream", "Gel"};

enum class Kind { Mixed, NoCustomRows, NoMainRows, OddValues, OddPopularity };

// Values of other kinds than their columns declare reach no server: it keeps the kinds of its
// columns and refuses such a write (tst_catalogue_queries).
bool serverRefuses(int kind)
{
    return onSharedDatabase() && (Kind(kind) == Kind::OddValues || Kind(kind) == Kind::OddPopularity);
}
const char* const kServerKinds =
    "the server keeps the kinds of its columns: a BLOB name or a real or text popularity is refused on writing";

QVariant text(const QString& s) { return QVariant(s); }
QVariant integer(qint64 v) { return QVariant::fromValue<qlonglong>(v); }

// One row: the 24 columns in order (id null, so the table assigns it).
ColumnList generatedRow(Rng& rng, qint64 serial, bool custom)
{
    QVariant name;
    switch (rng.below(12)) {
    case 0:
        name = QVariant();
        break; // NULL name
    case 1:
        name = text(QString());
        name = text("");
        break; // empty text
    default:
        name = text(rng.pick(kNameStems) + (rng.below(3) ? " " + rng.pick(kForms) : QString()) +
                    (rng.below(2) ? QString(" %1mg").arg(rng.below(1000)) : QString()));
    }
    QVariant arabic = rng.below(8) == 0 ? QVariant() : text(rng.pick(kArabicStems) + " " + rng.pick(kForms));
    QVariant barcode;
    switch (rng.below(10)) {
    case 0:
        barcode = QVariant();
        break;
    case 1:
        barcode = text("");
        break;
    case 2:
        barcode = text(rng.pick(QStringList{"amo", "AMO", "a_b", "50%", "A-1", "بان"}));
        break;
    default:
        barcode = text(QString::number(6220000000000LL + rng.below(400)));
    }
    QVariant barcode2;
    switch (rng.below(6)) {
    case 0:
        barcode2 = text(QString::number(6220000000000LL + rng.below(400)));
        break;
    case 1:
        barcode2 = text(rng.pick(QStringList{"amo", "x", "A-1", "'", "ا"}));
        break;
    case 2:
        barcode2 = text("");
        break;
    default:
        barcode2 = QVariant();
    }
    // Few distinct values, so most rows share their sold_times with others (and across tables).
    const QVariant sold = rng.below(10) == 0 ? QVariant() : integer(rng.below(12));
    return {
        {"id", QVariant()},
        {"original_id", custom ? integer(0) : integer(10000 + serial)},
        {"name", name},
        {"arabic", arabic},
        {"oldprice", rng.below(3) ? text(QString::number(rng.below(500)) + ".5") : QVariant()},
        {"price", text(QString::number(rng.below(900)))},
        {"active", text(rng.pick(QStringList{"amoxicillin", "paracetamol", "zinc", "ibuprofen"}))},
        {"img", rng.below(4) ? QVariant() : text("img/" + QString::number(serial) + ".png")},
        {"description", text("Generated row " + QString::number(serial))},
        {"company", rng.below(5) ? text(rng.pick(QStringList{"Pharco", "EIPICO", "فاركو"})) : QVariant()},
        {"dosage_form", text(rng.pick(kForms))},
        {"units", rng.below(6) ? integer(rng.below(40)) : QVariant()},
        {"barcode", barcode},
        {"route", text("Oral")},
        {"pharmacology", QVariant()},
        {"sold_times", sold},
        {"Date_updated", text(QString::number(1700000000 + rng.below(1000000)))},
        {"cosmo", integer(rng.below(2))},
        {"barcode2", barcode2},
        {"qrcode", QVariant()},
        {"uses", rng.below(2) ? text("مسكن") : QVariant()},
        {"dose", QVariant()},
        {"custom", integer(custom ? 1 : 0)},
        {"shortage", integer(rng.below(2))},
    };
}

QString seedCatalogue(Kind kind)
{
    Rng rng(20240611);
    QList<ColumnList> main, custom;
    const int mainRows = kind == Kind::NoMainRows ? 0 : 1200;
    const int customRows = kind == Kind::NoCustomRows ? 0 : 120;
    for (int i = 0; i < mainRows; ++i)
        main << generatedRow(rng, i, false);
    for (int i = 0; i < customRows; ++i)
        custom << generatedRow(rng, i, true);
    QString error = testdb::insertRows("druglist", main);
    if (error.isEmpty())
        error = testdb::insertRows("custom_druglist", custom);
    if (error.isEmpty() && kind == Kind::OddPopularity) {
        // Popularity of every storage kind, and numbers whose order only an exact comparison of
        // integers with reals gets right; ties across both tables.
        for (const QString& sql : {
                 QString("UPDATE druglist SET sold_times = 3.5 WHERE id % 7 = 0"),
                 QString("UPDATE druglist SET sold_times = -1.5 WHERE id % 7 = 1"),
                 QString("UPDATE druglist SET sold_times = 'many' WHERE id % 11 = 0"),
                 QString("UPDATE druglist SET sold_times = '' WHERE id % 11 = 1"),
                 QString("UPDATE druglist SET sold_times = x'00ff' WHERE id % 13 = 0"),
                 QString("UPDATE druglist SET sold_times = x'' WHERE id % 13 = 1"),
                 QString("UPDATE druglist SET sold_times = 9223372036854775807 WHERE id % 17 = 0"),
                 QString("UPDATE druglist SET sold_times = 1e19 WHERE id % 17 = 1"),
                 QString("UPDATE druglist SET sold_times = -9223372036854775808 WHERE id % 17 = 2"),
                 QString("UPDATE druglist SET sold_times = -1e19 WHERE id % 17 = 3"),
                 QString("UPDATE custom_druglist SET sold_times = 3.5 WHERE id % 3 = 0"),
                 QString("UPDATE custom_druglist SET sold_times = 'many' WHERE id % 5 = 0"),
                 QString("UPDATE custom_druglist SET sold_times = 1e19 WHERE id % 7 = 0"),
             }) {
            error = testdb::exec(sql);
            if (!error.isEmpty())
                break;
        }
    }
    if (error.isEmpty() && kind == Kind::OddValues) {
        // Values of other storage kinds than the columns declare: a real and a text popularity, and
        // names and Arabic names stored as BLOBs.
        for (const QString& sql : {
                 QString("UPDATE druglist SET sold_times = 4.5 WHERE id % 7 = 0"),
                 QString("UPDATE druglist SET sold_times = 'many' WHERE id % 11 = 0"),
                 QString("UPDATE custom_druglist SET sold_times = 'many' WHERE id % 5 = 0"),
                 QString("UPDATE druglist SET name = CAST(name AS BLOB) WHERE id % 13 = 0"),
                 QString("UPDATE custom_druglist SET arabic = CAST(arabic AS BLOB) WHERE id % 3 = 0"),
             }) {
            error = testdb::exec(sql);
            if (!error.isEmpty())
                break;
        }
    }
    return error;
}

// ---- reading and comparing rows ----

// The yardstick readers are shared with the other listing tests (kit/core/raw_rows.h).
using rawrows::describe;
using rawrows::linesOf;

DbResult<QList<QVariantMap>> rawRows(sqlite3* db, const QString& sql, const QVariantList& args)
{
    return rawrows::read(db, sql, args);
}

QStringList linesOf(const DbResult<QList<QVariantMap>>& result)
{
    return result.ok() ? linesOf(result.value) : QStringList{"error: " + result.sentence()};
}

template <typename T>
DbResult<T> onDatabase(std::function<DbResult<T>(sqlite3*)> work)
{
    return DatabaseHelper::instance().withDatabase<T>(std::move(work)).result();
}

template <typename T>
DbResult<T> onListing(std::function<DbResult<T>(catalogue::CatalogueListing&)> work)
{
    return DatabaseHelper::instance().withListing<T>(std::move(work)).result();
}

// ---- what folding adds to the service's answers, worked out the slow way ----

// The template file the current test copied in (set by seed()).
QString& seededTemplate()
{
    static QString name;
    return name;
}

const QString kAllRowsSql = "SELECT *, 0 AS listing_table FROM druglist UNION ALL SELECT *, 1 FROM custom_druglist "
                            "ORDER BY sold_times DESC, listing_table, id";

bool foldMatches(const QVariant& v, const QString& folded)
{
    // NULL and BLOB values never match LIKE or =.
    return v.typeId() == QMetaType::QString && arabicfold::foldText(v.toString()).startsWith(folded);
}

bool foldEquals(const QVariant& v, const QString& digits)
{
    return v.typeId() == QMetaType::QString && arabicfold::foldDigits(v.toString()) == digits;
}

// Every row of both tables, read whole in listing order and folded one by one, that matches `term`
// folded and is not among `design` (all of the design's own matches). Folding stays off for a
// text with wildcards or one that folds to nothing, and while a trade name is stored as a BLOB
// (the reference statement alone answers then).
QList<QVariantMap> foldOnlyRows(const QString& term, const QList<QVariantMap>& design)
{
    const QString trimmed = term.trimmed();
    const QString folded = arabicfold::foldText(trimmed);
    const QString digits = arabicfold::foldDigits(trimmed);
    if (folded.isEmpty() || trimmed.contains(QLatin1Char('%')) || trimmed.contains(QLatin1Char('_')))
        return {};
    const DbResult<QList<QVariantMap>> blobs = onDatabase<QList<QVariantMap>>([](sqlite3* db) {
        return rawRows(db,
                       "SELECT EXISTS (SELECT 1 FROM druglist WHERE typeof(name) = 'blob') OR EXISTS (SELECT 1 "
                       "FROM custom_druglist WHERE typeof(name) = 'blob') AS found",
                       {});
    });
    if (!blobs.ok() || blobs.value.value(0).value("found").toLongLong() != 0)
        return {};
    const QStringList ownLines = linesOf(design);
    const QSet<QString> own(ownLines.begin(), ownLines.end());
    // Read once per seeded catalogue: the tests that ask never change the rows.
    const QString key = seededTemplate();
    static QHash<QString, QPair<QList<QVariantMap>, QStringList>> read;
    if (!read.contains(key)) {
        const DbResult<QList<QVariantMap>> all =
            onDatabase<QList<QVariantMap>>([](sqlite3* db) { return rawRows(db, kAllRowsSql, {}); });
        read.insert(key, {all.value, linesOf(all.value)});
    }
    const auto& [rows, lines] = read[key];
    QList<QVariantMap> out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap& row = rows.at(i);
        const bool matches = foldMatches(row.value("name"), folded) || foldMatches(row.value("arabic"), folded) ||
                             foldEquals(row.value("barcode"), digits) || foldEquals(row.value("barcode2"), digits);
        if (matches && !own.contains(lines.at(i)))
            out << row;
    }
    return out;
}

// Every match of the design's search condition, in listing order.
QList<QVariantMap> designRows(const QString& term)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(term);
    return onDatabase<QList<QVariantMap>>([&](sqlite3* db) {
               return rawRows(db, kPageSql, catalogue::conditionArgs(terms) + QVariantList{-1, 0});
           })
        .value;
}

QString planName(ListingPlan p)
{
    switch (p) {
    case ListingPlan::Automatic:
        return "automatic";
    case ListingPlan::Reference:
        return "reference";
    case ListingPlan::Index:
        return "index";
    }
    return "?";
}

// What one plan answered for one listing, next to the reference statement's rows.
struct Compared
{
    QStringList fast;
    QStringList plain;
    ListingPlan used = ListingPlan::Automatic;
};

Compared compareListing(const QString& term, qint64 limit, qint64 offset, ListingPlan plan = ListingPlan::Automatic)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(term);
    Compared out;
    const DbResult<QStringList> lines = onListing<QStringList>([&](catalogue::CatalogueListing& listing) {
        sqlite3* db = listing.db();
        ListingPlan used = ListingPlan::Automatic;
        const QStringList fast = linesOf(listing.rows({terms, limit, offset, plan}, &used));
        QVariantList args;
        QString sql;
        if (terms.trimmed.isEmpty()) {
            sql = kPageAllSql;
            args = {limit, offset};
        } else if (limit == 200 && offset == 0) {
            sql = kSearchSql;
            args = catalogue::conditionArgs(terms);
        } else {
            sql = kPageSql;
            args = catalogue::conditionArgs(terms) + QVariantList{limit, offset};
        }
        out.used = used;
        out.plain = linesOf(rawRows(db, sql, args));
        return DbResult<QStringList>::of(fast);
    });
    out.fast = lines.value;
    return out;
}

// As compareListing, read as records; a failed conversion shows as one line "conversion failed".
Compared compareRecords(const QString& term, qint64 limit, qint64 offset, ListingPlan plan)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(term);
    Compared out;
    onListing<bool>([&](catalogue::CatalogueListing& listing) {
        sqlite3* db = listing.db();
        const DbResult<QList<MedicineModel>> fast = listing.records({terms, limit, offset, plan}, &out.used);
        out.fast = fast.ok() ? linesOf(fast.value) : QStringList{"conversion failed"};
        DbResult<QList<QVariantMap>> raw;
        if (terms.trimmed.isEmpty())
            raw = rawRows(db, kPageAllSql, {limit, offset});
        else if (limit == 200 && offset == 0)
            raw = rawRows(db, kSearchSql, catalogue::conditionArgs(terms));
        else
            raw = rawRows(db, kPageSql, catalogue::conditionArgs(terms) + QVariantList{limit, offset});
        const DbResult<QList<MedicineModel>> plain = catalogue::toModels(raw);
        out.plain = plain.ok() ? linesOf(plain.value) : QStringList{"conversion failed"};
        return DbResult<bool>::of(true);
    });
    return out;
}

qint64 plainCount(const QString& term)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(term);
    return onDatabase<qint64>([&](sqlite3* db) {
               const DbResult<QList<QVariantMap>> rows = rawRows(db, kCountSql, catalogue::conditionArgs(terms));
               return DbResult<qint64>::of(
                   rows.ok() && !rows.value.isEmpty() ? rows.value.first().value("total_count").toLongLong() : -1);
           })
        .value;
}

struct CountAnswer
{
    qint64 value = -1;
    ListingPlan used = ListingPlan::Automatic;
};

CountAnswer fastCount(const QString& term, ListingPlan plan)
{
    const catalogue::SearchTerms terms = catalogue::SearchTerms::from(term);
    CountAnswer answer;
    answer.value = onListing<qint64>([&](catalogue::CatalogueListing& listing) {
                       return listing.count(terms, plan, &answer.used);
                   }).value;
    return answer;
}

// The terms: prefixes of length 1 to 5 in several cases, Arabic prefixes, whole barcodes, the
// wildcards a user may type, blanks, quotes and letters whose case only Unicode knows.
void addTerms()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fastExpected");
    auto add = [](const QString& label, const QString& term, bool fast, Kind kind = Kind::Mixed) {
        QTest::newRow(qPrintable(label)) << term << int(kind) << fast;
    };
    const QStringList latin{"amoxicillin", "Panadol", "brufen", "vitamin", "Xa"};
    for (const QString& word : latin) {
        for (int n = 1; n <= std::min<int>(5, word.size()); ++n) {
            const QString p = word.left(n);
            add(QString("latin %1 lower").arg(p), p.toLower(), true);
            add(QString("latin %1 upper").arg(p), p.toUpper(), true);
            QString mixed = p;
            for (int i = 0; i < mixed.size(); i += 2)
                mixed[i] = mixed[i].toUpper();
            if (n > 1)
                add(QString("latin %1 mixed").arg(mixed), mixed, true);
        }
    }
    for (const char* a : {"ا", "أ", "با", "بانا", "بانادول", "باراسي", "فيتامين س", "ﻻ", "ـ", "ز"})
        add(QString("arabic %1").arg(a), a, true);
    for (const char* b : {"6220000000007", "6220000000123", "6220000000399", "amo", "A-1", "a-1", "50%"})
        add(QString("barcode %1").arg(b), b, !QString(b).contains(QLatin1Char('%')));
    add("barcode with blanks", "  6220000000042\t", true);
    add("percent alone", "%", false);
    add("percent inside", "pa%ol", false);
    add("percent first", "%dol", false);
    add("percent typed after a number", "50%", false);
    add("underscore", "_", false);
    add("underscore inside", "p_n", false);
    add("underscore typed", "a_b", false);
    add("underscore and percent", "_%", false);
    add("blanks only", "   ", true);
    add("tab and newline", "\t\n", true);
    add("empty", "", true);
    add("blanks around", "  amo  ", true);
    add("inner blank", "vitamin c", true);
    add("trailing blank kept inside", "panadol e", true);
    add("single quote", "o'", true);
    add("quote inside", "O'Brien", true);
    add("double quote", "\"q", true);
    add("umlaut lower", "ä", true);
    add("umlaut upper", "Ä", true);
    add("accent upper", "É", true);
    add("dotted capital I", "İ", true);
    add("sharp s", "straße", true);
    add("greek", "Ω", true);
    add("arabic in the name column", "بانادول", true);
    add("latin in the arabic column", "Pan", true);
    add("matches nothing", "qqqqq", true);
    // Longer than the 8 bytes the index keeps of a name: matched on those, then on the whole name.
    add("long latin lower", "amoxicilli", true);
    add("long latin mixed", "AmOxIcIlLiN", true);
    add("long latin past a name", "amoxicillinx", true);
    add("long with blank", "panadol extra", true);
    add("long with form", "vitamin c tab", true);
    add("eight bytes exactly", "amoxicil", true);
    add("long accent", "éclair tabs", true);
    add("digits", "100", true);
    // Other catalogue shapes: one table empty, and values of unexpected kinds.
    for (const char* t : {"a", "am", "P", "بان", "6220000000007", ""}) {
        add(QString("no custom rows: %1").arg(t), t, true, Kind::NoCustomRows);
        add(QString("no main rows: %1").arg(t), t, true, Kind::NoMainRows);
        // A name stored as a BLOB keeps the reference statement (LOWER turns it into text, LIKE skips
        // BLOBs); the unfiltered listing needs no condition and stays fast.
        add(QString("odd values: %1").arg(t), t, QString(t).isEmpty(), Kind::OddValues);
        add(QString("odd popularity: %1").arg(t), t, true, Kind::OddPopularity);
    }
}

} // namespace

class TestSearchEquivalence : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    DatabaseHelper& db = DatabaseHelper::instance();
    // One database file per catalogue shape, generated once; each test starts from a copy of it in
    // its own fresh profile.
    QTemporaryDir _templates;

    static QString templateName(Kind kind) { return QString("catalogue_%1.db").arg(int(kind)); }

    void seed(int kind)
    {
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        seededTemplate() = templateName(Kind(kind));
        // A server holds no file to copy: the same rows go there through the program each time.
        if (onSharedDatabase())
            QCOMPARE(seedCatalogue(Kind(kind)), QString());
        else
            QVERIFY(QFile::copy(_templates.filePath(templateName(Kind(kind))), DatabaseHelper::databasePath()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_templates.isValid());
        if (onSharedDatabase())
            return;
        for (Kind kind : {Kind::Mixed, Kind::NoCustomRows, Kind::NoMainRows, Kind::OddValues, Kind::OddPopularity}) {
            TestProfile profile;
            QCOMPARE(seedCatalogue(kind), QString());
            DatabaseHelper::instance().close();
            QVERIFY(QFile::copy(profile.databasePath(), _templates.filePath(templateName(kind))));
        }
    }

    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup()
    {
        _profile.reset(); // no work is left on the database thread after this; the index went with the connection
    }

    // The quick search (200 rows at most) from the index, and through the service as records.
    void searchMatchesReferenceStatement_data() { addTerms(); }
    void searchMatchesReferenceStatement()
    {
        QFETCH(QString, term);
        QFETCH(int, kind);
        QFETCH(bool, fastExpected);
        if (serverRefuses(kind))
            QSKIP(kServerKinds);
        seed(kind);
        // A blank term lists the whole catalogue here; the service answers it without a statement.
        const Compared c = compareListing(term, 200, 0);
        QVERIFY2(!c.plain.value(0).startsWith("error:"), qPrintable(c.plain.value(0)));
        QCOMPARE(c.fast, c.plain);
        QCOMPARE(planName(c.used) == "reference", !fastExpected);
        // Read as records: the records of the plain rows, or a failure for both when a value has a
        // kind its field does not take (the index reads its keys' rows the same way).
        const Compared read = compareRecords(term, 200, 0, ListingPlan::Automatic);
        QCOMPARE(read.fast, read.plain);
        // Through the service: the same rows as records, then the rows only folding finds, 200 in
        // all (one row of a wrong kind among them empties the list).
        const QList<QVariantMap> design = designRows(term);
        const QList<QVariantMap> shown = (design + foldOnlyRows(term, design)).mid(0, 200);
        const DbResult<QList<MedicineModel>> records = catalogue::toModels(DbResult<QList<QVariantMap>>::of(shown));
        const QStringList expected = term.trimmed().isEmpty() || !records.ok() ? QStringList{} : linesOf(records.value);
        QCOMPARE(linesOf(db.searchMedicines(term).result().value), expected);
    }

    // Management pages at many offsets (first, second, middle, the last full and partial pages,
    // past the end) and the count they page through.
    void pagesAndCountMatchReferenceStatements_data() { addTerms(); }
    void pagesAndCountMatchReferenceStatements()
    {
        QFETCH(QString, term);
        QFETCH(int, kind);
        QFETCH(bool, fastExpected);
        if (serverRefuses(kind))
            QSKIP(kServerKinds);
        seed(kind);
        // The condition's count, through the reference statement and the fast one (a BLOB name keeps
        // the plain one, even for a blank term).
        const qint64 matching = plainCount(term);
        QVERIFY(matching >= 0);
        const CountAnswer count = fastCount(term, ListingPlan::Automatic);
        QCOMPARE(count.value, matching);
        QCOMPARE(planName(count.used) == "reference", !fastExpected || kind == int(Kind::OddValues));
        const bool all = term.trimmed().isEmpty();
        const qint64 total = all ? db.getTotalMedicinesCount().result().value : matching;
        // The service pages through the design's matches and then the rows only folding finds.
        const QList<QVariantMap> design = all ? QList<QVariantMap>{} : designRows(term);
        const QList<QVariantMap> listed = design + foldOnlyRows(term, design);
        QCOMPARE(db.getFilteredMedicinesCount(term).result().value, all ? total : qint64(listed.size()));

        QList<qint64> offsets;
        for (qint64 offset : {qint64(0), qint64(16), total / 2 + 7, total - 15, total - 1, total, total + 10})
            offsets << std::max<qint64>(0, offset);
        for (qint64 offset : offsets) {
            const Compared c = compareListing(term, 15, offset);
            QVERIFY2(!c.plain.value(0).startsWith("error:"), qPrintable(c.plain.value(0)));
            QVERIFY2(c.fast == c.plain, qPrintable(QString("offset %1").arg(offset)));
            QCOMPARE(planName(c.used) == "reference", !fastExpected);
            // Every plan reads its keys' rows the same way: the records once per page.
            const Compared r = compareRecords(term, 15, offset, ListingPlan::Automatic);
            QVERIFY2(r.fast == r.plain, qPrintable(QString("records, offset %1").arg(offset)));
        }
        // The service pages the same rows as records, on into the folded ones.
        const qint64 middle = all ? total / 2 : qint64(listed.size()) / 2;
        const DbResult<QList<MedicineModel>> records =
            all ? catalogue::toModels(onDatabase<QList<QVariantMap>>([&](sqlite3* db) {
                return rawRows(db, kPageAllSql, {15, middle});
            }))
                : catalogue::toModels(DbResult<QList<QVariantMap>>::of(listed.mid(middle, 15)));
        const QStringList expected = records.ok() ? linesOf(records.value) : QStringList{};
        QCOMPARE(linesOf(db.getPaginatedMedicines(middle, term).result().value), expected);
    }

    // The unfiltered listing page by page from start to end (both tables merged by position).
    void wholeListingPagesMatchReferenceStatement_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("both tables") << int(Kind::Mixed);
        QTest::newRow("no custom rows") << int(Kind::NoCustomRows);
        QTest::newRow("no main rows") << int(Kind::NoMainRows);
        QTest::newRow("odd popularity") << int(Kind::OddPopularity);
    }
    void wholeListingPagesMatchReferenceStatement()
    {
        QFETCH(int, kind);
        if (serverRefuses(kind))
            QSKIP(kServerKinds);
        seed(kind);
        const qint64 total = db.getTotalMedicinesCount().result().value;
        QVERIFY(total > 100);
        for (qint64 offset = 0; offset <= total; offset += 13) {
            const Compared c = compareListing(QString(), 15, offset, ListingPlan::Automatic);
            QVERIFY2(c.fast == c.plain, qPrintable(QString("offset %1").arg(offset)));
            QCOMPARE(planName(c.used), QString("index"));
        }
    }

    // What the index learnt about a connection goes with it: after the connection is reset (as
    // emptying a table does), the new connection's index is read whole once and answers the same.
    void indexEndsWithItsConnection()
    {
        seed(int(Kind::Mixed));
        const auto wholeReads = [] {
            return onListing<int>(
                       [](catalogue::CatalogueListing& l) { return DbResult<int>::of(l.memory().wholeReads); })
                .value;
        };
        const Compared first = compareListing("a", 15, 0);
        QCOMPARE(planName(first.used), QString("index"));
        QCOMPARE(first.fast, first.plain);
        QCOMPARE(wholeReads(), 1);
        QVERIFY(db.clearSpecificTable("receipts").result().ok());
        QCOMPARE(wholeReads(), 0);
        const Compared reset = compareListing("a", 15, 0);
        QCOMPARE(planName(reset.used), QString("index"));
        QCOMPARE(reset.fast, reset.plain);
        QCOMPARE(wholeReads(), 1);
    }

    // The calculator's unlimited search keeps its own statement; equal sold_times now come in the
    // same fixed order as the other listings.
    void calculatorListingFollowsFixedOrder_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fastExpected");
        for (Kind kind : {Kind::Mixed, Kind::OddValues, Kind::OddPopularity}) {
            for (const char* t : {"a", "A", "Pan", "pan", "بان", "6220000000007", "  amo ", "x"})
                QTest::addRow("%d: %s", int(kind), t) << QString(t) << int(kind) << true;
            for (const char* t : {"%", "p_n", "", "  "})
                QTest::addRow("%d: '%s'", int(kind), t) << QString(t) << int(kind) << false;
        }
    }
    void calculatorListingFollowsFixedOrder()
    {
        QFETCH(QString, term);
        QFETCH(int, kind);
        QFETCH(bool, fastExpected);
        if (serverRefuses(kind))
            QSKIP(kServerKinds);
        seed(kind);
        const catalogue::SearchTerms terms = catalogue::SearchTerms::from(term);
        const QVariantList one{terms.prefix, terms.prefix, terms.trimmed, terms.trimmed};
        const QStringList plain =
            linesOf(onDatabase<QList<QVariantMap>>([&](sqlite3* db) { return rawRows(db, kMapsSql, one + one); }));
        ListingPlan used = ListingPlan::Automatic;
        const QStringList fast = linesOf(onListing<QList<QVariantMap>>(
            [&](catalogue::CatalogueListing& listing) { return listing.calculatorRows(terms, &used); }));
        QCOMPARE(fast, plain);
        QCOMPARE(planName(used) == "reference", !fastExpected);
        // Through the service: then the rows only folding finds.
        const QList<QVariantMap> design =
            onDatabase<QList<QVariantMap>>([&](sqlite3* db) { return rawRows(db, kMapsSql, one + one); }).value;
        QCOMPARE(linesOf(db.getMapsCalculate(term).result().value), plain + linesOf(foldOnlyRows(term, design)));
    }

    // The medicines-by-use listing scans the descriptions and keeps the same fixed order.
    void usesListingFollowsFixedOrder_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("kind");
        for (Kind kind : {Kind::Mixed, Kind::OddPopularity}) {
            for (const char* t : {"row 1", "Generated", "", "%", "_5"})
                QTest::addRow("%d: '%s'", int(kind), t) << QString(t) << int(kind);
        }
    }
    void usesListingFollowsFixedOrder()
    {
        QFETCH(QString, term);
        QFETCH(int, kind);
        if (serverRefuses(kind))
            QSKIP(kServerKinds);
        seed(kind);
        const QString sql = "SELECT *, 0 AS listing_table FROM druglist WHERE description LIKE ? UNION ALL "
                            "SELECT *, 1 FROM custom_druglist WHERE description LIKE ? "
                            "ORDER BY sold_times DESC, listing_table, id";
        const QString pattern = "%" + term + "%";
        const DbResult<QList<MedicineModel>> plain =
            catalogue::toModels(onDatabase<QList<QVariantMap>>([&](sqlite3* db) {
                return rawRows(db, sql, {pattern, pattern});
            }));
        QCOMPARE(linesOf(db.getUses(term).result().value), plain.ok() ? linesOf(plain.value) : QStringList{});
    }

    // A file written before these indexes existed gains them at its next opening, loses the ones
    // earlier versions added for their search plans, keeps its rows, and nothing else in it changes.
    void olderFileGainsTheIndexesAndKeepsItsRows()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a server's tables are made by the program, with the indexes in the copy");
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        const QString file = DatabaseHelper::databasePath();
        const QString columns =
            "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, original_id INTEGER, name TEXT, arabic TEXT, "
            "oldprice TEXT, price TEXT, active TEXT, img TEXT, description TEXT, company TEXT, dosage_form TEXT, "
            "units INTEGER, barcode TEXT, route TEXT, pharmacology TEXT, sold_times INTEGER, Date_updated TEXT, "
            "cosmo INTEGER, barcode2 TEXT, qrcode TEXT, uses TEXT, dose TEXT, custom INTEGER, shortage INTEGER";
        QCOMPARE(
            testdb::execFile(file, "CREATE TABLE druglist (" + columns +
                                       ");"
                                       "CREATE TABLE custom_druglist (" +
                                       columns +
                                       ");"
                                       "CREATE INDEX idx_name ON druglist (name);"
                                       "CREATE INDEX idx_name_nocase ON druglist (name COLLATE NOCASE, sold_times);"
                                       "CREATE INDEX idx_sold_times ON druglist (sold_times DESC, id, name, arabic, "
                                       "barcode, barcode2);"
                                       "INSERT INTO druglist (name, sold_times) VALUES ('Panadol', 3), ('Brufen', 9);"
                                       "PRAGMA user_version = 1;"),
            QString());
        const QString before = "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%listing%'";
        QVERIFY(testdb::queryFile(file, before).isEmpty());

        QCOMPARE(db.getTotalMedicinesCount().result().value, 2);
        QStringList indexes;
        for (const QVariantMap& row : testdb::queryFile(file, "SELECT name FROM sqlite_master WHERE type = 'index' "
                                                              "AND name NOT LIKE 'sqlite_%' ORDER BY name"))
            indexes << row.value("name").toString();
        for (const char* wanted :
             {"idx_name", "idx_listing_order", "idx_barcode2", "idx_cust_listing_order", "idx_cust_barcode2"})
            QVERIFY2(indexes.contains(wanted), wanted);
        for (const char* retired : {"idx_name_nocase", "idx_sold_times"})
            QVERIFY2(!indexes.contains(retired), retired);
        QStringList found;
        for (const MedicineModel& r : db.searchMedicines("b").result().value)
            found << r.name.value_or("");
        QCOMPARE(found, QStringList{"Brufen"});
        QCOMPARE(testdb::queryFile(file, "SELECT name FROM druglist ORDER BY id").size(), 2);
    }

    // The program's own indexes dropped by hand: the catalogue index is read without them (SQLite
    // sorts the rows itself) and still answers every listing exactly.
    void missingIndexesChangeNoAnswer()
    {
        seed(int(Kind::Mixed));
        if (!onSharedDatabase()) {
            QCOMPARE(testdb::exec("DROP INDEX idx_listing_order"), QString());
            QCOMPARE(testdb::exec("DROP INDEX idx_barcode2"), QString());
        }
        for (const char* term : {"a", "6220000000007", ""}) {
            const Compared c = compareListing(term, 200, 0);
            QCOMPARE(planName(c.used), QString("index"));
            QCOMPARE(c.fast, c.plain);
            QVERIFY(!c.plain.isEmpty());
        }
        const Compared all = compareListing("", 15, 30);
        QCOMPARE(planName(all.used), QString("index"));
        QCOMPARE(all.fast, all.plain);
    }
};

QTEST_GUILESS_MAIN(TestSearchEquivalence)
#include "tst_search_equivalence.moc"
