/*
 * Shows a spinner, a picture or an icon in a fixed square with rounded corners. Each show method
 * switches the state and invalidates any decoding under way, so a late result cannot replace what
 * was asked for since. Encoded pictures are decoded on a pool thread to the box's size in device
 * pixels and come back through showPicture(). paintEvent() draws from the current state and caches
 * the scaled pixmap.
 */
#include "ui/views/picture_box.h"

#include "ui/parts/spinner.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/async.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace vantel {

PictureBox::PictureBox(int side, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("صورة الصنف"));
    _busy = new Spinner(this, 48);
    _busy->setColor(theme::green);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_busy, 0, Qt::AlignCenter);
    _busy->hide();
}

void PictureBox::setSubject(const QString& name)
{
    setAccessibleName(name.isEmpty() ? QStringLiteral("صورة الصنف") : name);
}

// All state changes pass through here, so the spinner, the accessible description and the painting
// stay in step.
void PictureBox::_setState(State state, const QString& description)
{
    _state = state;
    _busy->setVisible(state == State::Loading);
    setAccessibleDescription(description);
    update();
}

void PictureBox::showLoading()
{
    _decoding.invalidate();
    _setState(State::Loading, QStringLiteral("جاري تحميل الصورة"));
}

void PictureBox::showPicture(const QImage& image)
{
    _decoding.invalidate();
    _picture = image;
    // The cache is checked by size only, so an old pixmap of equal size would be painted in place
    // of the new picture.
    _scaled = QPixmap();
    _setState(State::Picture, QStringLiteral("صورة الصنف"));
}

void PictureBox::showIcon(const QString& name, const QColor& color, int size)
{
    _decoding.invalidate();
    _iconName = name;
    _iconColor = color;
    _iconSize = size;
    _setState(State::Icon, name == QLatin1String("local_pharmacy") ? QStringLiteral("لا توجد صورة")
                                                                   : QStringLiteral("الصورة غير متاحة"));
}

void PictureBox::showEncodedPicture(const QByteArray& encoded, std::function<void()> failed)
{
    // Comes before the ticket is drawn, because it invalidates the tickets handed out so far.
    showLoading();
    const quint64 ticket = _decoding.next();
    // In device pixels: a box of 120 on a screen with a ratio of 2 asks for 240.
    const QSize fit = size() * devicePixelRatioF();
    // The watcher belongs to the box: once the box is gone the answer goes nowhere.
    vantel::onReady(QtConcurrent::run(&PictureBox::decode, encoded, fit), this,
                    [this, ticket, failed = std::move(failed)](const QImage& image) {
                        if (!_decoding.isCurrent(ticket))
                            return;
                        // The box stays in the loading state here; it is up to the callback to
                        // show something else.
                        if (image.isNull()) {
                            if (failed)
                                failed();
                            return;
                        }
                        showPicture(image);
                    });
}

// Runs off the GUI thread, so it touches no member and works with QImage, not QPixmap. Data that
// cannot be read gives a null image.
QImage PictureBox::decode(const QByteArray& encoded, const QSize& fit)
{
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Readers that can decode at a smaller size do (JPEG); the others scale once after decoding,
    // still on this thread.
    const QSize full = reader.size();
    // Some formats cannot tell their size beforehand; they are read in full. A picture of 1000 by
    // 500 for a fit of 240 by 240 is read at 240 by 120.
    if (full.isValid() && !fit.isEmpty())
        reader.setScaledSize(full.scaled(fit, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // False when the reader has already delivered the fitted size, which avoids a second scaling.
    if (!fit.isEmpty() && image.size() != image.size().scaled(fit, Qt::KeepAspectRatio))
        image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The format the screen draws fastest.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRect PictureBox::_pictureRect() const
{
    // The whole picture, as large as fits, centred.
    QRect target(QPoint(0, 0), _picture.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    return target;
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    // The background stays visible beside a picture that is not square, and while loading.
    p.fillPath(clip, theme::pictureBg);
    p.setClipPath(clip);
    if (_state == State::Picture && !_picture.isNull()) {
        const QRect target = _pictureRect();
        const qreal dpr = devicePixelRatioF();
        // The pixmap's size is in device pixels, so the cache check must compare in those too.
        const QSize pixels = target.size() * dpr;
        // Scaled once for this size and density, not on every paint.
        if (_scaled.isNull() || _scaled.size() != pixels) {
            // The target already has the right proportions. Ignoring the ratio gives exactly the
            // size checked above; a pixel less would mean scaling again on every paint.
            const QImage fitted = _picture.size() == pixels
                                      ? _picture
                                      : _picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            _scaled = QPixmap::fromImage(fitted);
            // Without the ratio the pixmap would be drawn too large on a dense screen.
            _scaled.setDevicePixelRatio(dpr);
        }
        p.drawPixmap(target.topLeft(), _scaled);
    } else if (_state == State::Icon && !_iconName.isEmpty()) {
        const QPixmap glyph = icons::pixmap(_iconName, _iconColor, _iconSize);
        // The logical size, for the same reason.
        QRect target(QPoint(0, 0), glyph.deviceIndependentSize().toSize());
        target.moveCenter(rect().center());
        p.drawPixmap(target, glyph);
    }
}

} // namespace vantel
