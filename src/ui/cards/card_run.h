#pragma once
// One piece of text a card paints: a card lays itself out into runs, the card delegate paints them.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

namespace vantel {

struct CardRun
{
    QString text;
    QFont font;
    QColor color;
    QRectF rect; // where the run is drawn (vertically centred), in the coordinates the card was laid out in
    bool rightToLeft = false;
    Qt::Alignment alignment = Qt::AlignLeft; // Qt::AlignLeft or Qt::AlignRight inside `rect`, whatever the direction
};

} // namespace vantel
