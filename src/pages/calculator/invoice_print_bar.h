#pragma once
// Under the calculator's invoice once it is saved: the stored invoice's number with "طباعة" and
// "حفظ PDF". It keeps the invoice just stored (its number, items and total as written), so a new
// invoice begun meanwhile does not change what is printed.
#include "print/printer_source.h"
#include "ui/dialogs/file_chooser.h"

#include <QFrame>
#include <QVariantMap>
#include <memory>

class QLabel;
class QPushButton;

namespace vantel {

class InvoicePrintBar : public QFrame
{
    Q_OBJECT
public:
    explicit InvoicePrintBar(QWidget* parent = nullptr);

    // The stored row (items JSON, cost, uid, user, readable_date); shows the bar.
    void setInvoice(const QVariantMap& stored);
    const QVariantMap& invoice() const { return _invoice; }

    // Where "حفظ PDF" asks for the file and which printers "طباعة" offers (the system's unless set).
    void setFileChooser(std::shared_ptr<ui::FileChooser> chooser) { _chooser = std::move(chooser); }
    void setPrinterSource(std::shared_ptr<PrinterSource> printers) { _printers = std::move(printers); }

private:
    QVariantMap _invoice;
    QLabel* _caption = nullptr;
    QPushButton* _print = nullptr;
    QPushButton* _pdf = nullptr;
    std::shared_ptr<ui::FileChooser> _chooser = ui::FileChooser::system();
    std::shared_ptr<PrinterSource> _printers = PrinterSource::system();
};

} // namespace vantel
