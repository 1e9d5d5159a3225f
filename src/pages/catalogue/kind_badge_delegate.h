#pragma once
// The management table's kind column: the cell's text ("أساسي" / "مخصص") on a small rounded
// badge at the cell's leading edge, blue for the catalogue, purple for user-added medicines.
#include <QStyledItemDelegate>

namespace vantel {

class KindBadgeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the badge of a cell at `cell` is drawn.
    static QRect badgeRect(const QRect& cell, Qt::LayoutDirection direction, const QString& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace vantel
