// The automatic backups on the settings page, in the application window: the last-backup line and
// its warning, "تراجع" after a table was emptied, and a restore chosen from the list or from any
// file, with what every page shows afterwards, and a list that cannot be read.
#include "app/main_dashboard.h"
#include "data/backup/backup_files.h"
#include "data/database_helper.h"
#include "kit/core/database_gate.h"
#include "kit/fake_service/fake_http_server.h"
#include "kit/gui/app_window.h"
#include "kit/gui/confirm_answer.h"
#include "kit/gui/scripted_file_chooser.h"
#include "pages/report/receipts_report_page.h"
#include "pages/search/quick_search_state.h"
#include "pages/settings/backup_section.h"
#include "pages/settings/settings_page.h"
#include "test_profile.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/parts/notification_bar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace vantel;

namespace {

// The tests below count on this data: two medicines, and two receipts that add up to 10.5 + 2.0 =
// 12.5. A failed QCOMPARE in here marks the test as failed but returns only from this function, so
// the caller still runs on.
void seed()
{
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol", 5), testdb::medicine("Brufen", 3)}),
             QString());
    QCOMPARE(testdb::exec("INSERT INTO receipts (items, cost) VALUES ('[]', 10.5)"), QString());
    QCOMPARE(testdb::exec("INSERT INTO receipts (items, cost) VALUES ('[]', 2.0)"), QString());
}

} // namespace

// Each test gets a new profile from init() and makes its own window, because the data, backups or
// blocking file must be in place before the dashboard opens. From then on the tests click the
// page's real buttons, wait for the page to leave its busy state, and check both the status line
// and the database.
class TestBackupSection : public QObject
{
    Q_OBJECT
    std::optional<TestProfile> _profile;
    // Declared after the profile, so that it is also destroyed before it: members go in reverse
    // order.
    std::optional<AppWindow> _app;

    // Needs _app to hold a window already. The cast gives null when the page at index 7 is not the
    // settings page.
    SettingsPage* openSettings()
    {
        _app->dashboard()->selectPage(7);
        auto* page = qobject_cast<SettingsPage*>(_app->dashboard()->currentPage());
        return page;
    }

private slots:
    void initTestCase()
    {
        // The dashboard asks the price service for its message: a closed port on this machine
        // answers at once, where the built-in host would go to the resolver and out to the network.
        const quint16 port = closedLocalPort();
        QVERIFY(port != 0);
        // Set once for the whole process, and before the first dashboard is built.
        qputenv("VANTEL_PRICE_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
    }

    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
    }
    void cleanup()
    {
        // The window goes first, so that no page outlives the profile it works on.
        _app.reset();
        _profile.reset();
    }

    // Each row is measured against 10:00 on 14 December 2026, the same moment that
    // lastBackupLine() passes in; change one and the other must follow.
    void lastBackupLine_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warn");
        const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
        QTest::newRow("never") << QDateTime() << QString() << "آخر نسخة احتياطية: لم تُعمل أي نسخة بعد" << false;
        QTest::newRow("today") << now.addSecs(-3600) << QString() << "آخر نسخة احتياطية: اليوم" << false;
        // Only 10 hours and 1 minute before "now", yet it counts as one day: calendar dates are
        // compared, not spans of 24 hours.
        QTest::newRow("yesterday late") << QDateTime(QDate(2026, 12, 13), QTime(23, 59)) << QString()
                                        << "آخر نسخة احتياطية: منذ 1 يوم" << false;
        QTest::newRow("seven days") << now.addDays(-7) << QString() << "آخر نسخة احتياطية: منذ 7 يوم" << false;
        // The warning starts here: 7 days is still quiet, 8 days warns.
        QTest::newRow("eight days") << now.addDays(-8) << QString() << "آخر نسخة احتياطية: منذ 8 يوم" << true;
        // A failed attempt warns however fresh the last copy is, and adds its reason on a second
        // line.
        QTest::newRow("today, then a failure")
            << now.addSecs(-60) << "القرص ممتلئ"
            << "آخر نسخة احتياطية: اليوم\nفشلت آخر محاولة نسخ تلقائي: القرص ممتلئ" << true;
    }
    void lastBackupLine()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, error);
        QFETCH(QString, text);
        QFETCH(bool, warn);
        // Starts as the opposite of the expected value, so the test fails if the function leaves
        // the flag unwritten.
        bool warned = !warn;
        QCOMPARE(BackupSection::lastBackupText({at, error}, QDateTime(QDate(2026, 12, 14), QTime(10, 0)), &warned),
                 text);
        QCOMPARE(warned, warn);
    }

    void emptiedInvoicesComeBackWithUndo()
    {
        seed();
        _app.emplace();
        QVERIFY(_app->show());
        SettingsPage* page = openSettings();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QPushButton*>("clearReceiptsButton"), Qt::LeftButton);
        // Emptying finishes after the click has returned, so the count is read only once the page
        // is idle again.
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM receipts"), 0);
        // The line tells of the copy just made.
        QCOMPARE(page->findChild<BackupSection*>()->lastBackupLine(), QString("آخر نسخة احتياطية: اليوم"));

        NotificationBar* bar = NotificationBar::current(page);
        QVERIFY(bar);
        QCOMPARE(bar->durationMs(), 10000);
        QVERIFY(bar->actionButton() && bar->actionButton()->isVisible());
        QCOMPARE(bar->actionButton()->text(), QString("تراجع"));
        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(page->statusText(), QString("تم التراجع: أُعيد الجدول كما كان قبل التصفير."));
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM receipts"), 2);

        // The report page must read the restored rows too: two invoices, 10.5 + 2.0 = 12.5.
        _app->dashboard()->selectPage(6);
        auto* report = qobject_cast<ReceiptsReportPage*>(_app->dashboard()->currentPage());
        QVERIFY(report);
        QTRY_VERIFY(!report->isLoading());
        QCOMPARE(report->invoices().size(), 2);
        QCOMPARE(report->salesTotal(), 12.5);
    }

    void restoreFromTheListShowsTheBackupEverywhere()
    {
        seed();
        // result() blocks until the copy is made, so the copy holds 2 medicines and 2 receipts.
        // The two lines after it bring the live data to 3 and 3, which makes restored and
        // unrestored data easy to tell apart.
        QVERIFY(DatabaseHelper::instance().makeBackupBeforeAction().result().ok());
        QVERIFY(DatabaseHelper::instance().insertCustomMedicine(testdb::medicine("Added later", 0)).result().ok());
        QCOMPARE(testdb::exec("INSERT INTO receipts (items, cost) VALUES ('[]', 100)"), QString());
        _app.emplace();
        QVERIFY(_app->show());
        QuickSearchState* search = _app->dashboard()->findChild<QuickSearchState*>();
        QVERIFY(search);
        QTRY_COMPARE(search->totalCount(), 3);
        // Matches only the medicine added after the copy, so this search has to come up empty once
        // the copy is restored.
        search->search("Added");
        QTRY_COMPARE(search->results().size(), 1);

        SettingsPage* page = openSettings();
        QTest::mouseClick(page->findChild<QPushButton*>("restoreButton"), Qt::LeftButton);
        auto* list = page->findChild<QTableView*>("restoreList");
        QAbstractItemModel* rows = list->model();
        QTRY_COMPARE(rows->rowCount(), 1);
        // Waited for separately from the row, since the counts may be filled in after the row
        // appears.
        QTRY_COMPARE(rows->index(0, 3).data().toString(), QString("2")); // medicines in the copy
        QCOMPARE(rows->index(0, 4).data().toString(), QString("2"));     // invoices in the copy
        // An item view takes its mouse events on the viewport, and visualRect() is in viewport
        // coordinates. The click selects the row, which enables the restore button.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(0, 1)).center());
        auto* restore = page->findChild<QPushButton*>("restoreSelectedButton");
        QVERIFY(restore->isEnabled());
        QTest::mouseClick(restore, Qt::LeftButton);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes));
        QTRY_COMPARE(page->statusText(), QString("تمت استعادة النسخة الاحتياطية بنجاح: 2 صنف و 2 فاتورة."));

        // The kept search and the count follow the restored file at once.
        QTRY_COMPARE(search->totalCount(), 2);
        QTRY_COMPARE(search->results().size(), 0);
        _app->dashboard()->selectPage(6);
        auto* report = qobject_cast<ReceiptsReportPage*>(_app->dashboard()->currentPage());
        QTRY_VERIFY(!report->isLoading());
        QCOMPARE(report->invoices().size(), 2);
        // And the data replaced was kept as a copy of its own.
        const QList<backups::Entry> entries = DatabaseHelper::instance().listBackups().result().value;
        QCOMPARE(entries.size(), 2);
        // The copy of the replaced data comes first in the list. It holds the two seeded receipts
        // and the one of 100, so 3.
        QCOMPARE(backups::inspect(entries.first().path).value.invoices, 3);
    }

    void unreadableListSaysWhy()
    {
        seed();
        // Where the daily copies go stands a file: the list cannot be read.
        const QString daily = backups::folderOf(backups::Kind::Daily, backups::rootFolder());
        // Creates only the parent folder; the last part of the path is left free for the file that
        // takes its place.
        QVERIFY(QDir().mkpath(QFileInfo(daily).absolutePath()));
        QFile blocking(daily);
        QVERIFY(blocking.open(QIODevice::WriteOnly));
        blocking.close();
        _app.emplace();
        QVERIFY(_app->show());
        SettingsPage* page = openSettings();
        QTest::mouseClick(page->findChild<QPushButton*>("restoreButton"), Qt::LeftButton);
        // The path stands between the Unicode marks U+2066 and U+2069, a left-to-right isolate and
        // its end, which keep its parts in order inside the right-to-left sentence.
        QTRY_COMPARE(page->statusText(), QStringLiteral("تعذرت قراءة مجلد النسخ الاحتياطية ") + QChar(0x2066) +
                                             QDir::toNativeSeparators(daily) + QChar(0x2069) + QLatin1Char('.'));
        QCOMPARE(page->findChild<QTableView*>("restoreList")->model()->rowCount(), 0);
    }

    void restoreAnswers_data()
    {
        // The answer travels as an int, so the enum needs no metatype declaration here.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("not a database") << "text" << int(ConfirmDialog::Answer::None) // nothing is asked
                                        << "الملف المختار ليس قاعدة بيانات SQLite، ولم يُغيَّر شيء.";
        QTest::newRow("question declined")
            << "good" << int(ConfirmDialog::Answer::No) << "قاعدة البيانات مستقرة وبحالة جيدة";
    }
    void restoreAnswers()
    {
        QFETCH(QString, file);
        QFETCH(int, answer);
        QFETCH(QString, status);
        seed();
        // A folder with a space and an Arabic file name, outside the backup folders, so the path
        // itself is put to the test as well.
        QString path = _profile->path() + "/other place/نسخة.db";
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (file == "text") {
            // Closed, and so written out, when it goes out of scope at the end of this block,
            // before the page reads it.
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("name,price\n");
        } else {
            const DbResult<QString> made = DatabaseHelper::instance().makeBackupBeforeAction().result();
            QVERIFY(QFile::copy(made.value, path));
        }
        // Emptied after the copy was made: a restore that ran by mistake would bring back 2
        // receipts, where the last check expects 0.
        QCOMPARE(testdb::exec("DELETE FROM receipts"), QString());
        _app.emplace();
        QVERIFY(_app->show());
        // The dashboard hands its chooser to the settings page, which hands it to the section.
        const auto chooser = ScriptedFileChooser::answering(path);
        _app->dashboard()->setFileChooser(chooser);
        SettingsPage* page = openSettings();
        QTest::mouseClick(page->findChild<QPushButton*>("restoreButton"), Qt::LeftButton);
        QTest::mouseClick(page->findChild<QPushButton*>("restoreFileButton"), Qt::LeftButton);
        QCOMPARE(chooser->requests().size(), 1);
        QCOMPARE(int(chooser->requests().first().kind), int(ui::FileChooser::Kind::ExistingFile));
        if (ConfirmDialog::Answer(answer) != ConfirmDialog::Answer::None)
            QVERIFY(answerConfirmDialog(ConfirmDialog::Answer(answer)));
        QTRY_VERIFY(!page->isAsking());
        // Lets pending database work end first, so that a restore started wrongly would show up in
        // the checks below.
        QVERIFY(testdb::settle());
        QVERIFY(!page->isBusy());
        QVERIFY(!ConfirmDialog::current());
        QCOMPARE(page->statusText(), status);
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM receipts"), 0);
    }
};

QTEST_MAIN(TestBackupSection)
#include "tst_backup_section.moc"
