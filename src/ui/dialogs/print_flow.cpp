/*
 * Takes an invoice to the printer or to a PDF, and saves generated files under a name the user
 * picks. The save path runs from the file chooser, through a question when the target exists, to a
 * worker thread that builds and writes the bytes, and ends in a notification. Printing goes
 * through a preview, or falls back to the PDF path when no printer is installed. Each step is a
 * callback that runs after the function that started it has returned, so the parent widget is held
 * in a QPointer and tested again before use.
 */
#include "ui/dialogs/print_flow.h"

#include "print/invoice_document.h"
#include "print/paged_html.h"
#include "print/whole_file.h"
#include "services/app_settings.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/file_chooser.h"
#include "ui/parts/notification_bar.h"
#include "ui/theme/theme.h"
#include "util/async.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace vantel {

namespace printflow {

namespace {

QString documentsFolder()
{
    // The location is empty when the platform names no documents folder; the home folder then
    // stands in.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// Made and written on a worker thread (a year's summary takes a while to lay out); `make` holds
// copies of what it needs, never a widget.
void write(QPointer<QWidget> parent, const QString& path, const std::function<QByteArray()>& make)
{
    // Both make() and the writing happen inside the worker's lambda, so neither holds up the
    // interface. The result is an error text, empty on success, which decides the colour and
    // wording of the notification.
    vantel::onReady(QtConcurrent::run([path, make] { return printing::writeWholeFile(path, make()); }), parent.data(),
                    [parent, path](const QString& error) {
                        NotificationBar::Options options;
                        if (error.isEmpty())
                            options.background = theme::teal;
                        NotificationBar::show(parent.data(), error.isEmpty() ? savedText(path) : error, options);
                    });
}

} // namespace

QString noPrinterText()
{
    return QStringLiteral("لا توجد طابعة مثبتة على هذا الجهاز. يمكنك حفظ الفاتورة كملف PDF وطباعتها لاحقاً.");
}

QString savedText(const QString& path) { return QStringLiteral("✅ تم حفظ الملف: ") + QDir::toNativeSeparators(path); }

void saveFile(QWidget* parent, ui::FileChooser& files, const QString& fileName, const QString& filter,
              std::function<QByteArray()> make)
{
    ui::FileChooser::Request request;
    request.kind = ui::FileChooser::Kind::SaveFile;
    request.title = QStringLiteral("حفظ الملف");
    request.filter = filter;
    request.suggested = QDir(documentsFolder()).filePath(fileName);
    request.blocks = ui::ChooserBlocks::Window;
    QPointer<QWidget> guard(parent);
    files.choose(parent, request, [guard, make](const ui::FileChooser::Answer& answer) {
        // Cancelling or a blank path ends the flow with nothing written.
        if (!guard || !answer.path || answer.path->trimmed().isEmpty())
            return;
        const QString target = *answer.path;
        // The system chooser has its own overwrite question switched off, so this test is what
        // protects an existing file. A free name is written straight away.
        if (!QFileInfo::exists(target)) {
            write(guard, target, make);
            return;
        }
        ConfirmDialog::ask(
            guard.data(), QStringLiteral("الملف موجود"),
            QStringLiteral("يوجد ملف بهذا الاسم بالفعل:\n%1\nهل تريد استبداله؟").arg(QDir::toNativeSeparators(target)),
            QStringLiteral("استبدال"), [guard, target, make](ConfirmDialog::Answer answer) {
                // The page may have closed while the question was open, so the guard is tested a
                // second time. No and Esc both leave the old file untouched.
                if (guard && answer == ConfirmDialog::Answer::Yes)
                    write(guard, target, make);
            });
    });
}

void saveInvoicePdf(QWidget* parent, ui::FileChooser& files, const printing::InvoicePrint& invoice)
{
    // Settings are read here, on the calling thread, and captured by value with the invoice; the
    // worker then uses the details as they were when saving was asked for.
    const appsettings::PharmacyDetails pharmacy = appsettings::pharmacyDetails();
    saveFile(parent, files, printing::invoiceFileName(invoice), QStringLiteral("PDF (*.pdf)"),
             [invoice, pharmacy] { return printing::invoicePdf(invoice, pharmacy, pharmacy.paper); });
}

void printInvoice(QWidget* parent, const PrinterSource& printers, std::shared_ptr<ui::FileChooser> files,
                  const printing::InvoicePrint& invoice)
{
    const QStringList installed = printers.printerNames();
    if (installed.isEmpty()) {
        // The callback also keeps a share of `files`, so the chooser is still alive when the user
        // finally answers.
        QPointer<QWidget> guard(parent);
        ConfirmDialog::ask(parent, QStringLiteral("لا توجد طابعة"), noPrinterText(), QStringLiteral("حفظ PDF"),
                           [guard, files, invoice](ConfirmDialog::Answer answer) {
                               if (guard && answer == ConfirmDialog::Answer::Yes)
                                   saveInvoicePdf(guard.data(), *files, invoice);
                           });
        return;
    }

    const appsettings::PharmacyDetails pharmacy = appsettings::pharmacyDetails();
    const QString html = printing::invoiceHtml(invoice, pharmacy, pharmacy.paper);
    const printing::PaperFormat format = printing::paperFormat(pharmacy.paper);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The remembered printer is used only while it is still installed. With "B" remembered and
    // only "A" and "C" present, "A" is taken.
    printer->setPrinterName(installed.contains(pharmacy.printer) ? pharmacy.printer : installed.first());
    // Full page with zero margins makes the whole sheet paintable, so any white border has to come
    // from the document itself.
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    printer->setPageSize(printing::pageSizeFor(html, format));
    printer->setDocName(QStringLiteral("فاتورة ") + invoice.number);

    auto* preview = new QPrintPreviewDialog(printer.get(), parent);
    preview->setObjectName(QStringLiteral("invoicePrintPreview"));
    preview->setWindowTitle(QStringLiteral("معاينة الطباعة"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Emitted whenever the preview needs its pages again, for instance after a change of paper, so
    // the handler must be repeatable: it paints the same captured HTML on the device it is given.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                     [html, format](QPrinter* device) { printing::paintHtml(*device, html, format); });
    // The printer lives as long as the dialog; the one printed on is remembered for next time.
    QObject::connect(preview, &QDialog::finished, preview, [printer](int result) {
        // The name is read at closing time to pick up a printer changed in the preview. Closing
        // without printing keeps the earlier choice.
        if (result == QDialog::Accepted)
            appsettings::saveLastPrinter(printer->printerName());
    });
    preview->open();
}

} // namespace printflow

} // namespace vantel
