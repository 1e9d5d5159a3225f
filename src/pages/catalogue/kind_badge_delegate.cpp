#include "pages/catalogue/kind_badge_delegate.h"

#include "pages/catalogue/medicine_table_model.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vantel {

namespace {

constexpr int kCellMargin = 6; // between the cell's leading edge and the badge
constexpr int kPaddingX = 10;  // inside the badge, either side of the text
constexpr int kPaddingY = 2;   // inside the badge, above and below the text
constexpr qreal kRadius = 6;

QFont badgeFont() { return theme::font(9, true); }

// Measured as a label measures its text, so the column is as wide as it was with a label.
QSize badgeSize(const QString& text)
{
    const QSize size = QFontMetrics(badgeFont()).boundingRect(QRect(0, 0, 4000, 4000), Qt::TextSingleLine, text).size();
    return {size.width() + 2 * kPaddingX, size.height() + 2 * kPaddingY};
}

} // namespace

QRect KindBadgeDelegate::badgeRect(const QRect& cell, Qt::LayoutDirection direction, const QString& text)
{
    const QSize size = badgeSize(text);
    const QRect logical(cell.left() + kCellMargin, cell.top() + (cell.height() - size.height()) / 2, size.width(),
                        size.height());
    return QStyle::visualRect(direction, cell, logical);
}

void KindBadgeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    cell.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const bool custom = index.data(MedicineTableModel::CustomRole).toBool();
    const QRect badge = badgeRect(option.rect, option.direction, text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(badge), kRadius, kRadius);
    painter->fillPath(shape, custom ? theme::palePurple : theme::lightBlue);
    painter->setFont(badgeFont());
    painter->setPen(custom ? theme::purple : theme::blue);
    painter->drawText(badge, Qt::AlignCenter, text);
    painter->restore();
}

QSize KindBadgeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QSize badge = badgeSize(cell.text);
    return {badge.width() + 2 * kCellMargin, badge.height()};
}

} // namespace vantel
