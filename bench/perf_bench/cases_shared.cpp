// The shared database (PostgreSQL) beside the desktop file: the same catalogue moved to a server
// database, then the keystroke → results and the management table's refresh through
// DatabaseHelper on both stores, in one run. Needs VANTEL_BENCH_DATABASE_URL (bench/run starts a
// server on the loopback and sets it).
#include "cases.h"
#include "data/catalogue/catalogue_queries.h"
#include "data/database_helper.h"
#include "data/db/statement.h"
#include "data/shared/pg/pg_connection.h"
#include "data/shared/server_settings.h"
#include "data/shared/shared_database.h"
#include "data/shared/shared_store.h"

#include <cstdio>
#include <sqlite3.h>

using namespace vantel;

namespace perf {

namespace {

// One operation measured on both stores: the same closure runs first while the helper is on the
// server and later on the desktop file's profile, so both halves of the table time identical
// calls.
struct Pair
{
    QString label;
    // Stem of the figure's name; the row count is appended at the end, so "shared_search_0"
    // becomes "shared_search_0_30000" for 30,000 rows.
    std::string key;
    // Has to wait for its own futures before it returns, otherwise only the queuing of the work
    // would be timed.
    std::function<void()> once;
};

// Another counter (a store and in-memory copy of its own) changes one price, then this counter's
// next keystroke: the time includes bringing the changed table up to date.
// Also the catch-up alone (an operation that reads nothing) and the keystroke right after it.
struct AfterEdit
{
    // total comes from the even runs, catchUp and keystroke from the odd ones. With 20 runs each
    // gets 10 samples, and the medians of the two parts need not add up to the median of total.
    Samples total, catchUp, keystroke;
};

// Each round writes one price through the second store, then times what `db` needs for its next
// operation. When the second counter cannot open, the samples come back empty, and measureShared
// then leaves these rows out.
AfterEdit afterOtherCountersEdit(const shareddb::ServerSettings& server, DatabaseHelper& db, const QString& term,
                                 int runs)
{
    AfterEdit samples;
    sqlite3* mirror = nullptr;
    sqlite3_open(":memory:", &mirror);
    std::unique_ptr<shareddb::SharedStore> other = shareddb::SharedStore::create(server);
    if (!DatabaseHelper::createTables(mirror).ok() || !other->open(mirror).ok()) {
        std::fprintf(stderr, "shared: the second counter cannot open\n");
        // The store goes before the connection it works on; the normal end below keeps the same
        // order.
        other.reset();
        sqlite3_close_v2(mirror);
        return samples;
    }
    const DbResult<qint64> id = queryInt(mirror, QStringLiteral("SELECT MIN(id) FROM druglist"));
    // Starts at -2 so that the two uncounted rounds warm up one of each kind: -2 takes the unsplit
    // way and -1 the split one.
    for (int i = -2; i < runs; ++i) {
        other->beginWrite(mirror);
        // The price moves with i (8, 9, 10, 11 and so on), so each round writes a value different
        // from the one before it.
        catalogue::execChanges(mirror, QStringLiteral("UPDATE druglist SET price = ? WHERE id = ?"),
                               {QString::number(10 + i), id.value});
        DbFailure failure;
        if (other->finishWrite(mirror, true, &failure) != shareddb::Push::Done)
            std::fprintf(stderr, "shared: the second counter's edit failed: %s\n", qPrintable(failure.detail));
        // Compared with 0 and not with 1, because -1 % 2 is -1 in C++.
        const bool split = i % 2 != 0;
        const double start = nowMs();
        // The operation ignores its connection and answers 0, so the time up to caughtUp is the
        // catching up plus one trip through the helper, with no query of its own in it.
        if (split)
            db.withDatabase<qint64>([](sqlite3*) { return DbResult<qint64>::of(0); }).waitForFinished();
        const double caughtUp = nowMs();
        db.searchMedicines(term).waitForFinished();
        if (i < 0) // the first two warm up
            continue;
        if (split) {
            samples.catchUp.add(caughtUp - start);
            samples.keystroke.add(nowMs() - caughtUp);
        } else {
            samples.total.add(nowMs() - start);
        }
    }
    other.reset();
    sqlite3_close_v2(mirror);
    return samples;
}

} // namespace

// Moves the catalogue to a fresh server database, times the operations there, then times the same
// ones on the file profile, and at the end switches the helper back and drops the database.
// Results go to the shared table and to the figures.
void measureShared(const Catalogue& c, Report& r)
{
    const std::optional<shareddb::ServerSettings> admin =
        shareddb::fromUrl(qEnvironmentVariable("VANTEL_BENCH_DATABASE_URL"));
    if (!admin) {
        std::fprintf(stderr, "shared: VANTEL_BENCH_DATABASE_URL is not set, skipped\n");
        return;
    }
    // Same server and login as the admin settings, but a database of its own per catalogue size,
    // for example vantel_bench_30000. The admin settings keep their own database, since PostgreSQL
    // does not let a session drop the one it is connected to.
    shareddb::ServerSettings server = *admin;
    server.database = QStringLiteral("vantel_bench_%1").arg(c.rows);
    {
        shareddb::PgConnection connection(*admin);
        // FORCE ends sessions still connected to a database left by an earlier run, which would
        // otherwise make the DROP fail. The name is put into the text because an identifier cannot
        // be a bound parameter.
        connection.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(server.database));
        if (!connection.exec(QStringLiteral("CREATE DATABASE %1").arg(server.database)).ok()) {
            std::fprintf(stderr, "shared: cannot make a database on the server\n");
            return;
        }
    }
    DatabaseHelper& db = DatabaseHelper::instance();
    const Reps reps = Reps::forRows(c.rows);
    const QString fileProfile = makeProfile(c.workDir, QStringLiteral("shared-file%1").arg(c.rows), c.database);
    useProfile(fileProfile);

    // The desktop file's data onto the empty server, then the first opening reads it into memory.
    double start = nowMs();
    const DbResult<shareddb::MoveReport> moved =
        DatabaseHelper::instance().moveDesktopDataToServer(server, false).result();
    const double moveMs = nowMs() - start;
    // Both flags are checked: the call can succeed and still report that nothing was moved.
    if (!moved.ok() || !moved.value.moved) {
        std::fprintf(stderr, "shared: the move failed: %s\n", qPrintable(moved.sentence()));
        return;
    }
    db.useSharedDatabase(server);
    // The clock starts after the switch, so openMs covers the first count together with the
    // opening that this count sets off.
    start = nowMs();
    const qint64 total = db.getTotalMedicinesCount().result().value;
    const double openMs = nowMs() - start;

    const QStringList terms = c.searchTerms();
    const QStringList labels = c.searchLabels();
    QList<Pair> pairs;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QString term = terms.at(i);
        // The term is captured by value because the closure runs long after this loop's variable
        // is gone.
        pairs.append({QStringLiteral("keystroke → results, %1").arg(labels.at(i)), "shared_search_" + std::to_string(i),
                      [&db, term] { db.searchMedicines(term).waitForFinished(); }});
    }
    pairs.append(
        {QStringLiteral("management table refresh, whole catalogue, first page"), "shared_refresh_first", [&db] {
             // Both requests are made before either is waited for, so the sample is the time until
             // the pair is complete and not the sum of two separate trips.
             QFuture<DbResult<qint64>> count = db.getFilteredMedicinesCount(QString());
             QFuture<DbResult<QList<MedicineModel>>> page = db.getPaginatedMedicines(0, QString());
             count.waitForFinished();
             page.waitForFinished();
         }});
    const QString letter = c.prefix5.left(1);
    pairs.append({QStringLiteral("management table refresh, \"%1\", first page").arg(letter), "shared_refresh_letter",
                  [&db, letter] {
                      QFuture<DbResult<qint64>> count = db.getFilteredMedicinesCount(letter);
                      QFuture<DbResult<QList<MedicineModel>>> page = db.getPaginatedMedicines(0, letter);
                      count.waitForFinished();
                      page.waitForFinished();
                  }});

    // onServer and onFile run parallel to pairs, and the searches come first in it. The pooling
    // loop below relies on that when it indexes onServer with the positions of terms.
    std::vector<Samples> onServer;
    for (const Pair& pair : pairs)
        onServer.push_back(repeat(2, reps.service, pair.once));
    // Has to run before the close below, while the helper is still on the server; otherwise the
    // other counter's edit would not reach it.
    const AfterEdit afterEdit = afterOtherCountersEdit(server, db, terms.last(), c.rows > 100000 ? 20 : 60);
    db.close();
    useProfile(fileProfile);
    std::vector<Samples> onFile;
    for (const Pair& pair : pairs)
        onFile.push_back(repeat(2, reps.service, pair.once));

    r.shared += QStringLiteral("\n#### %1 rows\n\nMoved to the server in %2 ms (%3 medicines); the server's first "
                               "opening read them into memory in %4 ms.\n\n"
                               "| operation | desktop file median ms | p99 | shared database median ms | p99 |\n"
                               "|---|---:|---:|---:|---:|\n")
                    .arg(c.rows)
                    .arg(moveMs, 0, 'f', 0)
                    .arg(total)
                    .arg(openMs, 0, 'f', 0);
    // The target: the median of every keystroke of every text on the server.
    Samples allKeystrokes;
    // The samples themselves are pooled, so the figure is the median over single keystrokes and
    // not a median of the medians per text.
    for (qsizetype i = 0; i < terms.size(); ++i) {
        for (double ms : onServer[size_t(i)].ms)
            allKeystrokes.add(ms);
    }
    r.figures["shared_search_all_" + std::to_string(c.rows)] = allKeystrokes.median();
    for (size_t i = 0; i < pairs.size(); ++i) {
        r.shared += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                        .arg(pairs.at(qsizetype(i)).label)
                        .arg(onFile[i].median(), 0, 'f', 3)
                        .arg(onFile[i].p99(), 0, 'f', 3)
                        .arg(onServer[i].median(), 0, 'f', 3)
                        .arg(onServer[i].p99(), 0, 'f', 3);
        // Only the server's median becomes a figure; the desktop file's numbers appear in the
        // table alone.
        r.figures[pairs.at(qsizetype(i)).key + "_" + std::to_string(c.rows)] = onServer[i].median();
    }
    if (!afterEdit.total.empty()) {
        const QString what =
            QStringLiteral("keystroke → results, %1, after another counter changed one price").arg(labels.last());
        const std::pair<QString, const Samples*> rows[] = {
            {what, &afterEdit.total},
            {QStringLiteral("of which: the copy brought up to date (an operation that reads nothing)"),
             &afterEdit.catchUp},
            {QStringLiteral("of which: the keystroke after it"), &afterEdit.keystroke}};
        // The two desktop file cells stay blank, as this case was measured on the server only.
        for (const auto& [label, samples] : rows)
            r.shared += QStringLiteral("| %1 | | | %2 | %3 |\n")
                            .arg(label)
                            .arg(samples->median(), 0, 'f', 3)
                            .arg(samples->p99(), 0, 'f', 3);
        r.figures["shared_after_edit_" + std::to_string(c.rows)] = afterEdit.total.median();
    }
    // Back to the desktop file for the cases after this one, then the server's database goes.
    db.useSharedDatabase(std::nullopt);
    db.close();
    // Connects with the admin settings again, after the helper has let go of the database that is
    // about to be dropped.
    shareddb::PgConnection connection(*admin);
    connection.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(server.database));
}

} // namespace perf
