// Catalogues, the plain baseline statements, and the cases that go through DatabaseHelper.
#include "cases.h"

#include "data/catalogue/catalogue_queries.h"
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "data/search/catalogue_listing.h"
#include "data/search/catalogue_rows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace vantel;

namespace perf {

namespace {

// Four placeholders in a fixed order: name pattern, Arabic pattern, barcode, second barcode. Each
// statement below that holds the condition once for each table therefore takes eight values.
// LOWER() around the column also keeps SQLite from using an ordinary index on name for this test.
const QString kCondition = QStringLiteral("WHERE LOWER(name) LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ?");

// The indexes the application adds after the schema statements.
const QStringList kExtraIndexes{
    QStringLiteral("idx_listing_order"),
    QStringLiteral("idx_barcode2"),
    QStringLiteral("idx_cust_listing_order"),
    QStringLiteral("idx_cust_barcode2"),
};

// A missing file counts as not newer, so the caller builds it. Equal times count as up to date.
bool isNewer(const QString& file, const QString& than)
{
    const QFileInfo f(file), t(than);
    return f.exists() && f.lastModified() >= t.lastModified();
}

// QFile::copy refuses to overwrite, so the target is removed first. A failed copy ends the
// program, because later cases would otherwise measure a missing or stale file.
void copyOrDie(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(from), qPrintable(to));
        std::exit(1);
    }
}

} // namespace

QString fmt(double v, int decimals) { return QString::number(v, 'f', decimals); }

// The order is shared with searchLabels(), since measureFolding pairs the two lists by index. With
// prefix5 "panad" the list starts p, pa, pan, pana, panad, then the Arabic text and the barcode. A
// prefix5 shorter than five letters repeats its full text.
QStringList Catalogue::searchTerms() const
{
    QStringList t;
    for (int n = 1; n <= 5; ++n)
        t << prefix5.left(n);
    t << arabic << barcode;
    return t;
}

// Must stay in step with searchTerms(): the same seven entries in the same order.
QStringList Catalogue::searchLabels() const
{
    QStringList l;
    for (int n = 1; n <= 5; ++n)
        l << QStringLiteral("prefix %1 \"%2\"").arg(n).arg(prefix5.left(n));
    l << QStringLiteral("Arabic \"%1\"").arg(arabic) << QStringLiteral("barcode %1").arg(barcode);
    return l;
}

void useProfile(const QString& profile)
{
    // The service is closed before the variable changes, so that its next use opens the database
    // of the new profile instead of staying on the old file.
    DatabaseHelper::instance().close();
    // This changes the environment of the whole process, so one profile is in force at a time.
    qputenv("USERPROFILE", QDir::toNativeSeparators(profile).toLocal8Bit());
}

// Wipes a folder of the same name left by an earlier run, so callers put the case and the row
// count into the name. It does not switch the service to the new folder; that takes a call to
// useProfile().
QString makeProfile(const QString& workDir, const QString& name, const QString& database)
{
    const QString profile = QDir(workDir).filePath(name);
    QDir(profile).removeRecursively();
    // Creates the profile and its Desktop folder in one step. The copy below needs the folder to
    // exist.
    QDir().mkpath(profile + QStringLiteral("/Desktop"));
    if (!database.isEmpty())
        copyOrDie(database, profile + QStringLiteral("/Desktop/vantel_database.db"));
    return profile;
}

// Works in three stages: import the CSV into the full database, derive the baseline from that,
// then read the search texts from the baseline. The first two are skipped while their files are up
// to date; the texts are read on every call. The CSV itself is not generated here.
Catalogue prepareCatalogue(int rows, const QString& dataDir, const QString& workDir)
{
    Catalogue c;
    c.rows = rows;
    c.workDir = workDir;
    c.csv = QDir(dataDir).filePath(QStringLiteral("catalogue_%1.csv").arg(rows));
    c.database = QDir(dataDir).filePath(QStringLiteral("vantel_%1.db").arg(rows));
    c.baseline = QDir(dataDir).filePath(QStringLiteral("baseline_%1.db").arg(rows));
    const QString self = QCoreApplication::applicationFilePath();
    // Rebuilt when the catalogue or this program (and so the application's indexes) is newer.
    if (!isNewer(c.database, c.csv) || !isNewer(c.database, self)) {
        std::fprintf(stderr, "importing %d rows through the application...\n", rows);
        // The empty database name gives a profile without a database file, so the import does not
        // start from old rows.
        const QString profile = makeProfile(workDir, QStringLiteral("import%1").arg(rows), QString());
        useProfile(profile);
        DatabaseHelper::instance().setCatalogueSource(c.csv);
        const double t0 = nowMs();
        // result() blocks until the import is over, so the time printed below covers all of it.
        const DbResult<QString> imported = DatabaseHelper::instance().importCsvData().result();
        const QString message = imported.ok() ? imported.value : imported.sentence();
        std::fprintf(stderr, "  %s (%.1f s)\n", qPrintable(message), (nowMs() - t0) / 1000);
        // The service lets go of the file before the raw connection writes to it and before it is
        // copied.
        DatabaseHelper::instance().close();
        // A pharmacy's own medicines beside the catalogue: 100 rows in custom_druglist, spread
        // over the popularity range, so every listing merges both tables.
        sqlite3* own = openRaw(profile + QStringLiteral("/Desktop/vantel_database.db"), true);
        // With 30000 rows the divisor is 300, so ids 300, 600 and so on up to 30000 are taken: 100
        // rows, provided the ids run from 1 without gaps. Fewer than 100 rows make the divisor 0,
        // which SQLite evaluates to NULL, and nothing is inserted. The 99 before the barcode keeps
        // an exact search for the catalogue's barcode from matching the copy through that column.
        execOrDie(own, QStringLiteral(
                           "INSERT INTO custom_druglist (original_id, name, arabic, oldprice, price, active, img, "
                           "description, company, dosage_form, units, barcode, route, pharmacology, sold_times, "
                           "Date_updated, cosmo, barcode2, qrcode, uses, dose, custom, shortage) "
                           "SELECT 0, name || ' (own)', arabic, oldprice, price, active, img, description, company, "
                           "dosage_form, units, '99' || barcode, route, pharmacology, sold_times, Date_updated, "
                           "cosmo, barcode2, qrcode, uses, dose, 1, shortage FROM druglist WHERE id % %1 = 0")
                           .arg(rows / 100));
        // Closed before the copy, so that the copied file holds the finished insert.
        sqlite3_close(own);
        copyOrDie(profile + QStringLiteral("/Desktop/vantel_database.db"), c.database);
        QDir(profile).removeRecursively();
        // An old baseline holds the rows of the previous import. Once it is gone the next test
        // builds it again, whatever the file times say.
        QFile::remove(c.baseline);
    }
    // Both files hold the same rows and differ only in the dropped indexes, so the service and the
    // plain statements are timed on equal data.
    if (!isNewer(c.baseline, c.database)) {
        copyOrDie(c.database, c.baseline);
        sqlite3* db = openRaw(c.baseline, true);
        for (const QString& index : kExtraIndexes)
            execOrDie(db, QStringLiteral("DROP INDEX IF EXISTS ") + index);
        sqlite3_close(db);
    }
    sqlite3* db = openRaw(c.baseline);
    // Lower case lets Panadol and PANADEINE count together under "panad". The second sort key
    // settles equal counts alphabetically, so the same catalogue gives the same text on each run.
    c.prefix5 = textOf(db, QStringLiteral("SELECT lower(substr(name, 1, 5)) FROM druglist GROUP BY 1 "
                                          "ORDER BY COUNT(*) DESC, 1 LIMIT 1"));
    // arg() replaces %1 and leaves the last percent sign as the wildcard, so "panad" becomes
    // 'panad%'. The lowest id is taken to make the choice repeatable.
    c.arabic = textOf(db, QStringLiteral("SELECT substr(arabic, 1, 3) FROM druglist WHERE lower(name) LIKE '%1%' "
                                         "ORDER BY id LIMIT 1")
                              .arg(c.prefix5));
    // Integer division: 30000 rows give id 15000. This relies on ids that run from 1 without gaps.
    c.barcode =
        textOf(db, QStringLiteral("SELECT barcode FROM druglist WHERE id = (SELECT COUNT(*) / 2 FROM druglist)"));
    sqlite3_close(db);
    return c;
}

// ---- plain statements ----

QString plainSearchSql()
{
    // ORDER BY and LIMIT after a UNION ALL apply to the merged rows, so the 200 are taken from
    // both tables together. It takes the eight values of plainSearchArgs().
    return QStringLiteral("SELECT * FROM druglist ") + kCondition +
           QStringLiteral(" UNION ALL SELECT * FROM custom_druglist ") + kCondition +
           QStringLiteral(" ORDER BY sold_times DESC LIMIT 200");
}

QString plainPageSql()
{
    // Takes ten values: the eight of plainSearchArgs(), then the page length and the offset, in
    // that order.
    return QStringLiteral("SELECT * FROM druglist ") + kCondition +
           QStringLiteral(" UNION ALL SELECT * FROM custom_druglist ") + kCondition +
           QStringLiteral(" ORDER BY sold_times DESC LIMIT ? OFFSET ?");
}

QString plainPageAllSql()
{
    // The page for an empty search text. Without a condition it takes just the page length and the
    // offset.
    return QStringLiteral(
        "SELECT * FROM druglist UNION ALL SELECT * FROM custom_druglist ORDER BY sold_times DESC LIMIT ? OFFSET ?");
}

QString plainCountSql()
{
    // Counts each table on its own and adds the two, with the same eight values as
    // plainSearchSql().
    return QStringLiteral("SELECT ( (SELECT COUNT(*) FROM druglist ") + kCondition +
           QStringLiteral(") + (SELECT COUNT(*) FROM custom_druglist ") + kCondition +
           QStringLiteral(") ) as total_count");
}

QString plainTotalSql()
{
    return QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist) + (SELECT COUNT(*) FROM custom_druglist)");
}

QString plainMapsSql()
{
    // No LOWER() here: LIKE in SQLite already ignores case for ASCII letters, which is why
    // plainMapsArgs() leaves the text as typed. The statement has no LIMIT either, so its time
    // grows with the number of matches.
    const QString condition = QStringLiteral("WHERE name LIKE ? OR arabic LIKE ? OR barcode = ? OR barcode2 = ?");
    return QStringLiteral("SELECT * FROM druglist ") + condition +
           QStringLiteral(" UNION ALL SELECT * FROM custom_druglist ") + condition +
           QStringLiteral(" ORDER BY sold_times DESC");
}

QVariantList plainSearchArgs(const QString& text)
{
    const QString t = text.trimmed();
    // " Pan " becomes pan%, Pan%, Pan, Pan: the pattern for name is lowered to match LOWER(name),
    // the others keep their case.
    const QVariantList one{t.toLower() + QLatin1Char('%'), t + QLatin1Char('%'), t, t};
    // Joins the list to itself, once for each half of the UNION ALL, giving eight values rather
    // than two nested lists.
    return one + one;
}

QVariantList plainMapsArgs(const QString& text)
{
    const QString t = text.trimmed();
    // The same layout as plainSearchArgs(), but the name pattern keeps its case because
    // plainMapsSql() compares the bare column.
    const QVariantList one{t + QLatin1Char('%'), t + QLatin1Char('%'), t, t};
    return one + one;
}

Reps Reps::forRows(int rows)
{
    // The values follow the field order of Reps: service, page, raw, refresh, refreshRaw. Exactly
    // 100000 rows still gets the larger numbers.
    if (rows > 100000)
        return {40, 25, 5, 25, 5};
    return {100, 40, 15, 60, 15};
}

// ---- cases ----

int repeatSearch(const QString& profile, const QString& text, int n, const QString& forced)
{
    // Works on the given profile in place, without a copy, so its database must already be there.
    useProfile(profile);
    DatabaseHelper& db = DatabaseHelper::instance();
    qsizetype rows = 0;
    // Timed from the calling thread: result() waits for the answer, so the hand-over to the
    // database thread and back is included. The listing times below leave that out.
    const Samples s = repeat(2, n, [&] { rows = db.searchMedicines(text).result().value.size(); });
    std::printf("%s: %lld rows, median %.3f ms, p99 %.3f ms\n", qPrintable(text), qint64(rows), s.median(), s.p99());
    // Where the time goes, on the database thread: the records of the listing (keys and rows).
    const catalogue::ListingPlan plan =
        forced == QLatin1String("original") ? catalogue::ListingPlan::Reference : catalogue::ListingPlan::Automatic;
    Samples listing;
    // Starts as the requested plan; records() reports through the pointer which plan it took, and
    // the last run's answer is printed.
    catalogue::ListingPlan used = plan;
    for (int i = 0; i < n; ++i) {
        // The clock is read inside the callback, so waiting for the database thread is not
        // counted. The search terms are also built before it starts.
        db.withListing<bool>([&](catalogue::CatalogueListing& l) {
              const catalogue::SearchTerms terms = catalogue::SearchTerms::from(text);
              const double t0 = nowMs();
              const auto records = l.records({terms, catalogue::kSearchLimit, 0, plan}, &used);
              listing.add(nowMs() - t0);
              return DbResult<bool>::of(records.ok());
          }).result();
    }
    // Indexed by the numeric value of ListingPlan, so the names must keep the order of that enum,
    // with an entry for each value it can report.
    const char* names[] = {"automatic", "original", "index"};
    std::printf("  on the database thread: %.3f ms (%s)\n", listing.median(), names[int(used)]);
    // The calculator's unlimited search for the same text.
    Samples calculator, calculatorThread;
    qsizetype calculatorRows = 0;
    // A tenth of the runs, but at least three: n = 50 gives 5, n = 20 gives 3.
    for (int i = 0; i < std::max(3, n / 10); ++i) {
        const double t0 = nowMs();
        calculatorRows = db.getMapsCalculate(text).result().value.size();
        calculator.add(nowMs() - t0);
        // A separate run of the same search, so the two calculator figures come from neighbouring
        // executions and not from parts of one.
        db.withListing<bool>([&](catalogue::CatalogueListing& l) {
              const double t1 = nowMs();
              const auto rows = l.calculatorRows(catalogue::SearchTerms::from(text));
              calculatorThread.add(nowMs() - t1);
              return DbResult<bool>::of(rows.ok());
          }).result();
    }
    std::printf("  calculator: %lld rows, %.3f ms (on the database thread %.3f ms)\n", qint64(calculatorRows),
                calculator.median(), calculatorThread.median());
    DatabaseHelper::instance().close();
    return 0;
}

namespace {

// The same text as a pharmacist may type it: the first alef with a hamza, the digits as
// Arabic-Indic ones.
QString withHamza(const QString& arabic)
{
    QString t = arabic;
    // The first plain alef (U+0627) becomes an alef with hamza above (U+0623). A text without one
    // gets U+0623 put in front, so the result always differs from the input.
    const qsizetype alef = t.indexOf(QChar(0x0627));
    return alef >= 0 ? t.replace(alef, 1, QChar(0x0623)) : QChar(0x0623) + t;
}

QString indicDigits(const QString& digits)
{
    QString t = digits;
    // '7' is 7 places after '0' and becomes U+0667. Characters other than ASCII digits stay as
    // they are.
    for (QChar& ch : t) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            ch = QChar(0x0660 + (ch.unicode() - '0'));
    }
    return t;
}

// The search with folding on (what the application runs) and off (the design's rows alone), on
// the database thread, one after the other for every text so both meet the same cache; and the
// first search after a write, which reads the values to fold anew.
void measureFolding(const Catalogue& c, Report& r)
{
    const Reps reps = Reps::forRows(c.rows);
    // The service must already be on the right profile: measureKeystrokesService() selects it
    // before the call and closes the service afterwards.
    DatabaseHelper& db = DatabaseHelper::instance();
    QStringList terms = c.searchTerms();
    QStringList labels = c.searchLabels();
    // Both lists get their two extra entries in the same order, because the loop below takes term
    // and label by one index.
    terms << withHamza(c.arabic) << indicDigits(c.barcode);
    labels << QStringLiteral("Arabic with hamza \"%1\"").arg(withHamza(c.arabic))
           << QStringLiteral("barcode in Arabic-Indic digits");
    r.keystrokes += QStringLiteral("\n#### %1 rows: folding on and off\n\n| search text | folding on median ms | p99 | "
                                   "folding off median ms | p99 | rows on | rows off |\n"
                                   "|---|---:|---:|---:|---:|---:|---:|\n")
                        .arg(c.rows);
    // The slowest median with folding on over all texts, kept as a key figure at the end.
    double worst = 0;
    for (int i = 0; i < terms.size(); ++i) {
        const catalogue::ListingRequest request{catalogue::SearchTerms::from(terms.at(i)), catalogue::kSearchLimit, 0};
        Samples on, off;
        qsizetype rowsOn = 0, rowsOff = 0;
        // Three rounds more than are recorded: 100 service runs mean 103 rounds, of which the
        // first three only warm the cache.
        for (int k = 0; k < reps.service + 3; ++k) {
            db.withListing<bool>([&](catalogue::CatalogueListing& l) {
                  const double t0 = nowMs();
                  // Both searches run in one callback with nothing between them, so t1 ends the
                  // first and starts the second.
                  rowsOn = l.searchRecords(request).value.size();
                  const double t1 = nowMs();
                  rowsOff = l.records(request).value.size();
                  const double t2 = nowMs();
                  if (k >= 3) {
                      on.add(t1 - t0);
                      off.add(t2 - t1);
                  }
                  return DbResult<bool>::of(true);
              }).result();
        }
        worst = std::max(worst, on.median());
        // The form of arg() with several strings fills %1 to %5 in one pass, so a percent sign in
        // a search text is not taken for a marker. The two row counts then fill %6 and %7.
        r.keystrokes +=
            QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n")
                .arg(labels.at(i), fmt(on.median(), 3), fmt(on.p99(), 3), fmt(off.median(), 3), fmt(off.p99(), 3))
                .arg(rowsOn)
                .arg(rowsOff);
        std::fprintf(stderr, "  folding %-30s on %.3f ms, off %.3f ms (%lld / %lld rows)\n", qPrintable(labels.at(i)),
                     on.median(), off.median(), qint64(rowsOn), qint64(rowsOff));
    }
    // After a write of one row, only that row is read into the catalogue index again.
    Samples afterWrite;
    qsizetype kept = 0;
    // A barcode: the design's rows leave room, so the folded rows are looked up.
    const catalogue::ListingRequest full{catalogue::SearchTerms::from(c.barcode), catalogue::kSearchLimit, 0};
    for (int k = 0; k < 5; ++k) {
        db.withListing<bool>([&](catalogue::CatalogueListing& l) {
              // The row keeps its value, yet SQLite treats this as a write. It is repeated in each
              // round because the search after it brings the index up to date again, and it stays
              // outside the timed part.
              runSql(l.db(), QStringLiteral("UPDATE druglist SET sold_times = sold_times WHERE id = 1"));
              const double t0 = nowMs();
              l.searchRecords(full);
              afterWrite.add(nowMs() - t0);
              kept = l.memory().kept;
              return DbResult<bool>::of(true);
          }).result();
    }
    r.keystrokes += QStringLiteral("\nFirst search after a write of one row (the catalogue index holding %1 "
                                   "rows): %2 ms median.\n")
                        .arg(kept)
                        .arg(fmt(afterWrite.median(), 1));
    // The row count ends the key, as in keystroke_folding_worst_30000, so that catalogues of
    // different sizes do not overwrite each other.
    r.figures["keystroke_folding_worst_" + std::to_string(c.rows)] = worst;
    std::fprintf(stderr, "  first search after a write %.1f ms (%lld rows in the index)\n", afterWrite.median(),
                 qint64(kept));
}

} // namespace

// Fills both maps by search text, the key under which the page's samples are also joined in the
// keystroke table. The service runs on a copy of the full database, the plain statement on the
// baseline file.
void measureKeystrokesService(const Catalogue& c, Report& r, std::map<QString, Samples>& service,
                              std::map<QString, Samples>& raw)
{
    const Reps reps = Reps::forRows(c.rows);
    useProfile(makeProfile(c.workDir, QStringLiteral("service%1").arg(c.rows), c.database));
    DatabaseHelper& db = DatabaseHelper::instance();
    sqlite3* plain = openRaw(c.baseline);
    for (const QString& term : c.searchTerms()) {
        service[term] = repeat(3, reps.service, [&] { db.searchMedicines(term).result().value; });
        raw[term] = repeat(1, reps.raw, [&] { runRaw(plain, plainSearchSql(), plainSearchArgs(term)); });
        std::fprintf(stderr, "  search %-12s service %.3f ms, plain statement %.3f ms\n", qPrintable(term),
                     service[term].median(), raw[term].median());
    }
    sqlite3_close(plain);
    // Has to come before close(): it goes on using the service on this profile, already warm from
    // the loop above.
    measureFolding(c, r);
    DatabaseHelper::instance().close();
}

void measureRefresh(const Catalogue& c, Report& r)
{
    const Reps reps = Reps::forRows(c.rows);
    useProfile(makeProfile(c.workDir, QStringLiteral("refresh%1").arg(c.rows), c.database));
    DatabaseHelper& db = DatabaseHelper::instance();
    sqlite3* plain = openRaw(c.baseline);
    const qint64 total = db.getTotalMedicinesCount().result().value;
    const QString letter = c.prefix5.left(1);
    // Needed only to place the middle page of the one-letter search.
    const qint64 letterCount = db.getFilteredMedicinesCount(letter).result().value;
    struct Case
    {
        QString label;
        QString text;
        qint64 offset;
        std::string key;
    };
    // With a total of 30100 the middle page starts at 15050 and the last at 30085, which leaves
    // one full page of 15 rows.
    const QList<Case> cases{
        {QStringLiteral("whole catalogue, first page"), QString(), 0, "refresh_first"},
        {QStringLiteral("whole catalogue, middle page (offset %1)").arg(total / 2), QString(), total / 2,
         "refresh_middle"},
        {QStringLiteral("whole catalogue, last page (offset %1)").arg(total - 15), QString(), total - 15,
         "refresh_last"},
        {QStringLiteral("\"%1\", first page").arg(letter), letter, 0, "refresh_letter_first"},
        {QStringLiteral("\"%1\", middle page (offset %2)").arg(letter).arg(letterCount / 2), letter, letterCount / 2,
         "refresh_letter_middle"},
    };
    r.refresh +=
        QStringLiteral("\n#### %1 rows\n\n| management table refresh (count + page) | median ms | p99 ms | "
                       "plain statements median ms | p99 ms | ratio to plain |\n|---|---:|---:|---:|---:|---:|\n")
            .arg(c.rows);
    for (const Case& k : cases) {
        // The page asks for both at once and shows them when both are back.
        const Samples s = repeat(2, reps.refresh, [&] {
            // Both requests are started before either is waited for. Waiting after each one would
            // time them in sequence, which is not how the page uses them.
            QFuture<DbResult<qint64>> count = db.getFilteredMedicinesCount(k.text);
            QFuture<DbResult<QList<MedicineModel>>> page = db.getPaginatedMedicines(k.offset, k.text);
            count.waitForFinished();
            page.waitForFinished();
        });
        // The plain paged statement sorts every row it skips: deep pages take seconds at 300,000.
        const int rawReps = k.offset > 1000 && c.rows > 100000 ? 2 : reps.refreshRaw;
        const Samples p = repeat(k.offset > 1000 && c.rows > 100000 ? 0 : 1, rawReps, [&] {
            // An empty text has no condition, so it takes the unfiltered statements. Otherwise the
            // page statement gets the eight search values followed by page length and offset. The
            // 15 must agree with the one in the last-page offset above.
            if (k.text.isEmpty()) {
                runRaw(plain, plainTotalSql(), {});
                runRaw(plain, plainPageAllSql(), {15, k.offset});
            } else {
                runRaw(plain, plainCountSql(), plainSearchArgs(k.text));
                runRaw(plain, plainPageSql(), plainSearchArgs(k.text) + QVariantList{15, k.offset});
            }
        });
        // The ratio is service over plain: 0.5 ms against 50 ms prints 0.010×, and a value below 1
        // means the service is faster.
        r.refresh += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6× |\n")
                         .arg(k.label, fmt(s.median(), 3), fmt(s.p99(), 3), fmt(p.median(), 1), fmt(p.p99(), 1),
                              fmt(s.median() / p.median(), 3));
        // The key of the case and the row count form the name, as in refresh_first_30000.
        r.figures[k.key + "_" + std::to_string(c.rows)] = s.median();
        r.figures[k.key + "_p99_" + std::to_string(c.rows)] = s.p99();
        std::fprintf(stderr, "  refresh %-40s %.3f ms (plain %.1f ms)\n", qPrintable(k.label), s.median(), p.median());
    }
    sqlite3_close(plain);
    DatabaseHelper::instance().close();
}

// Times one letter in three ways: through the service, as the bare statement, and as the statement
// with its rows turned into maps. The last two show how much of the plain time goes into building
// the maps.
void measureCalculator(const Catalogue& c, Report& r)
{
    const bool large = c.rows > 100000;
    useProfile(makeProfile(c.workDir, QStringLiteral("calculator%1").arg(c.rows), c.database));
    DatabaseHelper& db = DatabaseHelper::instance();
    sqlite3* plain = openRaw(c.baseline);
    const QString letter = c.prefix5.left(1);
    qint64 rows = 0;
    const Samples s = repeat(1, large ? 5 : 15, [&] { rows = db.getMapsCalculate(letter).result().value.size(); });
    const Samples p = repeat(1, large ? 3 : 10, [&] { runRaw(plain, plainMapsSql(), plainMapsArgs(letter)); });
    // What the service did before: the plain statement, its rows turned into the same maps.
    const Samples m = repeat(1, large ? 3 : 10, [&] {
        const auto maps = catalogue::collectRows(plain, plainMapsSql(), plainMapsArgs(letter));
        Q_UNUSED(maps);
    });
    // Adds a single table row without a heading. The last two columns divide the service time by
    // the bare statement and by the statement with maps.
    r.calculator += QStringLiteral("| %1 | \"%2\" | %3 | %4 | %5 | %6 | %7 | %8× | %9× |\n")
                        .arg(c.rows)
                        .arg(letter)
                        .arg(rows)
                        .arg(fmt(s.median(), 1), fmt(s.p99(), 1), fmt(p.median(), 1), fmt(m.median(), 1),
                             fmt(s.median() / p.median(), 2), fmt(s.median() / m.median(), 2));
    r.figures["calculator_" + std::to_string(c.rows)] = s.median();
    std::fprintf(stderr, "  calculator \"%s\": %lld rows, %.1f ms (plain %.1f ms)\n", qPrintable(letter), rows,
                 s.median(), p.median());
    sqlite3_close(plain);
    DatabaseHelper::instance().close();
}

} // namespace perf
