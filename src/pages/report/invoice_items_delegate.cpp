/*
 * Paints an invoice's item lines as a small framed table inside one view cell, and handles the
 * wheel scrolling and name tooltips for it without a widget per cell. One geometry calculation,
 * made from the cell's rectangle, the direction and the items, serves painting, mouse handling and
 * the rectangle queries, so what is drawn and what reacts stay in step. Scroll positions are kept
 * per index: the wheel handler writes them, and painting limits them again to the range that fits
 * the current content. Layouts are not cached; items are read and measured afresh on each call.
 */
#include "pages/report/invoice_items_delegate.h"

#include "pages/report/receipts_report_model.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QWheelEvent>
#include <array>

namespace vantel {

namespace {

// The outer margins are taken off the cell in _geometry and added back in sizeHint, so both must
// use the same values.
constexpr int kCellMarginX = 8;
constexpr int kCellMarginY = 4;
constexpr int kPadX = 6; // inside the box
constexpr int kPadY = 4;
constexpr int kColumnGap = 6;
constexpr int kLineGap = 2;
constexpr std::array<int, 3> kShares{20, 8, 12}; // name : quantity : price

QFont headerFont() { return theme::font(9, true); }
QFont lineFont() { return theme::font(9); }
// The height a label gives its texts on one line: the tallest of them (Arabic script runs taller).
int textHeight(const QFont& font, const QStringList& texts)
{
    const QFontMetrics metrics(font);
    int height = 0;
    for (const QString& text : texts)
        height = qMax(height, metrics.boundingRect(QRect(0, 0, 4000, 4000), Qt::TextSingleLine, text).height());
    return height;
}

// Each item is a list of texts in the order name, quantity, price. An invalid index or a missing
// role gives an empty list, which leaves just the header in the box.
QList<QStringList> itemsOf(const QModelIndex& index)
{
    QList<QStringList> items;
    for (const QVariant& item : index.data(ReceiptsReportModel::ItemsRole).toList())
        items.append(item.toStringList());
    return items;
}

// The heights of the header and of each item line.
QList<int> rowHeights(const QList<QStringList>& items)
{
    // The header is always entry 0, so the list is never empty and item i has its height at i + 1.
    QList<int> heights{textHeight(headerFont(), ReceiptsReportModel::itemHeaders())};
    for (const QStringList& item : items)
        heights.append(textHeight(lineFont(), item));
    return heights;
}

int contentHeight(const QList<int>& heights)
{
    // Gaps lie only between rows, hence one fewer than the heights. A header of 16 and two lines
    // of 15 give 8 + 4 + 46 = 58. The list must have at least one entry, which rowHeights ensures.
    int height = 2 * kPadY + int(heights.size() - 1) * kLineGap;
    for (int h : heights)
        height += h;
    return height;
}

} // namespace

// The view becomes the parent and so deletes the delegate. The filter goes on the viewport because
// that is the widget receiving the wheel events.
InvoiceItemsDelegate::InvoiceItemsDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , _view(view)
{
    _view->viewport()->installEventFilter(this);
}

// Asks the style for the width of this kind of frame. Layout, size hint and painting all use this
// value, so the drawn frame fills exactly the space set aside for it.
int InvoiceItemsDelegate::_frameWidth() const
{
    QStyleOptionFrame frame;
    frame.frameShape = QFrame::StyledPanel;
    return _view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, _view);
}

InvoiceItemsDelegate::Geometry InvoiceItemsDelegate::_geometry(const QRect& cell, Qt::LayoutDirection direction,
                                                               const QList<QStringList>& items) const
{
    Geometry g;
    g.rowHeights = rowHeights(items);
    const int frame = _frameWidth();
    const QRect room = cell.adjusted(kCellMarginX, kCellMarginY, -kCellMarginX, -kCellMarginY);
    g.contentHeight = contentHeight(g.rowHeights);
    // The box is only as tall as its content, up to the room in the cell. With a cell of 124 the
    // room is 116; content of 58 and a frame of 1 make a box of 60, placed 28 below the top of the
    // room.
    const int height = qMin(room.height(), g.contentHeight + 2 * frame);
    g.box =
        QRect(room.left() + (room.width() - boxWidth) / 2, room.top() + (room.height() - height) / 2, boxWidth, height);
    g.viewport = g.box.adjusted(frame, frame, -frame, -frame);
    // Zero when everything fits, which also means no scroll bar. Content of 150 in the same cell
    // has a viewport of 114, so it can scroll by 36.
    g.maxOffset = qMax(0, g.contentHeight - g.viewport.height());
    if (g.maxOffset > 0) {
        // As a scroll area does: the bar takes its width from the trailing side of the reading direction.
        const int extent = _view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, _view);
        // The bar is placed in the full viewport before that is narrowed below; the other way
        // round it would cover text. The + 1 is there because QRect::right() is the last pixel
        // inside. In a right-to-left layout visualRect moves the bar to the left edge.
        const QRect logicalBar(g.viewport.right() - extent + 1, g.viewport.top(), extent, g.viewport.height());
        g.scrollBar = QStyle::visualRect(direction, g.viewport, logicalBar);
        const QRect logicalView(g.viewport.left(), g.viewport.top(), g.viewport.width() - extent, g.viewport.height());
        g.viewport = QStyle::visualRect(direction, g.viewport, logicalView);
    }
    return g;
}

QRect InvoiceItemsDelegate::boxRect(const QModelIndex& index) const
{
    return _geometry(_view->visualRect(index), _view->layoutDirection(), itemsOf(index)).box;
}

// Returns the stored value, or 0 for a box never scrolled. It may exceed the current range if the
// cell has since changed, so callers limit it.
int InvoiceItemsDelegate::scrollOffset(const QModelIndex& index) const { return _offsets.value(index, 0); }

QRect InvoiceItemsDelegate::_rowRect(const Geometry& g, int offset, int row)
{
    // Scrolling moves the header up along with the lines. With heights 16, 15, 15 and an offset of
    // 10, row 2 starts at 4 - 10 + 18 + 17 = 29 below the viewport's top. The result can lie
    // outside the viewport.
    int top = g.viewport.top() + kPadY - qBound(0, offset, g.maxOffset);
    for (int r = 0; r < row; ++r)
        top += g.rowHeights.at(r) + kLineGap;
    return {g.viewport.left() + kPadX, top, g.viewport.width() - 2 * kPadX, g.rowHeights.at(row)};
}

std::array<QRect, 3> InvoiceItemsDelegate::_columns(const QRect& line, Qt::LayoutDirection direction)
{
    int total = 0;
    for (int share : kShares)
        total += share;
    const int width = line.width() - 2 * kColumnGap;
    std::array<QRect, 3> cells;
    int left = line.left();
    for (size_t i = 0; i < kShares.size(); ++i) {
        // The last cell takes the remainder, so rounding leaves no gap at the end. A line of 306
        // has 294 without gaps: the name gets 147, the quantity 58 and the price 306 - 217 = 89.
        const int w = i + 1 < kShares.size() ? width * kShares[i] / total : line.left() + line.width() - left;
        cells[i] = QStyle::visualRect(direction, line, QRect(left, line.top(), w, line.height()));
        left += w + kColumnGap;
    }
    return cells;
}

void InvoiceItemsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // With the text removed the style draws the cell's background without writing the display text
    // underneath the box.
    cell.text.clear();
    cell.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle* style = _view->style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, _view);

    // Laid out where a widget in the cell would stand (the view's rect of the cell).
    const QList<QStringList> items = itemsOf(index);
    const Geometry g = _geometry(_view->visualRect(index), option.direction, items);
    const int offset = qBound(0, scrollOffset(index), g.maxOffset);

    painter->save();
    painter->fillRect(g.box, option.palette.base());
    QStyleOptionFrame frame;
    // initFrom copies the view's rectangle and state, so the box's own values have to be set after
    // it. Clearing the flags below keeps focus or hover on the view from showing on every box.
    frame.initFrom(_view);
    frame.rect = g.box;
    frame.frameShape = QFrame::StyledPanel;
    frame.lineWidth = _frameWidth();
    frame.midLineWidth = 0;
    frame.state &= ~(QStyle::State_Sunken | QStyle::State_Raised | QStyle::State_HasFocus | QStyle::State_MouseOver);
    style->drawControl(QStyle::CE_ShapedFrame, &frame, painter, _view);

    // The clip is set once the frame is drawn, and keeps rows that are partly or wholly scrolled
    // out from painting over the frame or the scroll bar.
    painter->setClipRect(g.viewport);
    painter->setLayoutDirection(option.direction);
    const Qt::Alignment leading = Qt::AlignLeading | Qt::AlignVCenter;
    // Header: the names' column at the reading start, the figures centred.
    auto cells = _columns(_rowRect(g, offset, 0), option.direction);
    painter->setFont(headerFont());
    painter->setPen(theme::darkBlue);
    const QStringList headers = ReceiptsReportModel::itemHeaders();
    for (size_t c = 0; c < cells.size(); ++c)
        painter->drawText(cells[c], int(c == 0 ? leading : Qt::AlignCenter), headers.at(int(c)));

    painter->setFont(lineFont());
    painter->setPen(option.palette.color(QPalette::WindowText));
    const QFontMetrics metrics(lineFont());
    for (int i = 0; i < items.size(); ++i) {
        const QStringList& item = items.at(i);
        cells = _columns(_rowRect(g, offset, i + 1), option.direction);
        // value() gives an empty text where an item has fewer than three entries, so a short list
        // leaves a blank cell.
        painter->drawText(cells[0], int(leading), metrics.elidedText(item.value(0), Qt::ElideRight, cells[0].width()));
        painter->drawText(cells[1], Qt::AlignCenter, item.value(1));
        painter->drawText(cells[2], Qt::AlignCenter, item.value(2));
    }
    // The clip has to be lifted before the bar is drawn, because the bar lies beside the narrowed
    // viewport and would be cut away.
    painter->restore();

    if (g.maxOffset > 0) {
        QStyleOptionSlider bar;
        bar.initFrom(_view);
        bar.rect = g.scrollBar;
        bar.orientation = Qt::Vertical;
        bar.state &= ~QStyle::State_Horizontal;
        bar.minimum = 0;
        // Range and page step together set the thumb's size: with 36 to scroll and a page of 114
        // it covers 114 of 150. The bar is only painted; the offset changes through the wheel.
        bar.maximum = g.maxOffset;
        bar.pageStep = g.viewport.height();
        bar.singleStep = QFontMetrics(lineFont()).height();
        bar.sliderPosition = offset;
        bar.sliderValue = offset;
        bar.subControls = QStyle::SC_All;
        style->drawComplexControl(QStyle::CC_ScrollBar, &bar, painter, _view);
    }
}

// Asks for the height at which all lines show without scrolling: content of 58 with a frame of 1
// gives 58 + 2 + 8 = 68. If the view gives less, the box scrolls.
QSize InvoiceItemsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return {boxWidth + 2 * kCellMarginX,
            contentHeight(rowHeights(itemsOf(index))) + 2 * _frameWidth() + 2 * kCellMarginY};
}

bool InvoiceItemsDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the view is being destroyed its viewport still sends events (Destroy),
    // and the view must not be asked anything then.
    if (event->type() == QEvent::Wheel && watched == _view->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pos = wheel->position().toPoint();
        const QModelIndex index = _view->indexAt(pos);
        // The viewport is shared by all columns, so a wheel over a cell with another delegate is
        // left to the view.
        if (index.isValid() && _view->itemDelegateForIndex(index) == this) {
            const Geometry g = _geometry(_view->visualRect(index), _view->layoutDirection(), itemsOf(index));
            if (g.maxOffset > 0 && g.box.contains(pos)) {
                const int steps = wheel->angleDelta().y() / 40; // three lines a notch
                const int before = qBound(0, scrollOffset(index), g.maxOffset);
                // Turning the wheel towards the user gives a negative delta and a larger offset.
                // One notch of -120 is -3 steps; with a line height of 15 that moves from 0 to 45,
                // cut to 36 if that is the maximum.
                const int after = qBound(0, before - steps * QFontMetrics(lineFont()).height(), g.maxOffset);
                if (after != before) {
                    // A persistent index follows its row when others are inserted or removed, so
                    // the offset stays with its invoice.
                    _offsets.insert(QPersistentModelIndex(index), after);
                    _view->viewport()->update(g.box);
                    // Consuming the event keeps the view from scrolling along with the box.
                    return true;
                }
                // At either end the wheel scrolls the report, as it would past a scroll area's end.
            }
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QRect InvoiceItemsDelegate::nameRect(const QModelIndex& index, int line) const
{
    const QList<QStringList> items = itemsOf(index);
    // A line outside the list gives a null rectangle. The check also protects the row lookup,
    // which reads the height at line + 1.
    if (line < 0 || line >= items.size())
        return {};
    const Geometry g = _geometry(_view->visualRect(index), _view->layoutDirection(), items);
    return _columns(_rowRect(g, scrollOffset(index), line + 1), _view->layoutDirection())[0];
}

bool InvoiceItemsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        const QList<QStringList> items = itemsOf(index);
        const Geometry g = _geometry(_view->visualRect(index), option.direction, items);
        // The viewport test keeps names that are scrolled out of sight from answering, since their
        // rectangles lie beyond the frame; a point on the scroll bar is ruled out as well.
        for (int i = 0; g.viewport.contains(event->pos()) && i < items.size(); ++i) {
            const QRect name = _columns(_rowRect(g, scrollOffset(index), i + 1), option.direction)[0];
            if (name.contains(event->pos()) && !items.at(i).value(0).isEmpty()) {
                // The tip goes away when the mouse leaves the given rectangle, so that is limited
                // to the visible part of the name.
                QToolTip::showText(event->globalPos(), items.at(i).value(0), view->viewport(),
                                   name.intersected(g.viewport));
                return true;
            }
        }
    }
    // Anything not answered above, such as a point over a figure or an empty name, gets the
    // standard handling.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace vantel
