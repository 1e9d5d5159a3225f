/*
 * Builds small preconfigured widgets and sets the dynamic properties that the application style
 * sheet selects on. The functions keep no state, and the caller places what they return.
 */
#include "ui/parts/page_parts.h"

#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace vantel {

namespace ui {

// The property is set while the frame is new, before the style sheet is first applied to it, so a
// plain setProperty() is enough here; the setters below go through theme::setStyleProperty because
// their widgets may already be on screen.
QFrame* panel(const QString& objectName, QWidget* parent, const char* look)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("panel", QString::fromLatin1(look));
    return frame;
}

QLabel* heading(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(theme::font(14, true));
    setTone(label, "heading");
    return label;
}

void setTone(QLabel* label, const char* tone) { theme::setStyleProperty(label, "tone", QString::fromLatin1(tone)); }

void setButtonLook(QPushButton* button, const char* look, const char* accent)
{
    theme::setStyleProperty(button, "button", QString::fromLatin1(look));
    // Without an accent the property is left alone, so a button that had one keeps it when only
    // its look changes.
    if (accent)
        theme::setStyleProperty(button, "accent", QString::fromLatin1(accent));
}

QToolButton* iconButton(const QString& objectName, const QString& icon, const QColor& colour, const QString& tip,
                        QWidget* parent, int iconSize)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(icon, colour, iconSize));
    // The same size goes to the icon's drawing and to the button, so the picture is not scaled.
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

void setFramed(QLineEdit* field) { theme::setStyleProperty(field, "field", QStringLiteral("framed")); }

void setTransparent(QWidget* widget) { theme::setStyleProperty(widget, "transparent", true); }

QProgressBar* busyBar(const QString& objectName, const QString& accessibleName, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // Equal minimum and maximum of 0 put Qt's bar in its busy state, with no percentage to show.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(accessibleName);
    return bar;
}

} // namespace ui

} // namespace vantel
