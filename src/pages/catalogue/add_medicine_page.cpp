/*
 * Lays out the form for a new medicine, checks the input, turns it into a record and hands that to
 * the database. A save runs from _saveMedicine() through _validate() and buildRecord() to the
 * insert, whose result arrives later in a callback. In between, _saving blocks a second save and
 * makes _render() show the busy bar in place of the button. A successful insert closes the page
 * with the result true; a failed one leaves the input in place.
 */
#include "pages/catalogue/add_medicine_page.h"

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
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

namespace {
// The card keeps this width and is centred in a wider window. Its side margins of 28 leave 544,
// and the price row, less its spacing of 16, gives each of its two fields 264 (a card border not
// counted).
constexpr int kFormWidth = 600;

} // namespace

AddMedicinePage::AddMedicinePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("addMedicinePage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, theme::contentBg);
    setPalette(p);

    using Kind = MedicineFormField::Kind;
    QFrame* card = ui::panel(QStringLiteral("formCard"), nullptr, "form");
    card->setFixedWidth(kFormWidth);

    _name = new MedicineFormField(QStringLiteral("name"), QStringLiteral("اسم الدواء التجاري (English) *"), Kind::Text,
                                  card);
    _arabic =
        new MedicineFormField(QStringLiteral("arabic"), QStringLiteral("الاسم باللغة العربية *"), Kind::Text, card);
    _price =
        new MedicineFormField(QStringLiteral("price"), QStringLiteral("السعر الحالي (L.E) *"), Kind::Decimal, card);
    _units =
        new MedicineFormField(QStringLiteral("units"), QStringLiteral("عدد الوحدات داخل العلبة"), Kind::Count, card);
    // Starts with the count that buildRecord() also falls back to when the field is emptied.
    _units->setText(QStringLiteral("1"));
    _active = new MedicineFormField(QStringLiteral("active"), QStringLiteral("المادة الفعالة (Active Ingredient)"),
                                    Kind::Text, card);
    _company = new MedicineFormField(QStringLiteral("company"), QStringLiteral("الشركة المصنعة"), Kind::Text, card);
    _barcode =
        new MedicineFormField(QStringLiteral("barcode"), QStringLiteral("الباركود الدولي (Barcode)"), Kind::Text, card);
    _description = new MedicineFormField(QStringLiteral("description"), QStringLiteral("ملاحظات أو استعمالات الدواء"),
                                         Kind::MultiLine, card);

    _saveButton =
        new QPushButton(icons::icon(QStringLiteral("save"), Qt::white, 22), QStringLiteral("حفظ الصنف الجديد"), card);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setCursor(Qt::PointingHandCursor);
    _saveButton->setMinimumHeight(50);
    _saveButton->setFont(theme::font(12, true));
    ui::setButtonLook(_saveButton, "primary");

    _savingIndicator = ui::busyBar(QStringLiteral("savingIndicator"), QStringLiteral("جاري الحفظ"), card);
    _savingIndicator->setFixedHeight(6);

    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(16);
    // Equal stretch shares the row evenly; top alignment keeps the two fields level when one is
    // taller than the other.
    priceRow->addWidget(_price, 1, Qt::AlignTop);
    priceRow->addWidget(_units, 1, Qt::AlignTop);

    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(28, 28, 28, 28);
    form->setSpacing(14);
    form->addWidget(_name);
    form->addWidget(_arabic);
    form->addLayout(priceRow);
    form->addWidget(_active);
    form->addWidget(_company);
    form->addWidget(_barcode);
    form->addWidget(_description);
    form->addSpacing(8);
    form->addWidget(_saveButton);
    form->addWidget(_savingIndicator);

    auto* centre = new QWidget;
    centre->setObjectName(QStringLiteral("formArea"));
    auto* centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(16, 24, 16, 24);
    centreLayout->addWidget(card, 0, Qt::AlignHCenter | Qt::AlignTop);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("slimScrollBars", true);
    // The scroll area, its viewport and the form area are all see-through, so the background
    // colour set on the page shows around the card.
    ui::setTransparent(scroll);
    ui::setTransparent(centre);
    scroll->setWidgetResizable(true);
    scroll->setWidget(centre);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the widget's background filling on.
    centre->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll);

    connect(_saveButton, &QPushButton::clicked, this, &AddMedicinePage::_saveMedicine);
    // The form keys get the save as a callback of their own, so a save can start without a click
    // on the button; the _saving test in _saveMedicine() covers that way in too.
    MedicineFormField::setUpFormKeys(this, _saveButton, [this] { _saveMedicine(); });
    // Sets the first state: the button visible, the busy bar hidden.
    _render();
}

// Has to pass before buildRecord() runs, because that turns a price it cannot read into an empty
// text instead of reporting it.
bool AddMedicinePage::_validate()
{
    return MedicineFormField::checkAll({{_name, QStringLiteral("يرجى إدخال الاسم الإنجليزي")},
                                        {_arabic, QStringLiteral("يرجى إدخال الاسم العربي")},
                                        {_price, QStringLiteral("مطلوب"), MedicineFormField::notAPriceText()},
                                        {_units, QString(), MedicineFormField::notAUnitCountText()}});
}

// Reads the fields and changes nothing; the time is passed in, so the same input and time give the
// same record.
MedicineModel AddMedicinePage::buildRecord(qint64 nowSeconds) const
{
    MedicineModel r;
    r.original_id = 0;
    r.name = _name->text().trimmed();
    r.arabic = _arabic->text().trimmed();
    // Checked before: the number as the rest of the program reads it.
    r.price = _price->numberText().value_or(QString());
    // A new medicine has no earlier price, so both start equal: a price of 25 is stored as 25 in
    // each.
    r.oldprice = r.price;
    r.active = _active->text().trimmed();
    r.company = _company->text().trimmed();
    r.barcode = _barcode->text().trimmed();
    r.description = _description->text().trimmed();
    // Left empty: one unit a pack.
    r.units = numtext::parseInteger(_units->numberText().value_or(QString())).value_or(1);
    r.sold_times = 0;
    r.Date_updated = QString::number(nowSeconds);
    return r;
}

void AddMedicinePage::_saveMedicine()
{
    // _saving is tested first, so a repeated trigger during a write neither checks the form again
    // nor inserts a second row.
    if (_saving || !_validate())
        return;
    _saving = true;
    _render();

    // Taken before the write starts; what is typed while it runs does not reach this record.
    const MedicineModel record = buildRecord(QDateTime::currentSecsSinceEpoch());
    vantel::onReady(
        DatabaseHelper::instance().insertCustomMedicine(record), this, [this](const DbResult<qint64>& result) {
            // Cleared before any of the returns below, so the button comes back whatever the
            // result.
            _saving = false;
            _render();
            // If the user has left meanwhile, pop() would close whichever page is on top now, so
            // the result is dropped without a message.
            if (!_isShown())
                return;
            if (!result.ok()) {
                // A database failure: keep the input and the save button so the user can try again.
                NotificationBar::show(this, QStringLiteral("حدث خطأ أثناء حفظ الصنف: ") + result.sentence(),
                                      {QColor(), true, 4000});
                return;
            }
            // A call without an error can still report a value below 1, which counts as not saved;
            // the page stays open as after an error.
            if (result.value < 1) {
                NotificationBar::show(this, QStringLiteral("حدث خطأ أثناء حفظ الصنف"), {QColor(), true, 4000});
                return;
            }
            NotificationBar::show(this, QStringLiteral("تم حفظ الصنف الجديد بنجاح في الجدول الخاص بك"),
                                  {QColor(), true, 4000});
            if (PageStack* stack = PageStack::of(this))
                stack->pop(true);
        });
}

// Depends on _saving alone, so it has to be called after each change to that flag.
void AddMedicinePage::_render()
{
    _saveButton->setVisible(!_saving);
    _savingIndicator->setVisible(_saving);
}

// A top page counts as shown even while its whole stack is hidden, so a save that ends then still
// closes it. Outside a stack, visibility decides.
bool AddMedicinePage::_isShown() const
{
    // Popped pages linger until deleted; only the top page of its stack is on screen.
    if (const PageStack* stack = PageStack::of(this))
        return stack->topPage() == this;
    return isVisible();
}

} // namespace vantel
