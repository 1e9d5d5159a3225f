#pragma once
// The printers an invoice can go to. The system's lists the printers installed; the screenshot
// tour and tests give pages one with the printers they pretend there are.
#include <QStringList>
#include <memory>

namespace vantel {

class PrinterSource
{
public:
    virtual ~PrinterSource() = default;
    virtual QStringList printerNames() const = 0;

    // The printers installed on this computer.
    static std::shared_ptr<PrinterSource> system();
};

} // namespace vantel
