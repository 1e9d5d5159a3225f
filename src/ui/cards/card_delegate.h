#pragma once
// Paints the cards of a PagedRecordModel, only those the view asks for: the rounded frame with its
// hover and focus look, then the runs the card lays itself out into.
#include <QMarginsF>
#include <QPen>
#include <QStyle>
#include <QStyledItemDelegate>

namespace vantel {

class CardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Met when the item's state holds one of `any` and all of `all` (nothing in `any`: never).
    struct When
    {
        QStyle::State any;
        QStyle::State all;
        bool operator()(QStyle::State state) const { return (state & any) && (state & all) == all; }
    };

    // How one list's cards look around their texts.
    struct Look
    {
        QMarginsF margins;   // between the row and the card
        qreal edgeInset = 0; // the frame's path this far inside the card (crisp one-pixel lines)
        qreal radius = 10;
        QColor fill;
        QColor hoverFill;
        When hovered;         // fills with hoverFill
        QPen pen = Qt::NoPen; // none: no outline
        QPen highlightPen = Qt::NoPen;
        When highlighted;        // outlines with highlightPen
        int fallbackWidth = 200; // the row's width while the view has not given one
        int minWidth = 0;
    };

    explicit CardDelegate(const Look& look, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Look _look;
};

} // namespace vantel
