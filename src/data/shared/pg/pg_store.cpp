// The shared database on a PostgreSQL server (shared_store.h says how the mirror works).
#include "data/catalogue/catalogue_queries.h"
#include "data/db/statement.h"
#include "data/shared/pg/pg_change_log.h"
#include "data/shared/pg/pg_columns.h"
#include "data/shared/pg/pg_connection.h"
#include "data/shared/pg/pg_table_reader.h"
#include "data/shared/shared_store.h"
#include "util/debug_log.h"

#include <QHash>
#include <QSet>
#include <functional>
// The session recorder's interface is declared only with these; the system's SQLite is built with
// both; a SQLite without them fails to link here.
#define SQLITE_ENABLE_SESSION 1
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

namespace vantel {

namespace shareddb {

namespace {

// The tables the mirror holds, in the order they are read and sent.
const QStringList& mirroredTables()
{
    // The order matters beyond reading: send() claims the version rows in this same order, so a
    // changed order must be the same on each counter.
    static const QStringList tables{QStringLiteral("druglist"), QStringLiteral("custom_druglist"),
                                    QStringLiteral("stock"), QStringLiteral("price_history")};
    return tables;
}

// Receipts stand outside the mirrored list: they have no row in vantel_tables, so no version is
// checked for them, and the server hands out their numbers.
const QString kReceipts = QStringLiteral("receipts");
// Rows per COPY chunk when a whole table is sent.
constexpr int kCopyRows = 20000;
// Serialises the schema statements of counters that start at the same moment.
constexpr qint64 kSchemaLock = 0x76616e74656c; // "vantel"

// Maps a SQLite column type by substring, testing INT first as SQLite's own affinity rules do:
// "BIGINT" gives bigint, and so would "FLOATING POINT", because of the INT in "POINT". The match
// is case sensitive and expects upper case. A type that matches nothing, BLOB and NUMERIC
// included, becomes text.
QString serverType(const Column& column)
{
    if (column.type.contains(QLatin1String("INT")))
        return QStringLiteral("bigint");
    if (column.type.contains(QLatin1String("REAL")) || column.type.contains(QLatin1String("FLOA")) ||
        column.type.contains(QLatin1String("DOUB")))
        return QStringLiteral("double precision");
    return QStringLiteral("text");
}

// The server's form of one of our tables: the same columns and kinds of values. Invoices take
// their numbers from the server; the mirrored tables take theirs from the counter that writes.
QString createStatement(const QString& table, const QList<Column>& columns)
{
    QStringList parts;
    for (const Column& column : columns) {
        QString part = quoted(column.name) + QLatin1Char(' ');
        // Only receipts get bigserial. A mirrored row arrives with the id SQLite gave it, so a
        // server-side counter there would hand out numbers of its own.
        if (column.primaryKey && table == kReceipts)
            part += QStringLiteral("bigserial PRIMARY KEY");
        else if (column.primaryKey)
            part += QStringLiteral("bigint PRIMARY KEY");
        else {
            part += serverType(column);
            if (column.notNull)
                part += QStringLiteral(" NOT NULL");
            // The default is SQL text taken over as it stands, so it has to mean the same in
            // SQLite and PostgreSQL.
            if (!column.defaultValue.isEmpty())
                part += QStringLiteral(" DEFAULT ") + column.defaultValue;
        }
        parts << part;
    }
    // Exists on the server alone and is filled by mergeReceipts(). _receiptColumns comes from the
    // mirror's table, so allReceipts() does not select it.
    if (table == kReceipts)
        parts << QStringLiteral("former_number bigint");
    // IF NOT EXISTS lets this run on each open, but it also means that a table already there keeps
    // the columns it has, even when the list passed in has grown.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(table), parts.join(QLatin1String(", ")));
}

// Copies text and blob bytes into the QVariant. The sqlite3_value belongs to the changeset
// iterator, which has moved on and been finalized by the time the statements run.
QVariant sqliteValue(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(value)), sqlite3_value_bytes(value)));
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value)));
    }
}

// Keeps a local SQLite mirror in step with the server through one version number per table.
// Reading compares versions and fetches the tables that differ. Writing happens on the mirror
// first, between beginWrite() and finishWrite(), while a SQLite session records the changed rows;
// finishWrite() then replays them on the server in one transaction that holds only if no other
// counter moved a touched table's version. Receipts skip the mirror and are read and written on
// the server directly, except when they are replaced whole.
class PgStore final : public SharedStore
{
public:
    PgStore(const ServerSettings& settings, const ChangeLogPruning& pruning)
        : _pg(settings)
        , _pruning(pruning)
        , _reader(_pg)
    {
    }
    // A session is still there only when a write was begun and finishWrite() never ran.
    ~PgStore() override
    {
        if (_session)
            sqlite3session_delete(_session);
    }

    // The mirror must already have its tables, since makeSchema() copies their columns. The schema
    // comes before refresh(), which reads vantel_tables.
    DbStatus open(sqlite3* mirror) override
    {
        if (const DbStatus connected = _pg.ensure(); !connected.ok())
            return connected;
        if (const DbStatus made = makeSchema(mirror); !made.ok())
            return made;
        return refresh(mirror);
    }

    // Fetches the tables whose server version differs from the one last seen. When one read fails,
    // the tables read before it keep their new versions, so the next call goes on with the rest.
    DbStatus refresh(sqlite3* mirror) override
    {
        const QString versionsSql = QStringLiteral("SELECT name, version FROM vantel_tables");
        PgResult versions = _pg.exec(versionsSql);
        // A session the server ended since the last operation (a restart, an idle connection
        // dropped on the way) shows only now. This read changes nothing, so it is asked once
        // more on a new session, and the operation goes on there instead of failing once.
        if (!versions.ok() && versions.state() == QLatin1String("08000"))
            versions = _pg.exec(versionsSql);
        if (!versions.ok())
            return DbStatus::fail(versions.failure());
        for (int row = 0; row < versions.rows(); ++row) {
            const QString table = versions.text(row, 0);
            // A table not read yet counts as version -1, and server versions start at 0, so the
            // first refresh fetches it even when nothing was ever written. With 5 held here and 7
            // on the server, the reader is asked to go on from 5.
            if (mirroredTables().contains(table) && _versions.value(table, -1) != versions.integer(row, 1)) {
                const DbResult<qint64> read = _reader.read(mirror, table, _versions.value(table, -1));
                if (!read.ok())
                    return DbStatus::fail(read.failure);
                // Stores the version the reader returned, not the one in the list read above.
                _versions[table] = read.value;
            }
        }
        return DbStatus::done();
    }

    // Starts recording on the mirror. It must run before the first change, because the session
    // sees only what happens after it is attached.
    void beginWrite(sqlite3* mirror) override
    {
        _replaced.clear();
        // Kept because an id counter can move without a row to show for it: a row inserted and
        // deleted in the same write leaves nothing in the changeset, yet its id is used up and
        // other counters must learn that.
        _sequencesBefore = sequences(mirror);
        if (sqlite3session_create(mirror, "main", &_session) != SQLITE_OK) {
            _session = nullptr;
            return;
        }
        // SQLite takes a plain function pointer here, so the lambda captures nothing and receives
        // the store through the context argument.
        sqlite3session_table_filter(
            _session,
            [](void* self, const char* table) {
                const QString name = QString::fromUtf8(table);
                // SQLite asks this for a table it is not yet tracking. A table noted as replaced
                // before its first change is therefore never recorded; one noted later stays
                // recorded, and collectChanges() drops its rows.
                return int(mirroredTables().contains(name) && !static_cast<PgStore*>(self)->_replaced.contains(name));
            },
            this);
        // A null name attaches every table the filter lets through. SQLite's sessions record only
        // tables with a declared primary key, so a mirrored table needs one.
        sqlite3session_attach(_session, nullptr);
        _writing = true;
    }

    bool writing() const override { return _writing; }

    // Marks a table to be sent whole instead of row by row. Names outside the mirrored list are
    // accepted too: "receipts" is the one finishWrite() looks for. Outside a write the call does
    // nothing.
    void noteReplaced(const QString& table) override
    {
        if (_writing)
            _replaced.insert(table);
    }

    // Turns the recorded write into one server transaction. After a failed write it still goes on:
    // a changeset compares the recorded old values with the rows as they now stand, so what was
    // rolled back drops out and what stayed in the mirror is sent. `failure` must not be null, as
    // the error paths write through it.
    Push finishWrite(sqlite3* mirror, bool succeeded, DbFailure* failure) override
    {
        _writing = false;
        if (!succeeded) {
            // Nothing was replaced: the tables it named are as they were, on both sides (what a
            // failed step wrote there was rolled back). Read them again all the same.
            for (const QString& table : std::as_const(_replaced)) {
                // Forgetting the version makes the table look unread, so the next refresh()
                // fetches it.
                if (mirroredTables().contains(table))
                    _versions.remove(table);
            }
            _replaced.clear();
        }
        int size = 0;
        void* changes = nullptr;
        if (_session) {
            if (sqlite3session_changeset(_session, &size, &changes) != SQLITE_OK) {
                size = 0;
                changes = nullptr;
            }
            // The session has to go before refresh() and the DELETE below write to the mirror;
            // those changes are not this counter's to send.
            sqlite3session_delete(_session);
            _session = nullptr;
        }
        // The changeset comes from SQLite's allocator and must be given back to it. It has to
        // outlive collectChanges(), which iterates over this memory.
        std::unique_ptr<void, decltype(&sqlite3_free)> owned(changes, sqlite3_free);

        // The tables whose versions the transaction checks: changed rows, a moved id counter, or
        // replaced whole.
        QSet<QString> touched;
        const QHash<QString, qint64> sequencesAfter = sequences(mirror);
        // A table without a row in sqlite_sequence counts as 0 on both sides and so looks unmoved.
        // Tables with changed rows are added later, by collectChanges().
        for (const QString& table : mirroredTables()) {
            if (_replaced.contains(table) || sequencesAfter.value(table) != _sequencesBefore.value(table))
                touched.insert(table);
        }
        // Statements to run inside the transaction, prepared beforehand so that a changeset that
        // cannot be read fails before the server is asked for anything.
        QList<std::function<DbStatus()>> steps;
        // The row ids changed per table, for the change log.
        QHash<QString, QList<qint64>> keys;
        if (size > 0 && !collectChanges(mirror, changes, size, touched, steps, keys, failure))
            return Push::Failed;
        const bool receipts = _replaced.contains(kReceipts);
        // A write that changed nothing shared ends here without a round trip to the server.
        if (touched.isEmpty() && !receipts)
            return Push::Done;

        const Push pushed = send(mirror, touched, sequencesAfter, steps, keys, receipts, failure);
        if (pushed == Push::Done) {
            // The same number send() gave to the change log: a table held at 7 is now at 8. Noting
            // it here keeps the next refresh() from fetching this counter's own write.
            for (const QString& table : touched)
                _versions[table] = _versions.value(table) + 1;
        } else {
            // The mirror holds what the server refused: read those tables again.
            for (const QString& table : touched)
                _versions.remove(table);
            // A failure here is only logged, and the caller still gets the reason the push failed.
            // The versions stay forgotten, so a later refresh() tries those tables again.
            const DbStatus reread = refresh(mirror);
            if (!reread.ok())
                debuglog::write(QStringLiteral("shared database: reading the tables again failed: ") +
                                reread.failure.detail);
        }
        // The mirror held the receipts only to be sent. They are removed whether or not the push
        // went through, since the server's table is the one that is read.
        if (receipts)
            runSql(mirror, QStringLiteral("DELETE FROM receipts"));
        return pushed;
    }

    // Builds the column list from the map's keys, so the statement differs with the record;
    // placeholder numbers follow the argument list. It runs outside an explicit transaction and
    // commits by itself.
    DbResult<qint64> insertReceipt(const QVariantMap& record) override
    {
        QStringList names;
        QStringList marks;
        QVariantList args;
        for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
            names << quoted(it.key());
            args << it.value();
            marks << QStringLiteral("$%1").arg(args.size());
        }
        // PostgreSQL does not accept an empty column list with an empty VALUES list, so an empty
        // record needs DEFAULT VALUES. RETURNING brings back the number the server chose.
        const QString sql = record.isEmpty()
                                ? QStringLiteral("INSERT INTO receipts DEFAULT VALUES RETURNING id")
                                : QStringLiteral("INSERT INTO receipts (%1) VALUES (%2) RETURNING id")
                                      .arg(names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        PgResult inserted = _pg.exec(sql, args);
        if (!inserted.ok())
            return DbResult<qint64>::fail(inserted.failure());
        return DbResult<qint64>::of(inserted.integer(0, 0));
    }

    // Newest first. Needs makeSchema() to have run through open() or adopt(), because that is
    // where _receiptColumns is filled.
    DbResult<QList<QVariantMap>> allReceipts() override
    {
        PgResult rows = _pg.exec(QStringLiteral("SELECT %1 FROM receipts ORDER BY id DESC").arg(receiptColumnList()));
        if (!rows.ok())
            return DbResult<QList<QVariantMap>>::fail(rows.failure());
        QList<QVariantMap> maps;
        maps.reserve(rows.rows());
        for (int row = 0; row < rows.rows(); ++row) {
            QVariantMap map;
            for (int column = 0; column < rows.columns(); ++column)
                map.insert(rows.columnName(column), rows.value(row, column));
            maps.append(std::move(map));
        }
        return DbResult<QList<QVariantMap>>::of(std::move(maps));
    }

    // Returns the number of rows removed: an id that does not exist gives 0, not a failure.
    DbResult<qint64> deleteReceipt(qint64 id) override
    {
        PgResult deleted = _pg.exec(QStringLiteral("DELETE FROM receipts WHERE id = $1"), {id});
        return deleted.ok() ? DbResult<qint64>::of(deleted.affected()) : DbResult<qint64>::fail(deleted.failure());
    }

    DbResult<qint64> receiptCount() override
    {
        PgResult counted = _pg.exec(QStringLiteral("SELECT COUNT(*) FROM receipts"));
        return counted.ok() ? DbResult<qint64>::of(counted.integer(0, 0)) : DbResult<qint64>::fail(counted.failure());
    }

    DbStatus copyReceiptsInto(sqlite3* db) override
    {
        // Read before the DELETE below, so a server that cannot be reached leaves `db` as it was.
        const DbResult<QList<QVariantMap>> all = allReceipts();
        if (!all.ok())
            return DbStatus::fail(all.failure);
        // The server's invoice book is the whole of it: nothing the copy of the mirror brought along.
        if (const DbStatus emptied = runSql(db, QStringLiteral("DELETE FROM receipts")); !emptied.ok())
            return emptied;
        // The columns are those of `db` itself, id included, so the copy keeps the server's
        // invoice numbers. A column the server's answer lacks gets an invalid QVariant.
        const QStringList columns = receiptColumns(db);
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        Statement insert(db, QStringLiteral("INSERT INTO receipts (%1) VALUES (%2)")
                                 .arg(quotedSqliteNames(columns), marks.join(QLatin1String(", "))));
        for (const QVariantMap& receipt : all.value) {
            // One prepared statement serves all rows; SQLite takes new bindings only after a
            // reset.
            insert.reset();
            for (qsizetype i = 0; i < columns.size(); ++i)
                insert.bind(int(i) + 1, receipt.value(columns.at(i)));
            if (!insert.exec())
                return DbStatus::fail(insert.failure());
        }
        return DbStatus::done();
    }

    ReadCounts readCounts() const override { return _reader.counts(); }

    // Moves a counter's own database to the server. An empty server receives everything. A server
    // with data gets only the invoices, and only with `mergeInvoices`; without it the call
    // succeeds, changes no data and reports what the server holds, so the caller can ask first.
    // Between BEGIN and COMMIT each failure rolls back.
    DbResult<MoveReport> adopt(sqlite3* source, bool mergeInvoices) override
    {
        using Result = DbResult<MoveReport>;
        if (const DbStatus connected = _pg.ensure(); !connected.ok())
            return Result::fail(connected.failure);
        // Has to come before the BEGIN below: makeSchema() runs a transaction of its own, and its
        // COMMIT would end this one.
        if (const DbStatus made = makeSchema(source); !made.ok())
            return Result::fail(made.failure);
        auto fail = [this](const DbFailure& failure) {
            _pg.exec(QStringLiteral("ROLLBACK"));
            return Result::fail(failure);
        };
        if (PgResult begun = _pg.exec(QStringLiteral("BEGIN")); !begun.ok())
            return Result::fail(begun.failure());
        // Other counters wait for the versions until the data is all there.
        if (PgResult locked = _pg.exec(QStringLiteral("SELECT version FROM vantel_tables FOR UPDATE")); !locked.ok())
            return fail(locked.failure());
        // One row with three numbers: medicines from both lists, invoices, and stock plus price
        // history. The same text runs before and after the move, so the two answers can be
        // compared.
        const QString countsSql = QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM druglist) + (SELECT COUNT(*) FROM custom_druglist), "
            "(SELECT COUNT(*) FROM receipts), (SELECT COUNT(*) FROM stock) + (SELECT COUNT(*) FROM price_history)");
        PgResult before = _pg.exec(countsSql);
        if (!before.ok())
            return fail(before.failure());
        MoveReport report;
        report.serverMedicines = before.integer(0, 0);
        report.serverInvoices = before.integer(0, 1);
        // Stock or price rows alone also make the server count as not empty, because sendWhole()
        // would delete them.
        const bool empty = report.serverMedicines == 0 && report.serverInvoices == 0 && before.integer(0, 2) == 0;
        if (!empty && !mergeInvoices) {
            _pg.exec(QStringLiteral("ROLLBACK"));
            return Result::of(report);
        }
        // The local counts group the tables just as the server's query does, for the comparison at
        // the end.
        const DbResult<qint64> localMedicines = queryInt(
            source, QStringLiteral("SELECT (SELECT COUNT(*) FROM druglist) + (SELECT COUNT(*) FROM custom_druglist)"));
        const DbResult<qint64> localInvoices = queryInt(source, QStringLiteral("SELECT COUNT(*) FROM receipts"));
        const DbResult<qint64> localOthers = queryInt(
            source, QStringLiteral("SELECT (SELECT COUNT(*) FROM stock) + (SELECT COUNT(*) FROM price_history)"));
        if (!localMedicines.ok() || !localInvoices.ok() || !localOthers.ok())
            return fail(!localMedicines.ok() ? localMedicines.failure
                                             : (!localInvoices.ok() ? localInvoices.failure : localOthers.failure));
        if (empty) {
            // The id counters travel with the rows, so that ids already used up here are known on
            // the server even when their rows are gone.
            const QHash<QString, qint64> seq = sequences(source);
            for (const QString& table : mirroredTables()) {
                if (const DbStatus sent = sendWhole(source, table); !sent.ok())
                    return fail(sent.failure);
                // The raised version tells counters that hold the old one to read the table again.
                PgResult moved =
                    _pg.exec(QStringLiteral("UPDATE vantel_tables SET version = version + 1, seq = $2 WHERE name = $1"),
                             {table, seq.value(table)});
                if (!moved.ok())
                    return fail(moved.failure());
            }
            // Sent apart from the loop, as receipts have no row in vantel_tables to raise.
            if (const DbStatus sent = sendWhole(source, kReceipts); !sent.ok())
                return fail(sent.failure);
        } else if (const DbStatus merged = mergeReceipts(source); !merged.ok()) {
            return fail(merged.failure);
        }
        PgResult after = _pg.exec(countsSql);
        if (!after.ok())
            return fail(after.failure());
        // After a full move the three sums must equal the local ones. After a merge only the
        // invoices are compared: 120 on the server and 30 here must give 150.
        const bool counted = empty ? after.integer(0, 0) == localMedicines.value &&
                                         after.integer(0, 1) == localInvoices.value &&
                                         after.integer(0, 2) == localOthers.value
                                   : after.integer(0, 1) == report.serverInvoices + localInvoices.value;
        if (!counted)
            return fail({DbFailureKind::Other,
                         QStringLiteral("لم تتطابق الأعداد على الخادم بعد النقل، فلم يتغير شيء على الخادم."),
                         QStringLiteral("counts after the move differ")});
        if (PgResult committed = _pg.exec(QStringLiteral("COMMIT")); !committed.ok())
            return Result::fail(committed.failure());
        report.moved = true;
        // A merge leaves the server's medicines alone, so none are reported as moved.
        report.medicines = empty ? localMedicines.value : 0;
        report.invoices = localInvoices.value;
        return Result::of(report);
    }

private:
    QString receiptColumnList()
    {
        QStringList names;
        for (const QString& column : _receiptColumns)
            names << quoted(column);
        return names.join(QLatin1String(", "));
    }

    static QStringList receiptColumns(sqlite3* db)
    {
        QStringList names;
        for (const Column& column : columnsOf(db, kReceipts))
            names << column.name;
        return names;
    }

    // Double quotes around a name mean the same in SQLite and PostgreSQL, so the one list serves
    // statements for both.
    static QString quotedSqliteNames(const QStringList& names)
    {
        QStringList quotedNames;
        for (const QString& name : names)
            quotedNames << quoted(name);
        return quotedNames.join(QLatin1String(", "));
    }

    // The invoices of `source` after the server's own, numbered by the server; the number each
    // had on this counter stays beside it.
    DbStatus mergeReceipts(sqlite3* source)
    {
        QStringList columns = receiptColumns(source);
        // Without an id in the INSERT, bigserial numbers the row and cannot clash with an invoice
        // already there.
        columns.removeAll(QStringLiteral("id"));
        QStringList marks;
        // The <= adds one placeholder more than there are columns, for former_number: with 5
        // columns the marks run from $1 to $6.
        for (qsizetype i = 0; i <= columns.size(); ++i)
            marks << QStringLiteral("$%1").arg(i + 1);
        const QString insert = QStringLiteral("INSERT INTO receipts (%1, former_number) VALUES (%2)")
                                   .arg(quotedSqliteNames(columns), marks.join(QLatin1String(", ")));
        // The old id is selected last, where it lines up with former_number. Ordering by it makes
        // the new numbers follow the old sequence.
        Statement rows(source,
                       QStringLiteral("SELECT %1, id FROM receipts ORDER BY id").arg(quotedSqliteNames(columns)));
        while (rows.step()) {
            QVariantList args;
            for (int column = 0; column <= columns.size(); ++column)
                args << rows.value(column);
            if (PgResult added = _pg.exec(insert, args); !added.ok())
                return DbStatus::fail(added.failure());
        }
        // step() ends the loop both at the last row and on an error; ok() tells the two apart.
        return rows.ok() ? DbStatus::done() : DbStatus::fail(rows.failure());
    }

    // Brings the server's tables into being from the mirror's columns. It runs on each open, so
    // each statement has to be harmless when repeated. PostgreSQL rolls back schema changes too,
    // so a failure half way leaves nothing behind.
    DbStatus makeSchema(sqlite3* mirror)
    {
        _receiptColumns = receiptColumns(mirror);
        // The advisory lock belongs to the transaction and is released by its COMMIT or ROLLBACK.
        // It is needed because two sessions running CREATE TABLE IF NOT EXISTS at once can still
        // collide.
        QStringList statements{QStringLiteral("BEGIN"),
                               QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock)};
        for (const QString& table : mirroredTables() + QStringList{kReceipts})
            statements << createStatement(table, columnsOf(mirror, table));
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS vantel_tables (name text PRIMARY KEY, "
                                     "version bigint NOT NULL DEFAULT 0, seq bigint NOT NULL DEFAULT 0)");
        statements << ChangeLog::schemaStatements();
        // Gives each mirrored table its version row, starting at 0. ON CONFLICT DO NOTHING keeps
        // the version of a table already in use; resetting it would make counters take old data
        // for new.
        for (const QString& table : mirroredTables())
            statements
                << QStringLiteral("INSERT INTO vantel_tables (name) VALUES ('%1') ON CONFLICT DO NOTHING").arg(table);
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS receipts_date ON receipts (date)")
                   << QStringLiteral("COMMIT");
        for (const QString& sql : statements) {
            PgResult done = _pg.exec(sql);
            if (!done.ok()) {
                _pg.exec(QStringLiteral("ROLLBACK"));
                return DbStatus::fail(done.failure());
            }
        }
        return DbStatus::done();
    }

    // SQLite keeps the highest id handed out to each AUTOINCREMENT table in sqlite_sequence, and
    // it does not go down when rows are deleted.
    static QHash<QString, qint64> sequences(sqlite3* mirror)
    {
        QHash<QString, qint64> seq;
        Statement rows(mirror, QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
        while (rows.step())
            seq.insert(rows.value(0).toString(), rows.value(1).toLongLong());
        return seq;
    }

    // The changeset as statements for the server, in its order; the tables it touches join
    // `touched`. Rows of tables sent whole are left out.
    bool collectChanges(sqlite3* mirror, void* changes, int size, QSet<QString>& touched,
                        QList<std::function<DbStatus()>>& steps, QHash<QString, QList<qint64>>& keys,
                        DbFailure* failure)
    {
        sqlite3_changeset_iter* iter = nullptr;
        if (sqlite3changeset_start(&iter, size, changes) != SQLITE_OK) {
            *failure = {DbFailureKind::Other, QStringLiteral("تعذر قراءة التغييرات قبل إرسالها إلى الخادم"),
                        QStringLiteral("changeset")};
            return false;
        }
        QHash<QString, QList<Column>> columnsByTable;
        while (sqlite3changeset_next(iter) == SQLITE_ROW) {
            const char* name = nullptr;
            int count = 0;
            int op = 0;
            int indirect = 0;
            sqlite3changeset_op(iter, &name, &count, &op, &indirect);
            const QString table = QString::fromUtf8(name);
            // sendWhole() will carry this table's rows; replaying them as well would insert them
            // twice.
            if (_replaced.contains(table))
                continue;
            touched.insert(table);
            // Looked up once per table, not once per changed row.
            if (!columnsByTable.contains(table))
                columnsByTable.insert(table, columnsOf(mirror, table));
            const QList<Column>& columns = columnsByTable[table];
            QString sql;
            QVariantList args;
            if (op == SQLITE_INSERT) {
                QStringList names;
                QStringList marks;
                // A changeset numbers columns by their place in the table, so columnsOf() must
                // list them in that same order. The double bound keeps the index inside both.
                for (int i = 0; i < count && i < columns.size(); ++i) {
                    sqlite3_value* value = nullptr;
                    sqlite3changeset_new(iter, i, &value);
                    names << quoted(columns.at(i).name);
                    args << (value ? sqliteValue(value) : QVariant());
                    marks << QStringLiteral("$%1").arg(args.size());
                    if (columns.at(i).primaryKey)
                        keys[table] << args.last().toLongLong();
                }
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoted(table), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
            } else {
                // One byte per column, nonzero for a key column. The array belongs to the iterator
                // and is not freed here.
                unsigned char* primary = nullptr;
                int pkCount = 0;
                sqlite3changeset_pk(iter, &primary, &pkCount);
                QStringList sets;
                QList<qint64> rowKeys;
                if (op == SQLITE_UPDATE) {
                    for (int i = 0; i < count && i < columns.size(); ++i) {
                        sqlite3_value* value = nullptr;
                        // In an UPDATE the changeset leaves the value null for a column that did
                        // not change, so only changed columns reach SET.
                        if (sqlite3changeset_new(iter, i, &value) == SQLITE_OK && value) {
                            args << sqliteValue(value);
                            sets << QStringLiteral("%1 = $%2").arg(quoted(columns.at(i).name)).arg(args.size());
                            // A row given another key: both keys changed.
                            if (columns.at(i).primaryKey)
                                rowKeys << args.last().toLongLong();
                        }
                    }
                }
                QStringList where;
                // Finds the row by its old key; the placeholders go on from those of SET. Two
                // changed columns give SET $1 and $2 and WHERE $3. Other old values are not
                // compared: the version claimed in send() already shows that no other counter
                // changed the table.
                for (int i = 0; i < count && i < columns.size(); ++i) {
                    if (!primary[i])
                        continue;
                    sqlite3_value* value = nullptr;
                    sqlite3changeset_old(iter, i, &value);
                    args << (value ? sqliteValue(value) : QVariant());
                    where << QStringLiteral("%1 = $%2").arg(quoted(columns.at(i).name)).arg(args.size());
                    rowKeys << args.last().toLongLong();
                }
                // An UPDATE with an empty SET list is not valid SQL. Skipping it here also keeps
                // its key out of the change log.
                if (op == SQLITE_UPDATE && sets.isEmpty())
                    continue;
                keys[table] << rowKeys;
                sql = op == SQLITE_UPDATE
                          ? QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(quoted(table), sets.join(QLatin1String(", ")), where.join(QLatin1String(" AND ")))
                          : QStringLiteral("DELETE FROM %1 WHERE %2")
                                .arg(quoted(table), where.join(QLatin1String(" AND ")));
            }
            // Captures the text and arguments by value, because the step runs in send(), after the
            // iterator is gone.
            steps.append([this, sql, args] {
                PgResult done = _pg.exec(sql, args);
                return done.ok() ? DbStatus::done() : DbStatus::fail(done.failure());
            });
        }
        sqlite3changeset_finalize(iter);
        return true;
    }

    // Every row of the mirror's `table` into the server's, by COPY.
    DbStatus sendWhole(sqlite3* mirror, const QString& table)
    {
        // Must run inside the caller's transaction: the table is emptied first, and only a
        // rollback brings the old rows back if a later chunk fails.
        const QList<Column> columns = columnsOf(mirror, table);
        const QString names = quotedNames(columns).join(QLatin1String(", "));
        // TRUNCATE locks readers out but resets the numbering as well. The mirrored tables use
        // DELETE, under which other counters go on reading the old rows until the commit.
        PgResult emptied = _pg.exec(table == kReceipts ? QStringLiteral("TRUNCATE receipts RESTART IDENTITY")
                                                       : QStringLiteral("DELETE FROM %1").arg(quoted(table)));
        if (!emptied.ok())
            return DbStatus::fail(emptied.failure());
        // SELECT and COPY share one list of names, so each field lands in its own column whatever
        // order the server's table has.
        Statement rows(mirror, QStringLiteral("SELECT %1 FROM %2").arg(names, quoted(table)));
        const QString copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(quoted(table), names);
        QByteArray data;
        int inChunk = 0;
        while (rows.step()) {
            for (int column = 0; column < columns.size(); ++column) {
                if (column > 0)
                    data += '\t';
                appendCopyField(data, rows.value(column));
            }
            data += '\n';
            // Chunks bound the memory used: 45,000 rows go as 20,000, 20,000 and a remaining
            // 5,000.
            if (++inChunk == kCopyRows) {
                if (const DbStatus sent = _pg.copyIn(copy, data); !sent.ok())
                    return sent;
                data.clear();
                inChunk = 0;
            }
        }
        // Checked before the remainder is sent, since a read error ends the loop just as the last
        // row does.
        if (!rows.ok())
            return DbStatus::fail(rows.failure());
        if (inChunk > 0) {
            if (const DbStatus sent = _pg.copyIn(copy, data); !sent.ok())
                return sent;
        }
        // COPY brings its own ids and does not advance the sequence. With a highest id of 57 the
        // next invoice gets 58. On an empty table MAX is NULL, GREATEST gives 1 and the last
        // argument is false, so the next one gets 1.
        if (table == kReceipts) {
            // Numbers go on after the highest one put back.
            PgResult moved = _pg.exec(QStringLiteral(
                "SELECT setval(pg_get_serial_sequence('receipts', 'id'), GREATEST((SELECT MAX(id) FROM receipts), 1), "
                "(SELECT MAX(id) FROM receipts) IS NOT NULL)"));
            if (!moved.ok())
                return DbStatus::fail(moved.failure());
        }
        return DbStatus::done();
    }

    // Runs the whole push as one transaction: claim the versions, write the change log, send whole
    // tables, replay the row changes, then receipts. Claiming first means a counter working from
    // old data is turned away before its rows are sent.
    Push send(sqlite3* mirror, const QSet<QString>& touched, const QHash<QString, qint64>& sequencesAfter,
              const QList<std::function<DbStatus()>>& steps, const QHash<QString, QList<qint64>>& keys, bool receipts,
              DbFailure* failure)
    {
        PgResult begun = _pg.exec(QStringLiteral("BEGIN"));
        if (!begun.ok()) {
            *failure = begun.failure();
            return Push::Failed;
        }
        // Each failure after BEGIN leaves through here, so the connection is not left inside an
        // aborted transaction.
        auto fail = [this, failure](const DbFailure& why, Push kind) {
            _pg.exec(QStringLiteral("ROLLBACK"));
            *failure = why;
            return kind;
        };
        // Tables in a fixed order, so two counters never wait on each other's rows crosswise.
        for (const QString& table : mirroredTables()) {
            if (!touched.contains(table))
                continue;
            // Passes the version this counter last saw, with -1 for a table it has not read, and
            // the mirror's id counter after the write.
            PgResult claimed = _pg.exec(ChangeLog::claimSql(!_replaced.contains(table)),
                                        {table, _versions.value(table, -1), sequencesAfter.value(table)});
            if (!claimed.ok())
                return fail(claimed.failure(), Push::Failed);
            // No row claimed means that the server's version is no longer the one held here. This
            // is a conflict, not a failure: finishWrite() reads the table again, and the user can
            // then repeat the change.
            if (claimed.affected() != 1)
                return fail({DbFailureKind::Other,
                             QStringLiteral("تغيرت البيانات على الخادم من جهاز آخر، أعد المحاولة"),
                             QStringLiteral("version of %1 moved on").arg(table)},
                            Push::Conflict);
            // Logged under the version this write creates, with the changed ids or the mark that
            // the table was replaced whole.
            const DbStatus recorded = ChangeLog::record(_pg, table, _versions.value(table) + 1, keys.value(table),
                                                        _replaced.contains(table), _pruning);
            if (!recorded.ok())
                return fail(recorded.failure, Push::Failed);
        }
        for (const QString& table : mirroredTables()) {
            if (_replaced.contains(table)) {
                if (const DbStatus sent = sendWhole(mirror, table); !sent.ok())
                    return fail(sent.failure, Push::Failed);
            }
        }
        // Replayed in changeset order; the first refusal undoes the whole push.
        for (const auto& step : steps) {
            if (const DbStatus done = step(); !done.ok())
                return fail(done.failure, Push::Failed);
        }
        if (receipts) {
            if (const DbStatus sent = sendWhole(mirror, kReceipts); !sent.ok())
                return fail(sent.failure, Push::Failed);
        }
        PgResult committed = _pg.exec(QStringLiteral("COMMIT"));
        if (!committed.ok()) {
            *failure = committed.failure();
            // 40001 is PostgreSQL's serialization failure: another transaction got in the way, so
            // it counts as a conflict that can be tried again.
            return committed.state() == QLatin1String("40001") ? Push::Conflict : Push::Failed;
        }
        return Push::Done;
    }

    // Declared before _reader, which is built on it, so it is constructed earlier and destroyed
    // later.
    PgConnection _pg;
    ChangeLogPruning _pruning;
    TableReader _reader;
    // The server version each mirrored table was last seen at. A missing entry means that the
    // mirror's content is unread or not to be relied on, and forces a read.
    QHash<QString, qint64> _versions;
    QHash<QString, qint64> _sequencesBefore;
    // Tables to send whole in the current write. Emptied by beginWrite(), and by finishWrite()
    // when the write failed.
    QSet<QString> _replaced;
    QStringList _receiptColumns;
    // Set between a successful beginWrite() and finishWrite(), null otherwise.
    sqlite3_session* _session = nullptr;
    bool _writing = false;
};

} // namespace

// Building the store does not contact the server; open() and adopt() connect.
std::unique_ptr<SharedStore> SharedStore::create(const ServerSettings& settings, const ChangeLogPruning& pruning)
{
    return std::make_unique<PgStore>(settings, pruning);
}

// Says that shared storage is built into the program, not that a server can be reached.
bool SharedStore::available() { return true; }

// Uses a connection of its own that closes on return. No tables are created, so a test leaves the
// server as it was.
DbResult<QString> testConnection(const ServerSettings& settings)
{
    PgConnection connection(settings);
    if (const DbStatus connected = connection.ensure(); !connected.ok())
        return DbResult<QString>::fail(connected.failure);
    return DbResult<QString>::of(connection.serverVersion());
}

// `failure` may be null. Otherwise it is overwritten on success too, with the status's failure as
// ensure() returned it. The login result is read from the connection after the attempt, because
// the status alone does not carry it.
Login tryLogin(const ServerSettings& settings, DbFailure* failure)
{
    PgConnection connection(settings);
    const DbStatus connected = connection.ensure();
    if (failure)
        *failure = connected.failure;
    return connection.login();
}

} // namespace shareddb

} // namespace vantel
