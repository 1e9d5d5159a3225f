#pragma once
// The ways a document leaves the program: an invoice to a printer through the preview, an invoice
// as a PDF, any made file (the report's CSV and summary) saved under a name the user picks. Files
// are written whole on a worker thread; an existing file is replaced only after asking.
#include "print/invoice_print.h"
#include "print/printer_source.h"
#include "ui/dialogs/file_chooser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace vantel {

namespace printflow {

// Texts the user sees.
QString noPrinterText();
QString savedText(const QString& path);

// Through the preview (paper and printer can be changed there); with none of `printers`, says so
// and offers the PDF instead (asked for through `files`).
void printInvoice(QWidget* parent, const PrinterSource& printers, std::shared_ptr<ui::FileChooser> files,
                  const printing::InvoicePrint& invoice);
// Asks `files` for a name (فاتورة_<number>.pdf in Documents by default) and writes the PDF on the
// paper chosen in the settings.
void saveInvoicePdf(QWidget* parent, ui::FileChooser& files, const printing::InvoicePrint& invoice);
// Asks `files` for a name (`fileName` in Documents by default), then writes what `make` returns;
// `make` runs on a worker thread, so it captures copies, never a widget.
void saveFile(QWidget* parent, ui::FileChooser& files, const QString& fileName, const QString& filter,
              std::function<QByteArray()> make);

} // namespace printflow

} // namespace vantel
