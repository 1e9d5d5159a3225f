/*
 * Asks Qt for the installed printers' names on each call, through one shared object created on
 * first use and then kept.
 */
#include "print/printer_source.h"

#include <QPrinterInfo>

namespace vantel {

namespace {

class InstalledPrinters : public PrinterSource
{
public:
    QStringList printerNames() const override { return QPrinterInfo::availablePrinterNames(); }
};

} // namespace

std::shared_ptr<PrinterSource> PrinterSource::system()
{
    static const std::shared_ptr<PrinterSource> printers = std::make_shared<InstalledPrinters>();
    return printers;
}

} // namespace vantel
