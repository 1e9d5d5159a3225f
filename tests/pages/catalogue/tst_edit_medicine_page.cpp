// The edit form inside the application window: which table it reads and writes, the record written back
// with every unshown field kept, its checks, and failures that never leave it stuck loading.
#include "data/db/db_error.h"
#include "kit/core/database_gate.h"
#include "kit/gui/manual_clock.h"
#include "kit/gui/page_fixture.h"
#include "medicine_form_typing.h"
#include "pages/catalogue/edit_medicine_page.h"
#include "test_profile.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"
#include "widget_finder.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vantel;

namespace {

// The same id in both tables, with different contents, so a write to the wrong one shows.
QString seedTwins()
{
    // The first three entries must stay id, original_id and name, because the copies below change
    // them by position. Numbers are given as integers and texts as strings, and the loop below
    // tells the columns apart by that type.
    const ColumnList full{{"id", 7},
                          {"original_id", 5},
                          {"name", "Catalog"},
                          {"arabic", "كتالوج"},
                          {"oldprice", "18"},
                          {"price", "20"},
                          {"active", "amoxicillin"},
                          {"img", "amox.png"},
                          {"description", "antibiotic"},
                          {"company", "EIPICO"},
                          {"dosage_form", "caps"},
                          {"units", 16},
                          {"barcode", "111"},
                          {"route", "oral"},
                          {"pharmacology", "penicillin"},
                          {"sold_times", 42},
                          {"Date_updated", "1000"},
                          {"cosmo", 0},
                          {"barcode2", "222"},
                          {"qrcode", "qr"},
                          {"uses", "infection"},
                          {"dose", "1x3"},
                          {"custom", 0},
                          {"shortage", 1}};
    // Turns the copy into the row for custom_druglist. The id stays 7 and units stays 16, while
    // most texts change.
    ColumnList custom = full;
    // The price branch must come before the one for strings. Prices are strings too and would
    // otherwise become "c-20", which is no number. As it stands "20" becomes "120", "Catalog"
    // becomes "c-Catalog", sold_times goes from 42 to 3 and Date_updated keeps "1000".
    for (auto& column : custom) {
        if (column.first == QLatin1String("original_id"))
            column.second = 0;
        else if (column.first == QLatin1String("price") || column.first == QLatin1String("oldprice"))
            column.second = QStringLiteral("1") + column.second.toString(); // still a number: "120", "118"
        else if (column.second.typeId() == QMetaType::QString && column.first != QLatin1String("Date_updated"))
            column.second = QStringLiteral("c-") + column.second.toString();
        else if (column.first == QLatin1String("sold_times"))
            column.second = 3;
    }
    // Id 8 is a catalogue row whose original_id is NULL. It must still be treated as a catalogue
    // row.
    ColumnList nullOriginal = full;
    nullOriginal[0].second = 8;
    nullOriginal[1].second = QVariant();
    nullOriginal[2].second = QStringLiteral("NullOrig");
    // Gives custom_druglist an id 8 as well, so a save that goes by a missing original_id and
    // picks the wrong table would hit a real row there.
    ColumnList customEight = custom;
    customEight[0].second = 8;
    // The price service may send an original_id of 0 for a catalogue row.
    ColumnList zeroOriginal = full;
    // Id 9 repeats the case with original_id 0, the value that the custom rows themselves carry.
    zeroOriginal[0].second = 9;
    zeroOriginal[1].second = 0;
    zeroOriginal[2].second = QStringLiteral("ZeroOrig");
    ColumnList customNine = custom;
    customNine[0].second = 9;
    // Each call returns its error text, empty on success. Joined together they are empty only when
    // both tables were filled, which is what init() checks.
    return testdb::insertRows(QStringLiteral("druglist"), {full, nullOriginal, zeroOriginal}) +
           testdb::insertRows(QStringLiteral("custom_druglist"), {custom, customEight, customNine});
}

// Plain integers, because the table travels through int data columns. openPage() casts them back
// to the enum.
constexpr int Druglist = int(CatalogueTable::Druglist);
constexpr int Custom = int(CatalogueTable::Custom);

// Reads one row as a map from column name to value. Two such maps can be compared as a whole,
// which is how the tests show that a row was left alone.
QVariantMap rowOf(const QString& file, const QString& table, qint64 id)
{
    // value(0) yields an empty map when no row matches, where first() on an empty list would not
    // be allowed.
    return testdb::queryFile(file, QStringLiteral("SELECT * FROM %1 WHERE id = %2").arg(table).arg(id)).value(0);
}

} // namespace

// Tests the edit form against the seeded twin rows. A test opens a row with openPage(), waits with
// loaded() until the asynchronous read has ended, changes fields with retype() and saves. It then
// compares rows read through rowOf() with copies taken before the page was opened. The target
// table is the one passed to openPage(), so reading the same id from the other table reveals a
// misdirected write.
class TestEditMedicinePage : public QObject, PageFixture<EditMedicinePage>
{
    Q_OBJECT

private:
    // Recreated for each test by init(). The file that the rows are read from lies in it, so it
    // must outlast the window.
    std::optional<TestProfile> _profile;
    // Set by openPage() and null before that. The tests read the page's title through it, because
    // the page changes the title as it loads and saves.
    TitleBar* _bar = nullptr;
    // Gets QVariant(true) after a save and an invalid QVariant when the user leaves without one.
    QList<QVariant> _results;
    QString _titleWhenShown; // before any answer could arrive
    // Kept as a flag, because the indicator may be hidden again by the time openPage() returns.
    bool _indicatorWhenShown = false;

    // The application window with the form pushed over its placeholder root.
    bool openPage(qint64 id, int table)
    {
        // The window has to exist before the page is pushed, and both before show(), so that the
        // first look at the title catches the loading state.
        openWindow();
        // No title from outside: the page must set its own.
        _bar = pushPage(new EditMedicinePage(id, CatalogueTable(table)), QString(), theme::blue, Qt::white,
                        [this](const QVariant& result) { _results << result; });
        // Looked at on showing, before any answer can arrive (waiting for the exposure lets them in).
        _window->show();
        _titleWhenShown = _bar->title();
        _indicatorWhenShown = testing::visibleChild<QWidget>(_page, QStringLiteral("loadingIndicator")) != nullptr;
        // The wait runs the event loop, so the record may already have arrived when this returns.
        // Tests therefore judge the loading state by the two members above and not by the page.
        return QTest::qWaitForWindowExposed(_window);
    }

    // Tells only that the loading state is over. It also returns true after a failed read or for a
    // missing row, so a test must still check what the page shows.
    bool loaded()
    {
        // The pointer is checked first because the page may be deleted while the event loop runs.
        // The wait gives up after Qt's default timeout and returns false.
        return QTest::qWaitFor([this] { return _page && !_page->isLoading(); });
    }

    // Field names differ from column names in places: the input is "oldPrice", while the column is
    // "oldprice".
    QLineEdit* input(const QString& name) const { return _page->findChild<QLineEdit*>(name + QStringLiteral("Input")); }
    QPlainTextEdit* description() const
    {
        return _page->findChild<QPlainTextEdit*>(QStringLiteral("descriptionInput"));
    }
    // Returns null unless the button is visible. Here a null result is something the tests ask
    // for: a page without a record must not offer saving.
    QPushButton* saveButton() const { return testing::visibleChild<QPushButton>(_page, QStringLiteral("saveButton")); }
    QString errorUnder(const QString& name) const
    {
        // A hidden label counts as no message, so a label that exists but is not shown gives an
        // empty string.
        auto* label = testing::visibleChild<QLabel>(_page, name + QStringLiteral("Error"));
        return label ? label->text() : QString();
    }
    void retype(const QString& name, const QString& text)
    {
        // The loaded value has to go first, or the new text would be added to it.
        input(name)->clear();
        testing::typeText(input(name), text);
    }

private slots:
    // Notices stay up while a test looks at them: their clock never moves on.
    void initTestCase() { NotificationBar::setClock(std::make_shared<ManualClock>()); }

    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        // Seeding needs the profile from above. Each test therefore starts with ids 7, 8 and 9 in
        // both tables.
        QCOMPARE(seedTwins(), QString());
        _results.clear();
    }

    void cleanup()
    {
        // The page may still be working with the database, so it is closed before the profile is
        // dropped.
        closeWindow();
        _profile.reset();
    }

    void loadsFromTheChosenTable_data()
    {
        // Opens rows from both tables. The expected name tells which table was read, and the chip
        // text with its colour tells how the page classifies the row.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QColor>("chipColour");
        QTest::newRow("custom") << qint64(7) << Custom << QStringLiteral("c-Catalog")
                                << QStringLiteral("صنف مضاف يدوياً (مستقل)") << theme::purple;
        QTest::newRow("catalogue") << qint64(7) << Druglist << QStringLiteral("Catalog")
                                   << QStringLiteral("صنف افتراضي من الدليل الرئيسي") << theme::blue;
        // This row and the next have original_id NULL and 0. Both must get the catalogue chip, so
        // the kind follows from the table that was opened and not from this column.
        QTest::newRow("catalogue without original_id")
            << qint64(8) << Druglist << QStringLiteral("NullOrig") << QStringLiteral("صنف افتراضي من الدليل الرئيسي")
            << theme::blue;
        QTest::newRow("catalogue with original_id 0") << qint64(9) << Druglist << QStringLiteral("ZeroOrig")
                                                      << QStringLiteral("صنف افتراضي من الدليل الرئيسي") << theme::blue;
    }

    void loadsFromTheChosenTable()
    {
        QFETCH(qint64, id);
        QFETCH(int, table);
        QFETCH(QString, name);
        QFETCH(QString, chip);
        QFETCH(QColor, chipColour);
        QVERIFY(openPage(id, table));
        // Compares the title noted at the moment of showing. By now the bar may already have moved
        // on to its final title.
        QCOMPARE(_titleWhenShown, QStringLiteral("جاري التحميل..."));
        QVERIFY(_indicatorWhenShown);
        QVERIFY(loaded());
        QCOMPARE(_bar->title(), QStringLiteral("تعديل بيانات الصنف"));
        QCOMPARE(input(QStringLiteral("name"))->text(), name);
        auto* chipLabel = testing::visibleChild<QLabel>(_page, QStringLiteral("kindChip"));
        // The chip must be visible before its text and palette are read through the pointer.
        QVERIFY(chipLabel);
        QCOMPARE(chipLabel->text(), chip);
        QCOMPARE(chipLabel->palette().color(QPalette::Window), chipColour); // filled by the style sheet
        QCOMPARE(saveButton()->text(), QStringLiteral("حفظ التعديلات"));
        for (const QString& label :
             {QStringLiteral("اسم الدواء التجاري (English)"), QStringLiteral("الاسم باللغة العربية"),
              QStringLiteral("السعر الحالي (L.E)"), QStringLiteral("السعر القديم (L.E)"),
              QStringLiteral("عدد الوحدات داخل العلبة"), QStringLiteral("المادة الفعالة"), QStringLiteral("الشركة"),
              QStringLiteral("الباركود"), QStringLiteral("ملاحظات / استعمالات")})
            QVERIFY2(testing::showsText(_page, label), qPrintable(label));
        QCOMPARE(input(QStringLiteral("units"))->text(), QStringLiteral("16"));
        // Only the ending is compared, because the twins differ in front: the catalogue row shows
        // "18" and the custom one "118". The notes follow the same pattern with "antibiotic" and
        // "c-antibiotic".
        QVERIFY(input(QStringLiteral("oldPrice"))->text().endsWith(QStringLiteral("18")));
        QVERIFY(description()->toPlainText().endsWith(QStringLiteral("antibiotic")));
    }

    void absentFieldsOpenEmptyAndUnitsOne()
    {
        // Sets only three columns, so the form has to cope with a row that says nothing about the
        // rest.
        QCOMPARE(testdb::insertRows(QStringLiteral("druglist"), {{{"id", 30}, {"original_id", 1}, {"name", "Bare"}}}),
                 QString());
        QVERIFY(openPage(30, Druglist));
        QVERIFY(loaded());
        // Missing units open as 1, the same value the add form starts with, while missing texts
        // and prices open empty.
        QCOMPARE(input(QStringLiteral("units"))->text(), QStringLiteral("1"));
        QCOMPARE(input(QStringLiteral("arabic"))->text(), QString());
        QCOMPARE(input(QStringLiteral("price"))->text(), QString());
        QCOMPARE(description()->toPlainText(), QString());
    }

    void savingWritesTheRightTableAndKeepsUnshownFields_data()
    {
        // The opened table and the table expected to change are separate columns, one as a number
        // for the page and one as a name for the query.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("otherTable");
        QTest::newRow("custom") << qint64(7) << Custom << QStringLiteral("custom_druglist")
                                << QStringLiteral("druglist");
        QTest::newRow("catalogue") << qint64(7) << Druglist << QStringLiteral("druglist")
                                   << QStringLiteral("custom_druglist");
        QTest::newRow("catalogue without original_id")
            << qint64(8) << Druglist << QStringLiteral("druglist") << QStringLiteral("custom_druglist");
        QTest::newRow("catalogue with original_id 0")
            << qint64(9) << Druglist << QStringLiteral("druglist") << QStringLiteral("custom_druglist");
    }

    void savingWritesTheRightTableAndKeepsUnshownFields()
    {
        QFETCH(qint64, id);
        QFETCH(int, opened);
        QFETCH(QString, table);
        QFETCH(QString, otherTable);
        const QString file = _profile->databasePath();
        // Both rows are copied before the page opens. One is the base for the unchanged columns,
        // the other proves that the twin was not touched.
        const QVariantMap before = rowOf(file, table, id);
        const QVariantMap otherBefore = rowOf(file, otherTable, id);
        QVERIFY(openPage(id, opened));
        QVERIFY(loaded());

        retype(QStringLiteral("name"), QStringLiteral("  New Name "));
        retype(QStringLiteral("price"), QStringLiteral(" 25.5 "));
        retype(QStringLiteral("units"), QStringLiteral(" 30 "));
        retype(QStringLiteral("barcode"), QStringLiteral(" 999 "));
        // setPlainText() puts in the blanks and the line break at once. The break at the end has
        // to be trimmed as well, leaving "new notes".
        description()->setPlainText(QStringLiteral(" new notes \n"));
        // Whole seconds, taken before the click and again after the form has closed. The new stamp
        // must lie between them, while the seeded "1000" lies far below.
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        // Nothing runs the event loop between this click and the two checks below, so the answer
        // cannot yet have ended the loading state.
        saveButton()->click();
        // The save passes through the loading state.
        QVERIFY(_page->isLoading());
        QCOMPARE(_bar->title(), QStringLiteral("جاري التحميل..."));

        QTRY_COMPARE(_stack->depth(), 0);
        const qint64 end = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(_results, QList<QVariant>{QVariant(true)});
        NotificationBar* bar = NotificationBar::current(_window);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("تم تحديث بيانات الصنف بنجاح"));
        QVERIFY(bar->alignment() & Qt::AlignHCenter);

        // Not const, because the changed columns are removed from it further down.
        QVariantMap after = rowOf(file, table, id);
        QCOMPARE(after.value(QStringLiteral("name")), QVariant(QStringLiteral("New Name")));
        QCOMPARE(after.value(QStringLiteral("price")), QVariant(QStringLiteral("25.5")));
        QCOMPARE(after.value(QStringLiteral("units")), QVariant(qlonglong(30)));
        QCOMPARE(after.value(QStringLiteral("barcode")), QVariant(QStringLiteral("999")));
        QCOMPARE(after.value(QStringLiteral("description")), QVariant(QStringLiteral("new notes")));
        const qint64 stamp = after.value(QStringLiteral("Date_updated")).toLongLong();
        QVERIFY(stamp >= start && stamp <= end);
        // Everything else, the previous price included, is as it was.
        QVariantMap expected = before;
        // Takes the columns that were meant to change out of both maps and then compares the rest
        // in one go. A column lost or reset by the save, such as img, dose or sold_times, makes
        // the maps differ. No list of kept columns has to be maintained.
        for (const char* changed : {"name", "price", "units", "barcode", "description", "Date_updated"}) {
            expected.remove(QLatin1String(changed));
            after.remove(QLatin1String(changed));
        }
        QCOMPARE(after, expected);
        // The row with the same id in the other table must be equal in every column, its time
        // stamp included.
        QCOMPARE(rowOf(file, otherTable, id), otherBefore);
    }

    void clearedOldPriceIsStoredEmpty()
    {
        QVERIFY(openPage(7, Druglist));
        QVERIFY(loaded());
        // Unlike the current price, the old price may be left out. Clearing it stores an empty
        // text and does not fall back to the former "18" or to the current price.
        input(QStringLiteral("oldPrice"))->clear();
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_COMPARE(_stack->depth(), 0);
        const QVariantMap row = rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7);
        QCOMPARE(row.value(QStringLiteral("oldprice")), QVariant(QString(QLatin1String(""))));
        // The current price is checked too, so emptying one price cannot have altered the other.
        QCOMPARE(row.value(QStringLiteral("price")), QVariant(QStringLiteral("20")));
    }

    void requiredFieldsStopTheSave_data()
    {
        // Name and arabic share one message here, while price has a shorter one.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("name") << QStringLiteral("name") << QStringLiteral("الحقل مطلوب");
        QTest::newRow("arabic") << QStringLiteral("arabic") << QStringLiteral("الحقل مطلوب");
        QTest::newRow("price") << QStringLiteral("price") << QStringLiteral("مطلوب");
    }

    void requiredFieldsStopTheSave()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        const QVariantMap before = rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7);
        QVERIFY(openPage(7, Druglist));
        QVERIFY(loaded());
        // The row was loaded complete, so clearing this one field leaves a single reason for the
        // save to be refused.
        input(field)->clear();
        QCOMPARE(errorUnder(field), QString()); // checks run only on saving
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(field), message);
        // A refused save must not enter the loading state, which would hide what the user has to
        // correct.
        QVERIFY(!_page->isLoading());
        // Lets a write that was started by mistake finish before the row is compared. Without this
        // the unchanged row could merely mean that the test looked too early.
        DatabaseHelper::instance().close();
        QCoreApplication::processEvents();
        QCOMPARE(_stack->depth(), 1);
        QCOMPARE(rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7), before);
    }

    void typedNumbersAreStoredAsTheProgramReadsThem_data()
    {
        // The form's name for a field and the column it is stored in are given separately, since
        // "oldPrice" goes into "oldprice".
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        // A QVariant column lets one test expect text for the prices and an integer for units.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("price, Arabic-Indic") << "price" << QStringLiteral("١٢٫٥") << "price" << QVariant("12.5");
        QTest::newRow("price, decimal comma") << "price" << QStringLiteral("12,5") << "price" << QVariant("12.5");
        // The old price takes the same conversion as the current one: "۱۰٫۲۵" is stored as
        // "10.25".
        QTest::newRow("old price, Eastern digits")
            << "oldPrice" << QStringLiteral("۱۰٫۲۵") << "oldprice" << QVariant("10.25");
        QTest::newRow("units, Arabic-Indic") << "units" << QStringLiteral("٢٠") << "units" << QVariant(qlonglong(20));
        // The row held 16 units before, so an emptied field becomes 1 and does not keep the old
        // number.
        QTest::newRow("units left empty") << "units" << QString() << "units" << QVariant(qlonglong(1));
    }

    // Typed key by key into the real fields; the other numbers stay as they were.
    void typedNumbersAreStoredAsTheProgramReadsThem()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        const QVariantMap before = rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7);
        QVERIFY(openPage(7, Druglist));
        QVERIFY(loaded());
        retype(field, typed);
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(field), QString());
        QTRY_COMPARE(_stack->depth(), 0);
        const QVariantMap after = rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7);
        QCOMPARE(after.value(column), stored);
        // The seeded numbers are 20, 18 and 16. Apart from the edited column they must come back
        // unchanged, so a price edit does not move the former price into oldprice.
        for (const char* number : {"price", "oldprice", "units"}) {
            if (column != QLatin1String(number))
                QCOMPARE(after.value(QLatin1String(number)), before.value(QLatin1String(number)));
        }
    }

    void refusedNumbersStopTheSave_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString price = QStringLiteral("اكتب السعر بالأرقام فقط، مثل 12.5 أو ١٢٫٥");
        QTest::newRow("price with letters") << "price" << QStringLiteral("12ab") << price;
        // Holds an Arabic thousands separator as well as a decimal one. A text with two separators
        // is refused, as "1,250.50" is on the add form.
        QTest::newRow("price with two separators") << "price" << QStringLiteral("١٬٢٥٠٫٥") << price;
        // The old price has its own sentence, because leaving the field empty is a valid way out
        // there.
        QTest::newRow("old price with letters")
            << "oldPrice" << QStringLiteral("abc") << QStringLiteral("السعر القديم بالأرقام فقط، أو اتركه فارغاً");
        QTest::newRow("units with a fraction")
            << "units" << QStringLiteral("2.5") << QStringLiteral("عدد الوحدات رقم صحيح من 1 فأكثر، مثل 20");
    }

    void refusedNumbersStopTheSave()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // Copied before the page opens, so that the final comparison covers the whole row and not
        // only the refused column.
        const QVariantMap before = rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7);
        QVERIFY(openPage(7, Druglist));
        QVERIFY(loaded());
        retype(field, typed);
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QCOMPARE(errorUnder(field), message);
        // The refused text stays in the field exactly as typed, ready to be corrected.
        QCOMPARE(input(field)->text(), typed);
        QVERIFY(!_page->isLoading());
        // Any stray update gets its chance to finish here, before the row is read again.
        DatabaseHelper::instance().close();
        QCoreApplication::processEvents();
        QCOMPARE(_stack->depth(), 1);
        QCOMPARE(rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7), before);
    }

    void storedPriceThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("stored");
        // The empty value works as a marker: it sends the test through the extra round of
        // correction.
        QTest::addColumn<QString>("saved"); // empty: refused until corrected
        QTest::newRow("Arabic-Indic, as an older form kept it") << QStringLiteral("١٢٫٥") << QStringLiteral("12.5");
        QTest::newRow("decimal comma") << QStringLiteral("12,5") << QStringLiteral("12.5");
        QTest::newRow("letters") << QStringLiteral("12ab") << QString();
    }

    // A medicine stored with a price the program cannot read opens with that text: saved as it is,
    // it is stored as the number it shows, and a text that shows none must be corrected first.
    void storedPriceThatIsNoNumber()
    {
        QFETCH(QString, stored);
        QFETCH(QString, saved);
        // Writes the text past the form, which would convert it or refuse it.
        QCOMPARE(testdb::exec(QStringLiteral("UPDATE druglist SET price = ? WHERE id = 7"), {stored}), QString());
        QVERIFY(openPage(7, Druglist));
        QVERIFY(loaded());
        // The field shows the stored text as it is. The conversion happens only on saving.
        QCOMPARE(input(QStringLiteral("price"))->text(), stored);
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // For "12ab" the first save must fail and leave the form open. After the correction both
        // paths meet again below and expect "12.5".
        if (saved.isEmpty()) {
            QCOMPARE(errorUnder(QStringLiteral("price")), QStringLiteral("اكتب السعر بالأرقام فقط، مثل 12.5 أو ١٢٫٥"));
            QCOMPARE(_stack->depth(), 1);
            retype(QStringLiteral("price"), QStringLiteral("١٢٫٥"));
            QTest::mouseClick(saveButton(), Qt::LeftButton);
            // QFETCH made a local copy, so changing it here does not affect the data table.
            saved = QStringLiteral("12.5");
        }
        QTRY_COMPARE(_stack->depth(), 0);
        QCOMPARE(rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7).value(QStringLiteral("price")),
                 QVariant(saved));
    }

    void missingRowShowsNotFound()
    {
        // The seeded ids are 7, 8 and 9, so 999 exists in neither table.
        QVERIFY(openPage(999, Druglist));
        QVERIFY(loaded());
        QVERIFY(testing::showsText(_page, QStringLiteral("لم يتم العثور على الصنف المطلوب!")));
        // Without a record there is nothing to write back, so the button must not be visible.
        QVERIFY(!saveButton());
        QCOMPARE(_bar->title(), QStringLiteral("تعديل بيانات الصنف"));
    }

    void rowGoneBeforeSavingReportsNoChange()
    {
        QVERIFY(openPage(7, Custom));
        QVERIFY(loaded());
        // Deleted after loading, so the form still holds a complete record. The update then
        // matches no row, which SQL does not treat as an error, and the page has to notice it from
        // the result.
        QCOMPARE(testdb::exec(QStringLiteral("DELETE FROM custom_druglist WHERE id = 7")), QString());
        retype(QStringLiteral("name"), QStringLiteral("Typed"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_VERIFY(NotificationBar::current(_window));
        QCOMPARE(NotificationBar::current(_window)->text(), QStringLiteral("حدث خطأ أثناء تحديث البيانات"));
        QVERIFY(!_page->isLoading());
        QCOMPARE(_stack->depth(), 1);
        // The input survives, although the row it belonged to is gone.
        QCOMPARE(input(QStringLiteral("name"))->text(), QStringLiteral("Typed"));
        QVERIFY(saveButton());
        // Nothing went into the other table instead.
        QCOMPARE(rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7).value(QStringLiteral("name")),
                 QVariant(QStringLiteral("Catalog")));
    }

    // A user's own medicine without original_id (inconsistent, but it happens): the form was
    // opened for custom_druglist, so the save goes there and never to the catalogue row of the same id.
    void customRowWithoutOriginalIdIsSavedIntoItsOwnTable()
    {
        // Has to run before the page opens, so that the record is loaded without its original_id.
        QCOMPARE(testdb::exec(QStringLiteral("UPDATE custom_druglist SET original_id = NULL WHERE id = 7")), QString());
        const QString file = _profile->databasePath();
        const QVariantMap catalogueBefore = rowOf(file, QStringLiteral("druglist"), 7);
        QVERIFY(openPage(7, Custom));
        QVERIFY(loaded());
        // The "c-" shows that the form was filled from custom_druglist, before anything is saved.
        QCOMPARE(input(QStringLiteral("name"))->text(), QStringLiteral("c-Catalog"));
        retype(QStringLiteral("name"), QStringLiteral("Renamed"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_COMPARE(_stack->depth(), 0);
        QCOMPARE(NotificationBar::current(_window)->text(), QStringLiteral("تم تحديث بيانات الصنف بنجاح"));
        QCOMPARE(_results, QList<QVariant>{QVariant(true)});
        const QVariantMap custom = rowOf(file, QStringLiteral("custom_druglist"), 7);
        QCOMPARE(custom.value(QStringLiteral("name")), QVariant(QStringLiteral("Renamed")));
        // The missing value stays NULL. The save does not repair it to 0 on the way.
        QVERIFY(custom.value(QStringLiteral("original_id")).isNull());
        QCOMPARE(rowOf(file, QStringLiteral("druglist"), 7), catalogueBefore);
    }

    // Another program holds the file: the save fails after the wait with the page's words and the
    // Arabic sentence for a held file, and the form stays with the input.
    void saveWhileAnotherProgramHoldsTheFile()
    {
        QVERIFY(openPage(7, Druglist));
        QVERIFY(loaded());
        // The page has loaded and the field is filled before the lock is taken, so only the update
        // meets the held file.
        retype(QStringLiteral("price"), QStringLiteral("99"));
        DatabaseLock lock;
        QVERIFY2(lock.isLocked(), qPrintable(lock.error()));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // The answer comes only after the database has given up waiting for the file, hence the
        // long limit.
        QTRY_VERIFY_WITH_TIMEOUT(NotificationBar::current(_window), 20000);
        const QString shown = NotificationBar::current(_window)->text();
        QCOMPARE(shown, QStringLiteral("حدث خطأ أثناء تحديث البيانات: ") + dberror::sentence(dberror::Kind::Busy));
        QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(shown));
        // Released before the row is read below. The price must still be "20", so the failed
        // update was not written.
        lock.release();
        QVERIFY(!_page->isLoading());
        QCOMPARE(input(QStringLiteral("price"))->text(), QStringLiteral("99"));
        QCOMPARE(_stack->depth(), 1);
        QCOMPARE(rowOf(_profile->databasePath(), QStringLiteral("druglist"), 7).value(QStringLiteral("price")),
                 QVariant(QStringLiteral("20")));
    }

    void failedSaveBringsTheFormBack()
    {
        // Blocks updates on druglist only. The read still works, so the form opens normally and
        // the failure comes with the save.
        QCOMPARE(
            testdb::exec(QStringLiteral(
                "CREATE TRIGGER no_update BEFORE UPDATE ON druglist BEGIN SELECT RAISE(ABORT, 'disk is full'); END")),
            QString());
        QVERIFY(openPage(7, Druglist));
        QVERIFY(loaded());
        retype(QStringLiteral("price"), QStringLiteral("99"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        // On failure the page stays in place, so the test waits for the notice and not for a
        // change of depth.
        QTRY_VERIFY(NotificationBar::current(_window));
        QVERIFY2(NotificationBar::current(_window)->text().contains(QStringLiteral("disk is full")),
                 qPrintable(NotificationBar::current(_window)->text()));
        QVERIFY(!_page->isLoading());
        // The title must leave the loading text again. Together with the visible button this shows
        // that the form came back from the loading state after the error.
        QCOMPARE(_bar->title(), QStringLiteral("تعديل بيانات الصنف"));
        QVERIFY(saveButton());
        QCOMPARE(input(QStringLiteral("price"))->text(), QStringLiteral("99"));
        QCOMPARE(_stack->depth(), 1);
        QCOMPARE(_results, QList<QVariant>());
    }

    void failedLoadOffersRetry()
    {
        // A real in `units` cannot become a record: the read fails with an error.
        QCOMPARE(testdb::exec(QStringLiteral("UPDATE druglist SET units = 2.5 WHERE id = 7")), QString());
        QVERIFY(openPage(7, Druglist));
        // The loading state also ends after a failed read. What remains is an error text with a
        // retry button instead of the form.
        QVERIFY(loaded());
        QCOMPARE(_bar->title(), QStringLiteral("تعديل بيانات الصنف"));
        auto* error = testing::visibleChild<QLabel>(_page, QStringLiteral("loadErrorLabel"));
        QVERIFY(error);
        QVERIFY(error->text().startsWith(QStringLiteral("حدث خطأ أثناء تحميل بيانات الصنف")));
        QVERIFY(!saveButton());
        auto* retry = testing::visibleChild<QPushButton>(_page, QStringLiteral("retryButton"));
        QVERIFY(retry);

        // Removes the cause of the error, so the retry reads the same row with success.
        QCOMPARE(testdb::exec(QStringLiteral("UPDATE druglist SET units = 3 WHERE id = 7")), QString());
        // The spy is created before the click, so the signal cannot slip by. wait() needs the
        // signal to arrive while it runs, which works because the answer comes through the event
        // loop.
        QSignalSpy done(_page, &EditMedicinePage::loadFinished);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(done.wait());
        QCOMPARE(input(QStringLiteral("units"))->text(), QStringLiteral("3"));
        QVERIFY(saveButton());

        // The back arrow always leaves without a result.
        QTest::mouseClick(_bar->backButton(), Qt::LeftButton);
        // Exactly one result, and an invalid one: the retry itself handed nothing back.
        QCOMPARE(_results, QList<QVariant>{QVariant()});
    }

    void answerAfterThePageIsGoneIsDropped()
    {
        QVERIFY(openPage(7, Druglist));
        QVERIFY(loaded());
        retype(QStringLiteral("name"), QStringLiteral("Late"));
        // The update is started here and the page is left on the next line, before the event loop
        // could deliver an answer.
        saveButton()->click();
        _stack->pop();
        // Only the deletion of the page is processed. Other waiting events stay queued, so the
        // answer comes after the page is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(_page.isNull());
        DatabaseHelper::instance().close();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The single invalid result comes from pop(). The late success adds no QVariant(true), and
        // no notice appears for a page that the user has left.
        QCOMPARE(_results, QList<QVariant>{QVariant()});
        QVERIFY(!NotificationBar::current(_window));
    }

    void ctrlSSavesFromAnyField_data()
    {
        // Holds full object names, because the notes are a different widget class and input()
        // would not find them.
        QTest::addColumn<QString>("focusOn");
        QTest::newRow("name") << "nameInput";
        QTest::newRow("barcode") << "barcodeInput";
        QTest::newRow("notes") << "descriptionInput";
    }

    void ctrlSSavesFromAnyField()
    {
        QFETCH(QString, focusOn);
        QVERIFY(openPage(7, Custom));
        QVERIFY(loaded());
        retype(QStringLiteral("name"), QStringLiteral("Saved By Keys"));
        // Looked up as a plain QWidget, so that the line inputs and the multi-line notes both
        // match.
        auto* target = _page->findChild<QWidget*>(focusOn);
        target->setFocus();
        // Waits for real focus, since the shortcut is meant to be tested from the widget the user
        // is in.
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(_stack->depth(), 0);
        QCOMPARE(_results, QList<QVariant>{QVariant(true)});
        QCOMPARE(rowOf(_profile->databasePath(), QStringLiteral("custom_druglist"), 7).value(QStringLiteral("name")),
                 QVariant(QStringLiteral("Saved By Keys")));
    }

    void enterMovesToTheNextField()
    {
        QVERIFY(openPage(7, Custom));
        QVERIFY(loaded());
        // Lists ten widgets in the order expected from the Enter key, the old price between price
        // and units and the save button last.
        const QStringList order{"nameInput",   "arabicInput",  "priceInput",   "oldPriceInput",    "unitsInput",
                                "activeInput", "companyInput", "barcodeInput", "descriptionInput", "saveButton"};
        QWidget* current = _page->findChild<QWidget*>(order.first());
        current->setFocus();
        QTRY_VERIFY(current->hasFocus());
        QStringList visited{order.first()};
        // Nine presses lead through the ten names. The last press leaves the notes for the save
        // button and the loop ends there, so the button itself is never pressed.
        for (int i = 1; i < order.size(); ++i) {
            // The key goes to whatever has the focus now, not to the widget expected next. The
            // visited list is therefore the form's real path, and a wrong turn shows in the
            // comparison.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
        QCOMPARE(_stack->depth(), 1); // moving on saved nothing
    }

    void screenshots()
    {
        const QString dir = qEnvironmentVariable("VANTEL_SHOT_DIR");
        // Without a target folder the pictures are skipped and the run still counts as passed.
        if (dir.isEmpty())
            QSKIP("VANTEL_SHOT_DIR not set");
        const auto shot = [&](const char* name) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // layout only, no answers
            // The result of save() is handed back, so a picture that could not be written fails
            // the test.
            return _window->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
        };
        QVERIFY(openPage(7, Druglist));
        QVERIFY(shot("edit-loading.png"));
        QVERIFY(loaded());
        QVERIFY(shot("edit-catalogue.png"));
        auto* scroll = _page->findChild<QScrollArea*>(QStringLiteral("formScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(shot("edit-catalogue-bottom.png"));
        // Back to the top, where the message under the name will be visible.
        scroll->verticalScrollBar()->setValue(0);
        input(QStringLiteral("name"))->clear();
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(shot("edit-errors.png"));
        // Repairs the name from the previous picture, so the next one shows only the three refused
        // numbers.
        retype(QStringLiteral("name"), QStringLiteral("Catalog"));
        retype(QStringLiteral("price"), QStringLiteral("12ab"));
        retype(QStringLiteral("oldPrice"), QStringLiteral("abc"));
        retype(QStringLiteral("units"), QStringLiteral("٢٫٥"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QVERIFY(shot("edit-refused-numbers.png"));
        // Lets go of the current window before openPage() creates another one, so the pictures of
        // the three cases do not share a page stack.
        _app.reset();
        QVERIFY(openPage(7, Custom));
        QVERIFY(loaded());
        QVERIFY(shot("edit-custom.png"));
        _app.reset();
        QVERIFY(openPage(999, Custom));
        QVERIFY(loaded());
        QVERIFY(shot("edit-not-found.png"));
    }
};

// Builds main() around the class with a QApplication, which the widgets need. The include after it
// brings in the generated code for the Q_OBJECT class defined above.
QTEST_MAIN(TestEditMedicinePage)
#include "tst_edit_medicine_page.moc"
