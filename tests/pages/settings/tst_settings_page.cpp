// The maintenance desk driven through its real buttons in the application window: what each
// action empties, what it asks first, one action at a time, and what the user reads in the status
// line afterwards (also while another program holds the database file).
#include "data/database_helper.h"
#include "data/db/db_error.h"
#include "kit/core/database_gate.h"
#include "kit/gui/page_fixture.h"
#include "kit/gui/scripted_file_chooser.h"
#include "medicine_form_typing.h"
#include "pages/catalogue/edit_medicine_page.h"
#include "pages/settings/settings_page.h"
#include "services/app_settings.h"
#include "test_profile.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/views/cell_buttons_delegate.h"
#include "widget_finder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace vantel;

// Lets the enum be a column of test data, as in wipeActsOnlyAfterTheConfirmButton_data(). The
// macro has to stand outside every namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(ConfirmDialog::Answer)

namespace {

// The tables that the row-count checks watch. A name missing here would be emptied or spared
// without a test noticing. The names go straight into the SQL text, so they must stay plain
// identifiers.
const QStringList kTables{"druglist", "custom_druglist", "stock", "receipts"};

// A snapshot keyed by table name, so that a test can compare the whole state before and after an
// action in one step.
QMap<QString, qint64> rowCounts()
{
    QMap<QString, qint64> counts;
    for (const QString& t : kTables)
        counts[t] = testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t);
    return counts;
}

// Leaves 2, 1, 1 and 2 rows in the order of kTables. No table is empty, so one that was emptied
// can be told from one that was left alone. Receipts and medicines must keep their counts of 2,
// which the backup tests look for in the copied file.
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

// PageFixture supplies the window, the page and the page stack; QObject must stay the first base,
// because moc requires it. init() puts a new settings page on a new profile for each test. The
// tests then press the page's buttons, wait for isBusy() to turn false, and compare the status
// line with the rows in the tables. isAsking() is a separate state: a question is open but no work
// has begun.
class TestSettingsPage : public QObject, PageFixture<SettingsPage>
{
    Q_OBJECT

private slots:
    void init()
    {
        // The profile comes before the window, so that the page finds it in place when it is
        // built.
        _profile.emplace();
        QVERIFY(_profile->isValid());
        openWindow();
        setRootPage(new SettingsPage);
        QVERIFY(showWindow());
    }

    void cleanup()
    {
        // The window closes before the profile goes. It must be done by hand here: the fixture is
        // a base class, and C++ destroys bases after members, so leaving it to the destructors
        // would drop the profile first.
        closeWindow();
        _profile.reset();
    }

    void startsIdleWithTheStableStatus()
    {
        QVERIFY(!_page->isBusy());
        QVERIFY(testing::showsText(_page, QStringLiteral("حالة النظام الحالية: قاعدة البيانات مستقرة وبحالة جيدة")));
        // The label goes into QVERIFY2 as the message, so a failure tells which text is absent.
        for (const char* label :
             {"تصفير الأدوية الأساسية ", "تصفير الأدوية المضافة ", "تصفير سجل الفواتير ", "تصفير جدول المخزون ",
              "استيراد الأدوية الأولي (CSV)", "حذف وإعادة إنشاء جميع الجداول فارغة", "عمل نسخة احتياطية الآن"})
            QVERIFY2(testing::showsText(_page, QString::fromUtf8(label)), label);
    }

    void tableButtonEmptiesOnlyItsTableWithoutAsking_data()
    {
        // The columns are the button's object name, the one table it may empty, and the status
        // shown once it is done.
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
        QVERIFY(ConfirmDialog::current() == nullptr); // no question asked
        // Nothing runs the event loop between the click and this line, so the page has to turn
        // busy inside the click itself. The end of the work is seen only while QTRY_VERIFY
        // processes events.
        QVERIFY(_page->isBusy());
        QTRY_VERIFY(!_page->isBusy());

        QCOMPARE(_page->statusText(), finalStatus);
        QVERIFY(testing::showsText(_page, QStringLiteral("حالة النظام الحالية: ") + finalStatus));
        const auto after = rowCounts();
        // For the "stock" row, for example, stock must be at 0 while the others keep their 2, 1
        // and 2 rows.
        for (const QString& t : kTables)
            QCOMPARE(after[t], t == table ? 0 : before[t]);
    }

    void clearedInvoicesRestartAtNumberOne()
    {
        seedEveryTable();
        QTest::mouseClick(_page->findChild<QPushButton*>("clearReceiptsButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isBusy());
        // Two receipts were there before the emptying, so numbering that simply went on would give
        // 3. The expected 1 shows that the counter starts afresh as well.
        auto inserted = DatabaseHelper::instance().insertReceipt({{"items", "[]"}, {"cost", 1.0}});
        inserted.waitForFinished();
        QVERIFY(inserted.result().ok());
        QCOMPARE(inserted.result().value, 1);
    }

    void wipeActsOnlyAfterTheConfirmButton_data()
    {
        QTest::addColumn<ConfirmDialog::Answer>("answer");
        QTest::addColumn<bool>("wiped");
        QTest::newRow("yes") << ConfirmDialog::Answer::Yes << true;
        QTest::newRow("cancel") << ConfirmDialog::Answer::No << false;
        // Closing the window without pressing either button must count as a refusal.
        QTest::newRow("closed") << ConfirmDialog::Answer::None << false;
    }

    void wipeActsOnlyAfterTheConfirmButton()
    {
        QFETCH(ConfirmDialog::Answer, answer);
        QFETCH(bool, wiped);
        seedEveryTable();
        const auto before = rowCounts();

        QTest::mouseClick(_page->findChild<QPushButton*>("wipeButton"), Qt::LeftButton);
        // The click returns while the question is still open, so the test can look at the dialog
        // and answer it from here.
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
            // Waits for the final text and not for the idle state, so it cannot pass on a page
            // that has not begun yet.
            QTRY_COMPARE(_page->statusText(),
                         QStringLiteral("تم مسح كافة الجداول بنجاح وإعادة بناء داتا فارغة بالكامل! 💥"));
            QVERIFY(!_page->isBusy());
            for (const QString& t : kTables)
                QCOMPARE(rowCounts()[t], 0);
        } else {
            // The counts are compared only after the dialog has gone, so that the answer has been
            // taken in by then.
            QTRY_VERIFY(ConfirmDialog::current() == nullptr);
            QCOMPARE(_page->statusText(), QStringLiteral("قاعدة البيانات مستقرة وبحالة جيدة"));
            QCOMPARE(rowCounts(), before);
        }
    }

    void importOnAFullCatalogueShowsTheAlreadyFullMessage()
    {
        // One medicine is enough to count as full. The message gives the number of rows found,
        // here 1, and the import must leave that row as it is.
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
        // An empty optional without an error text is how the chooser reports that the user
        // cancelled.
        _page->setFileChooser(ScriptedFileChooser::answering(std::nullopt));

        QTest::mouseClick(_page->findChild<QPushButton*>("backupButton"), Qt::LeftButton);
        // The request to pick a folder is given before the answer arrives, and it stays on show
        // after the cancellation.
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
        _page->setFileChooser(
            std::make_shared<ScriptedFileChooser>([](const ui::FileChooser::Request&, ui::FileChooser::Done done) {
                // The path is empty here just as after a cancellation; the error text beside it is
                // what selects the other status.
                done({std::nullopt, "no portal"});
            }));
        QTest::mouseClick(_page->findChild<QPushButton*>("backupButton"), Qt::LeftButton);
        QCOMPARE(_page->statusText(), QStringLiteral("خطأ أثناء محاولة استخدام مستعرض الملفات: ") + "no portal");
        QVERIFY(!_page->isBusy());
    }

    void backupWithoutADatabaseFileShowsTheMissingFileMessage()
    {
        const QString folder = _profile->path() + "/backups";
        QVERIFY(QDir().mkpath(folder));
        // A precondition of the test: opening the settings page alone must not create the
        // database. For the same reason nothing is seeded here, as that would create the file.
        QVERIFY(!QFile::exists(_profile->databasePath()));
        _page->setFileChooser(ScriptedFileChooser::answering(folder));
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
        _page->setFileChooser(ScriptedFileChooser::answering(folder));
        QTest::mouseClick(_page->findChild<QPushButton*>("backupButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isBusy());

        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // The name carries the date and the time down to the second, with hyphens in place of
        // colons, which Windows does not allow in file names.
        QVERIFY(QRegularExpression("^vantel_backup_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.db$")
                    .match(files[0])
                    .hasMatch());
        QCOMPARE(_page->statusText(), QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح باسم:\n") + files[0] +
                                          QStringLiteral("\nنوع النسخة: نسخة متسقة من قاعدة البيانات."));
        QString error;
        // Opens the copy as a database of its own, which a damaged or partial file would fail.
        // value(0) gives an empty record when no row came back, so the comparison below then fails
        // without an out-of-range access.
        const auto rows = testdb::queryFile(folder + "/" + files[0], "SELECT COUNT(*) AS n FROM druglist", &error);
        QCOMPARE(error, QString());
        QCOMPARE(rows.value(0).value("n").toLongLong(), 2);
    }

    void tableButtonsWrapOnNarrowWidths()
    {
        auto* first = _page->findChild<QPushButton*>("clearDruglistButton");
        auto* last = _page->findChild<QPushButton*>("clearStockButton");
        _window->resize(1400, 760);
        // The layout settles after the resize, so the positions are waited for. Equal y means that
        // both buttons stand in the same row; a larger y for the last button means that it has
        // wrapped below the first.
        QTRY_COMPARE(first->y(), last->y());
        _window->resize(_window->minimumWidth(), 760); // the narrowest window the program allows
        QTRY_VERIFY(last->y() > first->y());
    }

    // ---- one action at a time ----

    // While the folder chooser is open (it does not block the window) or the wipe question is
    // asked, no other action can start; the action that asked owns the status line.
    void anOpenQuestionHoldsEveryOtherAction_data()
    {
        QTest::addColumn<QString>("asking"); // the button whose question is open
        QTest::newRow("folder chooser") << "backupButton";
        QTest::newRow("wipe question") << "wipeButton";
    }

    // The test has two halves. With the question open, each action button is tried and nothing may
    // change. Then the question is answered, and its own action must still run to the end and free
    // the buttons again.
    void anOpenQuestionHoldsEveryOtherAction()
    {
        QFETCH(QString, asking);
        seedEveryTable();
        const auto before = rowCounts();
        const QString folder = _profile->path() + "/backups";
        QVERIFY(QDir().mkpath(folder));
        // Holds the page's callback without calling it, which keeps the chooser open for as long
        // as the test wants. In the "wipe question" row the chooser is never asked, and this stays
        // empty.
        ui::FileChooser::Done answerChooser;
        _page->setFileChooser(std::make_shared<ScriptedFileChooser>(
            [&answerChooser](const ui::FileChooser::Request&, ui::FileChooser::Done done) { answerChooser = done; }));

        QTest::mouseClick(_page->findChild<QPushButton*>(asking), Qt::LeftButton);
        QVERIFY(_page->isAsking());
        // An open question is not work in progress: the page is asking but not busy, and the
        // buttons must be held all the same.
        QVERIFY(!_page->isBusy());
        for (const char* name : kActionButtons) {
            auto* button = _page->findChild<QPushButton*>(QLatin1String(name));
            QVERIFY2(!button->isEnabled(), name);
            QTest::mouseClick(button, Qt::LeftButton); // a click on a disabled button starts nothing
        }
        // Goes through click() and not through a mouse event. Qt ignores that too on a disabled
        // button, so this way in is closed as well.
        _page->findChild<QPushButton*>("clearReceiptsButton")->click();
        QVERIFY(!_page->isBusy());
        QCOMPARE(_page->statusText(), QStringLiteral("قاعدة البيانات مستقرة وبحالة جيدة"));
        // Pending database work is allowed to end before counting; otherwise an action that had
        // slipped through might not have touched its table yet.
        QVERIFY(testdb::settle());
        QCOMPARE(rowCounts(), before);

        // The question answered: its own action runs, and then everything is back.
        if (asking == "backupButton") {
            QVERIFY(answerChooser);
            // The answer starts the backup at once, inside this call: the page must be busy a few
            // lines below, with no waiting in between.
            answerChooser({folder, {}});
            // If this late cancellation were taken up, the status would end as cancelled and not
            // as the success text checked below.
            answerChooser({std::nullopt, {}}); // a second answer of the same chooser counts for nothing
        } else {
            ConfirmDialog* dialog = ConfirmDialog::current();
            QVERIFY(dialog);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        }
        QVERIFY(_page->isBusy());
        QTRY_VERIFY(!_page->isBusy());
        QVERIFY(!_page->isAsking());
        if (asking == "backupButton") {
            QVERIFY2(_page->statusText().startsWith(QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح باسم:\n")),
                     qPrintable(_page->statusText()));
            QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
            // A backup only reads, so each table must still hold the rows it had before.
            QCOMPARE(rowCounts(), before);
        } else {
            QCOMPARE(_page->statusText(),
                     QStringLiteral("تم مسح كافة الجداول بنجاح وإعادة بناء داتا فارغة بالكامل! 💥"));
        }
        for (const char* name : kActionButtons)
            QVERIFY2(_page->findChild<QPushButton*>(QLatin1String(name))->isEnabled(), name);
    }

    void declinedQuestionFreesTheActions_data()
    {
        QTest::addColumn<QString>("asking");
        QTest::newRow("chooser cancelled") << "backupButton";
        QTest::newRow("wipe declined") << "wipeButton";
    }

    void declinedQuestionFreesTheActions()
    {
        QFETCH(QString, asking);
        ui::FileChooser::Done answerChooser;
        _page->setFileChooser(std::make_shared<ScriptedFileChooser>(
            [&answerChooser](const ui::FileChooser::Request&, ui::FileChooser::Done done) { answerChooser = done; }));
        QTest::mouseClick(_page->findChild<QPushButton*>(asking), Qt::LeftButton);
        QVERIFY(_page->isAsking());
        // Both ways of saying no: a chooser that returns neither path nor error, and the cancel
        // button of the wipe question. Either one has to clear the asking state without starting
        // work.
        if (asking == "backupButton")
            answerChooser({std::nullopt, {}});
        else
            QTest::mouseClick(ConfirmDialog::current()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!_page->isAsking());
        QVERIFY(!_page->isBusy());
        for (const char* name : kActionButtons)
            QVERIFY2(_page->findChild<QPushButton*>(QLatin1String(name))->isEnabled(), name);
    }

    // ---- another program holding the file ----

    // Each action's status keeps the page's words and gives the Arabic sentence for a held file in
    // place of SQLite's English; the backup then copies the file's bytes and says so.
    void statusWhileAnotherProgramHoldsTheFile_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        // Taken from the same function that words the error for the program, so a change of
        // wording there does not break these rows.
        const QString busy = dberror::sentence(dberror::Kind::Busy);
        QTest::newRow("empty a table") << "clearReceiptsButton" << QStringLiteral("حدث خطأ: ") + busy;
        QTest::newRow("import") << "importButton" << QStringLiteral("خطأ أثناء الاستيراد: ") + busy;
        // Only the end of the status. The start contains the name of the new file, which is not
        // known until the backup has run, so the test puts the two together.
        QTest::newRow("backup") << "backupButton"
                                << QStringLiteral("\nنوع النسخة: نسخة طبق الأصل من الملف كما هو على القرص، لأن قاعدة "
                                                  "البيانات تعذرت قراءتها: ") +
                                       busy;
    }

    void statusWhileAnotherProgramHoldsTheFile()
    {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        seedEveryTable();
        const auto before = rowCounts();
        const QString folder = _profile->path() + "/backups";
        QVERIFY(QDir().mkpath(folder));
        _page->setFileChooser(ScriptedFileChooser::answering(folder));
        // Taken only after the seeding and counting, which need the file themselves. It is held
        // until release(), so the page meets a locked database for the whole action.
        DatabaseLock lock;
        QVERIFY2(lock.isLocked(), qPrintable(lock.error()));

        QTest::mouseClick(_page->findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(_page->isBusy());
        // Longer than the 5 seconds QTRY_VERIFY allows by default, since an action may wait for
        // the lock before it gives up.
        QTRY_VERIFY_WITH_TIMEOUT(!_page->isBusy(), 20000);
        // Released before the counts are read again at the end, as those go to the same file.
        lock.release();

        const QString status = _page->statusText();
        if (button == "backupButton") {
            const QStringList files = QDir(folder).entryList(QDir::Files);
            QCOMPARE(files.size(), 1);
            QCOMPARE(status, QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح باسم:\n") + files[0] + expected);
            QString error;
            // The copy made of the file's bytes must still open as a database and hold the two
            // seeded receipts.
            const auto rows = testdb::queryFile(folder + "/" + files[0], "SELECT COUNT(*) AS n FROM receipts", &error);
            QCOMPARE(error, QString());
            QCOMPARE(rows.value(0).value("n").toLongLong(), 2);
        } else {
            QCOMPARE(status, expected);
            // A Latin letter here would mean that SQLite's own English text had got into the
            // status. The backup is left out of this check because its file name has Latin
            // letters.
            QVERIFY2(!status.contains(QRegularExpression("[A-Za-z]")), qPrintable(status));
        }
        QVERIFY(testing::showsText(_page, QStringLiteral("حالة النظام الحالية: ") + status));
        QCOMPARE(rowCounts(), before);
    }

    // The pharmacy's details for the print: empty and on the 80 mm roll until saved.
    void pharmacyDetailsStartEmptyOnThe80mmRoll()
    {
        QVERIFY(testing::showsText(_page, QStringLiteral("بيانات الصيدلية للطباعة")));
        for (const char* label : {"اسم الصيدلية", "العنوان", "رقم الهاتف", "ملاحظة أسفل الفاتورة", "حجم الورق"})
            QVERIFY2(testing::showsText(_page, QString::fromUtf8(label)), label);
        for (const char* field : {"pharmacyNameField", "pharmacyAddressField", "pharmacyPhoneField"})
            QCOMPARE(_page->findChild<QLineEdit*>(field)->text(), QString());
        QCOMPARE(_page->findChild<QPlainTextEdit*>("pharmacyFooterField")->toPlainText(), QString());
        QCOMPARE(_page->findChild<QComboBox*>("paperSizeBox")->currentText(), QStringLiteral("رول حراري 80 مم"));
        QCOMPARE(_page->findChild<QPushButton*>("savePharmacyButton")->text(), QStringLiteral("حفظ بيانات الصيدلية"));
        // The stored setting must agree with the box: without anything saved, both stand for the
        // 80 mm roll.
        QCOMPARE(appsettings::pharmacyDetails().paper, appsettings::Paper::Roll80);
    }

    void pharmacyDetailsAreSavedAndReadBack_data()
    {
        // The place in the box and the enum value are separate columns, so the test does not rely
        // on the two being the same number.
        QTest::addColumn<int>("paperIndex");
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("phone");
        // The phone is free text: the plus sign, spaces and hyphens of these rows must come back
        // exactly as typed, and it may also be left empty.
        QTest::newRow("58 mm") << 0 << int(appsettings::Paper::Roll58) << QStringLiteral("+20 100 123 4567");
        QTest::newRow("80 mm") << 1 << int(appsettings::Paper::Roll80) << QStringLiteral("050-2233445");
        QTest::newRow("A4, no phone") << 2 << int(appsettings::Paper::A4) << QString();
    }

    void pharmacyDetailsAreSavedAndReadBack()
    {
        QFETCH(int, paperIndex);
        QFETCH(int, paper);
        QFETCH(QString, phone);
        testing::typeText(_page->findChild<QLineEdit*>("pharmacyNameField"), QStringLiteral("صيدلية النور"));
        testing::typeText(_page->findChild<QLineEdit*>("pharmacyAddressField"), QStringLiteral("شارع الجمهورية"));
        testing::typeText(_page->findChild<QLineEdit*>("pharmacyPhoneField"), phone);
        testing::typeText(_page->findChild<QPlainTextEdit*>("pharmacyFooterField"),
                          QStringLiteral("لا ترد الأدوية بعد 14 يوماً"));
        _page->findChild<QComboBox*>("paperSizeBox")->setCurrentIndex(paperIndex);
        QTest::mouseClick(_page->findChild<QPushButton*>("savePharmacyButton"), Qt::LeftButton);
        QTRY_VERIFY(NotificationBar::current(_window));
        QCOMPARE(NotificationBar::current(_window)->text(), QStringLiteral("✅ تم حفظ بيانات الصيدلية."));

        // Read through the settings service and not from the fields, so it shows what was stored
        // and not what is still on screen.
        const appsettings::PharmacyDetails saved = appsettings::pharmacyDetails();
        QCOMPARE(saved.name, QStringLiteral("صيدلية النور"));
        QCOMPARE(saved.address, QStringLiteral("شارع الجمهورية"));
        QCOMPARE(saved.phone, phone);
        QCOMPARE(saved.footer, QStringLiteral("لا ترد الأدوية بعد 14 يوماً"));
        QCOMPARE(int(saved.paper), paper);

        // A settings page opened later shows what was saved.
        const auto again = std::make_unique<SettingsPage>();
        QCOMPARE(again->findChild<QLineEdit*>("pharmacyNameField")->text(), QStringLiteral("صيدلية النور"));
        QCOMPARE(again->findChild<QLineEdit*>("pharmacyPhoneField")->text(), phone);
        QCOMPARE(again->findChild<QComboBox*>("paperSizeBox")->currentIndex(), paperIndex);
        QCOMPARE(again->findChild<QPlainTextEdit*>("pharmacyFooterField")->toPlainText(),
                 QStringLiteral("لا ترد الأدوية بعد 14 يوماً"));
    }

    void unreadablePricesAreCountedAndListed_data()
    {
        // The columns are the prices for the catalogue, those for the user's own medicines, the
        // total that cannot be read, the rows that the list shows, and the sentence above it.
        QTest::addColumn<QStringList>("cataloguePrices");
        QTest::addColumn<QStringList>("ownPrices");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("line"); // empty: the section is not shown
        QTest::newRow("none") << QStringList{"10", "5.25"} << QStringList{"7"} << qint64(0) << 0 << QString();
        // Digits followed by letters do not pass as 12, and a single medicine has a sentence of
        // its own without a numeral.
        QTest::newRow("one own medicine") << QStringList{"10"} << QStringList{"12ab"} << qint64(1) << 1
                                          << QStringLiteral("صنف واحد سعره المسجل ليس رقماً، فيُحسب بسعر 0.00 حتى يُصحح.");
        // Arabic digits and an empty price both count as unreadable once stored, while "10" does
        // not: 2 from the catalogue and 1 own medicine make 3.
        QTest::newRow("both tables") << QStringList{QStringLiteral("١٢٫٥"), "", "10"} << QStringList{"abc"} << qint64(3)
                                     << 3 << QStringLiteral("3 صنف سعرها المسجل ليس رقماً، فتُحسب بسعر 0.00 حتى تُصحح.");
        // The list stops at 50 rows but the count does not: 52 are reported, 50 are shown, and the
        // sentence explains where the rest will appear.
        QTest::newRow("more than the list holds")
            << QStringList(52, QStringLiteral("x")) << QStringList{} << qint64(52) << 50
            << QStringLiteral("52 صنف سعرها المسجل ليس رقماً، فتُحسب بسعر 0.00 حتى تُصحح. تظهر أدناه أول 50 منها، "
                              "ويظهر الباقي كلما صُحح صنف.");
    }

    void unreadablePricesAreCountedAndListed()
    {
        QFETCH(QStringList, cataloguePrices);
        QFETCH(QStringList, ownPrices);
        QFETCH(qint64, count);
        QFETCH(int, listed);
        QFETCH(QString, line);
        seedPrices(cataloguePrices, ownPrices);
        UnreadablePricesSection* section = _page->unreadablePrices();
        // Connected before refresh() is called, so that the signal cannot be missed. The results
        // are ready only once it has arrived.
        QSignalSpy refreshed(section, &UnreadablePricesSection::refreshed);
        section->refresh();
        QVERIFY(refreshed.wait());

        QCOMPARE(section->count(), count);
        QCOMPARE(section->countLine(), line);
        // With nothing to correct, the whole section is hidden, its heading included.
        QCOMPARE(section->isVisible(), !line.isEmpty());
        QCOMPARE(testing::showsText(_page, QStringLiteral("أصناف سعرها يحتاج إلى تصحيح :")), !line.isEmpty());
        if (!line.isEmpty())
            QVERIFY(testing::showsText(_page, line));
        QCOMPARE(section->list()->model()->rowCount(), listed);
        // The page's own status is not touched.
        QCOMPARE(_page->statusText(), QStringLiteral("قاعدة البيانات مستقرة وبحالة جيدة"));
    }

    void listedMedicineOpensTheEditFormAndLeavesOnceCorrected_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("edit button") << false;
        QTest::newRow("Enter on the row") << true;
    }

    // Follows one medicine all the way: the list, the edit form, the save and the return to a list
    // that is one row shorter. The keyboard and the button must lead to the same form.
    void listedMedicineOpensTheEditFormAndLeavesOnceCorrected()
    {
        QFETCH(bool, byKeyboard);
        // One unreadable price in each table, so that the order of the two and the removal of just
        // one of them can be seen.
        seedPrices({"12ab"}, {QStringLiteral("١٢ جنيه")});
        // The page opens the form through this function, so it has to be set before a row is
        // activated.
        _page->setMedicineEditor(&EditMedicinePage::open);
        UnreadablePricesSection* section = _page->unreadablePrices();
        QSignalSpy refreshed(section, &UnreadablePricesSection::refreshed);
        section->refresh();
        QVERIFY(refreshed.wait());
        QCOMPARE(section->count(), 2);
        QTableView* list = section->list();
        // Own medicines first.
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Own 1"));
        QCOMPARE(list->model()->index(0, 2).data().toString(), QStringLiteral("١٢ جنيه"));

        if (byKeyboard) {
            // Key presses are handled by the view that has the focus and act on its current row,
            // so both are set before Return is sent.
            list->setFocus();
            list->setCurrentIndex(list->model()->index(0, 0));
            QTRY_VERIFY(list->hasFocus());
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            const int actionColumn = list->model()->columnCount() - 1;
            // The buttons in the last column belong to the delegate and are not widgets, so
            // findChild() cannot reach them. The delegate is asked for the button's rectangle, and
            // the click goes to the viewport at its centre.
            auto* actions = qobject_cast<CellButtonsDelegate*>(list->itemDelegateForColumn(actionColumn));
            QVERIFY(actions);
            const QModelIndex cell = list->model()->index(0, actionColumn);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              actions->buttonRect(cell, actions->buttonIndex(QStringLiteral("editButton"))).center());
        }
        // The settings page is the root and is not counted: depth 1 means that the form lies on
        // top of it, depth 0 that it has been left again.
        QCOMPARE(_stack->depth(), 1);
        auto* form = qobject_cast<EditMedicinePage*>(_stack->topPage());
        QVERIFY(form);
        QTRY_VERIFY(!form->isLoading());
        QVERIFY(form->record());
        // The form must have opened the record from the table the row came from, as the correction
        // is written back there.
        QCOMPARE(form->record()->table(), CatalogueTable::Custom);
        auto* price = form->findChild<QLineEdit*>(QStringLiteral("priceInput"));
        // The form shows the stored text as it is, so the user sees what has to be corrected.
        QCOMPARE(price->text(), QStringLiteral("١٢ جنيه"));
        // Typing adds to what is in the field, so the old text has to go first.
        price->clear();
        testing::typeText(price, QStringLiteral("١٢٫٥"));
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        QTRY_COMPARE(_stack->depth(), 0);

        // Back on the settings page, the corrected medicine has left the list.
        QTRY_COMPARE(section->count(), 1);
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Catalogue 1"));
        // The price was typed with Arabic digits and an Arabic decimal mark; it is stored as 12.5
        // in Latin digits, which is why it now counts as readable.
        QCOMPARE(testdb::query("SELECT price FROM custom_druglist").value(0).value("price"), QVariant("12.5"));
    }

    // An action that changes the catalogue reads the list again.
    void emptyingATableRefreshesTheList()
    {
        // The only unreadable price is in the table about to be emptied, so the count must fall
        // from 1 to 0 and the section must hide.
        seedPrices({"10"}, {"abc"});
        UnreadablePricesSection* section = _page->unreadablePrices();
        QSignalSpy refreshed(section, &UnreadablePricesSection::refreshed);
        section->refresh();
        QVERIFY(refreshed.wait());
        QCOMPARE(section->count(), 1);
        QTest::mouseClick(_page->findChild<QPushButton*>("clearCustomButton"), Qt::LeftButton);
        QTRY_VERIFY(!_page->isBusy());
        // The list is read again in a step of its own, which may end after the page has stopped
        // being busy.
        QTRY_COMPARE(section->count(), 0);
        QVERIFY(!section->isVisible());
    }

private:
    // Medicines "Catalogue 1" … and "Own 1" … with these prices.
    static void seedPrices(const QStringList& cataloguePrices, const QStringList& ownPrices)
    {
        const auto records = [](const QString& prefix, const QStringList& prices) {
            QList<MedicineModel> list;
            for (int i = 0; i < prices.size(); ++i) {
                MedicineModel r = testdb::medicine(prefix + QString::number(i + 1), 1, QStringLiteral("دواء"));
                // Own medicines get 0 and catalogue medicines 100, 101 and so on, by their place
                // in the list.
                r.original_id = prefix.startsWith(QLatin1String("Own")) ? 0 : 100 + i;
                // Stored as given, without a check, which is how unreadable prices get into the
                // tables.
                r.price = prices[i];
                list << r;
            }
            return list;
        };
        QCOMPARE(testdb::insertMedicines("druglist", records(QStringLiteral("Catalogue "), cataloguePrices)),
                 QString());
        QCOMPARE(testdb::insertMedicines("custom_druglist", records(QStringLiteral("Own "), ownPrices)), QString());
    }

    // The buttons that must be held while a question is open and be free again afterwards. A new
    // action button on the page has to be added here, or those tests will pass it by. The button
    // that saves the pharmacy's details is not in the list.
    static constexpr const char* kActionButtons[] = {"backupButton",        "clearDruglistButton", "clearCustomButton",
                                                     "clearReceiptsButton", "clearStockButton",    "importButton",
                                                     "wipeButton"};
    std::optional<TestProfile> _profile;
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
