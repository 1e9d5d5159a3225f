/*
 * Shows a single medicine as a page that goes through one load: the constructor puts up a spinner
 * and asks the database, and the answer replaces the body with a message or with the full details.
 * _state and _details carry the result from the answer to the title bar, the accessors and the
 * section builders. _clearBody runs before any new content goes in, so the pointers to the picture
 * and the alternatives do not outlive the widgets they name. The invoice callback may be set
 * before or after the answer arrives.
 */
#include "pages/search/medication_page.h"

#include "pages/search/alternatives/alternatives_model.h"
#include "pages/search/alternatives/alternatives_view.h"
#include "services/price_service.h"
#include "ui/input/shortcut_help.h"
#include "ui/parts/page_stack.h"
#include "ui/parts/spinner.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/views/picture_box.h"
#include "util/async.h"
#include "util/debug_log.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantel {

MedicationPage::MedicationPage(qint64 medicineId, qint64 originalId, QWidget* parent)
    : QWidget(parent)
    , _medicineId(medicineId)
    , _originalId(originalId)
{
    setObjectName(QStringLiteral("medicationPage"));
    // Qt fills the background with the palette's Window role, so this flag and the colour set
    // below work as a pair.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::contentBg);
    setPalette(pal);

    _body = new QVBoxLayout(this);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    // The spinner goes up before the request is made, because the answer handler replaces whatever
    // the body holds.
    _showLoading();
    _loadMedicineDetails();
}

MedicationPage* MedicationPage::open(QWidget* from, qint64 medicineId, qint64 originalId)
{
    PageStack* stack = PageStack::of(from);
    if (!stack)
        return nullptr;
    // Built without a parent and then pushed. The title bar is applied again after the push, since
    // the page was in no stack while its constructor ran.
    auto* page = new MedicationPage(medicineId, originalId);
    stack->push(page, QString(), theme::green, Qt::white);
    page->_applyTitleBar();
    return page;
}

// Works on either side of loading: with the list already built its add action is switched here,
// otherwise _buildAlternativesSection reads the stored callback later. An empty function switches
// the action off again.
void MedicationPage::setAddToInvoice(AddToInvoice add)
{
    _addToInvoice = std::move(add);
    if (_alternatives)
        _alternatives->setAddable(bool(_addToInvoice));
    _applyShortcuts();
}

// The view's model takes over from _details once the list exists, as it grows while further pages
// load. The result is a reference into one of the two, so do not keep it beyond the page.
const QList<MedicineModel>& MedicationPage::alternatives() const
{
    return _alternatives ? _alternatives->model()->records() : _details.alternatives;
}

// Called from both _showLoaded and setAddToInvoice, so the listed keys come out right whichever
// happens last. Without an alternatives list there is nothing to register.
void MedicationPage::_applyShortcuts()
{
    if (!_alternatives)
        return;
    QList<shortcuthelp::Entry> entries{{QStringLiteral("Enter"), QStringLiteral("تفاصيل البديل المحدد")}};
    if (_addToInvoice)
        entries.append({QStringLiteral("Ctrl+Enter"), QStringLiteral("إضافة البديل المحدد إلى الفاتورة")});
    shortcuthelp::setPageShortcuts(this, entries);
}

void MedicationPage::_loadMedicineDetails()
{
    const qint64 id = _medicineId;
    const qint64 originalId = _originalId;
    auto future = DatabaseHelper::instance().getMedicineDetails(id, originalId);
    // The watcher belongs to this page: once the page is closed the answer goes nowhere.
    vantel::onReady(future, this, [this](const DbResult<Details>& result) {
        if (!result.ok()) {
            debuglog::write(QStringLiteral("Error loading medicine details: ") + result.sentence());
            _state = State::Failed;
            _showMessage(QStringLiteral("errorLabel"),
                         QStringLiteral("تعذّر قراءة بيانات هذا الصنف من قاعدة البيانات. ارجع وحاول مرة أخرى."));
        } else if (!result.value.record) {
            _state = State::NotFound;
            _showMessage(QStringLiteral("notFoundLabel"),
                         QStringLiteral("عذراً، لم يتم العثور على بيانات هذا الصنف في قاعدة البيانات."));
        } else {
            // _details has to be stored before _showLoaded, because the builders dereference
            // _details.record without testing it.
            _details = result.value;
            _state = State::Loaded;
            _showLoaded();
        }
        // Runs after _state has its final value, which decides whether the bar is visible, and
        // before loaded(), so listeners find the page complete.
        _applyTitleBar();
        emit loaded();
    });
}

void MedicationPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _applyTitleBar();
}

// Derives visibility, colours and title from _state alone, so it can be called at any time and
// repeatedly. After a failed or empty read the bar is visible with a blank title; a loaded record
// without a name gets a general caption.
void MedicationPage::_applyTitleBar()
{
    TitleBar* bar = PageStack::titleBarOf(this);
    if (!bar)
        return;
    // While loading only the progress indicator shows; afterwards the bar and its back arrow.
    bar->setVisible(_state != State::Loading);
    bar->setColors(theme::green, Qt::white);
    if (_state == State::Loaded)
        bar->setTitle(_details.record->name.value_or(QStringLiteral("تفاصيل الصنف الدوائي")));
    else
        bar->setTitle(QString());
}

// takeAt hands over the layout item, which is deleted here, while its widget is hidden at once and
// deleted later from the event loop. The body holds plain widgets, and each takes its children
// with it.
void MedicationPage::_clearBody()
{
    while (QLayoutItem* item = _body->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These pointed into the widgets just discarded. Null tells the accessors and _applyShortcuts
    // that nothing is shown, until the builders set them again.
    _picture = nullptr;
    _alternatives = nullptr;
    _alternativesCount = nullptr;
}

void MedicationPage::_showLoading()
{
    _clearBody();
    auto* busy = new Spinner(this, 48);
    busy->setColor(theme::green);
    busy->setObjectName(QStringLiteral("loadingIndicator"));
    _body->addWidget(busy, 1, Qt::AlignCenter);
}

void MedicationPage::_showMessage(const QString& objectName, const QString& text)
{
    _clearBody();
    auto* label = new QLabel(text, this);
    label->setObjectName(objectName);
    label->setFont(theme::font(13, true));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(24, 24, 24, 24);
    _body->addWidget(label, 1);
}

// Needs both the record and _picture, so _showLoaded calls it after _buildMainInfoCard has run.
void MedicationPage::_loadPicture()
{
    const QString img = _details.record->img.value_or(QString());
    if (img.isEmpty()) {
        _picture->showIcon(QStringLiteral("local_pharmacy"), theme::green, 80);
        return;
    }
    _picture->showLoading();
    // The answers go to the box; they are dropped with the page when the page is closed.
    PictureBox* box = _picture;
    // The box is the context as well as the captured pointer, so the handler touches nothing else
    // of the page.
    priceservice::fetchPicture(img, box, [box](const ServiceAnswer& answer) {
        const auto unavailable = [box] { box->showIcon(QStringLiteral("image_not_supported"), theme::grey, 60); };
        // An answer that succeeded but has no bytes is treated like a failed one. The same
        // fallback is handed to showEncodedPicture below.
        if (!answer.ok() || answer.body.isEmpty()) {
            unavailable();
            return;
        }
        // Up to 16 MB: decoded and scaled off the UI thread.
        box->showEncodedPicture(answer.body, unavailable);
    });
}

} // namespace vantel
