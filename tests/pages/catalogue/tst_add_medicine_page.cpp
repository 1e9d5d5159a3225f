// The add form inside the application window: checks on saving, the exact record written into
// custom_druglist, the saving indicator, failures that keep the input, and late answers.
#include "data/db/db_error.h"
#include "kit/core/database_gate.h"
#include "kit/gui/manual_clock.h"
#include "kit/gui/page_fixture.h"
#include "medicine_form_typing.h"
#include "pages/catalogue/add_medicine_page.h"
#include "test_profile.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/text/medicine_texts.h"
#include "ui/theme/theme.h"
#include "widget_finder.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace vantel;

// Drives the add form the way a user does and reads the custom_druglist table to see what was
// stored. init() sets up a fresh profile and schema, openPage() pushes the form and routes its
// result into _results, and type() fills fields by their short names. After a save click the
// insert's answer comes back through the event loop, so tests inspect the saving state before
// running that loop or wait for the page stack to fall from depth 1 to 0. customRows() shows the
// record, and cleanup() closes the window before the profile goes.
class TestAddMedicinePage : public QObject, PageFixture<AddMedicinePage>
{
    Q_OBJECT

private:
    // Filled by init() and emptied by cleanup(), so it holds a value for the whole of a test.
    // customRows() takes the database path from it.
    std::optional<TestProfile> _profile;
    // A successful save adds QVariant(true); leaving without saving adds an invalid QVariant.
    // Comparing the whole list therefore also catches a page that answers twice.
    QList<QVariant> _results; // what the form handed back to the page below

    // The application window with the form pushed over its placeholder root.
    bool openPage()
    {
        // The window comes first because the form is pushed onto its stack. The placeholder root
        // counts as depth 0, so the open form is depth 1 and a closed one is 0 again.
        openWindow();
        pushPage(new AddMedicinePage, QStringLiteral("إضافة صنف دواء جديد"), theme::green, Qt::white,
                 [this](const QVariant& result) { _results << result; });
        return showWindow();
    }

    // Object names are the short name plus a suffix: "price" finds "priceInput". The callers use
    // the pointer unchecked, so the name must be one the form really has.
    QLineEdit* input(const QString& name) const { return _page->findChild<QLineEdit*>(name + QStringLiteral("Input")); }
    QPlainTextEdit* description() const
    {
        return _page->findChild<QPlainTextEdit*>(QStringLiteral("descriptionInput"));
    }
    // Looks the button up whether or not it is visible. The saving test needs that, since it asks
    // the button itself whether it is hidden.
    QPushButton* saveButton() const { return _page->findChild<QPushButton*>(QStringLiteral("saveButton")); }
    // Reads the message as the user sees it: a label that is missing or hidden gives an empty
    // string, so comparing with QString() means that no message is shown under that field.
    QString errorUnder(const QString& name) const
    {
        auto* label = testing::visibleChild<QLabel>(_page, name + QStringLiteral("Error"));
        return label ? label->text() : QString();
    }
    void type(const QString& name, const QString& text)
    {
        // Clearing matters for fields that already hold text: units opens with "1", and typing
        // "20" without clearing would add to it. With an empty text the clearing is all that
        // happens.
        input(name)->clear();
        testing::typeText(input(name), text);
    }
    // Returns one map per stored row, keyed by column name, so a test can check single columns as
    // well as the number of rows.
    QList<QVariantMap> customRows() const
    {
        return testdb::queryFile(_profile->databasePath(), QStringLiteral("SELECT * FROM custom_druglist"));
    }

private slots:
    // Notices stay up while a test looks at them: their clock never moves on.
    void initTestCase() { NotificationBar::setClock(std::make_shared<ManualClock>()); }

    // Runs before each test function and each data row. When a check in here fails, Qt Test skips
    // the test itself, so no test works on a half-prepared profile.
    void init()
    {
        // emplace() replaces whatever profile was there, so rows and triggers from one test cannot
        // reach the next. It has to come before the first database call below.
        _profile.emplace();
        QVERIFY(_profile->isValid());
        // The schema exists before the form writes, so a test can read the table back directly.
        QCOMPARE(testdb::exec(QStringLiteral("SELECT 1")), QString());
        _results.clear();
    }

    void cleanup()
    {
        // The window goes first, while the profile that its page works on still exists. In the
        // other order an open form would outlive its database location.
        closeWindow();
        _profile.reset();
    }

    void opensWithLabelsAndUnitsOne()
    {
        // showWindow() reports whether the window came up. Without that the geometry checks below
        // would compare sizes that no layout has settled.
        QVERIFY(openPage());
        const QStringList labels{QStringLiteral("اسم الدواء التجاري (English) *"),
                                 QStringLiteral("الاسم باللغة العربية *"),
                                 QStringLiteral("السعر الحالي (L.E) *"),
                                 QStringLiteral("عدد الوحدات داخل العلبة"),
                                 QStringLiteral("المادة الفعالة (Active Ingredient)"),
                                 QStringLiteral("الشركة المصنعة"),
                                 QStringLiteral("الباركود الدولي (Barcode)"),
                                 QStringLiteral("ملاحظات أو استعمالات الدواء"),
                                 QStringLiteral("حفظ الصنف الجديد")};
        // The label text is passed along as the failure message, so a failing run names the label
        // that is missing.
        for (const QString& text : labels)
            QVERIFY2(testing::showsText(_page, text), qPrintable(text));
        // Units is the only input that opens filled; the loop below expects the other six line
        // inputs to be empty.
        QCOMPARE(input(QStringLiteral("units"))->text(), QStringLiteral("1"));
        for (const char* name : {"name", "arabic", "price", "active", "company", "barcode"})
            QCOMPARE(input(QLatin1String(name))->text(), QString());
        QCOMPARE(description()->toPlainText(), QString());
        // Price and units share one row, half the width each.
        QCOMPARE(input(QStringLiteral("price"))->parentWidget()->parentWidget()->width(),
                 input(QStringLiteral("units"))->parentWidget()->parentWidget()->width());
        // The two inputs have different parents, so their own y values cannot be compared. mapTo()
        // turns both into page coordinates first.
        QCOMPARE(input(QStringLiteral("price"))->mapTo(_page, QPoint()).y(),
                 input(QStringLiteral("units"))->mapTo(_page, QPoint()).y());
        QVERIFY(!testing::visibleChild<QProgressBar>(_page, QStringLiteral("savingIndicator")));
        // No message before the first save.
        QCOMPARE(errorUnder(QStringLiteral("name")), QString());
        // The sheet finds the fields by their class's name: their labels take its colour.
        auto* label = _page->findChild<QLabel*>(QStringLiteral("nameLabel"));
        // Stops the test here if the label was renamed, instead of reading a palette through a
        // null pointer.
        QVERIFY(label);
        QCOMPARE(label->palette().color(QPalette::WindowText), theme::blueGrey);
    }

    void emptyRequiredFieldsShowTheirMessagesAndWriteNothing()
    {
        QVERIFY(openPage());
        // Units is emptied on purpose to show that it is not required: no message appears under
        // it, while name, arabic and price each get theirs.
        input(QStringLiteral("units"))->clear();
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(QStringLiteral("name")), QStringLiteral("يرجى إدخال الاسم الإنجليزي"));
        QCOMPARE(errorUnder(QStringLiteral("arabic")), QStringLiteral("يرجى إدخال الاسم العربي"));
        QCOMPARE(errorUnder(QStringLiteral("price")), QStringLiteral("مطلوب"));
        QCOMPARE(errorUnder(QStringLiteral("units")), QString());
        QVERIFY(!_page->isSaving());
        // Closing the database and then running the event loop gives an insert that was started by
        // mistake the chance to finish. Only after that does a count of zero prove that nothing
        // was written. answerAfterThePageIsGoneIsDropped() relies on the same effect to see its
        // queued row.
        DatabaseHelper::instance().close();
        QCoreApplication::processEvents();
        QCOMPARE(customRows().size(), 0);
        QCOMPARE(_stack->depth(), 1);
        QVERIFY(!NotificationBar::current(_window));

        // Fixing one field clears only its message at the next save.
        type(QStringLiteral("name"), QStringLiteral("Abc"));
        // Arabic and price are still empty, so this save is stopped as well and the form stays
        // open for the three checks that follow.
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(QStringLiteral("name")), QString());
        QCOMPARE(errorUnder(QStringLiteral("arabic")), QStringLiteral("يرجى إدخال الاسم العربي"));
        QCOMPARE(input(QStringLiteral("name"))->text(), QStringLiteral("Abc"));
    }

    void savesTheTrimmedRecord_data()
    {
        // The first column is what gets typed into units, the second is the number expected in the
        // table. The qint64() casts below are needed because a data row must match the declared
        // column type exactly.
        QTest::addColumn<QString>("unitsText");
        QTest::addColumn<qint64>("units");
        QTest::newRow("left at 1") << QStringLiteral("1") << qint64(1);
        QTest::newRow("empty") << QString() << qint64(1);
        // Blanks count as empty here and fall back to 1, unlike letters, which
        // refusedNumbersShowTheirSentenceAndWriteNothing() expects to be refused.
        QTest::newRow("blanks only") << QStringLiteral("   ") << qint64(1);
        QTest::newRow("blanks around") << QStringLiteral("  12 ") << qint64(12);
    }

    void savesTheTrimmedRecord()
    {
        QFETCH(QString, unitsText);
        QFETCH(qint64, units);
        QVERIFY(openPage());
        // Text is padded on purpose in every field typed here, so that a field that skips the
        // trimming shows up: "  35.75 " has to arrive as "35.75".
        type(QStringLiteral("name"), QStringLiteral("  Brufen 400  "));
        type(QStringLiteral("arabic"), QStringLiteral(" بروفين "));
        type(QStringLiteral("price"), QStringLiteral("  35.75 "));
        type(QStringLiteral("units"), unitsText);
        type(QStringLiteral("active"), QStringLiteral(" ibuprofen "));
        type(QStringLiteral("company"), QStringLiteral(" Abbott "));
        type(QStringLiteral("barcode"), QStringLiteral(" 622100 "));
        testing::typeText(description(), QStringLiteral("  pain  "));

        // Date_updated counts whole seconds. One reading before the click and one after the answer
        // enclose it, and both bounds are inclusive because the save may well finish within the
        // same second.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        // click() runs the page's handler before it returns, while the answer needs the event
        // loop. The checks up to the next QTRY_COMPARE therefore see the saving state however fast
        // the insert is.
        saveButton()->click();
        // While the insert runs, the indicator stands where the button was.
        QVERIFY(_page->isSaving());
        QVERIFY(!saveButton()->isVisible());
        QVERIFY(testing::visibleChild<QProgressBar>(_page, QStringLiteral("savingIndicator")));

        // Runs the event loop until the answer has closed the form, or fails after the default
        // timeout.
        QTRY_COMPARE(_stack->depth(), 0);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(_results, QList<QVariant>{QVariant(true)});
        NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("تم حفظ الصنف الجديد بنجاح في الجدول الخاص بك"));
        // alignment() is a set of flags, so the test asks for the horizontal bit alone and leaves
        // the vertical one open.
        QVERIFY(bar->alignment() & Qt::AlignHCenter);
        QCOMPARE(bar->durationMs(), 4000);

        const QList<QVariantMap> rows = customRows();
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first();
        // The database hands out the key, so only its range is checked and not a fixed number.
        QVERIFY(row.value(QStringLiteral("id")).toLongLong() >= 1);
        QCOMPARE(row.value(QStringLiteral("original_id")), QVariant(qlonglong(0)));
        QCOMPARE(row.value(QStringLiteral("name")), QVariant(QStringLiteral("Brufen 400")));
        QCOMPARE(row.value(QStringLiteral("arabic")), QVariant(QStringLiteral("بروفين")));
        // In Qt 6 a text variant never equals a number variant. These comparisons thus fix the
        // stored type too: prices are text such as "35.75", while units and sold_times are
        // integers.
        QCOMPARE(row.value(QStringLiteral("price")), QVariant(QStringLiteral("35.75")));
        // A new medicine has no earlier price, so the old price starts out equal to the current
        // one.
        QCOMPARE(row.value(QStringLiteral("oldprice")), QVariant(QStringLiteral("35.75")));
        QCOMPARE(row.value(QStringLiteral("active")), QVariant(QStringLiteral("ibuprofen")));
        QCOMPARE(row.value(QStringLiteral("company")), QVariant(QStringLiteral("Abbott")));
        QCOMPARE(row.value(QStringLiteral("barcode")), QVariant(QStringLiteral("622100")));
        QCOMPARE(row.value(QStringLiteral("description")), QVariant(QStringLiteral("pain")));
        QCOMPARE(row.value(QStringLiteral("units")), QVariant(qlonglong(units)));
        QCOMPARE(row.value(QStringLiteral("sold_times")), QVariant(qlonglong(0)));
        const QVariant stamp = row.value(QStringLiteral("Date_updated"));
        // The stamp is stored as text although it holds a number, so the type is checked first and
        // toLongLong() then parses it for the range check.
        QCOMPARE(stamp.typeId(), QMetaType::QString);
        QVERIFY(stamp.toLongLong() >= before && stamp.toLongLong() <= after);
        // Columns the form has no field for must stay NULL. An empty string would fail this check,
        // because isNull() in Qt 6 is false for a variant that holds one.
        for (const char* absent : {"img", "dosage_form", "route", "pharmacology", "cosmo", "barcode2", "qrcode", "uses",
                                   "dose", "custom", "shortage"})
            QVERIFY2(row.value(QLatin1String(absent)).isNull(), absent);
    }

    void blanksOnlyPassTheCheckAndAreStoredEmpty()
    {
        QVERIFY(openPage());
        // The required check on the name accepts three blanks, and trimming happens only for the
        // record. Price behaves differently: blanks there count as missing, as the "price of
        // blanks" row further down shows.
        type(QStringLiteral("name"), QStringLiteral("   "));
        type(QStringLiteral("arabic"), QStringLiteral("اسم"));
        type(QStringLiteral("price"), QStringLiteral("7"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(QStringLiteral("name")), QString());
        QTRY_COMPARE(_stack->depth(), 0);
        const QList<QVariantMap> rows = customRows();
        QCOMPARE(rows.size(), 1);
        // Trimming "   " leaves an empty text, and that is what the name column holds. The row is
        // still saved with its Arabic name and price.
        QCOMPARE(rows.first().value(QStringLiteral("name")), QVariant(QString(QLatin1String(""))));
        QCOMPARE(rows.first().value(QStringLiteral("price")), QVariant(QStringLiteral("7")));
    }

    void typedNumbersAreStoredAsTheProgramReadsThem_data()
    {
        // Two columns hold what is typed and three what is expected: the stored price text, the
        // stored units and the price of one unit as shown elsewhere in the program.
        QTest::addColumn<QString>("priceTyped");
        QTest::addColumn<QString>("unitsTyped");
        QTest::addColumn<QString>("price");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("unitPrice"); // what the cards and the calculator show
        // "١٢٫٥" becomes the text "12.5". Divided by one unit it is shown with two decimals, as
        // "12.50".
        QTest::newRow("Arabic-Indic with the Arabic separator")
            << QStringLiteral("١٢٫٥") << QStringLiteral("1") << QStringLiteral("12.5") << qint64(1)
            << QStringLiteral("12.50");
        // A single comma is taken as the decimal separator, so "12,5" means twelve and a half.
        QTest::newRow("decimal comma") << QStringLiteral("12,5") << QStringLiteral("1") << QStringLiteral("12.5")
                                       << qint64(1) << QStringLiteral("12.50");
        // The units are converted as well: 25 divided by 20 units gives 1.25.
        QTest::newRow("Arabic-Indic units") << QStringLiteral("25") << QStringLiteral("٢٠") << QStringLiteral("25")
                                            << qint64(20) << QStringLiteral("1.25");
        // These digits are different characters from the Arabic-Indic ones above, so they need
        // their own row: 35.75 divided by 5 is 7.15.
        QTest::newRow("Eastern Arabic-Indic digits") << QStringLiteral("۳۵٫۷۵") << QStringLiteral("۵")
                                                     << QStringLiteral("35.75") << qint64(5) << QStringLiteral("7.15");
        // The leading zero is dropped but the trailing one stays: " ٠٩٫٥٠ " is stored as "9.50"
        // and not as "9.5". With "٠٢" read as 2 the unit price is 4.75.
        QTest::newRow("blanks and leading zeros") << QStringLiteral(" ٠٩٫٥٠ ") << QStringLiteral(" ٠٢ ")
                                                  << QStringLiteral("9.50") << qint64(2) << QStringLiteral("4.75");
    }

    // Typed key by key into the real fields: what is stored is the number, Western digits and a
    // point, in price and old price alike.
    void typedNumbersAreStoredAsTheProgramReadsThem()
    {
        QFETCH(QString, priceTyped);
        QFETCH(QString, unitsTyped);
        QFETCH(QString, price);
        QFETCH(qint64, units);
        QFETCH(QString, unitPrice);
        QVERIFY(openPage());
        type(QStringLiteral("name"), QStringLiteral("Typed"));
        type(QStringLiteral("arabic"), QStringLiteral("مكتوب"));
        type(QStringLiteral("price"), priceTyped);
        type(QStringLiteral("units"), unitsTyped);
        QCOMPARE(input(QStringLiteral("price"))->text(), priceTyped); // the field keeps what was typed
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(QStringLiteral("price")), QString());
        QCOMPARE(errorUnder(QStringLiteral("units")), QString());
        QTRY_COMPARE(_stack->depth(), 0);
        const QList<QVariantMap> rows = customRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("price")), QVariant(price));
        QCOMPARE(rows.first().value(QStringLiteral("oldprice")), QVariant(price));
        QCOMPARE(rows.first().value(QStringLiteral("units")), QVariant(qlonglong(units)));
        // Goes one step beyond the raw columns: the stored row must also turn into a record.
        // fromMap() returns an empty optional when it cannot, and this would stop the test before
        // the dereference below.
        const std::optional<MedicineModel> record = MedicineModel::fromMap(rows.first());
        QVERIFY(record);
        QCOMPARE(MedicineTexts::from(*record).unitPrice, unitPrice);
    }

    void refusedNumbersShowTheirSentenceAndWriteNothing_data()
    {
        // Each row spoils one field. The first column is the short field name that input() and
        // errorUnder() take, followed by the text typed and the message expected under it.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString price = QStringLiteral("اكتب السعر بالأرقام فقط، مثل 12.5 أو ١٢٫٥");
        const QString units = QStringLiteral("عدد الوحدات رقم صحيح من 1 فأكثر، مثل 20");
        QTest::newRow("price with letters") << "price" << QStringLiteral("12ab") << price;
        QTest::newRow("price with a currency") << "price" << QStringLiteral("12 جنيه") << price;
        // The comma alone would pass as a decimal separator, as in "12,5". Together with a point
        // the text has two separators and is refused rather than guessed at.
        QTest::newRow("price with a thousands separator") << "price" << QStringLiteral("1,250.50") << price;
        QTest::newRow("negative price") << "price" << QStringLiteral("-5") << price;
        // Blanks get the message for a missing price and not the one for a malformed number.
        QTest::newRow("price of blanks") << "price" << QStringLiteral("   ") << QStringLiteral("مطلوب");
        QTest::newRow("units of letters") << "units" << QStringLiteral("abc") << units;
        QTest::newRow("units with a fraction") << "units" << QStringLiteral("٢٫٥") << units;
        // A sign is refused even where the value would be fine, so "+3" fails although 3 is
        // allowed.
        QTest::newRow("signed units") << "units" << QStringLiteral("+3") << units;
        // Zero is a whole number but below the minimum of 1. Units also serve as the divisor for
        // the unit price.
        QTest::newRow("no units") << "units" << QStringLiteral("0") << units;
    }

    void refusedNumbersShowTheirSentenceAndWriteNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QVERIFY(openPage());
        type(QStringLiteral("name"), QStringLiteral("Refused"));
        type(QStringLiteral("arabic"), QStringLiteral("مرفوض"));
        // Gives the form a valid price first. The next line then overwrites the field under test,
        // so in the units rows the price stays at 10 and exactly one field is wrong.
        type(QStringLiteral("price"), QStringLiteral("10"));
        type(field, typed);
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(field), message);
        // The other required fields and units must stay without a message, so a refused number is
        // reported only where it was typed.
        for (const char* other : {"name", "arabic", "price", "units"}) {
            if (field != QLatin1String(other))
                QCOMPARE(errorUnder(QLatin1String(other)), QString());
        }
        QVERIFY(!_page->isSaving());
        QCOMPARE(input(field)->text(), typed); // kept for correcting
        DatabaseHelper::instance().close();
        QCoreApplication::processEvents();
        QCOMPARE(customRows().size(), 0);
        QCOMPARE(_stack->depth(), 1);
        QVERIFY(!NotificationBar::current(_window));

        // Corrected, the same form saves and the sentence is gone.
        type(field, QStringLiteral("٣"));
        // "٣" is valid as a price and as a number of units, so the same correction serves all the
        // data rows.
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(field), QString());
        QTRY_COMPARE(_stack->depth(), 0);
        QCOMPARE(customRows().size(), 1);
        // Price is stored as text and units as an integer. toString() turns both into "3", which
        // lets one comparison cover either column.
        QCOMPARE(customRows().first().value(field == QLatin1String("price") ? "price" : "units").toString(),
                 QStringLiteral("3"));
    }

    void databaseErrorKeepsTheFormAndItsInput()
    {
        // RAISE(ABORT) makes the insert fail with the given text and undoes the statement. No lock
        // is involved: the words are the trigger's own, and the notice has to carry them. A file
        // that is really held has its own test below.
        QCOMPARE(
            testdb::exec(QStringLiteral(
                "CREATE TRIGGER no_insert BEFORE INSERT ON custom_druglist BEGIN SELECT RAISE(ABORT, 'database is locked'); END")),
            QString());
        QVERIFY(openPage());
        type(QStringLiteral("name"), QStringLiteral("Keep"));
        type(QStringLiteral("arabic"), QStringLiteral("احتفظ"));
        type(QStringLiteral("price"), QStringLiteral("9"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);

        // The form stays open on failure, so there is no change of depth to wait for. The end of
        // the saving state marks the arrival of the answer.
        QTRY_VERIFY(!_page->isSaving());
        QVERIFY(saveButton()->isVisible());
        QVERIFY(!testing::visibleChild<QProgressBar>(_page, QStringLiteral("savingIndicator")));
        NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        QVERIFY2(bar->text().contains(QStringLiteral("database is locked")), qPrintable(bar->text()));
        QCOMPARE(_stack->depth(), 1);
        // Nothing may be handed back on failure, or the page below would take the medicine as
        // added.
        QCOMPARE(_results, QList<QVariant>());
        QCOMPARE(input(QStringLiteral("name"))->text(), QStringLiteral("Keep"));
        QCOMPARE(input(QStringLiteral("price"))->text(), QStringLiteral("9"));
        QCOMPARE(customRows().size(), 0);

        // The same input goes through once the database accepts it again.
        QCOMPARE(testdb::exec(QStringLiteral("DROP TRIGGER no_insert")), QString());
        // Nothing is retyped before this click, so the row that follows proves that the form kept
        // usable input.
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_COMPARE(_stack->depth(), 0);
        QCOMPARE(customRows().size(), 1);
    }

    void insertWithoutANewKeyReportsFailure_data()
    {
        QTest::addColumn<bool>("earlierInsert");
        QTest::newRow("fresh connection") << false;
        // The connection's last inserted id then belongs to that earlier row: no proof of this save.
        QTest::newRow("after an earlier insert on the same connection") << true;
    }

    void insertWithoutANewKeyReportsFailure()
    {
        QFETCH(bool, earlierInsert);
        // This row must be inserted before the trigger exists, otherwise the trigger would skip it
        // too.
        if (earlierInsert)
            QCOMPARE(testdb::exec(QStringLiteral("INSERT INTO custom_druglist (name) VALUES ('Earlier')")), QString());
        // The trigger skips the insert without an error, so the statement adds no row.
        QCOMPARE(testdb::exec(QStringLiteral(
                     "CREATE TRIGGER skip_insert BEFORE INSERT ON custom_druglist BEGIN SELECT RAISE(IGNORE); END")),
                 QString());
        QVERIFY(openPage());
        type(QStringLiteral("name"), QStringLiteral("Ghost"));
        type(QStringLiteral("arabic"), QStringLiteral("شبح"));
        type(QStringLiteral("price"), QStringLiteral("3"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // The insert raises no error and the form does not close, so the notice is the first sign
        // that the answer has arrived.
        QTRY_VERIFY(NotificationBar::current(_window));
        NotificationBar* bar = NotificationBar::current(_window);
        // The message ends without a cause, since there is no database error to quote. When the
        // database does report one, a colon and the reason follow, as in the test for a held file.
        QCOMPARE(bar->text(), QStringLiteral("حدث خطأ أثناء حفظ الصنف"));
        QVERIFY(bar->alignment() & Qt::AlignHCenter);
        QCOMPARE(bar->durationMs(), 4000);
        QVERIFY(!_page->isSaving());
        QVERIFY(saveButton()->isVisible());
        QCOMPARE(_stack->depth(), 1);
        QCOMPARE(_results, QList<QVariant>());
        QCOMPARE(input(QStringLiteral("name"))->text(), QStringLiteral("Ghost"));
        // Only the earlier row may be there, if it was inserted at all. The count would be one
        // higher if the "Ghost" record had got through.
        QCOMPARE(customRows().size(), earlierInsert ? 1 : 0);
    }

    // Another program holds the file: the save fails after the wait with the page's words and the
    // Arabic sentence for a held file; the input stays for another try.
    void saveWhileAnotherProgramHoldsTheFile()
    {
        QVERIFY(openPage());
        type(QStringLiteral("name"), QStringLiteral("Held"));
        type(QStringLiteral("arabic"), QStringLiteral("محجوز"));
        type(QStringLiteral("price"), QStringLiteral("4"));
        // The lock is taken after the form is open and filled, so it can only affect the save.
        DatabaseLock lock;
        // Without a real lock the save would simply succeed, and the wait below would end on the
        // wrong notice.
        QVERIFY2(lock.isLocked(), qPrintable(lock.error()));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // The database waits for the file before it gives up, so the limit is 20 seconds instead
        // of the default five of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(NotificationBar::current(_window), 20000);
        const QString shown = NotificationBar::current(_window)->text();
        QCOMPARE(shown, QStringLiteral("حدث خطأ أثناء حفظ الصنف: ") + dberror::sentence(dberror::Kind::Busy));
        // No Latin letter may appear, which shows that the English text of the database engine
        // does not leak into the Arabic notice.
        QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(shown));
        // The file is released before customRows() reads it. The count of zero then also shows
        // that the failed insert was not written.
        lock.release();
        QVERIFY(!_page->isSaving());
        QCOMPARE(_stack->depth(), 1);
        QCOMPARE(input(QStringLiteral("name"))->text(), QStringLiteral("Held"));
        QCOMPARE(customRows().size(), 0);
    }

    void answerAfterThePageIsGoneIsDropped()
    {
        QVERIFY(openPage());
        type(QStringLiteral("name"), QStringLiteral("Late"));
        type(QStringLiteral("arabic"), QStringLiteral("متأخر"));
        type(QStringLiteral("price"), QStringLiteral("1"));
        saveButton()->click(); // the insert is queued; its answer needs the event loop
        _stack->pop();         // the user leaves with the back arrow at once
        // Delivers only the deferred deletion. processEvents() at this point could let the
        // insert's answer in while the page still exists, and the test would miss the case it is
        // about.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(_page.isNull());
        // From here on the insert may finish and its answer may arrive, now that the page is gone.
        // Running the loop twice also covers events that are posted during the first pass.
        DatabaseHelper::instance().close();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Leaving produced one invalid result. A late answer that still reached the callback would
        // add a second entry, QVariant(true).
        QCOMPARE(_results, QList<QVariant>{QVariant()});
        QVERIFY(!NotificationBar::current(_window));
        QCOMPARE(customRows().size(), 1); // the write itself was not undone
    }

    void keyboardOnlyForm_data()
    {
        QTest::addColumn<QString>("saveWith");
        QTest::newRow("Enter on the save button") << "Enter";
        QTest::newRow("Ctrl+S from the notes") << "Ctrl+S";
    }

    // Filled and saved without the mouse: Enter moves from field to field in their order,
    // Shift+Enter starts a new line in the notes, and the save comes from the keyboard.
    void keyboardOnlyForm()
    {
        QFETCH(QString, saveWith);
        QVERIFY(openPage());
        QWidget* first = input(QStringLiteral("name"));
        first->setFocus();
        // Focus depends on the window becoming active, which may take a few turns of the event
        // loop.
        QTRY_VERIFY(first->hasFocus());
        // The order of this list is the order expected from the Enter key. The empty text for
        // units types nothing and nothing clears the field, so it keeps its initial "1", which the
        // stored row confirms.
        const QList<QPair<QString, QString>> order{{"name", "Keyboard Drug"}, {"arabic", QStringLiteral("دواء")},
                                                   {"price", "12"},           {"units", ""},
                                                   {"active", "Para"},        {"company", "Co"},
                                                   {"barcode", "622999"}};
        for (const auto& [name, text] : order) {
            QLineEdit* field = input(name);
            // Proves that the Enter of the previous round moved to this field and not to another
            // one. Focus is set by hand only for the first.
            QVERIFY2(field->hasFocus(), qPrintable(name));
            testing::typeText(field, text);
            QTest::keyClick(field, Qt::Key_Return);
        }
        QVERIFY(description()->hasFocus());
        testing::typeText(description(), QStringLiteral("one"));
        QTest::keyClick(description(), Qt::Key_Return, Qt::ShiftModifier);
        testing::typeText(description(), QStringLiteral("two"));
        QCOMPARE(description()->toPlainText(), QStringLiteral("one\ntwo"));
        if (saveWith == "Enter") {
            // Uses the Enter key of the number pad, which Qt reports as a different key from
            // Return. In the notes it moves on to the button and adds no line: the stored text is
            // still "one\ntwo".
            QTest::keyClick(description(), Qt::Key_Enter, Qt::KeypadModifier);
            QVERIFY(saveButton()->hasFocus());
            QVERIFY(saveButton()->toolTip().contains(QStringLiteral("Ctrl+S")));
            QTest::keyClick(saveButton(), Qt::Key_Return);
        } else {
            // Focus is still in the notes here, so the shortcut has to work from inside a
            // multi-line editor as well.
            QTest::keyClick(description(), Qt::Key_S, Qt::ControlModifier);
        }
        QTRY_COMPARE(_results, QList<QVariant>{QVariant(true)});
        const QList<QVariantMap> rows = customRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("name").toString(), QStringLiteral("Keyboard Drug"));
        QCOMPARE(rows.first().value("arabic").toString(), QStringLiteral("دواء"));
        QCOMPARE(rows.first().value("price").toString(), QStringLiteral("12"));
        QCOMPARE(rows.first().value("units").toLongLong(), 1);
        QCOMPARE(rows.first().value("barcode").toString(), QStringLiteral("622999"));
        QCOMPARE(rows.first().value("description").toString(), QStringLiteral("one\ntwo"));
    }

    void ctrlSChecksLikeTheButton()
    {
        QVERIFY(openPage());
        input(QStringLiteral("price"))->setFocus();
        QTRY_VERIFY(input(QStringLiteral("price"))->hasFocus());
        // Ctrl+S has to run the same checks as the button. The message is looked for under name
        // although the focus is in price, so the whole form was checked and not just the current
        // field.
        QTest::keyClick(input(QStringLiteral("price")), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(errorUnder(QStringLiteral("name")), QStringLiteral("يرجى إدخال الاسم الإنجليزي"));
        QCOMPARE(customRows().size(), 0);
        QCOMPARE(_stack->depth(), 1);
    }

    void screenshots()
    {
        const QString dir = qEnvironmentVariable("VANTEL_SHOT_DIR");
        // Pictures are only made on request, so a normal run skips this test without counting it
        // as failed.
        if (dir.isEmpty())
            QSKIP("VANTEL_SHOT_DIR not set");
        const auto shot = [&](const char* name) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // layout only, no answers
            // save() returns false when the file cannot be written, for example into a folder that
            // does not exist. The QVERIFY around each call then fails.
            return _window->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
        };
        QVERIFY(openPage());
        QVERIFY(shot("add.png"));
        auto* scroll = _page->findChild<QScrollArea*>(QStringLiteral("formScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(shot("add-bottom.png"));
        // Scrolls back up, so the next picture shows the top of the form with its messages.
        scroll->verticalScrollBar()->setValue(0);
        input(QStringLiteral("units"))->clear();
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(shot("add-errors.png"));
        type(QStringLiteral("name"), QStringLiteral("Brufen 400"));
        type(QStringLiteral("arabic"), QStringLiteral("بروفين"));
        type(QStringLiteral("price"), QStringLiteral("12ab"));
        type(QStringLiteral("units"), QStringLiteral("abc"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(shot("add-refused-numbers.png"));
        type(QStringLiteral("price"), QStringLiteral("35"));
        type(QStringLiteral("units"), QStringLiteral("1"));
        // The picture is taken right after click(), before the event loop can deliver the answer,
        // and so it catches the saving indicator.
        saveButton()->click();
        QVERIFY(shot("add-saving.png"));
        QTRY_COMPARE(_stack->depth(), 0);
        QVERIFY(shot("add-saved.png"));
    }
};

// Supplies main() with a QApplication. The moc file has to be included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestAddMedicinePage)
#include "tst_add_medicine_page.moc"
