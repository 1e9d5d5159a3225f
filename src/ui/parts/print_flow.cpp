/*
 * Leads a document from the user's choice to a file or a printer. Saving passes through a chooser,
 * a question if the name is taken, and a worker thread whose outcome appears as a notification.
 * Printing builds the HTML once and hands it to a preview, or falls back to saving a PDF when
 * there is no printer. Dialogs return at once, so later steps run in callbacks that first check
 * through a QPointer that the parent widget still exists.
 */
#include "ui/parts/print_flow.h"

#include "print/invoice_document.h"
#include "print/paged_html.h"
#include "print/whole_file.h"
#include "services/app_settings.h"
#include "ui/parts/confirm_dialog.h"
#include "ui/parts/file_chooser.h"
#include "ui/parts/notification_bar.h"
#include "ui/theme/theme.h"
#include "util/async.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace printflow {

namespace {

// Empty means the system's own dialog; the same holds for the printer list below.
SaveChooser g_chooser;
std::function<QStringList()> g_printers;

void systemSaveChooser(QWidget* parent, const QString& suggested, const QString& filter,
                       std::function<void(std::optional<QString>)> done)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("حفظ الملف"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // We ask before replacing ourselves, the same way whichever chooser answered.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setNameFilter(filter);
    // Added when the user types a name without an extension: for a suggested "report.csv", typing
    // "may" gives "may.csv".
    dialog->setDefaultSuffix(QFileInfo(suggested).suffix());
    dialog->setDirectory(QFileInfo(suggested).absolutePath());
    dialog->selectFile(QFileInfo(suggested).fileName());
    ui::askFileDialog(dialog, ui::ChooserBlocks::Window, std::move(done));
}

QStringList installedPrinters()
{
    if (g_printers)
        return g_printers();
    return QPrinterInfo::availablePrinterNames();
}

QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The location can come back empty, and an empty folder would make the suggested name relative
    // to the working directory.
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// Made and written on a worker thread (a year's summary takes a while to lay out); `make` holds
// copies of what it needs, never a widget.
void write(QPointer<QWidget> parent, const QString& path, const std::function<QByteArray()>& make)
{
    // The job captures only the path and make; the widget is touched solely in the second
    // callback. An empty string from writeWholeFile means success, other text is shown as the
    // error.
    vantel::onReady(QtConcurrent::run([path, make] { return printing::writeWholeFile(path, make()); }), parent.data(),
                    [parent, path](const QString& error) {
                        NotificationBar::Options options;
                        if (error.isEmpty())
                            options.background = theme::teal;
                        NotificationBar::show(parent.data(), error.isEmpty() ? savedText(path) : error, options);
                    });
}

} // namespace

void setSaveChooserForTests(SaveChooser chooser) { g_chooser = std::move(chooser); }

void setPrinterListForTests(std::function<QStringList()> list) { g_printers = std::move(list); }

QString noPrinterText()
{
    return QStringLiteral("لا توجد طابعة مثبتة على هذا الجهاز. يمكنك حفظ الفاتورة كملف PDF وطباعتها لاحقاً.");
}

QString savedText(const QString& path) { return QStringLiteral("✅ تم حفظ الملف: ") + QDir::toNativeSeparators(path); }

void saveFile(QWidget* parent, const QString& fileName, const QString& filter, std::function<QByteArray()> make)
{
    const SaveChooser chooser = g_chooser ? g_chooser : SaveChooser(systemSaveChooser);
    QPointer<QWidget> guard(parent);
    chooser(parent, QDir(documentsFolder()).filePath(fileName), filter, [guard, make](std::optional<QString> path) {
        // No path means the dialog was cancelled, and a blank one is treated alike: nothing is
        // written and nothing is shown.
        if (!guard || !path || path->trimmed().isEmpty())
            return;
        const QString target = *path;
        // A new name is written straight away; only an existing file leads to the question below.
        if (!QFileInfo::exists(target)) {
            write(guard, target, make);
            return;
        }
        ConfirmDialog::ask(
            guard.data(), QStringLiteral("الملف موجود"),
            QStringLiteral("يوجد ملف بهذا الاسم بالفعل:\n%1\nهل تريد استبداله؟").arg(QDir::toNativeSeparators(target)),
            QStringLiteral("استبدال"), [guard, target, make](ConfirmDialog::Answer answer) {
                // Checked again because the window may have closed while the question was open.
                // Any answer but Yes leaves the existing file untouched.
                if (guard && answer == ConfirmDialog::Answer::Yes)
                    write(guard, target, make);
            });
    });
}

void saveInvoicePdf(QWidget* parent, const printing::InvoicePrint& invoice)
{
    // Read here, before the chooser opens, and copied into the job, so the worker does not read
    // the settings and a change made meanwhile does not alter this PDF.
    const appsettings::PharmacyDetails pharmacy = appsettings::pharmacyDetails();
    saveFile(parent, printing::invoiceFileName(invoice), QStringLiteral("PDF (*.pdf)"),
             [invoice, pharmacy] { return printing::invoicePdf(invoice, pharmacy, pharmacy.paper); });
}

void printInvoice(QWidget* parent, const printing::InvoicePrint& invoice)
{
    // This list must not be empty further down, where first() is called on it; the early return
    // ensures that.
    const QStringList printers = installedPrinters();
    if (printers.isEmpty()) {
        QPointer<QWidget> guard(parent);
        ConfirmDialog::ask(parent, QStringLiteral("لا توجد طابعة"), noPrinterText(), QStringLiteral("حفظ PDF"),
                           [guard, invoice](ConfirmDialog::Answer answer) {
                               if (guard && answer == ConfirmDialog::Answer::Yes)
                                   saveInvoicePdf(guard.data(), invoice);
                           });
        return;
    }

    const appsettings::PharmacyDetails pharmacy = appsettings::pharmacyDetails();
    const QString html = printing::invoiceHtml(invoice, pharmacy, pharmacy.paper);
    const printing::PaperFormat format = printing::paperFormat(pharmacy.paper);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // The remembered printer may have been removed since; the first installed one then takes its
    // place.
    printer->setPrinterName(printers.contains(pharmacy.printer) ? pharmacy.printer : printers.first());
    // Full page with zero margins puts the painting origin at the sheet's corner instead of at the
    // printable area.
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    printer->setPageSize(printing::pageSizeFor(html, format));
    printer->setDocName(QStringLiteral("فاتورة ") + invoice.number);

    // The dialog only borrows the printer. The shared pointer captured by the finished handler
    // below keeps it alive after this function returns.
    auto* preview = new QPrintPreviewDialog(printer.get(), parent);
    preview->setObjectName(QStringLiteral("invoicePrintPreview"));
    preview->setWindowTitle(QStringLiteral("معاينة الطباعة"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The preview asks for painting again when its paper or printer settings change, so the
    // handler keeps its own copies of the HTML and the format.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                     [html, format](QPrinter* device) { printing::paintHtml(*device, html, format); });
    // The printer lives as long as the dialog; the one printed on is remembered for next time.
    QObject::connect(preview, &QDialog::finished, preview, [printer](int result) {
        // Closing the preview without printing leaves the remembered printer as it was.
        if (result == QDialog::Accepted)
            appsettings::saveLastPrinter(printer->printerName());
    });
    preview->open();
}

} // namespace printflow
