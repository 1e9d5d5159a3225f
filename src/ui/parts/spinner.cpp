/*
 * Draws a ring with a 100 degree arc that turns as a timer advances its start angle. Show and hide
 * events start and stop the timer, each tick moves _angle and requests a repaint, and paintEvent()
 * turns the angle into the arc.
 */
#include "ui/parts/spinner.h"

#include "ui/theme/theme.h"

#include <QPainter>
#include <QTimer>

namespace vantel {

Spinner::Spinner(QWidget* parent, int diameter)
    : QWidget(parent)
    , _color(theme::blue)
    , _diameter(diameter)
{
    setObjectName(QStringLiteral("spinner"));
    setAccessibleName(QStringLiteral("جاري التحميل"));
    setFixedSize(diameter, diameter);
    _timer = new QTimer(this);
    _timer->setInterval(33);
    connect(_timer, &QTimer::timeout, this, [this] {
        // A turn takes 30 ticks of 33 ms, about one second; the remainder keeps _angle within 0 to
        // 359.
        _angle = (_angle + 12) % 360;
        update();
    });
}

void Spinner::setColor(const QColor& color)
{
    _color = color;
    update();
}

bool Spinner::isSpinning() const { return _timer->isActive(); }

QSize Spinner::sizeHint() const { return {_diameter, _diameter}; }

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(3.0, _diameter / 10.0);
    // A stroke is centred on its path, so half the pen is taken off each side: diameter 48 gives a
    // 4.8 pen and a 2.4 inset.
    const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QColor ring = _color;
    ring.setAlphaF(0.15);
    p.setPen(QPen(ring, pen));
    p.drawEllipse(r);
    p.setPen(QPen(_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in 1/16 degree, counter-clockwise; a negative span turns the arc clockwise.
    p.drawArc(r, -_angle * 16, -100 * 16);
}

void Spinner::showEvent(QShowEvent* event)
{
    _timer->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event)
{
    _timer->stop();
    QWidget::hideEvent(event);
}

} // namespace vantel
