// The loaded state of MedicationPage: the main card and the details painted as sheets (a label per
// text took most of the opening), and the alternatives (alternatives/alternatives_view.h).
#include "pages/search/medication_page.h"

#include "pages/search/alternatives/alternatives_view.h"
#include "pages/search/medicine_card_sheet.h"
#include "pages/search/medicine_specs_sheet.h"

#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

namespace {

constexpr int regionWidth = 950;

// Sizes below are logical pixels.
QFont pxFont(int pixels, bool bold = false)
{
    QFont f = theme::font(10, bold);
    f.setPixelSize(pixels);
    return f;
}

// A fixed caption: not selectable, which spares it a text document of its own for sizing.
QLabel* makeCaption(const QString& objectName, const QString& text, const QFont& font, const QColor& color,
                    QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setWordWrap(true);
    return label;
}

// A small rounded chip: coloured text on a pale background; `chip` names its look in the style sheet.
QLabel* makeBadge(const QString& objectName, const QString& text, const char* chip, QWidget* parent, int pixels = 12)
{
    auto* badge = new QLabel(text, parent);
    badge->setObjectName(objectName);
    badge->setFont(pxFont(pixels, true));
    badge->setProperty("chip", QString::fromLatin1(chip));
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

QFrame* makeCard(const QString& objectName, QWidget* parent) { return ui::panel(objectName, parent, "section"); }

QFrame* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("sectionDivider"));
    line->setFixedHeight(1);
    return line;
}

QScrollArea* makeScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::setTransparent(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

void MedicationPage::_showLoaded()
{
    _clearBody();
    auto* outer = new QWidget(this);
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(16, 16, 16, 16);
    centre->addStretch(1);

    auto* region = new QWidget(outer);
    region->setObjectName(QStringLiteral("detailsRegion"));
    region->setMaximumWidth(regionWidth);
    region->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* columns = new QHBoxLayout(region);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);

    // Reading order: the details first (at the right), the alternatives beside them. Every part is
    // made inside the window: a widget moved in from outside makes Qt walk the whole window's
    // focus chain.
    auto* details = new QWidget(region);
    details->setObjectName(QStringLiteral("detailsColumn"));
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 0, 4, 0);
    detailsColumn->setSpacing(16);
    detailsColumn->addWidget(_buildMainInfoCard());
    detailsColumn->addWidget(_buildDetailedSpecsSection());
    detailsColumn->addWidget(_buildPriceHistorySection());
    detailsColumn->addStretch(1);
    columns->addWidget(makeScroll(details, region), 5);
    columns->addWidget(_buildAlternativesPanel(), 4);

    centre->addWidget(region, regionWidth);
    centre->addStretch(1);
    _body->addWidget(outer, 1);
    _loadPicture();
    _applyShortcuts();
}

QWidget* MedicationPage::_buildMainInfoCard()
{
    auto* card = new MedicineCardSheet(*_details.record, isCustom(), this);
    _picture = card->pictureBox();
    return card;
}

QWidget* MedicationPage::_buildDetailedSpecsSection() { return new MedicineSpecsSheet(*_details.record, this); }

QWidget* MedicationPage::_buildAlternativesPanel()
{
    QFrame* panel = makeCard(QStringLiteral("alternativesPanel"), this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(icons::label(QStringLiteral("compare_arrows"), theme::teal, 22, panel));
    QLabel* title = makeCaption(QStringLiteral("alternativesTitle"), QStringLiteral("بدائل ومثائل دوائية متطابقة"),
                                pxFont(15, true), theme::darkBlue, panel);
    header->addWidget(title, 1);
    // All of them, however many the list has loaded yet.
    _alternativesCount =
        makeBadge(QStringLiteral("alternativesCount"), QString::number(_details.alternativesTotal), "count", panel, 12);
    header->addWidget(_alternativesCount);
    column->addLayout(header);
    column->addWidget(makeDivider(panel));
    column->addWidget(_buildAlternativesSection(), 1);
    return panel;
}

QWidget* MedicationPage::_buildAlternativesSection()
{
    if (!_details.alternativesFailure.isEmpty()) {
        QLabel* failed = makeCaption(QStringLiteral("alternativesFailure"), _details.alternativesFailure, pxFont(13),
                                     theme::red, this);
        failed->setAlignment(Qt::AlignCenter);
        return failed;
    }
    if (_details.alternatives.isEmpty()) {
        QLabel* none = makeCaption(QStringLiteral("noAlternativesLabel"),
                                   QStringLiteral("لا توجد أصناف بديلة مسجلة بنفس التركيبة حالياً."), pxFont(13),
                                   theme::grey, this);
        none->setAlignment(Qt::AlignCenter);
        return none;
    }
    _alternatives = new AlternativesView(_details, this);
    _alternatives->setAddable(bool(_addToInvoice));
    connect(_alternatives, &AlternativesView::totalChanged, this, [this](qint64 total) {
        _details.alternativesTotal = total;
        if (_alternativesCount)
            _alternativesCount->setText(QString::number(total));
    });
    // Each alternative opens its own details over this page; back comes here again.
    connect(_alternatives, &AlternativesView::openRequested, this, [this](const MedicineModel& alternative) {
        MedicationPage::open(this, alternative.id.value_or(0), alternative.tableOriginalId());
    });
    connect(_alternatives, &AlternativesView::addRequested, this, [this](const MedicineModel& alternative) {
        if (_addToInvoice)
            _addToInvoice(alternative);
    });
    return _alternatives;
}

} // namespace vantel
