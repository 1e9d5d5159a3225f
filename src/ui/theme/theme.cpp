/*
 * Gives the whole application its look and lets single widgets change theirs later. apply sets the
 * style, font, direction and palette, then installs the sheet built by styleSheet.
 * setStyleProperty changes a property that the sheet's rules select on and makes a widget already
 * on screen follow it.
 */
#include "ui/theme/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

namespace vantel {

namespace theme {

namespace {

// The order is the order of preference; a character absent from one family is looked up in the
// next.
QStringList families()
{
    // "Segoe UI" is the intended font; on Linux it does not exist, so Noto carries the Arabic.
    return {QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"),
            QStringLiteral("DejaVu Sans")};
}

// Material 3 tonal roles derived from the seed green: primary = seed, containers are its light
// tints, surfaces near white with a faint green cast.
const QColor m3Surface{0xFB, 0xFD, 0xF9};
const QColor m3SurfaceVariant{0xDC, 0xE5, 0xDD};
const QColor m3OnSurface{0x19, 0x1C, 0x1A};
const QColor m3Outline{0x70, 0x79, 0x73};
const QColor m3AlternateBase{0xF1, 0xF5, 0xF1};
const QColor m3Button{0xEE, 0xF4, 0xEF};

} // namespace

QFont font(qreal pointSize, bool bold)
{
    QFont f;
    f.setFamilies(families());
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

void apply(QApplication& app)
{
    // Fusion draws from the palette set below on every platform. The application takes ownership
    // of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setFont(font(10));
    app.setLayoutDirection(Qt::RightToLeft);

    QPalette p;
    p.setColor(QPalette::Window, m3Surface);
    p.setColor(QPalette::WindowText, m3OnSurface);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, m3AlternateBase);
    p.setColor(QPalette::Text, m3OnSurface);
    p.setColor(QPalette::Button, m3Button);
    p.setColor(QPalette::ButtonText, m3OnSurface);
    p.setColor(QPalette::Highlight, green);
    p.setColor(QPalette::HighlightedText, onAccent);
    p.setColor(QPalette::ToolTipBase, m3OnSurface);
    p.setColor(QPalette::ToolTipText, m3Surface);
    p.setColor(QPalette::PlaceholderText, m3Outline);
    p.setColor(QPalette::Link, blue);
    p.setColor(QPalette::Mid, m3SurfaceVariant);
    // The calls above without a group fill all groups, disabled included, so these three have to
    // come after them.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    app.setPalette(p);
    app.setStyleSheet(styleSheet());
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    // An equal value skips the costly restyling.
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A widget not yet polished needs nothing more, as its first polish will read the new
    // property. Otherwise the rules matched earlier are dropped and matched again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

} // namespace theme

} // namespace vantel
