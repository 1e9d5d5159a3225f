/*
 * Reads one medicine, shows it in a form and writes the changed record back. The constructor
 * prepares four panes (loading, not found, error, form) and starts the read; its result fills
 * _loadError or _record, and _render() picks the pane from these and _loading. The form is built
 * only once a record is there, so its field pointers are null until then. A save checks the
 * fields, copies the stored record with the form's values laid over it, and closes the page with
 * true when the update went through. Reading and writing share _loading, so the form is out of
 * reach during either.
 */
#include "pages/catalogue/edit_medicine_page.h"

#include "data/database_helper.h"
#include "pages/catalogue/medicine_form_field.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/async.h"
#include "util/text/number_text.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantel {

namespace {

constexpr int kFormWidth = 600;

// A text missing in the record shows as an empty field.
QString textOf(const OptText& value) { return value.value_or(QString()); }

QProgressBar* busyIndicator(const QString& objectName, QWidget* parent)
{
    QProgressBar* bar = ui::busyBar(objectName, QStringLiteral("جاري التحميل"), parent);
    bar->setFixedSize(160, 6);
    return bar;
}

} // namespace

// The read starts in the last line because _loadMedicineData() calls _render() at once, and that
// needs all four panes to exist.
EditMedicinePage::EditMedicinePage(qint64 medicineId, CatalogueTable table, QWidget* parent)
    : QWidget(parent)
    , _medicineId(medicineId)
    , _table(table)
{
    setObjectName(QStringLiteral("editMedicinePage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, theme::contentBg);
    setPalette(p);

    _states = new QStackedWidget(this);

    // Added first, so it is the stack's current pane from the start.
    _loadingPane = new QWidget(_states);
    auto* loadingLayout = new QVBoxLayout(_loadingPane);
    loadingLayout->addWidget(busyIndicator(QStringLiteral("loadingIndicator"), _loadingPane), 0, Qt::AlignCenter);
    _states->addWidget(_loadingPane);

    _notFoundLabel = new QLabel(QStringLiteral("لم يتم العثور على الصنف المطلوب!"), _states);
    _notFoundLabel->setObjectName(QStringLiteral("notFoundLabel"));
    _notFoundLabel->setAlignment(Qt::AlignCenter);
    _notFoundLabel->setFont(theme::font(13, true));
    ui::setTone(_notFoundLabel, "faint");
    _states->addWidget(_notFoundLabel);

    // A failed read shows why and offers another attempt; the back arrow leaves as always.
    _errorPane = new QWidget(_states);
    auto* errorLayout = new QVBoxLayout(_errorPane);
    errorLayout->addStretch(1);
    _errorLabel = new QLabel(_errorPane);
    _errorLabel->setObjectName(QStringLiteral("loadErrorLabel"));
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _errorLabel->setFont(theme::font(12));
    ui::setTone(_errorLabel, "error");
    errorLayout->addWidget(_errorLabel);
    _retryButton = new QPushButton(icons::icon(QStringLiteral("refresh"), Qt::white, 20),
                                   QStringLiteral("إعادة المحاولة"), _errorPane);
    _retryButton->setObjectName(QStringLiteral("retryButton"));
    _retryButton->setCursor(Qt::PointingHandCursor);
    _retryButton->setMinimumHeight(40);
    ui::setButtonLook(_retryButton, "info");
    errorLayout->addWidget(_retryButton, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    _states->addWidget(_errorPane);

    _formPane = new QScrollArea(_states);
    // The member is a plain QWidget pointer, which is enough for switching panes; the cast gets
    // back the scroll area created just above.
    auto* scroll = static_cast<QScrollArea*>(_formPane);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("slimScrollBars", true);
    ui::setTransparent(scroll);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // Stays empty until _buildForm() puts the card into it.
    _formHolder = new QWidget;
    _formHolder->setObjectName(QStringLiteral("formArea"));
    _formHolder->setAutoFillBackground(false);
    ui::setTransparent(_formHolder);
    scroll->setWidget(_formHolder);
    _states->addWidget(_formPane);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_states);

    // A retry repeats the same read: the id and the table are fixed for the page's lifetime.
    connect(_retryButton, &QPushButton::clicked, this, &EditMedicinePage::_loadMedicineData);

    _loadMedicineData();
}

// Shared by open() and _render(), so the title given at the push is the one the page keeps while
// it loads.
QString EditMedicinePage::loadingTitle() { return QStringLiteral("جاري التحميل..."); }

QString EditMedicinePage::formTitle() { return QStringLiteral("تعديل بيانات الصنف"); }

// Does nothing when `from` is in no page stack. The callback is moved into the closure, as it has
// to outlive this call, and it may be empty.
void EditMedicinePage::open(QWidget* from, qint64 medicineId, CatalogueTable table, std::function<void()> saved)
{
    PageStack* stack = PageStack::of(from);
    if (!stack)
        return;
    stack->push(new EditMedicinePage(medicineId, table), loadingTitle(), theme::blue, Qt::white,
                [saved = std::move(saved)](const QVariant& result) {
                    // An invalid QVariant converts to false, so `saved` runs only on a result that
                    // reads as true, such as the one _updateMedicine() passes to pop().
                    if (result.toBool() && saved)
                        saved();
                });
}

void EditMedicinePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _render(); // the title bar exists only once the page has been pushed
}

// Called by the constructor and by the retry button; the id and table together name the row.
void EditMedicinePage::_loadMedicineData()
{
    _loading = true;
    // Without this, a retry that succeeds would still end on the error pane: _render() tests the
    // error text before the record.
    _loadError.clear();
    _render();
    vantel::onReady(DatabaseHelper::instance().getMedicineById(_medicineId, _table), this,
                    [this](const DbResult<std::optional<MedicineModel>>& result) {
                        if (!result.ok()) {
                            _loadError = result.sentence();
                        } else {
                            // A read that worked but found no row leaves this empty, which is the
                            // not-found case and not an error.
                            _record = result.value;
                            // Built while the loading pane is still up, so the form pane is
                            // already filled when _render() switches to it.
                            if (_record)
                                _buildForm(*_record);
                        }
                        _loading = false;
                        _render();
                        // Sent after _render(), so a listener finds the final pane in place. It
                        // follows each read, failed ones included, but not a save.
                        emit loadFinished();
                    });
}

// Runs once per page at most: only a read that found the record calls it, and the retry button is
// on screen only after a read that failed.
void EditMedicinePage::_buildForm(const MedicineModel& record)
{
    using Kind = MedicineFormField::Kind;
    QFrame* card = ui::panel(QStringLiteral("formCard"), nullptr, "form");
    card->setFixedWidth(kFormWidth);

    // The chip's text and its style property both follow the table the page was opened for, not a
    // field of the record.
    const bool fromCatalogue = _table == CatalogueTable::Druglist;
    auto* chip = new QLabel(fromCatalogue ? QStringLiteral("صنف افتراضي من الدليل الرئيسي")
                                          : QStringLiteral("صنف مضاف يدوياً (مستقل)"),
                            card);
    chip->setObjectName(QStringLiteral("kindChip"));
    chip->setFont(theme::font(10, true));
    chip->setProperty("chip", fromCatalogue ? QStringLiteral("catalogue") : QStringLiteral("custom"));

    _nameField =
        new MedicineFormField(QStringLiteral("name"), QStringLiteral("اسم الدواء التجاري (English)"), Kind::Text, card);
    _arabicField =
        new MedicineFormField(QStringLiteral("arabic"), QStringLiteral("الاسم باللغة العربية"), Kind::Text, card);
    _priceField =
        new MedicineFormField(QStringLiteral("price"), QStringLiteral("السعر الحالي (L.E)"), Kind::Decimal, card);
    _oldPriceField =
        new MedicineFormField(QStringLiteral("oldPrice"), QStringLiteral("السعر القديم (L.E)"), Kind::Decimal, card);
    _unitsField =
        new MedicineFormField(QStringLiteral("units"), QStringLiteral("عدد الوحدات داخل العلبة"), Kind::Count, card);
    auto* active = new MedicineFormField(QStringLiteral("active"), QStringLiteral("المادة الفعالة"), Kind::Text, card);
    auto* company = new MedicineFormField(QStringLiteral("company"), QStringLiteral("الشركة"), Kind::Text, card);
    auto* barcode = new MedicineFormField(QStringLiteral("barcode"), QStringLiteral("الباركود"), Kind::Text, card);
    auto* description = new MedicineFormField(QStringLiteral("description"), QStringLiteral("ملاحظات / استعمالات"),
                                              Kind::MultiLine, card);

    // The editors are kept for filling the form and reading it back. The five fields that
    // _validate() checks are kept as members too; for the other four the editor is enough. The
    // multi-line field has a plain text editor instead of a line edit.
    _nameController = _nameField->lineEdit();
    _arabicController = _arabicField->lineEdit();
    _priceController = _priceField->lineEdit();
    _oldPriceController = _oldPriceField->lineEdit();
    _unitsController = _unitsField->lineEdit();
    _activeController = active->lineEdit();
    _companyController = company->lineEdit();
    _barcodeController = barcode->lineEdit();
    _descriptionController = description->plainEdit();

    _nameController->setText(textOf(record.name));
    _arabicController->setText(textOf(record.arabic));
    _priceController->setText(textOf(record.price));
    _oldPriceController->setText(textOf(record.oldprice));
    // A record without a unit count shows 1, the same value a save writes when the field is left
    // empty.
    _unitsController->setText(QString::number(record.units.value_or(1)));
    _activeController->setText(textOf(record.active));
    _companyController->setText(textOf(record.company));
    _barcodeController->setText(textOf(record.barcode));
    _descriptionController->setPlainText(textOf(record.description));

    auto* saveButton =
        new QPushButton(icons::icon(QStringLiteral("check"), Qt::white, 22), QStringLiteral("حفظ التعديلات"), card);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setCursor(Qt::PointingHandCursor);
    saveButton->setMinimumHeight(50);
    saveButton->setFont(theme::font(12, true));
    ui::setButtonLook(saveButton, "info");
    connect(saveButton, &QPushButton::clicked, this, &EditMedicinePage::_updateMedicine);
    // Second way into the save besides the click; both end in _updateMedicine(), which makes its
    // checks for either.
    MedicineFormField::setUpFormKeys(this, saveButton, [this] { _updateMedicine(); });

    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(16);
    priceRow->addWidget(_priceField, 1, Qt::AlignTop);
    priceRow->addWidget(_oldPriceField, 1, Qt::AlignTop);

    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(28, 24, 28, 28);
    form->setSpacing(14);
    form->addWidget(chip, 0, Qt::AlignHCenter);
    form->addWidget(_nameField);
    form->addWidget(_arabicField);
    form->addLayout(priceRow);
    form->addWidget(_unitsField);
    form->addWidget(active);
    form->addWidget(company);
    form->addWidget(barcode);
    form->addWidget(description);
    form->addSpacing(8);
    form->addWidget(saveButton);

    // A widget holds one layout at a time, so any present one has to go before the next is
    // installed. On the first build layout() is null and the delete does nothing.
    delete _formHolder->layout();
    auto* centre = new QHBoxLayout(_formHolder);
    centre->setContentsMargins(16, 24, 16, 24);
    // The card was created without a parent; adding it to this layout makes it a child of
    // _formHolder, which then owns it.
    centre->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);
}

// Both names and the price are required; the old price and the units are given only the message
// for a malformed number. Active ingredient, company, barcode and description take any text and
// are not in the list.
bool EditMedicinePage::_validate()
{
    // The stored texts are checked as well as the typed ones: a save writes what the form shows.
    return MedicineFormField::checkAll({{_nameField, QStringLiteral("الحقل مطلوب")},
                                        {_arabicField, QStringLiteral("الحقل مطلوب")},
                                        {_priceField, QStringLiteral("مطلوب"), MedicineFormField::notAPriceText()},
                                        {_oldPriceField, QString(), MedicineFormField::notAnOldPriceText()},
                                        {_unitsField, QString(), MedicineFormField::notAUnitCountText()}});
}

// Needs a loaded record, since it dereferences _record, and input that passed _validate();
// _updateMedicine() sees to both.
MedicineModel EditMedicinePage::_recordToWrite(qint64 nowSeconds) const
{
    // Start from the record as read, so every field the form does not show is written back as it was.
    MedicineModel r = *_record;
    r.name = _nameController->text().trimmed();
    r.arabic = _arabicController->text().trimmed();
    // Checked before: the numbers as the rest of the program reads them.
    r.price = _priceField->numberText().value_or(QString());
    // The old price is what its own field says; a new price does not move the previous one here.
    // With 10 and 8 on screen, changing the price to 12 writes 12 and 8.
    r.oldprice = _oldPriceField->numberText().value_or(QString());
    r.active = _activeController->text().trimmed();
    r.company = _companyController->text().trimmed();
    r.barcode = _barcodeController->text().trimmed();
    r.description = _descriptionController->toPlainText().trimmed();
    // Left empty: one unit a pack.
    r.units = numtext::parseInteger(_unitsField->numberText().value_or(QString())).value_or(1);
    // Replaces the stored stamp with the time of this save, in seconds since the epoch as decimal
    // text.
    r.Date_updated = QString::number(nowSeconds);
    return r;
}

void EditMedicinePage::_updateMedicine()
{
    // The order matters: _validate() uses fields that exist only once a record was read, so the
    // record is tested before it. _loading turns away a second save while the first still runs.
    if (_loading || !_record || !_validate())
        return;
    // The write goes to the record's source table; it must be the table the form was opened for,
    // or the row with the same id in the other table would be overwritten.
    if (_record->table() != _table) {
        NotificationBar::show(this, QStringLiteral("حدث خطأ أثناء تحديث البيانات"), {QColor(), true, 4000});
        return;
    }
    // The same flag as for reading: _render() now covers the form with the loading pane, so the
    // input cannot be edited during the write. The editors stay alive underneath and keep their
    // text.
    _loading = true;
    _render();

    const MedicineModel record = _recordToWrite(QDateTime::currentSecsSinceEpoch());
    vantel::onReady(DatabaseHelper::instance().updateMedicine(record), this, [this](const DbResult<qint64>& result) {
        // Reset before the returns below, so each outcome brings the form back with what was
        // typed.
        _loading = false;
        _render();
        // When another page is on top by now, pop() would close that one, so the result is dropped
        // without a message.
        if (!_isShown())
            return;
        if (!result.ok()) {
            // A database failure: the form is back with the input, ready for another try.
            NotificationBar::show(this, QStringLiteral("حدث خطأ أثناء تحديث البيانات: ") + result.sentence(),
                                  {QColor(), true, 4000});
            return;
        }
        // No error, yet nothing reported as written: a value of 0 is told as a failure and the
        // form stays open for another try.
        if (result.value < 1) {
            NotificationBar::show(this, QStringLiteral("حدث خطأ أثناء تحديث البيانات"), {QColor(), true, 4000});
            return;
        }
        NotificationBar::show(this, QStringLiteral("تم تحديث بيانات الصنف بنجاح"), {QColor(), true, 4000});
        // The true passed here reaches the callback that open() gave to push(), which then runs
        // `saved`.
        if (PageStack* stack = PageStack::of(this))
            stack->pop(true);
    });
}

// Sets title and pane from the current state, so it may run any number of times; it has to follow
// each change to _loading, _loadError or _record.
void EditMedicinePage::_render()
{
    // There is no bar before the page is pushed, so the constructor's call skips this. The error
    // and not-found panes carry the form's title too.
    if (TitleBar* bar = PageStack::titleBarOf(this))
        bar->setTitle(_loading ? loadingTitle() : formTitle());

    // Loading is tested first because it overrides whatever an earlier read left behind. The error
    // comes before the missing record because after a failed first read _record is empty as well,
    // and the reason would otherwise be hidden behind the not-found text.
    if (_loading)
        _states->setCurrentWidget(_loadingPane);
    else if (!_loadError.isEmpty()) {
        _errorLabel->setText(QStringLiteral("حدث خطأ أثناء تحميل بيانات الصنف") + QLatin1Char('\n') + _loadError);
        _states->setCurrentWidget(_errorPane);
    } else if (!_record)
        _states->setCurrentWidget(_notFoundLabel);
    else
        _states->setCurrentWidget(_formPane);
}

// Tells the save's callback whether it may still show messages and pop. In a stack, being the top
// page is enough, even while the stack itself is hidden; without one, visibility decides.
bool EditMedicinePage::_isShown() const
{
    // Popped pages linger until deleted; only the top page of its stack is on screen.
    if (const PageStack* stack = PageStack::of(this))
        return stack->topPage() == this;
    return isVisible();
}

} // namespace vantel
