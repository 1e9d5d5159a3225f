// The loaded state of MedicationPage: main information card, medicine details rows, alternatives.
#include "pages/medication_page.h"

#include "pages/alternative_card_delegate.h"

#include "ui/icons.h"
#include "ui/page_parts.h"
#include "ui/picture_box.h"
#include "ui/theme.h"
#include "util/number_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Serves twice: as the widest the details region may grow, and as its stretch factor against the
// two side margins.
constexpr int regionWidth = 950;

// Sizes below are logical pixels.
QFont pxFont(int pixels, bool bold = false, bool italic = false)
{
    // The pixel size set next replaces the point size given here; only the family and the weight
    // carry over.
    QFont f = theme::font(10, bold);
    f.setPixelSize(pixels);
    f.setItalic(italic);
    return f;
}

// The medicine's own texts are selectable for copying; fixed captions are not, which also spares
// each of them a text document of its own for sizing.
QLabel* makeLabel(const QString& objectName, const QString& text, const QFont& font, const QColor& color,
                  QWidget* parent, Qt::TextInteractionFlags interaction = Qt::TextSelectableByMouse)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // Wrapping is on for every label made here, so callers that need a single line switch it off
    // again.
    label->setWordWrap(true);
    label->setTextInteractionFlags(interaction);
    return label;
}

QLabel* makeCaption(const QString& objectName, const QString& text, const QFont& font, const QColor& color,
                    QWidget* parent)
{
    return makeLabel(objectName, text, font, color, parent, Qt::NoTextInteraction);
}

// A small rounded chip: coloured text on a pale background; `chip` names its look in the style sheet.
QLabel* makeBadge(const QString& objectName, const QString& text, const char* chip, QWidget* parent, int pixels = 12)
{
    auto* badge = new QLabel(text, parent);
    badge->setObjectName(objectName);
    badge->setFont(pxFont(pixels, true));
    // Set before the badge is first shown, so the style sheet already sees it when it is applied.
    // Changing the property later would need the badge to be restyled.
    badge->setProperty("chip", QString::fromLatin1(chip));
    // Keeps the chip as wide as its text at most; a layout may not stretch it across the row.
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

// Wraps `content` in a frameless vertical scroll area. The area takes ownership of the content,
// which may therefore be created without a parent.
QScrollArea* makeScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so long texts wrap again when the window
    // changes. That is what makes it workable to have no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::setTransparent(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// The old price is shown only when it is there, not empty and not the same text as the price.
bool showsOldPrice(const MedicineModel& record)
{
    // Compares texts, not numbers: "25" beside "30" is shown, "30" beside "30" is not, but "30.0"
    // beside "30" is. When there is no current price, any old price that is not empty counts as
    // different.
    return record.oldprice && !record.oldprice->isEmpty() && *record.oldprice != record.price.value_or(QString());
}

// Only a missing value becomes a dash; a stored empty text stays empty.
QString orDash(const OptText& value) { return value ? *value : QStringLiteral("-"); }

} // namespace

// Builds the whole loaded view from _details and puts it in place of the spinner. The order
// matters at both ends: _clearBody resets _picture, _buildMainInfoCard creates the new box, and
// only then can _loadPicture fill it.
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

    // Reading order: the details first (at the right), the alternatives beside them.
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("detailsColumn"));
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 0, 4, 0);
    detailsColumn->setSpacing(16);
    detailsColumn->addWidget(_buildMainInfoCard());
    detailsColumn->addWidget(_buildDetailedSpecsSection());
    detailsColumn->addWidget(_buildPriceHistorySection());
    // Collects the spare height below the cards, so they keep their natural height at the top.
    detailsColumn->addStretch(1);
    // The columns share the width 5 to 4. At the full 950, less the gap of 16, that is about 519
    // for the details and 415 for the alternatives, as long as their minimum widths allow it.
    columns->addWidget(makeScroll(details, region), 5);
    columns->addWidget(_buildAlternativesPanel(), 4);

    // Against a stretch of 1 on each side, 950 gives the region nearly everything: of 800
    // available it gets about 798. Once it reaches its maximum width, the rest is split evenly
    // between the sides and the region stays centred.
    centre->addWidget(region, regionWidth);
    centre->addStretch(1);
    _body->addWidget(outer, 1);
    _loadPicture();
}

// Creates the picture box and keeps it in _picture, but leaves it empty; _loadPicture fills it
// after the view is complete.
QWidget* MedicationPage::_buildMainInfoCard()
{
    const MedicineModel& r = *_details.record;
    QFrame* card = makeCard(QStringLiteral("mainInfoCard"), this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    _picture = new PictureBox(220, card);
    _picture->setObjectName(QStringLiteral("pictureBox"));
    // A screen reader names the picture after the medicine it shows.
    _picture->setSubject(r.name && !r.name->isEmpty() ? *r.name : r.arabic.value_or(QString()));
    column->addWidget(_picture, 0, Qt::AlignHCenter);
    column->addWidget(makeDivider(card));

    QLabel* arabic =
        makeLabel(QStringLiteral("arabicNameLabel"), r.arabic.value_or(QStringLiteral("الاسم العربي غير متوفر")),
                  pxFont(22, true), theme::ink, card);
    // The direction is fixed for each of the two names and does not follow the page, so digits and
    // punctuation keep their place in either script.
    arabic->setLayoutDirection(Qt::RightToLeft);
    arabic->setAlignment(Qt::AlignCenter);
    column->addWidget(arabic);

    QLabel* trade =
        makeLabel(QStringLiteral("tradeNameLabel"), r.name.value_or(QStringLiteral("English Name Unavailable")),
                  pxFont(16), theme::grey, card);
    trade->setLayoutDirection(Qt::LeftToRight);
    trade->setAlignment(Qt::AlignCenter);
    column->addWidget(trade);
    column->addSpacing(6);
    // The row comes back without a parent; adding it to this layout makes the card its parent.
    column->addWidget(_buildPriceRow());
    return card;
}

// Lays out two columns: the badge, ingredient and unit price take all the free width, and the pack
// price keeps to its own width at the other end.
QWidget* MedicationPage::_buildPriceRow()
{
    const MedicineModel& r = *_details.record;
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // Start (right): badge, active ingredient, unit price.
    auto* start = new QVBoxLayout;
    start->setSpacing(6);
    // The look and the text both follow the original id the page was opened with, not a field of
    // the record.
    start->addWidget(
        isCustom()
            ? makeBadge(QStringLiteral("badgeLabel"), QStringLiteral("صنف مخصص للمحل"), "custom", rowWidget)
            : makeBadge(QStringLiteral("badgeLabel"), QStringLiteral("صنف أساسي بالدليل"), "catalogue", rowWidget),
        0, Qt::AlignLeading);
    start->addWidget(makeLabel(QStringLiteral("activeLabel"),
                               QStringLiteral("المادة الفعالة: ") + r.active.value_or(QStringLiteral("غير محددة")),
                               pxFont(14, true), theme::inkSoft, rowWidget));
    // Caption and amount apart: the amount reads left to right, so the final "." of " L.E."
    // stays after the letters instead of jumping to the far end of the line.
    const double unitPrice = numtext::unitPrice(numtext::priceValue(r.price), r.units.value_or(1));
    // A missing unit count was taken as 1 for the amount shown here.
    auto* unitLine = new QHBoxLayout;
    unitLine->setSpacing(0);
    QLabel* unitCaption =
        makeCaption(QStringLiteral("unitPriceCaption"), QStringLiteral("سعر الوحدة الواحدة المفرّدة: "),
                    pxFont(12, false, true), theme::grey, rowWidget);
    // makeLabel turned wrapping on; caption and amount must stay together on one line.
    unitCaption->setWordWrap(false);
    unitLine->addWidget(unitCaption);
    QLabel* unitValue =
        makeLabel(QStringLiteral("unitPriceLabel"), numtext::fixed(unitPrice, 2) + QStringLiteral(" L.E."),
                  pxFont(12, false, true), theme::grey, rowWidget);
    unitValue->setWordWrap(false);
    unitValue->setLayoutDirection(Qt::LeftToRight);
    unitLine->addWidget(unitValue);
    // Holds the amount right beside its caption instead of letting the two labels share the free
    // width.
    unitLine->addStretch(1);
    start->addLayout(unitLine);
    row->addLayout(start, 1);

    // End (left): the price exactly as stored, and the old price when it differs.
    auto* end = new QVBoxLayout;
    end->setSpacing(4);
    // Shows the stored text without parsing it, so "25.50" keeps its last zero, whereas the unit
    // price is computed and always formatted with two decimals.
    QLabel* price = makeBadge(QStringLiteral("priceBox"), r.price.value_or(QString()) + QStringLiteral(" LE"), "price",
                              rowWidget, 22);
    price->setLayoutDirection(Qt::LeftToRight);
    end->addWidget(price, 0, Qt::AlignCenter);
    // This check also guarantees that the old price is present, so it can be dereferenced below.
    if (showsOldPrice(r)) {
        QFont struck = pxFont(12);
        struck.setStrikeOut(true);
        QLabel* old = makeLabel(QStringLiteral("oldPriceLabel"),
                                QStringLiteral("السعر القديم: ") + *r.oldprice + QStringLiteral(" LE"), struck,
                                theme::grey, rowWidget);
        old->setWordWrap(false);
        end->addWidget(old, 0, Qt::AlignCenter);
    }
    // Keeps the prices at the top when the other column is taller.
    end->addStretch(1);
    row->addLayout(end);
    return rowWidget;
}

QWidget* MedicationPage::_buildDetailedSpecsSection()
{
    const MedicineModel& r = *_details.record;
    QFrame* card = makeCard(QStringLiteral("specsSection"), this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addWidget(makeCaption(QStringLiteral("specsHeading"), QStringLiteral(" تفاصيل الدواء "), pxFont(17, true),
                                  theme::darkBlue, card));
    column->addWidget(makeDivider(card));

    // The order of this table is the order on screen and also sets the numbers in the object
    // names: the company row is specLabel0 and the description row specLabel5. Inserting a row
    // shifts the names of those after it. A missing unit count appears as 1, the same value the
    // unit price uses.
    const struct
    {
        const char* icon;
        QString label;
        QString value;
    } rows[] = {
        {"business", QStringLiteral("الشركة المصنعة / الموزعة"), orDash(r.company)},
        {"layers", QStringLiteral("الشكل الدوائي (Dosage)"), orDash(r.dosage_form)},
        {"format_list_numbered", QStringLiteral("عدد الوحدات داخل العبوة"),
         QString::number(r.units.value_or(1)) + QStringLiteral(" شريط / وحدة")},
        {"qr_code_scanner", QStringLiteral("رقم الباركود الدولي (Barcode)"), orDash(r.barcode)},
        {"healing", QStringLiteral("الاستخدامات الدوائية الشائعة"), orDash(r.uses)},
        {"info", QStringLiteral("تفاصيل إضافية للوصفة"), orDash(r.description)},
    };
    int index = 0;
    for (const auto& row : rows)
        column->addWidget(_buildSpecRow(QString::fromLatin1(row.icon), row.label, row.value, index++));
    return card;
}

// Builds one line of icon, caption and value. `index` only makes the object names distinct. The
// widget has no parent until the caller adds it to a layout.
QWidget* MedicationPage::_buildSpecRow(const QString& icon, const QString& label, const QString& value, int index)
{
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    QLabel* glyph = icons::label(icon, theme::teal, 20, rowWidget);
    // Icon, caption and value are aligned to the top, so they start level when a long value wraps
    // over several lines.
    row->addWidget(glyph, 0, Qt::AlignTop);
    QLabel* name = makeCaption(QStringLiteral("specLabel%1").arg(index), label, pxFont(13), theme::grey, rowWidget);
    // The same width in each row lines the values up as a column.
    name->setFixedWidth(200);
    row->addWidget(name, 0, Qt::AlignTop);
    QLabel* shown = makeLabel(QStringLiteral("specValue%1").arg(index), value, pxFont(13, true), theme::ink, rowWidget);
    // Next to its label whatever the script of the value (a Latin value would otherwise sit at
    // the far end of a right-to-left row).
    shown->setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop);
    // The value takes the remaining width, which leaves long texts such as the uses room to wrap.
    row->addWidget(shown, 1);
    return rowWidget;
}

// Puts a fixed header above the alternatives; only the part below the divider scrolls.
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
    // Counts the alternatives that were read, not all that exist: the query stops at 12, and a row
    // that could not be converted is not included.
    header->addWidget(makeBadge(QStringLiteral("alternativesCount"), QString::number(_details.alternatives.size()),
                                "count", panel, 12));
    column->addLayout(header);
    column->addWidget(makeDivider(panel));
    // The stretch gives the list the rest of the panel's height.
    column->addWidget(_buildAlternativesSection(), 1);
    return panel;
}

// Returns either a centred text or the list, so the panel can add the result without knowing which
// one it got.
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
    // appendRow takes ownership of each item. The list keeps the order in which the query returned
    // the rows.
    for (const MedicineModel& alternative : _details.alternatives)
        model->appendRow(AlternativeCardDelegate::item(alternative));
    auto* list = new QListView(this);
    list->setObjectName(QStringLiteral("alternativesList"));
    list->setAccessibleName(QStringLiteral("بدائل ومثائل دوائية متطابقة"));
    // A view does not own its model; this one is a child of the page and lives as long as the page
    // does.
    list->setModel(model);
    // The view does not own its delegate either, so the list is made its parent and the two are
    // deleted together.
    list->setItemDelegate(new AlternativeCardDelegate(list));
    // Lays the cards out again when the list is resized; by default the view would keep the first
    // layout.
    list->setResizeMode(QListView::Adjust);
    // Scrolling by item would jump a whole card at a time.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Read, not operated: the keys pass it by as they passed the cards.
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    // Lets the panel's own background show behind the cards.
    ui::setTransparent(list);
    list->viewport()->setAutoFillBackground(false);
    return list;
}
