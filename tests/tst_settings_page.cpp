// The maintenance desk driven through its real buttons: what each action empties, what it asks
// first, and what the user reads in the status line afterwards.
#include "data/database_helper.h"
#include "pages/settings_page.h"
#include "test_profile.h"
#include "ui/confirm_dialog.h"
#include "ui/notification_bar.h"
#include "ui/page_stack.h"
#include "widget_finder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Drives a real SettingsPage inside a PageStack: a test clicks a button, lets the event loop run
// until the page is no longer busy, then compares the status text with the rows or files left
// behind. The window, stack, page and temporary profile are members that init() builds and
// cleanup() takes down, so tests can run in any order. Seeding goes straight to the tables through
// testdb, and rowCounts() gives the before and after pictures. Backup tests put a canned folder
// chooser in place before they click.
Q_DECLARE_METATYPE(ConfirmDialog::Answer)

namespace {

// Both the SQL in rowCounts() and the loops over the results use these names. A table named in a
// data row must also stand here, or its emptying would go unchecked.
const QStringList kTables{"druglist", "custom_druglist", "stock", "receipts"};

QMap<QString, qint64> rowCounts()
{
    QMap<QString, qint64> counts;
    // A table name cannot be bound as an SQL parameter, so it is joined into the text. That works
    // because the names are the constants above.
    for (const QString& t : kTables)
        counts[t] = testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t);
    return counts;
}

// Leaves 2, 1, 1 and 2 rows in the order of kTables, so that emptying a table always shows as a
// change. A failing QCOMPARE returns from this helper only; the calling test carries on, already
// marked as failed.
void seedEveryTable()
{
    QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol", 5), testdb::medicine("Brufen", 3)}),
             QString());
    QCOMPARE(testdb::insertMedicines("custom_druglist", {testdb::medicine("My Syrup", 1)}), QString());
    QCOMPARE(testdb::exec("INSERT INTO stock (name, quantity) VALUES ('Panadol', 4)"), QString());
    QCOMPARE(testdb::exec("INSERT INTO receipts (items, cost) VALUES ('[]', 10.5)"), QString());
    QCOMPARE(testdb::exec("INSERT INTO receipts (items, cost) VALUES ('[]', 2.0)"), QString());
}

} // namespace

class TestSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row. The profile
    // comes first because the page and the database work inside it.
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _window = new QWidget;
        _window->resize(1100, 760);
        _stack = new PageStack(_window);
        // No layout ties the stack to the window, so its size is set by hand here and again after
        // any later resize.
        _stack->setGeometry(_window->rect());
        _page = new SettingsPage;
        _stack->setRoot(_page);
        _window->show();
        // Clicks and position checks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(_window));
    }

    void cleanup()
    {
        // Both hooks are static and outlive the page. Without the reset, one test's canned chooser
        // would answer in the next test.
        ConfirmDialog::setNextAnswerForTests(std::nullopt);
        SettingsPage::setFolderChooserForTests(nullptr);
        // The stack is a child of the window and is deleted with it. The profile goes last, the
        // reverse of the order in init().
        delete _window;
        _profile.reset();
    }

    void startsIdleWithTheStableStatus()
    {
        QVERIFY(!_page->isBusy());
        QVERIFY(testing::showsText(_page, QStringLiteral("حالة النظام الحالية: قاعدة البيانات مستقرة وبحالة جيدة")));
        // The trailing blanks in the first four labels are part of the text looked for. The label
        // doubles as the failure message, which tells which button is missing.
        for (const char* label :
             {"تصفير الأدوية الأساسية ", "تصفير الأدوية المضافة ", "تصفير سجل الفواتير ", "تصفير جدول المخزون ",
              "استيراد الأدوية الأولي (CSV)", "حذف وإعادة إنشاء جميع الجداول فارغة", "عمل نسخة احتياطية الآن"})
            QVERIFY2(testing::showsText(_page, QString::fromUtf8(label)), label);
    }

    // The first column is the object name that findChild() looks up, not the caption on the
    // button.
    void tableButtonEmptiesOnlyItsTableWithoutAsking_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("finalStatus");
        QTest::newRow("druglist") << "clearDruglistButton"
                                  << "druglist" << QStringLiteral("تم تفريغ وإعادة بناء جدول الأدوية الأساسية بنجاح!");
        QTest::newRow("custom") << "clearCustomButton"
                                << "custom_druglist"
                                << QStringLiteral("تم تفريغ وإعادة بناء جدول الأصناف المخصصة بنجاح!");
        QTest::newRow("receipts") << "clearReceiptsButton"
                                  << "receipts" << QStringLiteral("تم تفريغ وحذف سجل الفواتير بالكامل بنجاح!");
        QTest::newRow("stock") << "clearStockButton"
                               << "stock" << QStringLiteral("تم تفريغ وإعادة بناء جدول المخزون بنجاح!");
    }

    void tableButtonEmptiesOnlyItsTableWithoutAsking()
    {
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(QString, finalStatus);
        seedEveryTable();
        const auto before = rowCounts();

        QTest::mouseClick(_page->findChild<QPushButton*>(button), Qt::LeftButton);
        // Checked straight after the click, before the event loop runs again, so a dialog opened
        // by the click would still be there.
        QVERIFY(ConfirmDialog::current() == nullptr); // no question asked
        // The page must be busy by the time the click returns. Otherwise the wait below could pass
        // at once, before anything was cleared.
        QVERIFY(_page->isBusy());
        QTRY_VERIFY(!_page->isBusy());

        QCOMPARE(_page->statusText(), finalStatus);
        // statusText() holds the bare message, while the screen shows it behind a fixed prefix, so
        // both forms are checked.
        QVERIFY(testing::showsText(_page, QStringLiteral("حالة النظام الحالية: ") + finalStatus));
        const auto after = rowCounts();
        // For the receipts row, receipts must go from 2 to 0 while druglist stays at 2 and the
        // other two at 1.
        for (const QString& t : kTables)
            QCOMPARE(after[t], t == table ? 0 : before[t]);
    }

    // Two invoices are seeded, so a number counter that survived the clearing would hand out 3
    // instead of 1.
    void clearedInvoicesRestartAtNumberOne()
    {
        seedEveryTable();
        QTest::mouseClick(_page->findChild<QPushButton*>("clearReceiptsButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isBusy());
        auto inserted = DatabaseHelper::instance().insertReceipt({{"items", "[]"}, {"cost", 1.0}});
        // Blocks on the future without running the event loop; the result is read only after it
        // has finished.
        inserted.waitForFinished();
        QVERIFY(inserted.result().ok());
        QCOMPARE(inserted.result().value, 1);
    }

    void wipeActsOnlyAfterTheConfirmButton_data()
    {
        // A column of this type works only because of the metatype declaration at the top.
        QTest::addColumn<ConfirmDialog::Answer>("answer");
        QTest::addColumn<bool>("wiped");
        QTest::newRow("yes") << ConfirmDialog::Answer::Yes << true;
        QTest::newRow("cancel") << ConfirmDialog::Answer::No << false;
        QTest::newRow("closed") << ConfirmDialog::Answer::None << false;
    }

    void wipeActsOnlyAfterTheConfirmButton()
    {
        QFETCH(ConfirmDialog::Answer, answer);
        QFETCH(bool, wiped);
        seedEveryTable();
        const auto before = rowCounts();

        QTest::mouseClick(_page->findChild<QPushButton*>("wipeButton"), Qt::LeftButton);
        // The click returns while the dialog is still open, so the test can press its buttons
        // itself instead of presetting an answer.
        ConfirmDialog* dialog = ConfirmDialog::current();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("تأكيد الحذف الشامل للمنظومة؟"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("نعم، احذف الكل"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("إلغاء"));
        if (answer == ConfirmDialog::Answer::Yes)
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else if (answer == ConfirmDialog::Answer::No)
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            dialog->close();

        if (wiped) {
            // Waits for the final text rather than for the busy flag, which might still be down
            // just after the click and end the wait too early.
            QTRY_COMPARE(_page->statusText(),
                         QStringLiteral("تم مسح كافة الجداول بنجاح وإعادة بناء داتا فارغة بالكامل! 💥"));
            QVERIFY(!_page->isBusy());
            for (const QString& t : kTables)
                QCOMPARE(rowCounts()[t], 0);
        } else {
            // The dialog may go away only after further events, hence the wait. Then the whole map
            // of counts must equal the earlier one.
            QTRY_VERIFY(ConfirmDialog::current() == nullptr);
            QCOMPARE(_page->statusText(), QStringLiteral("قاعدة البيانات مستقرة وبحالة جيدة"));
            QCOMPARE(rowCounts(), before);
        }
    }

    void importOnAFullCatalogueShowsTheAlreadyFullMessage()
    {
        // One row is enough to count as full. The same number appears in the message, and the
        // count afterwards shows that nothing was added.
        QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol", 5)}), QString());
        QTest::mouseClick(_page->findChild<QPushButton*>("importButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isBusy());
        QCOMPARE(_page->statusText(),
                 QStringLiteral("قاعدة البيانات ممتلئة بـ ") + "1" + QStringLiteral(" صنف بالفعل."));
        QCOMPARE(testdb::scalar("SELECT COUNT(*) FROM druglist"), 1);
    }

    void cancelledChooserChangesOnlyTheStatus()
    {
        seedEveryTable();
        const QString folder = _profile->path() + "/backups";
        QVERIFY(QDir().mkpath(folder));
        // No folder and no error text means the user cancelled. The callback runs inside the
        // click, so the checks below need no waiting.
        SettingsPage::setFolderChooserForTests([](QWidget*, auto done) { done({std::nullopt, {}}); });

        QTest::mouseClick(_page->findChild<QPushButton*>("backupButton"), Qt::LeftButton);
        // The notice is put up even though the chooser answers at once, and it is still there
        // after the cancel.
        NotificationBar* notice = NotificationBar::current(_window);
        QVERIFY(notice);
        QCOMPARE(notice->text(),
                 QStringLiteral("يرجى اختيار المجلد المراد حفظ النسخة الاحتياطية بداخله من المستعرض..."));
        QCOMPARE(notice->durationMs(), 3000);
        QCOMPARE(_page->statusText(), QStringLiteral("تم إلغاء عملية النسخ الاحتياطي من قبل المستخدم."));
        QVERIFY(!_page->isBusy());
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    void chooserErrorIsShownAsStatus()
    {
        // No folder but an error text: the text is appended to the status message, which sets this
        // case apart from a cancel.
        SettingsPage::setFolderChooserForTests([](QWidget*, auto done) { done({std::nullopt, "no portal"}); });
        QTest::mouseClick(_page->findChild<QPushButton*>("backupButton"), Qt::LeftButton);
        QCOMPARE(_page->statusText(), QStringLiteral("خطأ أثناء محاولة استخدام مستعرض الملفات: ") + "no portal");
        QVERIFY(!_page->isBusy());
    }

    void backupWithoutADatabaseFileShowsTheMissingFileMessage()
    {
        const QString folder = _profile->path() + "/backups";
        QVERIFY(QDir().mkpath(folder));
        // Guards the precondition: this test must not seed or query anything first, since that
        // could create the database file.
        QVERIFY(!QFile::exists(_profile->databasePath()));
        SettingsPage::setFolderChooserForTests([folder](QWidget*, auto done) { done({folder, {}}); });
        QTest::mouseClick(_page->findChild<QPushButton*>("backupButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isBusy());
        QCOMPARE(_page->statusText(), QStringLiteral("خطأ: ملف قاعدة البيانات الأصلي غير موجود على سطح المكتب!"));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    void successfulBackupShowsTheFileNameAndTheCopyOpens()
    {
        seedEveryTable();
        const QString folder = _profile->path() + "/backups";
        QVERIFY(QDir().mkpath(folder));
        SettingsPage::setFolderChooserForTests([folder](QWidget*, auto done) { done({folder, {}}); });
        QTest::mouseClick(_page->findChild<QPushButton*>("backupButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isBusy());

        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // Anchored at both ends, so a name like vantel_backup_2024-05-01_09-30-00.db fits and one
        // with anything added does not.
        QVERIFY(QRegularExpression("^vantel_backup_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.db$")
                    .match(files[0])
                    .hasMatch());
        QCOMPARE(_page->statusText(), QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح باسم:\n") + files[0]);
        QString error;
        // Opening the copy and finding the 2 seeded medicines shows that it is a readable database
        // and not just a file with the right name.
        const auto rows = testdb::queryFile(folder + "/" + files[0], "SELECT COUNT(*) AS n FROM druglist", &error);
        QCOMPARE(error, QString());
        // value(0) gives an empty row when the query brought nothing, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(rows.value(0).value("n").toLongLong(), 2);
    }

    void tableButtonsWrapOnNarrowWidths()
    {
        auto* first = _page->findChild<QPushButton*>("clearDruglistButton");
        auto* last = _page->findChild<QPushButton*>("clearStockButton");
        _window->resize(1400, 760);
        _stack->setGeometry(_window->rect());
        // Equal y positions mean one line of buttons. The layout may settle only after further
        // events, so both checks retry.
        QTRY_COMPARE(first->y(), last->y());
        _window->resize(560, 760);
        _stack->setGeometry(_window->rect());
        QTRY_VERIFY(last->y() > first->y());
    }

private:
    // Optional, so that the profile can be built and destroyed around each test while the test
    // object itself lives on.
    std::optional<TestProfile> _profile;
    QWidget* _window = nullptr;
    PageStack* _stack = nullptr;
    SettingsPage* _page = nullptr;
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
