/*
 * Draws a model's row as a card and tells the view how much room it needs. The frame comes from a
 * Look copied at construction, the text runs and the card height from the model. Painting and
 * sizing take the same margins into account, so the two must change together.
 */
#include "ui/cards/card_delegate.h"

#include "ui/cards/paged_record_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <cmath>

namespace vantel {

CardDelegate::CardDelegate(const Look& look, QObject* parent)
    : QStyledItemDelegate(parent)
    , _look(look)
{
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cast needs the index to come straight from a PagedRecordModel; with a proxy model in
    // between nothing would be painted.
    const auto* model = qobject_cast<const PagedRecordModel*>(index.model());
    if (!model)
        return;
    const QRectF card = QRectF(option.rect).marginsRemoved(_look.margins);

    // The view's painter serves other rows too, so the hints, pen, font and direction set here
    // must not outlast this card.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    QPainterPath path;
    const qreal inset = _look.edgeInset;
    path.addRoundedRect(card.adjusted(inset, inset, -inset, -inset), _look.radius, _look.radius);
    painter->fillPath(path, _look.hovered(option.state) ? _look.hoverFill : _look.fill);
    const QPen& pen = _look.highlighted(option.state) ? _look.highlightPen : _look.pen;
    if (pen.style() != Qt::NoPen) {
        painter->setPen(pen);
        painter->drawPath(path);
    }

    // The card reads left to right inside the right-to-left window; a run of Arabic keeps its own
    // direction inside its place.
    painter->setLayoutDirection(Qt::LeftToRight);
    for (const CardRun& run : model->cardRuns(index.row(), card)) {
        painter->setFont(run.font);
        painter->setPen(run.color);
        // Without AlignAbsolute, Qt would mirror left and right for a right-to-left run.
        QTextOption textOption(run.alignment | Qt::AlignAbsolute | Qt::AlignVCenter);
        textOption.setWrapMode(QTextOption::NoWrap);
        textOption.setTextDirection(run.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        painter->drawText(run.rect, run.text, textOption);
    }
    painter->restore();
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PagedRecordModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = option.rect.width() > 0 ? option.rect.width() : _look.fallbackWidth;
    const qreal margins = _look.margins.top() + _look.margins.bottom();
    // Rounded up so that fractional margins do not squeeze the card: 2.25 above and below reserve
    // 5 pixels.
    return {qMax(width, _look.minWidth), model->cardHeight() + int(std::ceil(margins))};
}

} // namespace vantel
