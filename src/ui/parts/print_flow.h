#pragma once
// The ways a document leaves the program: an invoice to a printer through the preview, an invoice
// as a PDF, any made file (the report's CSV and summary) saved under a name the user picks. Files
// are written whole on a worker thread; an existing file is replaced only after asking.
#include "print/invoice_print.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace printflow {

// Asks where to save: answers a path, or nullopt when cancelled. `suggested` is a full path.
using SaveChooser = std::function<void(QWidget* parent, const QString& suggested, const QString& filter,
                                       std::function<void(std::optional<QString>)> done)>;
// Tests replace the system's file dialog; nullptr restores it.
void setSaveChooserForTests(SaveChooser chooser);
// The names of the installed printers; tests pretend there are some (or none); nullptr restores.
void setPrinterListForTests(std::function<QStringList()> list);

// Texts the user sees.
QString noPrinterText();
QString savedText(const QString& path);

// Through the preview (paper and printer can be changed there); with no printer installed, says
// so and offers the PDF instead.
void printInvoice(QWidget* parent, const printing::InvoicePrint& invoice);
// Asks for a name (فاتورة_<number>.pdf in Documents by default) and writes the PDF on the paper
// chosen in the settings.
void saveInvoicePdf(QWidget* parent, const printing::InvoicePrint& invoice);
// Asks for a name (`fileName` in Documents by default), then writes what `make` returns; `make`
// runs on a worker thread, so it captures copies, never a widget.
void saveFile(QWidget* parent, const QString& fileName, const QString& filter, std::function<QByteArray()> make);

} // namespace printflow
