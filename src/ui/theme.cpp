#include "ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace theme {

namespace {

QStringList families()
{
    // "Segoe UI" is the intended font; on Linux it does not exist, so Noto carries the Arabic.
    return {QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans"),
            QStringLiteral("DejaVu Sans")};
}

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
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setFont(font(10));
    app.setLayoutDirection(Qt::RightToLeft);

    // Material 3 tonal roles derived from the seed green: primary = seed, containers are its
    // light tints, surfaces near white with a faint green cast.
    const QColor primary = green;
    const QColor onPrimary = Qt::white;
    const QColor surface(0xFB, 0xFD, 0xF9);
    const QColor surfaceVariant(0xDC, 0xE5, 0xDD);
    const QColor onSurface(0x19, 0x1C, 0x1A);
    const QColor outline(0x70, 0x79, 0x73);

    QPalette p;
    p.setColor(QPalette::Window, surface);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF1, 0xF5, 0xF1));
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::Button, QColor(0xEE, 0xF4, 0xEF));
    p.setColor(QPalette::ButtonText, onSurface);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, onPrimary);
    p.setColor(QPalette::ToolTipBase, onSurface);
    p.setColor(QPalette::ToolTipText, surface);
    p.setColor(QPalette::PlaceholderText, outline);
    p.setColor(QPalette::Link, blue);
    p.setColor(QPalette::Mid, surfaceVariant);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9E, 0x9E, 0x9E));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9E, 0x9E, 0x9E));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
    app.setPalette(p);
}

} // namespace theme
