/*
 * Turns the role texts of a model row into positioned lines and uses that one layout for sizing,
 * painting and hit testing, so a click lands on what was drawn. layout() measures the right column
 * first and gives the left column the width that remains. _laidOut() keeps the result per row,
 * placed in a card at (0, 0), and callers shift it to where the item is. sizeHint() and _card()
 * must derive the same width, or paint() would lay the texts out again at another width and they
 * could outgrow the height the view reserved. Left-button releases end as openClicked or
 * addClicked, which leave the action to the listener.
 */
#include "pages/search/alternatives/alternative_card_delegate.h"

#include "ui/input/shortcut_help.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace vantel {

namespace {

// Logical pixels, as the cards were laid out with widgets.
constexpr int kMarginX = 12;
constexpr int kMarginY = 10;
constexpr int kColumnGap = 10;
constexpr int kLineGap = 2;
constexpr qreal kRadius = 12;
constexpr int kCardGap = 8;  // below each card
constexpr int kRightGap = 4; // between the cards and the panel's right edge
constexpr int kButtonPadX = 12;
constexpr int kButtonPadY = 5;
constexpr int kButtonGap = 6; // above the button
constexpr qreal kButtonRadius = 8;

// The 10 passed to the theme has no effect on the size, because setPixelSize() replaces it; only
// the family and weight come from there.
QFont pxFont(int pixels, bool bold, bool struck = false)
{
    QFont f = theme::font(10, bold);
    f.setPixelSize(pixels);
    f.setStrikeOut(struck);
    return f;
}

// How one role's text is drawn. The lists below fix the order of the lines in a column, and
// layout() skips a look whose text is empty.
struct Look
{
    AlternativeCardDelegate::Role role;
    QFont font;
    QColor colour;
};

// The left column from the top, then the right column from the top.
const QList<Look>& leftLooks()
{
    using D = AlternativeCardDelegate;
    // Built at the first call rather than at program start, because a QFont needs the application
    // object to exist.
    static const QList<Look> looks{
        {D::NameRole, pxFont(14, true), theme::darkBlue},
        {D::ArabicRole, pxFont(12, true), theme::grey},
        {D::CompanyRole, pxFont(12, false), theme::darkGreen},
        {D::UnitPriceRole, pxFont(12, true), theme::red},
    };
    return looks;
}

const QList<Look>& rightLooks()
{
    using D = AlternativeCardDelegate;
    static const QList<Look> looks{
        {D::PriceRole, pxFont(15, true), theme::red},
        {D::OldPriceRole, pxFont(12, false, true), theme::grey},
        {D::DifferenceRole, pxFont(12, true), theme::inkMuted}, // coloured by its kind
        {D::AddRole, pxFont(12, true), theme::onAccent},
    };
    return looks;
}

QColor differenceColour(const QModelIndex& index)
{
    using D = AlternativeCardDelegate;
    // The kind travels through the model as an int. A missing value reads as 0, which is Unknown,
    // and takes the muted colour along with Same.
    switch (D::Difference(index.data(D::DifferenceKindRole).toInt())) {
    case D::Difference::Cheaper:
        return theme::darkGreen;
    case D::Difference::Dearer:
        return theme::red;
    default:
        return theme::inkMuted;
    }
}

// The width the view gives its items: the viewport less the spacing around each item.
int itemWidth(const QStyleOptionViewItem& option)
{
    // Without a list view to measure, the item's own rectangle gives the width.
    const auto* view = qobject_cast<const QListView*>(option.widget);
    if (!view)
        return option.rect.width();
    // With a viewport of 380 and a spacing of 2 this gives 380 - 4 - 4 = 372. It follows the
    // viewport, not option.rect, so sizeHint() and paint() reach the same number whatever
    // rectangle the view passes.
    return view->viewport()->width() - 2 * view->spacing() - kRightGap;
}

// Stands in for the option the view would pass when a caller asks for a rectangle outside
// painting. Only rect and widget are filled in, which is all that _card() and _addRect() read.
QStyleOptionViewItem optionFor(const QAbstractItemView* view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.rect = view->visualRect(index);
    option.widget = view;
    return option;
}

QString addToolTip() { return shortcuthelp::withKeys(QStringLiteral("أضف للفاتورة"), QStringLiteral("Ctrl+Enter")); }

} // namespace

// Places the lines from the top down and never looks at the card's bottom edge, so a caller that
// wants the height can pass a very tall card and take the lowest line. For a card 360 wide at x 0,
// the inner width is 336; with a right column of 100 the left one gets 336 - 100 - 10 = 226 and
// spans x 12 to 237, and the right one starts at 248.
QList<AlternativeCardDelegate::Line> AlternativeCardDelegate::layout(const QModelIndex& index, const QRect& card)
{
    const QRect inner = card.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    QList<Line> lines;

    // The right column is as wide as its widest text (the button with its padding) and never wraps.
    int rightWidth = 0;
    // A first pass over the texts, since every rectangle of the right column needs the final width
    // before it can be placed.
    for (const Look& look : rightLooks()) {
        const QString text = index.data(look.role).toString();
        if (!text.isEmpty()) {
            const int pad = look.role == AddRole ? 2 * kButtonPadX : 0;
            rightWidth = std::max(rightWidth, QFontMetrics(look.font).horizontalAdvance(text) + pad);
        }
    }
    int y = inner.top();
    for (const Look& look : rightLooks()) {
        const QString text = index.data(look.role).toString();
        if (text.isEmpty())
            continue;
        const int height = QFontMetrics(look.font).height();
        // QRect::right() is left + width - 1, hence the + 1 that keeps the column flush with the
        // inner edge.
        const QRect rect(inner.right() + 1 - rightWidth, y, rightWidth, height);
        if (look.role == AddRole) {
            // The button is taller than its text. With a text height of 16 it starts 6 below y, is
            // 16 + 10 = 26 high, and the next line would start at y + 34.
            const QRect button(rect.left(), y + kButtonGap, rightWidth, height + 2 * kButtonPadY);
            lines.append({look.role, text, look.font, look.colour, button, Qt::RightToLeft, int(Qt::AlignCenter)});
            y = button.bottom() + 1 + kLineGap;
            continue;
        }
        // The difference is an Arabic sentence and is shaped right to left. AlignAbsolute keeps
        // AlignRight meaning the right edge, which Qt would otherwise mirror for that direction.
        const bool arabic = look.role == DifferenceRole;
        lines.append({look.role, text, look.font, look.role == DifferenceRole ? differenceColour(index) : look.colour,
                      rect, arabic ? Qt::RightToLeft : Qt::LeftToRight,
                      int(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter)});
        y += height + kLineGap;
    }

    // At least 1, so that a card narrower than its right column still gives the wrapping below a
    // positive width. With no text on the right, no gap is taken off either.
    const int leftWidth = std::max(1, inner.width() - (rightWidth > 0 ? rightWidth + kColumnGap : 0));
    y = inner.top();
    for (const Look& look : leftLooks()) {
        const QString text = index.data(look.role).toString();
        if (text.isEmpty())
            continue;
        // The Arabic name reads right to left, kept at the card's left edge like the others.
        const Qt::LayoutDirection direction = look.role == ArabicRole ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = int(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextWordWrap);
        // The height after wrapping at leftWidth. The flags are the same ones paint() hands to
        // drawText(), so the text breaks there as it was measured here.
        const int height = QFontMetrics(look.font).boundingRect(QRect(0, 0, leftWidth, 100000), flags, text).height();
        lines.append(
            {look.role, text, look.font, look.colour, QRect(inner.left(), y, leftWidth, height), direction, flags});
        y += height + kLineGap;
    }
    return lines;
}

// The reference points into the hash, so it must be used before another row is laid out or
// forgetLayouts() runs. The key is the row number alone, which is why the layouts have to be
// forgotten when a row's texts change.
const AlternativeCardDelegate::Laid& AlternativeCardDelegate::_laidOut(const QModelIndex& index, int width) const
{
    // A row not seen before gets an entry of width -1, which matches no real width and so is laid
    // out at once.
    Laid& laid = _laid[index.row()];
    if (laid.width != width) {
        laid.width = width;
        laid.lines = layout(index, QRect(0, 0, width, 100000));
        int bottom = 0;
        for (const Line& line : std::as_const(laid.lines))
            bottom = std::max(bottom, line.rect.bottom() + 1);
        // The top margin is already inside bottom, because the lines start below it. A last line
        // ending at 90 gives a card height of 100, and sizeHint() then asks for 108 with the gap.
        laid.height = bottom + kMarginY;
    }
    return laid;
}

QRect AlternativeCardDelegate::_card(const QStyleOptionViewItem& option) const
{
    // Takes off the gap that sizeHint() added, so an item 108 high holds a card of 100. The
    // minimum of 120 must stay equal to the one in sizeHint().
    return {option.rect.topLeft(), QSize(std::max(120, itemWidth(option)), option.rect.height() - kCardGap)};
}

// Moves the button's line from the card at (0, 0) to the item's place. A card without the caption
// has no such line, and the empty rectangle returned contains no point, so a click there counts as
// one on the card.
QRect AlternativeCardDelegate::_addRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect card = _card(option);
    for (const Line& line : _laidOut(index, card.width()).lines) {
        if (line.role == AddRole)
            return line.rect.translated(card.topLeft());
    }
    return {};
}

QRect AlternativeCardDelegate::cardRect(const QAbstractItemView* view, const QModelIndex& index) const
{
    // visualRect() is in viewport coordinates, and so is the result.
    return index.isValid() ? _card(optionFor(view, index)) : QRect();
}

QRect AlternativeCardDelegate::addButtonRect(const QAbstractItemView* view, const QModelIndex& index) const
{
    return index.isValid() ? _addRect(optionFor(view, index), index) : QRect();
}

QSize AlternativeCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Uses the width that _card() will use, so the layout made for the size is found again when
    // painting.
    const int width = std::max(120, itemWidth(option));
    return {width, _laidOut(index, width).height + kCardGap};
}

void AlternativeCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // The view paints its items with one painter, so the font, pen and direction set here must not
    // leak into the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // As wide as sizeHint() laid it out, so the lines laid out there are the ones painted.
    const QRect card = _card(option);
    // Moved in by half a pixel so that the 1 pixel outline falls on whole pixels inside the card.
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    // The card under the mouse darkens; the one the keys are on has a teal outline.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_Active);
    painter->setPen(focused ? QPen(theme::teal, 2) : QPen(theme::sectionOutline, 1));
    painter->setBrush(option.state.testFlag(QStyle::State_MouseOver) ? theme::mutedHover : theme::sectionBg);
    painter->drawPath(outline);
    for (const Line& line : _laidOut(index, card.width()).lines) {
        // The stored lines belong to a card at (0, 0) and are moved here to the item's place, so
        // scrolling needs no new layout.
        const QRect rect = line.rect.translated(card.topLeft());
        if (line.role == AddRole) {
            QPainterPath button;
            button.addRoundedRect(QRectF(rect), kButtonRadius, kButtonRadius);
            painter->fillPath(button, theme::teal);
        }
        painter->setFont(line.font);
        painter->setPen(line.colour);
        painter->setLayoutDirection(line.direction);
        painter->drawText(rect, line.flags, line.text);
    }
    painter->restore();
}

bool AlternativeCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                          const QModelIndex& index)
{
    // The view hands a release to the delegate only when it ends a press on the same card.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The item also covers the gap below the card; a release there is left to the base class
        // and opens nothing.
        if (mouse->button() == Qt::LeftButton && _card(option).contains(mouse->position().toPoint())) {
            if (_addRect(option, index).contains(mouse->position().toPoint()))
                emit addClicked(index);
            else
                emit openClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool AlternativeCardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    // Other places on the card fall through to the base class and its usual tooltip handling.
    if (event->type() == QEvent::ToolTip && _addRect(option, index).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), addToolTip(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace vantel
