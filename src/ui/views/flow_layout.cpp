/*
 * Fills rows with items in order, starting a new row when the next item would not fit, and centres
 * each row. arrange() does both the measuring for heightForWidth() and the placing for
 * setGeometry(), so the height promised for a width is the height used. The layout owns its items
 * until takeAt() hands them out.
 */
#include "ui/views/flow_layout.h"

#include <QStyle>
#include <QWidget>

namespace vantel {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , _hSpacing(horizontalSpacing)
    , _vSpacing(verticalSpacing)
{
}

FlowLayout::~FlowLayout()
{
    // takeAt() gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

int FlowLayout::count() const { return int(_items.size()); }

// Gives null past the end, which is how Qt's walks over a layout know to stop.
QLayoutItem* FlowLayout::itemAt(int index) const { return _items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

// The zero height does no harm, as arrange() breaks rows by width alone.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The height is that of the tallest item, not of the wrapped rows; those are reported by
// heightForWidth().
QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: below that nothing can wrap any further.
    QSize size;
    for (const QLayoutItem* item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QWidget* owner = parentWidget();
    const Qt::LayoutDirection direction = owner ? owner->layoutDirection() : Qt::LeftToRight;

    struct Row
    {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    QList<Row> rows;
    Row row;
    for (QLayoutItem* item : _items) {
        // Hidden widgets take neither a place nor a gap.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int widthWith = row.items.isEmpty() ? hint.width() : row.width + _hSpacing + hint.width();
        // In a 300-pixel area with gaps of 16, two 100-pixel items make 216 and a third would make
        // 332, so it wraps. An item wider than the area still gets a row to itself.
        if (!row.items.isEmpty() && widthWith > area.width()) {
            rows.append(row);
            row = Row{};
        }
        row.width = row.items.isEmpty() ? hint.width() : row.width + _hSpacing + hint.width();
        row.height = qMax(row.height, hint.height());
        row.items.append(item);
    }
    if (!row.items.isEmpty())
        rows.append(row);

    int y = area.top();
    for (const Row& r : rows) {
        if (apply) {
            // Positions are worked out left to right and mirrored for a right-to-left widget, so
            // the first item of a row sits at the reading start and the row stays centred.
            int x = area.left() + qMax(0, (area.width() - r.width) / 2);
            for (QLayoutItem* item : r.items) {
                const QSize hint = item->sizeHint();
                const QRect logical(QPoint(x, y), hint);
                item->setGeometry(QStyle::visualRect(direction, area, logical));
                x += hint.width() + _hSpacing;
            }
        }
        y += r.height + _vSpacing;
    }
    // Takes back the gap added after the last row: rows of 40 and 60 with a gap of 16 give 116.
    if (!rows.isEmpty())
        y -= _vSpacing;
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}

} // namespace vantel
