/*
 * Builds a strip with the number of a stored invoice and two buttons that print it or save it as
 * PDF. It stays hidden until setInvoice() hands it a row. Each click converts the kept row afresh,
 * so both buttons work from the row set last.
 */
#include "pages/calculator/invoice_print_bar.h"

#include "print/invoice_print.h"
#include "ui/dialogs/print_flow.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vantel {

InvoicePrintBar::InvoicePrintBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("invoicePrintBar"));
    setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _caption = new QLabel;
    _caption->setObjectName(QStringLiteral("savedInvoiceLabel"));
    _caption->setFont(theme::font(10, true));
    ui::setTone(_caption, "success");
    _print = new QPushButton(icons::icon(QStringLiteral("print"), theme::blueGrey, 18), QStringLiteral("طباعة"));
    _print->setObjectName(QStringLiteral("printInvoiceButton"));
    _pdf =
        new QPushButton(icons::icon(QStringLiteral("picture_as_pdf"), theme::blueGrey, 18), QStringLiteral("حفظ PDF"));
    _pdf->setObjectName(QStringLiteral("saveInvoicePdfButton"));
    for (QPushButton* button : {_print, _pdf}) {
        button->setCursor(Qt::PointingHandCursor);
        ui::setButtonLook(button, "outline");
    }
    // The members are read at the click, so a printer source or chooser set after construction
    // counts; the source is dereferenced here and must not be null.
    connect(_print, &QPushButton::clicked, this,
            [this] { printflow::printInvoice(this, *_printers, _chooser, printing::invoiceFromStored(_invoice)); });
    connect(_pdf, &QPushButton::clicked, this,
            [this] { printflow::saveInvoicePdf(this, *_chooser, printing::invoiceFromStored(_invoice)); });
    row->addWidget(_caption, 1);
    row->addWidget(_print);
    row->addWidget(_pdf);
    // Hidden explicitly, so that showing the parent does not bring up a bar without an invoice.
    hide();
}

void InvoicePrintBar::setInvoice(const QVariantMap& stored)
{
    _invoice = stored;
    // The caption's number comes from the same conversion as the printout, so the two agree.
    _caption->setText(QStringLiteral("الفاتورة المحفوظة: ") + printing::invoiceFromStored(stored).number);
    show();
}

} // namespace vantel
