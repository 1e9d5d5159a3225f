// Writes that fail part-way: the disk failing at any operation of an emptying or an update, a
// commit that fails, an invoice that cannot be saved, and the process dying in the middle of a
// write. Afterwards the file holds either everything it held before or the whole new state, never
// a mixture. And text from outside stays data, never part of a statement.
//
// On a server (the "_on_server" twin) the writes run there with the server's rows as the
// yardstick; the faults of the file system, which cannot reach the in-memory copy, skip.
#include "kit/gui/confirm_answer.h"
#include "kit/gui/database_faults_kit.h"

using namespace vantel;

using namespace faultkit;

class TestDatabaseFaultsWrites : public FaultsTest
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- a statement failing part-way through a write ----

    void failedStepInImportLeavesTheCatalogueEmpty_data()
    {
        QTest::addColumn<int>("failingRow");
        QTest::addColumn<bool>("atCommit");
        QTest::newRow("first row") << 1 << false;
        QTest::newRow("second row") << 2 << false;
        QTest::newRow("middle row") << 150 << false;
        QTest::newRow("last row") << 300 << false;
        QTest::newRow("the commit") << 0 << true;
    }

    void failedStepInImportLeavesTheCatalogueEmpty()
    {
        QFETCH(int, failingRow);
        QFETCH(bool, atCommit);
        QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own syrup", 1)}), QString());
        db.setCatalogueSource(writeCsv(300));
        // The import writes with SQLite directly, so the fault comes from SQLite itself: a trigger
        // that refuses the N-th row, or a commit hook that turns the commit into a rollback.
        if (atCommit) {
            QCOMPARE(db.withDatabase<bool>([](sqlite3* c) {
                           armCommitFault(c);
                           return DbResult<bool>::of(true);
                       })
                         .result()
                         .sentence(),
                     QString());
        } else {
            QCOMPARE(testdb::exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON druglist WHEN "
                                                 "NEW.original_id = %1 BEGIN SELECT RAISE(ABORT, 'injected "
                                                 "fault'); END")
                                      .arg(failingRow)),
                     QString());
        }
        const QStringList before = stored();

        SettingsWindow settings;
        const QString status = settings.run("importButton");
        QVERIFY2(status.startsWith(kImportError), qPrintable(status));
        QCOMPARE(stored(), before);

        // Nothing stuck: the next import, without the fault, fills the catalogue whole.
        QCOMPARE(db.withDatabase<bool>([](sqlite3* c) {
                       sqlite3_commit_hook(c, nullptr, nullptr);
                       return DbResult<bool>::of(true);
                   })
                     .result()
                     .sentence(),
                 QString());
        testdb::exec("DROP TRIGGER IF EXISTS temp.refuse");
        QCOMPARE(settings.run("importButton"), kImportDone + "300 صنف بنجاح.");
        QCOMPARE(rowsOf(stored(), "druglist").size(), 300);
        QCOMPARE(rowsOf(stored(), "custom_druglist"), QStringList{"1:Own syrup"});
    }

    // The disk failing at every operation of the emptying in turn: the journal's and the file's
    // writes and syncs in the drops, the schema statements and the commit, and the reads of the
    // reopening after it.
    void failedStepInClearingIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("table"); // empty: all tables
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("nth");
        for (const QString& table : DatabaseHelper::tableNames() + QStringList{QString()})
            addFileFaults(table.isEmpty() ? "all tables" : qPrintable(table), table.isEmpty() ? 96 : 48, table);
    }

    void failedStepInClearingIsAllOrNothing()
    {
        if (onSharedDatabase())
            QSKIP(kMirrorBeyondTheDisk);
        QFETCH(QString, table);
        QFETCH(int, op);
        QFETCH(int, nth);
        seedEveryTable();
        const QStringList before = stored();
        QStringList after = before;
        after.erase(std::remove_if(after.begin(), after.end(),
                                   [&](const QString& line) {
                                       return !line.startsWith("schema=") &&
                                              (table.isEmpty() || line.startsWith(table + '='));
                                   }),
                    after.end());

        FaultyVfs::failNth(file(), FaultyVfs::Op(op), nth);
        const DbResult<bool> r = await(table.isEmpty() ? db.clearAllTablesCompletely() : db.clearSpecificTable(table));
        const bool hit = FaultyVfs::clear();
        // The first of each kind is always met: the fault lies in the write, not beside it.
        if (nth == 1)
            QVERIFY(hit);

        const QStringList now = stored();
        QVERIFY2(now == before || now == after, qPrintable(now.join(" | ")));
        // Success exactly when the tables were emptied: never for a table still full, and never a
        // failure for an emptying already committed (a reopening after it that fails included).
        QCOMPARE(r.ok(), now == after);
        // The program goes on working: the next write lands.
        QCOMPARE(await(db.insertReceipt({{"items", "next"}})).sentence(), QString());
    }

    // The disk failing at every operation of the instant update's write in turn: the drop, the
    // schema statements, the inserts, the commit, and the reads of the reopening.
    void failedStepInInstantUpdateIsAllOrNothing_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("nth");
        addFileFaults("update", 48, std::nullopt);
    }

    void failedStepInInstantUpdateIsAllOrNothing()
    {
        if (onSharedDatabase())
            QSKIP(kMirrorBeyondTheDisk);
        QFETCH(int, op);
        QFETCH(int, nth);
        seedEveryTable();
        const QStringList before = stored();
        QByteArray answer = "[";
        for (int i = 1; i <= 10; ++i)
            answer += (i > 1 ? "," : "") + ("{\"original_id\":" + QByteArray::number(i) + ",\"name\":\"New " +
                                            QByteArray::number(i) + "\"}");
        answer += "]";
        const cataloguesync::ParsedPtr parsed = cataloguesync::parseCatalogue(answer, "application/json");
        QVERIFY(parsed->ok());

        FaultyVfs::failNth(file(), FaultyVfs::Op(op), nth);
        const DbResult<cataloguesync::SyncResult> r = await(DatabaseHelper::instance().writeCatalogue(parsed));
        const bool hit = FaultyVfs::clear();
        if (nth == 1)
            QVERIFY(hit);

        const QStringList now = stored();
        QStringList newRows;
        for (int i = 1; i <= 10; ++i)
            newRows << QStringLiteral("%1:New %1").arg(i);
        const bool old = now == before;
        const bool replaced = rowsOf(now, "druglist") == newRows &&
                              rowsOf(now, "custom_druglist") == rowsOf(before, "custom_druglist") &&
                              rowsOf(now, "receipts") == rowsOf(before, "receipts") && now.first() == before.first();
        QVERIFY2(old || replaced, qPrintable(now.join(" | ")));
        // Success exactly when the catalogue was replaced: a rebuild that committed is reported
        // as done even when reopening the connection after it fails.
        QCOMPARE(r.ok(), replaced);
        QCOMPARE(await(db.insertReceipt({{"items", "next"}})).sentence(), QString());
    }

    void failedInstantUpdateKeepsTheCatalogueAndItsDate()
    {
        seedEveryTable();
        const QStringList before = stored();
        const QString dateBefore = AuthStorage::instance().lastUpdateDate();
        FakePriceService service;
        QVERIFY(service.start() != 0);
        service.setCatalogue(QJsonArray{QJsonObject{{"original_id", 1}, {"name", "New 1"}},
                                        QJsonObject{{"original_id", 2}, {"name", "New 2"}}});
        qputenv("VANTEL_PRICE_SERVICE_URL", service.baseUrl().toUtf8());
        auto unset = qScopeGuard([] { qunsetenv("VANTEL_PRICE_SERVICE_URL"); });

        AppWindow app(AppWindow::Root::Placeholder);
        int completed = 0;
        auto* page = new InstantUpdatePage([&completed] { ++completed; });
        app.pageStack()->setRoot(page);
        QVERIFY(app.show());
        // Every row goes in, and then the commit fails (SQLite turns it into a rollback).
        QCOMPARE(db.withDatabase<bool>([](sqlite3* c) {
                       armCommitFault(c);
                       return DbResult<bool>::of(true);
                   })
                     .result()
                     .sentence(),
                 QString());
        QTest::mouseClick(page->findChild<QPushButton*>("startButton"), Qt::LeftButton);
        // The answer takes both seeded medicines away: asked first, and told to go on.
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 30000);
        const QString failed = page->statusText();
        QVERIFY2(failed.startsWith(QStringLiteral("خطأ غير متوقع أثناء عملية المزامنة: ")), qPrintable(failed));
        QCOMPARE(stored(), before);
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), dateBefore);
        QCOMPARE(completed, 0);

        // The same button again, without the fault, replaces the catalogue whole.
        QCOMPARE(db.withDatabase<bool>([](sqlite3* c) {
                       sqlite3_commit_hook(c, nullptr, nullptr);
                       return DbResult<bool>::of(true);
                   })
                     .result()
                     .sentence(),
                 QString());
        QTest::mouseClick(page->findChild<QPushButton*>("startButton"), Qt::LeftButton);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 30000);
        QCOMPARE(rowsOf(stored(), "druglist"), (QStringList{"1:New 1", "2:New 2"}));
        // The page shows what changed and hands back when asked.
        auto* back = page->findChild<QPushButton*>("backToSearchButton");
        QTRY_VERIFY(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(completed, 1);
    }

    // ---- an invoice that cannot be saved stays on the calculator ----

    void failedInvoiceSaveKeepsTheLines_data()
    {
        QTest::addColumn<bool>("lockedByOtherCopy");
        QTest::newRow("the insert fails") << false;
        QTest::newRow("another copy holds the lock") << true;
    }

    void failedInvoiceSaveKeepsTheLines()
    {
        QFETCH(bool, lockedByOtherCopy);
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 0); // file created
        CalculatorWindow calculator;
        QCOMPARE(calculator.page->items().size(), 2);
        const QList<receipts::InvoiceItem> lines = calculator.page->items();

        // On a server: another counter holding the tables, or the server going away in the middle
        // of the save.
        std::optional<OtherHolder> other;
        if (lockedByOtherCopy) {
            other.emplace(this, _profile->server(), false);
            QVERIFY(other->isLocked());
        } else if (onSharedDatabase()) {
            QCOMPARE(onServer(*_profile->server(), serverFault("receipts", "away")), QString());
        } else {
            FaultyVfs::failNth(file(), FaultyVfs::Op::Write, 1); // the disk fails the save's first write
        }
        const QString failed = calculator.save();
        FaultyVfs::clear();
        QVERIFY2(failed.startsWith(kSaveFailed), qPrintable(failed));
        // The page's own words, then the sentence for the lock; SQLite's English stays in the log.
        if (lockedByOtherCopy)
            QCOMPARE(failed, kSaveFailed + OtherHolder::busySentence());
        else if (onSharedDatabase())
            QCOMPARE(failed, kSaveFailed + shareddb::unreachableSentence());
        if (!lockedByOtherCopy && onSharedDatabase())
            QCOMPARE(onServer(*_profile->server(), noServerFault("receipts")), QString());
        // Nothing lost: the lines and the total are still there for another try.
        QCOMPARE(calculator.page->items().size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(calculator.page->items()[i].quantity, lines[i].quantity);
        QCOMPARE(calculator.page->total(), 32.5); // unit prices: 30 ÷ 3 × 2 + 12.5
        if (other)
            QVERIFY(other->rollback());
        QVERIFY(rowsOf(stored(), "receipts").isEmpty());

        QCOMPARE(calculator.save(), QStringLiteral("✅ تم حفظ الفاتورة برقم (1) بنجاح في قاعدة البيانات!"));
        QVERIFY(calculator.page->items().isEmpty());
        const QStringList saved = rowsOf(stored(), "receipts");
        QCOMPARE(saved.size(), 1);
        QVERIFY2(saved.first().contains("\"name\":\"Panadol\",\"quantity\":2"), qPrintable(saved.first()));
    }

    // ---- text from outside is data, never part of a statement ----

    void hostileTextStaysData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("closing quote and a statement") << "x'; DROP TABLE druglist; --";
        QTest::newRow("double quotes") << "\"); DELETE FROM receipts; --";
        QTest::newRow("union") << "' UNION ALL SELECT * FROM receipts --";
        QTest::newRow("wildcards and escapes") << "%_\\%' OR '1'='1";
        QTest::newRow("nul and Arabic") << QString("بانادول") + QChar(0) + "'";
    }

    void hostileTextStaysData()
    {
        QFETCH(QString, text);
        seedEveryTable();
        const QStringList before = stored();

        // Every read that takes the user's text answers as for any other text.
        QVERIFY(await(db.searchMedicines(text)).value.isEmpty());
        QVERIFY(await(db.getPaginatedMedicines(0, text)).value.isEmpty());
        QCOMPARE(await(db.getFilteredMedicinesCount(text)).value, 0);
        QVERIFY(await(db.getUses(text)).value.isEmpty());
        QVERIFY(await(db.getMapsCalculate(text)).value.isEmpty());
        QCOMPARE(stored(), before);

        // Every write stores it as it is.
        MedicineModel own = testdb::medicine(text, 1, text, text);
        own.description = text;
        if (onSharedDatabase() && text.contains(QChar(0))) {
            // The server's text holds no NUL: such a write is refused whole, never cut short there.
            QCOMPARE(await(db.insertCustomMedicine(own)).sentence(), shareddb::nulSentence());
            QCOMPARE(await(db.insertReceipt({{"items", text}})).sentence(), shareddb::nulSentence());
            QCOMPARE(stored(), before);
            QCOMPARE(await(db.getTotalMedicinesCount()).value, 3); // the copy holds no more than the server
            return;
        }
        const DbResult<qint64> added = await(db.insertCustomMedicine(own));
        QCOMPARE(added.sentence(), QString());
        own.id = added.value;
        own.original_id = 0;
        own.company = text;
        QCOMPARE(await(db.updateMedicine(own)).value, 1);
        QCOMPARE(await(db.insertReceipt({{"items", text}, {"customer", text}, {"user", text}})).sentence(), QString());

        const auto kept = await(db.getMedicineById(added.value, 0)).value;
        QVERIFY(kept.has_value());
        QCOMPARE(kept->name, std::optional<QString>(text));
        QCOMPARE(kept->company, std::optional<QString>(text));
        const QVariantMap invoice = await(db.getAllReceipts()).value.first();
        QCOMPARE(invoice.value("customer").toString(), text);
        QCOMPARE(invoice.value("items").toString(), text);
        const QStringList after = stored();
        QCOMPARE(rowsOf(after, "druglist"), rowsOf(before, "druglist"));
        QCOMPARE(rowsOf(after, "stock"), rowsOf(before, "stock"));
        QCOMPARE(rowsOf(after, "receipts").size(), 3);
        QCOMPARE(after.first(), before.first()); // the schema
    }

    void onlyKnownNamesReachTheStatementText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("statement in a table name") << "receipts; DROP TABLE druglist";
        QTest::newRow("comment") << "druglist --";
        QTest::newRow("quoted") << "\"druglist\"";
        QTest::newRow("system table") << "sqlite_master";
    }

    void onlyKnownNamesReachTheStatementText()
    {
        QFETCH(QString, name);
        seedEveryTable();
        const QStringList before = stored();
        QVERIFY(!await(db.clearSpecificTable(name)).ok());
        // An invoice column name is placed into the statement too: only the table's own are taken.
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}, {name, 1}})).ok());
        QCOMPARE(stored(), before);
    }

    // ---- the process dying in the middle of a write ----

    void crashDuringAWriteLeavesTheOldData_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("after");    // progress callbacks inside the write before the crash
        QTest::addColumn<bool>("spilled"); // pages of the write already reached the file
        QTest::newRow("import, early") << "import" << 50 << false;
        QTest::newRow("import, late") << "import" << 3000 << true;
        QTest::newRow("emptying all tables, early") << "clear-all" << 5 << false;
        QTest::newRow("emptying all tables, late") << "clear-all" << 60 << false;
        QTest::newRow("emptying druglist") << "clear-druglist" << 20 << false;
        QTest::newRow("instant update, early") << "instant-update" << 30 << false;
        QTest::newRow("instant update, late") << "instant-update" << 3000 << true;
    }

    void crashDuringAWriteLeavesTheOldData()
    {
        if (onSharedDatabase())
            QSKIP(
                "about the desktop file's journal: on a server the write is one transaction there, and the server going away in the middle of it is serverFaultReadsAsItsSentence");
        QFETCH(QString, operation);
        QFETCH(int, after);
        QFETCH(bool, spilled);
        if (operation == "import")
            QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("Own syrup", 1)}), QString());
        else
            seedLargeTables();
        db.close();
        const QStringList before = stored();
        QVERIFY(!before.isEmpty());
        const QByteArray bytes = readAll(file());

        QProcess* child = startChild(
            this, operation, {"VANTEL_FAULT_CSV=" + writeCsv(4000), "VANTEL_FAULT_AFTER=" + QString::number(after)});
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 70);                 // it died inside the write, as planned
        QVERIFY(QFileInfo::exists(file() + "-journal")); // a hot journal: the file was mid-change
        if (spilled)
            QVERIFY(readAll(file()) != bytes);

        // The next start rolls the half-done write back.
        QVERIFY(await(db.getAllReceipts()).ok());
        QCOMPARE(stored(), before);
        QCOMPARE(integrity(file()), QStringLiteral("ok"));
    }
};

int main(int argc, char** argv)
{
    if (const std::optional<int> child = runAsChild())
        return *child;
    QApplication app(argc, argv);
    TestDatabaseFaultsWrites test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_faults_writes.moc"
