// The loaded state of MedicationPage: the main card and the details painted as sheets (a label per
// text took most of the opening), and the alternatives.
#include "pages/search/medication_page.h"

#include "pages/search/alternative_card_delegate.h"
#include "pages/search/medicine_card_sheet.h"
#include "pages/search/medicine_specs_sheet.h"

#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QStandardItemModel>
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
    header->addWidget(makeBadge(QStringLiteral("alternativesCount"), QString::number(_details.alternatives.size()),
                                "count", panel, 12));
    column->addLayout(header);
    column->addWidget(makeDivider(panel));
    column->addWidget(_buildAlternativesSection(), 1);
    return panel;
}

QWidget* MedicationPage::_buildAlternativesSection()
{
    if (_details.alternatives.isEmpty()) {
        QLabel* none = makeCaption(QStringLiteral("noAlternativesLabel"),
                                   QStringLiteral("لا توجد أصناف بديلة مسجلة بنفس التركيبة حالياً."), pxFont(13),
                                   theme::grey, this);
        none->setAlignment(Qt::AlignCenter);
        return none;
    }
    // One view painting its cards: a page of widgets per alternative took most of the opening.
    auto* model = new QStandardItemModel(this);
    for (const MedicineModel& alternative : _details.alternatives)
        model->appendRow(AlternativeCardDelegate::item(alternative));
    auto* list = new QListView(this);
    list->setObjectName(QStringLiteral("alternativesList"));
    list->setAccessibleName(QStringLiteral("بدائل ومثائل دوائية متطابقة"));
    list->setModel(model);
    list->setItemDelegate(new AlternativeCardDelegate(list));
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Read, not operated: the keys pass it by as they passed the cards.
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    ui::setTransparent(list);
    list->viewport()->setAutoFillBackground(false);
    return list;
}

} // namespace vantel
