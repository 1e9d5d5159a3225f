// Printing from the window: the calculator's print and PDF for the invoice just stored, the
// report's reprint of a stored invoice, no printer installed, files that cannot be written and
// files that already exist.
#include "kit/core/database_gate.h"
#include "kit/core/test_profile.h"
#include "kit/gui/confirm_answer.h"
#include "kit/gui/page_fixture.h"
#include "kit/gui/scripted_file_chooser.h"
#include "pages/calculator/calculate_page.h"
#include "pages/calculator/invoice_print_bar.h"
#include "pages/report/receipts_report_model.h"
#include "pages/report/receipts_report_page.h"
#include "pdf_reader.h"
#include "services/app_settings.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/print_flow.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/views/cell_buttons_delegate.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace vantel;

using appsettings::Paper;
using testdb::settle;

// The data tables below carry both enums as columns, and QTest handles column types through their
// metatype, so each type is declared at global scope before the first addColumn that names it.
Q_DECLARE_METATYPE(appsettings::Paper)
Q_DECLARE_METATYPE(ConfirmDialog::Answer)

namespace {

// One value serves as both the catalogue row and the invoice line in saveOnCalculator, so the two
// agree on id, name and price. The price is text: "12.5" goes in as written and comes out of the
// PDF as 12.50.
MedicineModel drug(const QString& name, qint64 originalId, const QString& price)
{
    MedicineModel m = testdb::medicine(name);
    m.original_id = originalId;
    m.price = price;
    m.units = 1;
    return m;
}

// Answers every save question with `answer` and remembers what was suggested.
struct Chooser
{
    // Empty until a test sets it. The chooser replies as soon as it is asked, so the path has to
    // be here before the click that leads to the save question.
    std::optional<QString> answer;
    QString suggested;
    // Lets a test show that no save question was put at all, which the mere absence of a file
    // would not prove.
    int asked = 0;
};

} // namespace

class TestPrintFlow : public QObject, PageFixture<>
{
    Q_OBJECT

private:
    // Filled in init and emptied in cleanup, so each test row starts with a new profile.
    std::optional<TestProfile> _profile;
    // Shared with the lambda made in init, which is why a test can still change the answer after
    // the page has received _files.
    std::shared_ptr<Chooser> _chooser;
    std::shared_ptr<ScriptedFileChooser> _files; // answers as _chooser says
    // Handed over while saveOnCalculator builds its page, so a test that wants a printer has to
    // replace this before calling it.
    std::shared_ptr<PrinterSource> _printers;
    // Lives as long as the test object, not one row. Files left by a row would be seen by the
    // next, hence the sweep in cleanup.
    QTemporaryDir _out;

    // The page becomes the root before the window is shown. reprintUsesTheStoredPrices comes
    // through here twice, first with the calculator and then with the report.
    [[nodiscard]] bool showPage(QWidget* page)
    {
        openWindow();
        setRootPage(page);
        return showWindow();
    }

    QString notification() const
    {
        // With no bar up the result is an empty string, so a QTRY_VERIFY on the start of the text
        // keeps polling until the message appears.
        const NotificationBar* bar = NotificationBar::current(_window);
        return bar ? bar->text() : QString();
    }

    // The calculator with one stored invoice of `name` × 2 at `price`; its print bar.
    [[nodiscard]] InvoicePrintBar* saveOnCalculator(const QString& name, const QString& price)
    {
        // An empty result means the insert worked. This and every other failed step return null,
        // which callers check with QVERIFY before touching the bar.
        if (!testdb::insertMedicines(QStringLiteral("druglist"), {drug(name, 41, price)}).isEmpty())
            return nullptr;
        auto* page = new CalculatePage;
        // The chooser and the printers go in before the page is shown, so no real file dialog or
        // installed printer takes part in the test.
        page->setFileChooser(_files);
        page->setPrinterSource(_printers);
        if (!showPage(page) || !settle())
            return nullptr;
        // Adding the same medicine twice gives a quantity of 2. At 18.25 the invoice therefore has
        // a total of 36.50, which the PDF test looks for.
        page->addToInvoice(drug(name, 41, price));
        page->addToInvoice(drug(name, 41, price));
        auto* bar = page->findChild<InvoicePrintBar*>(QStringLiteral("invoicePrintBar"));
        // The bar has to be hidden before the save. A bar already visible here counts as a
        // failure, otherwise the later visibility check would say nothing about saving.
        if (!bar || bar->isVisible())
            return nullptr;
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("saveReceiptButton")), Qt::LeftButton);
        if (!settle())
            return nullptr;
        return bar;
    }

    QPushButton* barButton(InvoicePrintBar* bar, const char* name) const
    {
        return bar->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    QString storedUid() const
    {
        // Reading the first row is enough, because each test stores a single invoice through
        // saveOnCalculator.
        return testdb::query(QStringLiteral("SELECT uid FROM receipts")).value(0).value("uid").toString();
    }

private slots:
    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        QVERIFY(_out.isValid());
        _chooser = std::make_shared<Chooser>();
        // The lambda holds its own shared pointer to the Chooser instead of reaching through the
        // test object. It calls done before returning, so the answer arrives inside the request
        // itself.
        _files = std::make_shared<ScriptedFileChooser>(
            [chooser = _chooser](const ui::FileChooser::Request& request, ui::FileChooser::Done done) {
                ++chooser->asked;
                chooser->suggested = request.suggested;
                done({chooser->answer, {}});
            });
        _printers = std::make_shared<FixedPrinters>(); // none installed
    }

    void cleanup()
    {
        // The window and its pages go first, while the profile they were working on still exists.
        closeWindow();
        _profile.reset();
        // Clears _out between rows. unwritablePlaceIsReported depends on it: its
        // mkdir("folder.pdf") fails if the folder from the row before is still there.
        for (const QString& name : QDir(_out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(_out.filePath(name)).exists() ? void(QDir(_out.filePath(name)).removeRecursively())
                                               : void(QFile::remove(_out.filePath(name)));
    }

    // After a save the calculator offers the stored invoice as a PDF on the paper chosen in the
    // settings, named after its number in the Documents folder.
    void calculatorSavesThePdf_data()
    {
        QTest::addColumn<Paper>("paper");
        // The page width in PDF points, 72 to the inch of 25.4 mm: 58 / 25.4 * 72 is about 164.4,
        // 80 mm gives 226.8, and the 210 mm of A4 give 595.3.
        QTest::addColumn<double>("width");
        QTest::newRow("58 mm") << Paper::Roll58 << 164.4;
        QTest::newRow("80 mm") << Paper::Roll80 << 226.8;
        QTest::newRow("A4") << Paper::A4 << 595.3;
    }

    void calculatorSavesThePdf()
    {
        QFETCH(Paper, paper);
        QFETCH(double, width);
        InvoicePrintBar* bar = saveOnCalculator(QStringLiteral("Brufen 400"), QStringLiteral("18.25"));
        QVERIFY(bar);
        // Saved once the application (and so its preferences store) is set up, as the settings do.
        appsettings::PharmacyDetails details;
        // The calculator page already exists when the name and paper are stored, so finding them
        // in the PDF also shows that they are not fixed when the page is built.
        details.name = QStringLiteral("صيدلية الأمل");
        details.paper = paper;
        QVERIFY(appsettings::savePharmacyDetails(details));
        QVERIFY(bar->isVisible());
        const QString uid = storedUid();
        QVERIFY(uid.startsWith("REC-"));
        QCOMPARE(bar->findChild<QLabel*>("savedInvoiceLabel")->text(), QStringLiteral("الفاتورة المحفوظة: ") + uid);

        _chooser->answer = _out.filePath("invoice.pdf");
        QTest::mouseClick(barButton(bar, "saveInvoicePdfButton"), Qt::LeftButton);
        QTRY_VERIFY(notification().startsWith(QStringLiteral("✅ تم حفظ الملف: ")));
        // The suggestion is only recorded. The file itself goes to the scripted answer in _out, so
        // nothing is written to the real Documents folder.
        QCOMPARE(QFileInfo(_chooser->suggested).fileName(), QStringLiteral("فاتورة_") + uid + QStringLiteral(".pdf"));
        QCOMPARE(QFileInfo(_chooser->suggested).absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

        const pdfreader::Pages pages = pdfreader::pagesOfFile(*_chooser->answer);
        QVERIFY2(pages.error.isEmpty(), qPrintable(pages.error));
        // Only the width of the first page is compared, within one point to allow for rounding.
        // The height is left open.
        QVERIFY(qAbs(pages.sizes.value(0).width() - width) <= 1.0);
        const QString text = pdfreader::textOfFile(*_chooser->answer);
        // 36.50 is the computed amount, 2 × 18.25, so the text has to show the quantity at work
        // and not just the unit price.
        for (const QString& expected : {QStringLiteral("Brufen 400"), uid, QStringLiteral("18.25"),
                                        QStringLiteral("36.50"), QStringLiteral("صيدلية الأمل")})
            QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
    }

    // With no printer the print button says so in Arabic and offers the PDF instead.
    void noPrinterOffersThePdf_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("takes the PDF") << true;
        QTest::newRow("declines") << false;
    }

    void noPrinterOffersThePdf()
    {
        QFETCH(bool, accept);
        InvoicePrintBar* bar = saveOnCalculator(QStringLiteral("Augmentin"), QStringLiteral("90"));
        QVERIFY(bar);
        // Set for the declining row as well: if the flow went on to ask for a path there, it would
        // get a usable one and the count of questions would give it away.
        _chooser->answer = _out.filePath("offered.pdf");
        QTest::mouseClick(barButton(bar, "printInvoiceButton"), Qt::LeftButton);
        // Looked up without waiting, so the question has to be open by the time the click returns.
        ConfirmDialog* dialog = ConfirmDialog::current();
        QVERIFY(dialog);
        QCOMPARE(dialog->text(), printflow::noPrinterText());
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("حفظ PDF"));
        QTest::mouseClick(accept ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!ConfirmDialog::current());
        if (accept) {
            // The file may appear some time after the dialog has closed, so its existence is
            // polled.
            QTRY_VERIFY(QFile::exists(*_chooser->answer));
            QVERIFY(pdfreader::textOfFile(*_chooser->answer).contains(QStringLiteral("Augmentin")));
        } else {
            QCOMPARE(_chooser->asked, 0);
        }
        // Holds for both rows: without a printer no preview opens, whichever way the question is
        // answered.
        QVERIFY(!_window->findChild<QPrintPreviewDialog*>());
    }

    // With a printer the preview opens, on the paper chosen in the settings.
    void printerOpensThePreview()
    {
        // Replaces the empty source from init, and must come before saveOnCalculator, which passes
        // it to the page.
        _printers = std::make_shared<FixedPrinters>(QStringList{QStringLiteral("Counter")});
        InvoicePrintBar* bar = saveOnCalculator(QStringLiteral("Augmentin"), QStringLiteral("90"));
        QVERIFY(bar);
        QTest::mouseClick(barButton(bar, "printInvoiceButton"), Qt::LeftButton);
        // A guarded pointer, since the preview is expected to delete itself after reject. The last
        // check waits for the pointer to turn null.
        QPointer<QPrintPreviewDialog> preview =
            _window->findChild<QPrintPreviewDialog*>(QStringLiteral("invoicePrintPreview"));
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        QVERIFY(!ConfirmDialog::current());
        preview->reject();
        QTRY_VERIFY(preview.isNull());
    }

    // A place that cannot be written: an Arabic sentence, and nothing left behind.
    void unwritablePlaceIsReported_data()
    {
        // Each path fails for its own reason: a parent that is a plain file, a target that is a
        // directory, and a parent that is never created.
        QTest::addColumn<QString>("relative");
        QTest::newRow("inside a file") << QStringLiteral("plain.txt/invoice.pdf");
        QTest::newRow("a folder of that name") << QStringLiteral("folder.pdf");
        QTest::newRow("a folder that does not exist") << QStringLiteral("missing/invoice.pdf");
    }

    void unwritablePlaceIsReported()
    {
        QFETCH(QString, relative);
        QFile plain(_out.filePath("plain.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("keep");
        plain.close();
        QVERIFY(QDir(_out.path()).mkdir("folder.pdf"));
        // Taken after both obstacles are in place and before any save. Hidden entries are included
        // so that a leftover temporary file with a dot name would show up in the comparison.
        const QStringList before = QDir(_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        InvoicePrintBar* bar = saveOnCalculator(QStringLiteral("Augmentin"), QStringLiteral("90"));
        QVERIFY(bar);
        _chooser->answer = _out.filePath(relative);
        QTest::mouseClick(barButton(bar, "saveInvoicePdfButton"), Qt::LeftButton);
        // Something already exists under this name, so the replace question comes first. Even
        // after a Yes the save has to fail and the folder has to stay.
        if (relative == QStringLiteral("folder.pdf"))
            QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes)); // replacing the folder is asked
        QTRY_VERIFY(notification().startsWith(QStringLiteral("تعذر حفظ الملف")));
        QCOMPARE(QDir(_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        // The listing above covers only the top level, so the inside of the folder is checked
        // separately.
        QVERIFY(QDir(_out.filePath("folder.pdf")).isEmpty());
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(plain.readAll(), QByteArray("keep"));
    }

    // An existing file is replaced only after the user says so.
    void existingFileIsReplacedOnlyWhenAsked_data()
    {
        QTest::addColumn<ConfirmDialog::Answer>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("replace") << ConfirmDialog::Answer::Yes << true;
        QTest::newRow("keep") << ConfirmDialog::Answer::No << false;
        // None stands for closing the dialog without pressing either button, which must keep the
        // file just as No does.
        QTest::newRow("closed") << ConfirmDialog::Answer::None << false;
    }

    void existingFileIsReplacedOnlyWhenAsked()
    {
        QFETCH(ConfirmDialog::Answer, answer);
        QFETCH(bool, replaced);
        // The old file has to be on disk before the click, because its existence is what brings up
        // the question.
        _chooser->answer = _out.filePath("old.pdf");
        QFile old(*_chooser->answer);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old invoice");
        old.close();

        InvoicePrintBar* bar = saveOnCalculator(QStringLiteral("Augmentin"), QStringLiteral("90"));
        QVERIFY(bar);
        QTest::mouseClick(barButton(bar, "saveInvoicePdfButton"), Qt::LeftButton);
        ConfirmDialog* dialog = ConfirmDialog::current();
        QVERIFY(dialog);
        QVERIFY(dialog->text().contains(QDir::toNativeSeparators(*_chooser->answer)));
        if (answer == ConfirmDialog::Answer::Yes)
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else if (answer == ConfirmDialog::Answer::No)
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            dialog->close();
        QTRY_VERIFY(!ConfirmDialog::current());
        // Only a replacement announces itself. The other rows have no message to wait for, so
        // settle() comes before the file is read.
        if (replaced)
            QTRY_VERIFY(notification().startsWith(QStringLiteral("✅ تم حفظ الملف: ")));
        QVERIFY(settle());
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QByteArray content = old.readAll();
        // The two comparisons together leave no third outcome: an emptied or half-written file is
        // neither a PDF nor the old bytes and fails in every row.
        QCOMPARE(content.startsWith("%PDF"), replaced);
        QCOMPARE(content == "old invoice", !replaced);
    }

    // A reprint from the report prints what was stored, not what the catalogue says today.
    void reprintUsesTheStoredPrices()
    {
        InvoicePrintBar* bar = saveOnCalculator(QStringLiteral("Concor 5"), QStringLiteral("12.5"));
        QVERIFY(bar);
        // An empty string means no SQL error. The catalogue now says 99.0 while the invoice was
        // stored at 12.5, so the two sources can be told apart in the PDF.
        QCOMPARE(testdb::exec(QStringLiteral("UPDATE druglist SET price = '99.0'")), QString());
        // Comes between the two windows: the calculator's is finished with before showPage opens
        // one for the report.
        _app.reset();

        auto* report = new ReceiptsReportPage;
        report->setFileChooser(_files);
        report->setPrinterSource(_printers);
        QVERIFY(showPage(report));
        QVERIFY(settle());
        auto* table = report->findChild<QTableView*>(QStringLiteral("receiptsTable"));
        // Row 0 is the only invoice stored by this test.
        const QModelIndex cell = table->model()->index(0, ReceiptsReportModel::PrintColumn);
        // The click below is sent to a point in the viewport, so the cell has to be scrolled into
        // view first. The contains check further down confirms it.
        table->scrollTo(cell);
        QCOMPARE(table->model()->headerData(ReceiptsReportModel::PrintColumn, Qt::Horizontal).toString(),
                 QStringLiteral("طباعة"));
        // The cell's buttons belong to the delegate and are not child widgets, so findChild cannot
        // reach them. The delegate is asked for the rectangle instead.
        const auto* delegate = qobject_cast<CellButtonsDelegate*>(table->itemDelegateForColumn(cell.column()));
        QVERIFY(delegate);
        const QRect rect = delegate->buttonRect(cell, delegate->buttonIndex(QStringLiteral("saveInvoicePdfButton")));
        QVERIFY(table->viewport()->rect().contains(rect));

        _chooser->answer = _out.filePath("reprint.pdf");
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(notification().startsWith(QStringLiteral("✅ تم حفظ الملف: ")));
        const QString text = pdfreader::textOfFile(*_chooser->answer);
        // 12.50 is the stored unit price and 25.00 the amount for two. 99.00 is how the changed
        // catalogue price would look.
        QVERIFY2(text.contains(QStringLiteral("12.50")) && text.contains(QStringLiteral("25.00")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("99.00")), qPrintable(text));
        QVERIFY(text.contains(storedUid()));
    }
};

QTEST_MAIN(TestPrintFlow)
#include "tst_print_flow.moc"
