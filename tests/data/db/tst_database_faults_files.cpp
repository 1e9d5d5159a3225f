// The database file under faults: a file that is not a database, read-only files and folders, a
// Desktop that is a file, a file that cannot be opened under a page's read, and the backup of a
// file SQLite cannot read. The file stays as it was; what the user reads is the error, never a
// success or an empty list.
//
// On a server (the "_on_server" twin) the cases about the desktop file itself skip.
#include "app/main_dashboard.h"
#include "kit/gui/database_faults_kit.h"
#include "pages/catalogue/medicine_table_page.h"
#include "pages/search/quick_search_page.h"
#include "pages/search/quick_search_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace vantel;

using namespace faultkit;

class TestDatabaseFaultsFiles : public FaultsTest
{
    Q_OBJECT

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- files that cannot serve as the database ----

    void unusableFileIsLeftAloneAndReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray text;
        for (int i = 0; i < 200; ++i)
            text += "pharmacy notes, not a database; ";
        QTest::newRow("text file") << text;
        // The right magic, then nonsense: SQLite must refuse it rather than "repair" it.
        QByteArray header("SQLite format 3\0", 16);
        header += QByteArray(4080, '\xA5');
        QTest::newRow("header then garbage") << header;
    }

    void unusableFileIsLeftAloneAndReported()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a file that is not a database");
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        QVERIFY(writeAll(file(), content));
        db.setCatalogueSource(writeCsv(3));

        SettingsWindow settings;
        const QString importStatus = settings.run("importButton");
        QVERIFY2(importStatus.startsWith(kImportError), qPrintable(importStatus));
        const QString clearStatus = settings.run("clearReceiptsButton");
        QVERIFY2(clearStatus.startsWith(kPageError), qPrintable(clearStatus));
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}})).ok());
        QCOMPARE(await(db.getTotalMedicinesCount()).sentence(), dberror::sentence(dberror::Kind::NotADatabase));

        QCOMPARE(readAll(file()), content); // the user's file is exactly as it was
        QVERIFY(!QFileInfo::exists(file() + "-journal"));
    }

    // A read that fails shows its sentence where the page shows its messages, never an empty
    // list that looks like a catalogue without matches.
    void failedReadShowsItsSentence_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("quick search, the results' place") << "quick search";
        QTest::newRow("medicine table, the card") << "medicine table";
        QTest::newRow("dashboard's count, the notification bar") << "dashboard";
    }

    void failedReadShowsItsSentence()
    {
        if (onSharedDatabase())
            QSKIP(kMirrorBeyondTheDisk);
        QFETCH(QString, where);
        seedEveryTable();
        db.close();
        // The disk with the file is gone: the next opening, the page's first read, fails.
        FaultyVfs::failNth(file(), FaultyVfs::Op::Open, 1);
        const QString sentence = dberror::sentence(dberror::Kind::CantOpen);

        // The dashboard asks the price service for its message: a closed port answers at once. Set
        // before the window is made, unset after it is gone.
        qputenv("VANTEL_PRICE_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1").arg(closedLocalPort()).toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("VANTEL_PRICE_SERVICE_URL"); });
        QuickSearchState state; // before the window: the page holds on to it
        std::optional<AppWindow> app;
        QString shown;
        if (where == "dashboard") {
            app.emplace(AppWindow::Root::Dashboard);
            QVERIFY(app->show());
            QTRY_VERIFY(NotificationBar::current(app->window()));
            shown = NotificationBar::current(app->window())->text();
            QCOMPARE(app->dashboard()->quickSearchState()->totalCount(), 0);
        } else if (where == "quick search") {
            app.emplace(AppWindow::Root::Placeholder);
            auto* page = new QuickSearchPage(state);
            app->pageStack()->setRoot(page);
            QVERIFY(app->show());
            QSignalSpy answered(&state, &QuickSearchState::resultsChanged);
            QTest::keyClick(page->findChild<QLineEdit*>("searchField"), Qt::Key_P);
            QTRY_COMPARE(answered.count(), 1);
            QVERIFY(state.results().isEmpty());
            auto* label = page->findChild<QLabel*>("emptyResultsLabel");
            QVERIFY(label->isVisible());
            shown = label->text();
        } else {
            app.emplace(AppWindow::Root::Placeholder);
            auto* page = new MedicineTablePage;
            app->pageStack()->setRoot(page);
            QVERIFY(app->show());
            QTRY_VERIFY(!page->isLoading());
            QVERIFY(page->rows().isEmpty());
            auto* label = page->findChild<QLabel*>("emptyLabel");
            QVERIFY(label->isVisible());
            shown = label->text();
        }
        QVERIFY(FaultyVfs::clear());
        QCOMPARE(shown, sentence);
    }

    void desktopThatIsAFile()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: the Desktop folder is a file");
        QVERIFY(writeAll(_profile->desktopPath(), "a file where the Desktop folder should be"));
        db.setCatalogueSource(writeCsv(3));

        SettingsWindow settings;
        const QString importStatus = settings.run("importButton");
        QVERIFY2(importStatus.startsWith(kImportError), qPrintable(importStatus));
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}})).ok());
        QVERIFY(!await(db.searchMedicines("Medicine")).ok()); // no rows, and why
        QCOMPARE(_profile->openings(), 0);
        QCOMPARE(readAll(_profile->desktopPath()), QByteArray("a file where the Desktop folder should be"));
    }

    void readOnlyFileKeepsReadingAndRefusesWrites()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a server that refuses writes is serverFaultReadsAsItsSentence");
        seedEveryTable();
        db.close();
        const QStringList before = stored();
        QVERIFY(!before.isEmpty());
        const QByteArray bytes = readAll(file());

        ReadOnly readOnly(file());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.reason()));

        // Reading goes on: the catalogue is still there to search and price.
        QCOMPARE(await(db.getTotalMedicinesCount()).value, 3);
        QCOMPARE(await(db.searchMedicines("pan")).value.size(), 1);
        QCOMPARE(await(db.getAllReceipts()).value.size(), 2);

        // Every write is refused with an error the page shows, never reported as done.
        const DbResult<qint64> saved = await(db.insertReceipt({{"items", "[]"}, {"cost", 1.0}}));
        QVERIFY(!saved.ok());
        QCOMPARE(saved.sentence(), dberror::sentence(dberror::Kind::ReadOnly));
        QVERIFY(!await(db.insertCustomMedicine(testdb::medicine("New", 1))).ok());
        SettingsWindow settings;
        for (const char* button : {"clearDruglistButton", "clearReceiptsButton"}) {
            const QString status = settings.run(button);
            QVERIFY2(status.startsWith(kPageError), qPrintable(status));
        }

        QCOMPARE(stored(), before);
        QCOMPARE(readAll(file()), bytes);
    }

    void readOnlyDesktopFolder_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("first start, no file yet") << false;
        QTest::newRow("file already there") << true;
    }

    void readOnlyDesktopFolder()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a server that refuses writes is serverFaultReadsAsItsSentence");
        QFETCH(bool, fileExists);
        QVERIFY(QDir().mkpath(_profile->desktopPath()));
        if (fileExists)
            seedEveryTable();
        db.close();
        const QStringList before = fileExists ? stored() : QStringList();
        db.setCatalogueSource(writeCsv(3));

        ReadOnly readOnly(_profile->desktopPath());
        if (!readOnly.ok())
            QSKIP(qPrintable(readOnly.reason()));

        // No journal can be made beside the file, so nothing can be written; reads still work.
        QCOMPARE(await(db.getTotalMedicinesCount()).value, fileExists ? 3 : 0);
        SettingsWindow settings;
        const QString importStatus = settings.run("importButton");
        if (fileExists)
            QCOMPARE(importStatus, QStringLiteral("قاعدة البيانات ممتلئة بـ 2 صنف بالفعل."));
        else
            QVERIFY2(importStatus.startsWith(kImportError), qPrintable(importStatus));
        const QString clearStatus = settings.run("clearReceiptsButton");
        QVERIFY2(clearStatus.startsWith(kPageError), qPrintable(clearStatus));
        QVERIFY(!await(db.insertReceipt({{"items", "[]"}})).ok());

        QCOMPARE(QFileInfo::exists(file()), fileExists);
        if (fileExists)
            QCOMPARE(stored(), before);
        QCOMPARE(QDir(_profile->desktopPath()).entryList(QDir::Files | QDir::Hidden).size(), fileExists ? 1 : 0);
    }

    // ---- the backup of a file SQLite cannot read ----

    // A damaged file, or one another program holds beyond the wait, refuses SQLite's online
    // backup: exactly when a copy matters most. The file's bytes are copied instead, and the
    // status says which kind of copy was made and why.
    void backupFallsBackToTheFilesBytes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("kind");
        QTest::newRow("not a database") << "not a database" << int(dberror::Kind::NotADatabase);
        QTest::newRow("damaged after the header") << "damaged" << int(dberror::Kind::NotADatabase);
        QTest::newRow("another copy holds the lock") << "locked" << int(dberror::Kind::Busy);
    }

    void backupFallsBackToTheFilesBytes()
    {
        if (onSharedDatabase())
            QSKIP("about the desktop file: a damaged or locked file is copied as its bytes");
        QFETCH(QString, fault);
        QFETCH(int, kind);
        std::optional<LockHolder> other;
        if (fault == "locked") {
            seedEveryTable();
            other.emplace(this);
            QVERIFY(other->isLocked());
        } else {
            QVERIFY(QDir().mkpath(_profile->desktopPath()));
            QByteArray bytes(8192, 'x');
            if (fault == "damaged")
                bytes = QByteArray("SQLite format 3\0", 16) + QByteArray(8176, '\xA5');
            QVERIFY(writeAll(file(), bytes));
        }
        const QByteArray bytes = readAll(file());
        const QString folder = _profile->path() + QStringLiteral("/backups");
        QVERIFY(QDir().mkpath(folder));

        const QString message = await(db.backupDatabase(folder)).value;
        if (other)
            QVERIFY(other->rollback());

        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(message, QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح باسم:\n") + files[0] +
                              QStringLiteral("\nنوع النسخة: نسخة طبق الأصل من الملف كما هو على القرص، لأن قاعدة "
                                             "البيانات تعذرت قراءتها: ") +
                              dberror::sentence(dberror::Kind(kind)));
        QCOMPARE(readAll(folder + QLatin1Char('/') + files[0]), bytes);
        QCOMPARE(readAll(file()), bytes); // the original is untouched
        if (fault == "locked")
            QCOMPARE(rowsOf(snapshot(folder + QLatin1Char('/') + files[0]), "receipts"),
                     (QStringList{"1:[1]", "2:[2]"}));
    }
};

int main(int argc, char** argv)
{
    if (const std::optional<int> child = runAsChild())
        return *child;
    QApplication app(argc, argv);
    TestDatabaseFaultsFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_faults_files.moc"
