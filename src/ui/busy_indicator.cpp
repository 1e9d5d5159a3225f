/*
 * Draws a turning arc over a faint ring of the same colour. A timer advances the angle and
 * requests a repaint; the show and hide events start and stop it, so a hidden indicator causes no
 * wakeups.
 */
#include "ui/busy_indicator.h"

#include <QPainter>
#include <QTimer>

BusyIndicator::BusyIndicator(const QColor& color, int diameter, QWidget* parent)
    : QWidget(parent)
    , _color(color)
    , _diameter(diameter)
{
    setAccessibleName(QStringLiteral("جاري التحميل"));
    setMinimumSize(diameter, diameter);
    _timer = new QTimer(this);
    _timer->setInterval(40);
    connect(_timer, &QTimer::timeout, this, [this] {
        // 30 steps of 12 degrees at 40 ms make one turn in 1.2 seconds; 348 wraps to 0.
        _angle = (_angle + 12) % 360;
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return {_diameter, _diameter};
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int stroke = qMax(3, _diameter / 10);
    // The pen straddles the outline, so the box shrinks by one stroke: diameter 40 gives stroke 4
    // and box 36.
    const QRectF box(QPointF(0, 0), QSizeF(_diameter - stroke, _diameter - stroke));
    QRectF arc = box;
    arc.moveCenter(QRectF(rect()).center());
    QColor track = _color;
    track.setAlpha(40);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(arc);
    p.setPen(QPen(_color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree counterclockwise, so the negated start turns the arc
    // clockwise.
    p.drawArc(arc, -_angle * 16, 100 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _timer->start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    _timer->stop();
}
