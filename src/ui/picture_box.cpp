/*
 * Switches a fixed square between a spinner, an image and an icon. Each show method records the
 * state, shows or hides the spinner child, sets the accessible name and requests a repaint;
 * paintEvent() then draws what the state calls for. In the Loading state it paints only the
 * background, and the child draws itself on top.
 */
#include "ui/picture_box.h"

#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PictureBox::PictureBox(int side, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
    _busy = new Spinner(this, 48);
    _busy->setColor(theme::green);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_busy, 0, Qt::AlignCenter);
    // An explicit hide keeps the child hidden when the box itself is shown, until showLoading()
    // reveals it.
    _busy->hide();
}

void PictureBox::showLoading()
{
    _state = State::Loading;
    _busy->show();
    setAccessibleName(QStringLiteral("جاري تحميل الصورة"));
    update();
}

void PictureBox::showPicture(const QImage& image)
{
    _state = State::Picture;
    _picture = image;
    _busy->hide();
    setAccessibleName(QStringLiteral("صورة الصنف"));
    update();
}

void PictureBox::showIcon(const QString& name, const QColor& color, int size)
{
    _state = State::Icon;
    _iconName = name;
    _iconColor = color;
    _iconSize = size;
    _busy->hide();
    setAccessibleName(name == QLatin1String("local_pharmacy") ? QStringLiteral("لا توجد صورة")
                                                              : QStringLiteral("الصورة غير متاحة"));
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(clip, theme::pictureBg);
    // The clip is set after the fill so that it also cuts the image's corners to the same
    // rounding.
    p.setClipPath(clip);
    if (_state == State::Picture && !_picture.isNull()) {
        // The whole picture, as large as fits, centred.
        const QSize scaled = _picture.size().scaled(size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), scaled);
        target.moveCenter(rect().center());
        p.drawImage(target, _picture);
    } else if (_state == State::Icon && !_iconName.isEmpty()) {
        const QPixmap glyph = icons::pixmap(_iconName, _iconColor, _iconSize);
        // Centring needs logical units: a 96 pixel pixmap with a device pixel ratio of 2 covers
        // 48.
        QRect target(QPoint(0, 0), glyph.deviceIndependentSize().toSize());
        target.moveCenter(rect().center());
        p.drawPixmap(target, glyph);
    }
}
