/*
 * Overrides what Qt tells assistive technology about chosen widgets. hide and setRole leave a
 * dynamic property on the widget and make sure the factory interfaceFor is installed. When Qt asks
 * for the widget's interface, the factory reads those properties and answers with a HiddenWidget
 * or a RoleWidget. Qt keeps the interface it has created for an object, so a widget has to be
 * marked before the first such request.
 */
#include "ui/theme/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace vantel {

namespace accessibility {

namespace {

constexpr const char* kHidden = "vantelAccessibleHidden";
constexpr const char* kRole = "vantelAccessibleRole";

// Children vanish along with the widget, since the count is zero and child gives null for every
// index.
class HiddenWidget : public QAccessibleWidget
{
public:
    explicit HiddenWidget(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = true;
        s.offscreen = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return {}; }
};

// A widget in the role it plays for the user; a checkable button is selected while checked.
class RoleWidget : public QAccessibleWidget
{
public:
    RoleWidget(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The base state stays as the starting point, so focus, visibility and disabled flags
        // survive; selection is added for checkable buttons.
        if (const QAbstractButton* b = button()) {
            s.selectable = true;
            s.selected = b->isChecked();
        }
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        // A name already supplied by the base class wins, and the caption fills in when that is
        // empty.
        if (t == QAccessible::Name && value.isEmpty()) {
            if (const QAbstractButton* b = button())
                value = b->text();
        }
        return value;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && button()) {
            // A press on a disabled button ends here without a click and is not passed on to the
            // base class.
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // Null for anything but a checkable button, which leaves the callers above with the plain
    // QAccessibleWidget behaviour.
    QAbstractButton* button() const
    {
        auto* b = qobject_cast<QAbstractButton*>(widget());
        return b && b->isCheckable() ? b : nullptr;
    }
};

// Returning null declines the object, so Qt goes on to its other factories. The hidden mark is
// tested first and therefore wins over a role on the same widget.
QAccessibleInterface* interfaceFor(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->property(kHidden).toBool())
        return new HiddenWidget(widget);
    const QVariant role = widget->property(kRole);
    // Validity tells an unset property from a stored role whose number is 0.
    if (role.isValid())
        return new RoleWidget(widget, QAccessible::Role(role.toInt()));
    return nullptr;
}

void installOnce()
{
    // A static local is initialised once, so repeated calls to hide and setRole register the
    // factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void hide(QWidget* widget)
{
    installOnce();
    widget->setProperty(kHidden, true);
}

bool isHidden(const QWidget* widget) { return widget->property(kHidden).toBool(); }

void setRole(QWidget* widget, QAccessible::Role role)
{
    installOnce();
    widget->setProperty(kRole, int(role));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // Qt announces a checkable button's change as "checked"; a tab announces "selected".
        QObject::connect(button, &QAbstractButton::toggled, button, [button] {
            // The event's state marks which flags changed, not their new values, so selected is
            // true here for unchecking as well. The new value comes from RoleWidget::state.
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(button, changed);
            QAccessible::updateAccessibility(&event);
        });
    }
}

} // namespace accessibility

} // namespace vantel
