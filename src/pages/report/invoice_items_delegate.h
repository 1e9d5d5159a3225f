#pragma once
// The invoice report's items cell: a framed box holding a small table (name, quantity, price)
// of the invoice's lines, read from the model's ReceiptsReportModel::ItemsRole. A box with more
// lines than fit scrolls with the mouse wheel over it and shows a scroll bar; a cut name shows
// in full as a tooltip.
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <array>

class QAbstractItemView;

namespace vantel {

class InvoiceItemsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int boxWidth = 320;

    // Installs itself on `view`'s viewport for the wheel; assign it to the items column.
    explicit InvoiceItemsDelegate(QAbstractItemView* view);

    // The framed box of the cell at `index`, in viewport coordinates.
    QRect boxRect(const QModelIndex& index) const;
    // How far the box of `index` is scrolled, in pixels.
    int scrollOffset(const QModelIndex& index) const;
    // Where the name of item line `line` of `index` is drawn, in viewport coordinates.
    QRect nameRect(const QModelIndex& index, int line) const;
    // Every box back to its first line (the rows now hold other invoices).
    void resetScroll() { _offsets.clear(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Geometry
    {
        QList<int> rowHeights; // the header's, then each line's
        QRect box;             // the frame
        QRect viewport;        // inside the frame, without the scroll bar
        QRect scrollBar;
        int contentHeight = 0;
        int maxOffset = 0;
    };
    Geometry _geometry(const QRect& cell, Qt::LayoutDirection direction, const QList<QStringList>& items) const;
    // Row `row` (0 the header) inside the box scrolled by `offset`.
    static QRect _rowRect(const Geometry& g, int offset, int row);
    int _frameWidth() const;
    // The logical rects of a line's three cells (name, quantity, price) inside `content`.
    static std::array<QRect, 3> _columns(const QRect& line, Qt::LayoutDirection direction);

    QAbstractItemView* _view;
    QHash<QPersistentModelIndex, int> _offsets;
};

} // namespace vantel
