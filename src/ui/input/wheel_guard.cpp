#include "ui/input/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

namespace vantel {

namespace ui {

namespace {

// The combo box or spin box `object` belongs to (a spin box's line edit, a combo's own view
// excepted: its open list scrolls as it should), or null.
QWidget* valueWidget(QObject* object)
{
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

WheelGuard::WheelGuard(QObject* parent)
    : QObject(parent)
{
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    QWidget* value = valueWidget(watched);
    if (!value || value->hasFocus() || !value->parentWidget())
        return QObject::eventFilter(watched, event);
    // Handed on to what holds the box, up to the first that takes it (the scroll area the page
    // sits in), as an unhandled wheel would be.
    auto* wheel = static_cast<QWheelEvent*>(event);
    for (QWidget* holder = value->parentWidget(); holder; holder = holder->parentWidget()) {
        const QPointF at = holder->mapFromGlobal(wheel->globalPosition());
        QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                           wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        passed.setAccepted(false);
        QCoreApplication::sendEvent(holder, &passed);
        if (passed.isAccepted() || holder->isWindow())
            break;
    }
    return true;
}

} // namespace ui

} // namespace vantel
