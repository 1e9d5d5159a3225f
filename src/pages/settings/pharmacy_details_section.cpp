/*
 * Shows an editable form of the details used on printed invoices and stores them when the save
 * button is pressed. The constructor builds the fields and then calls _load, which fills them from
 * appsettings::pharmacyDetails. details reads the widgets back into the same struct, and _save
 * passes that struct to appsettings::savePharmacyDetails and reports the outcome in a notification
 * bar. Both combo boxes keep the stored value as item data beside the visible label, and loading
 * and reading go through that data.
 */
#include "pages/settings/pharmacy_details_section.h"

#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace vantel {

using appsettings::Paper;

namespace {

// The field is made without a parent; it gets one when the form holding it is added to the
// section's column layout.
QLineEdit* textField(const QString& objectName, const QString& accessibleName)
{
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    ui::setFramed(field);
    return field;
}

} // namespace

PharmacyDetailsSection::PharmacyDetailsSection(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pharmacyDetailsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* advice =
        new QLabel(QStringLiteral("تظهر هذه البيانات أعلى الفاتورة المطبوعة وأسفلها؛ الحقول الفارغة لا تطبع."));
    advice->setWordWrap(true);
    ui::setTone(advice, "muted");
    column->addWidget(advice);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    _name = textField(QStringLiteral("pharmacyNameField"), QStringLiteral("اسم الصيدلية"));
    _address = textField(QStringLiteral("pharmacyAddressField"), QStringLiteral("العنوان"));
    _phone = textField(QStringLiteral("pharmacyPhoneField"), QStringLiteral("رقم الهاتف"));
    _phone->setLayoutDirection(Qt::LeftToRight); // digits and "+" read left to right
    _footer = new QPlainTextEdit;
    _footer->setObjectName(QStringLiteral("pharmacyFooterField"));
    _footer->setAccessibleName(QStringLiteral("ملاحظة أسفل الفاتورة"));
    _footer->setFixedHeight(64);
    _footer->setTabChangesFocus(true);
    // defaultTextOption returns a copy, so the changed option has to be set on the document again.
    // AlignAbsolute keeps AlignRight at the physical right edge; without it Qt mirrors the
    // alignment for right-to-left text and the note would sit on the left.
    QTextOption footerOption = _footer->document()->defaultTextOption();
    footerOption.setTextDirection(Qt::RightToLeft);
    footerOption.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    _footer->document()->setDefaultTextOption(footerOption);
    _paper = new QComboBox;
    _paper->setObjectName(QStringLiteral("paperSizeBox"));
    _paper->setAccessibleName(QStringLiteral("حجم الورق"));
    _paper->addItem(QStringLiteral("رول حراري 58 مم"), int(Paper::Roll58));
    _paper->addItem(QStringLiteral("رول حراري 80 مم"), int(Paper::Roll80));
    _paper->addItem(QStringLiteral("A4"), int(Paper::A4));
    _printer = new QComboBox;
    _printer->setObjectName(QStringLiteral("printerBox"));
    _printer->setAccessibleName(QStringLiteral("الطابعة"));
    form->addRow(QStringLiteral("اسم الصيدلية"), _name);
    form->addRow(QStringLiteral("العنوان"), _address);
    form->addRow(QStringLiteral("رقم الهاتف"), _phone);
    form->addRow(QStringLiteral("ملاحظة أسفل الفاتورة"), _footer);
    form->addRow(QStringLiteral("حجم الورق"), _paper);
    form->addRow(QStringLiteral("الطابعة"), _printer);
    column->addLayout(form);

    _saveButton =
        new QPushButton(icons::icon(QStringLiteral("save"), Qt::white, 20), QStringLiteral("حفظ بيانات الصيدلية"));
    _saveButton->setObjectName(QStringLiteral("savePharmacyButton"));
    _saveButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(_saveButton, "action", "green");
    connect(_saveButton, &QPushButton::clicked, this, &PharmacyDetailsSection::_save);
    column->addWidget(_saveButton, 0, Qt::AlignLeading);
    // Comes last because _load writes to the fields and boxes made above.
    _load();
}

void PharmacyDetailsSection::_load()
{
    const appsettings::PharmacyDetails details = appsettings::pharmacyDetails();
    _name->setText(details.name);
    _address->setText(details.address);
    _phone->setText(details.phone);
    _footer->setPlainText(details.footer);
    _paper->setCurrentIndex(_paper->findData(int(details.paper)));

    // The printers installed now, and the one last used even when it is gone (it is kept).
    _printer->clear();
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    // The placeholder carries an empty string as data, so details gives an empty printer name
    // rather than this sentence.
    if (printers.isEmpty() && details.printer.isEmpty())
        _printer->addItem(QStringLiteral("لا توجد طابعة مثبتة"), QString());
    for (const QString& name : printers)
        _printer->addItem(name, name);
    // With P1 installed and P2 saved, the box lists P1 and then P2, and P2 is selected at index 1.
    // A saved printer that is still installed is not added twice.
    if (!details.printer.isEmpty() && !printers.contains(details.printer))
        _printer->addItem(details.printer, details.printer);
    const int current = _printer->findData(details.printer);
    // findData gives -1 when nothing matches, as when printers are installed but none was saved;
    // the first entry is then selected, and a later save stores it.
    _printer->setCurrentIndex(current >= 0 ? current : 0);
}

// Trimming touches only the ends of the texts, so line breaks inside the footer stay, and a field
// of blanks alone becomes empty.
appsettings::PharmacyDetails PharmacyDetailsSection::details() const
{
    appsettings::PharmacyDetails details;
    details.name = _name->text().trimmed();
    details.address = _address->text().trimmed();
    details.phone = _phone->text().trimmed();
    details.footer = _footer->toPlainText().trimmed();
    details.paper = Paper(_paper->currentData().toInt());
    details.printer = _printer->currentData().toString();
    return details;
}

void PharmacyDetailsSection::_save()
{
    // A failed save leaves the fields as typed, so pressing the button again retries with the same
    // input.
    if (!appsettings::savePharmacyDetails(details())) {
        NotificationBar::show(this, QStringLiteral("❌ تعذر حفظ بيانات الصيدلية، حاول مرة أخرى."));
        return;
    }
    NotificationBar::Options options;
    options.background = theme::teal;
    NotificationBar::show(this, QStringLiteral("✅ تم حفظ بيانات الصيدلية."), options);
}

} // namespace vantel
