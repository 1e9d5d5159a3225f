/*
 * Draws a fixed-size, clickable tile for one category, with a picture, a thin line and a name of
 * up to two lines. Child labels show the content, while the button paints the rounded card behind
 * them and handles mouse and keyboard. The constructor settles the picture and name heights first,
 * then fixes the tile's size from them. Pressed, hovered and focused states are read afresh at
 * each paint, not stored.
 */
#include "pages/use_tile.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 10;
constexpr int kRadius = 14;

QColor faintBlue()
{
    // An alpha of 60 out of 255 lets a little under a quarter of the blue through; the dividing
    // line and the unfocused border share it.
    QColor c = theme::blue;
    c.setAlpha(60);
    return c;
}

} // namespace

UseTile::UseTile(const UseCategory& category, const QString& picturePath, QWidget* parent)
    : QAbstractButton(parent)
    , _category(category)
{
    setObjectName(QStringLiteral("useTile_") + category.id);
    setText(category.arabic_uses);
    setAccessibleName(category.arabic_uses);
    setToolTip(category.arabic_uses);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes the tile repaint when the mouse enters or leaves; paintEvent relies on that for its
    // hover shade.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    _picture = new QLabel(this);
    _picture->setObjectName(QStringLiteral("tilePicture"));
    _picture->setFixedSize(kPictureSize, kPictureSize);
    _picture->setAlignment(Qt::AlignCenter);
    const QPixmap source(picturePath);
    // A pixmap that could not be loaded is null, and an icon then takes its place.
    _hasPicture = !source.isNull();
    if (_hasPicture) {
        // Scaled once here for the screen's density, so painting stays a plain copy.
        const qreal dpr = devicePixelRatioF();
        QPixmap scaled = source.scaled(QSize(kPictureSize, kPictureSize) * dpr, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
        // Tells Qt that the extra pixels are density, not size. At a ratio of 2 the image has
        // twice the pixels per side but still fits the label.
        scaled.setDevicePixelRatio(dpr);
        _picture->setPixmap(scaled);
    } else {
        _picture->setPixmap(icons::pixmap(QStringLiteral("medical_services"), theme::blueGrey, 72));
    }

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("tileLine"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, faintBlue());
    line->setPalette(linePalette);

    _name = new QLabel(category.arabic_uses, this);
    _name->setObjectName(QStringLiteral("tileName"));
    // Set before the height is fixed below, which is measured from this font. A line spacing of 17
    // gives 17 * 2 + 2 = 36 pixels.
    _name->setFont(theme::font(10, true));
    _name->setAlignment(Qt::AlignCenter);
    _name->setWordWrap(true);
    // Two lines for every tile, so the rows line up whatever the length of the names.
    _name->setFixedHeight(QFontMetrics(_name->font()).lineSpacing() * 2 + 2);

    // The labels only show; presses belong to the tile.
    for (QWidget* child : {static_cast<QWidget*>(_picture), static_cast<QWidget*>(line),
                           static_cast<QWidget*>(_name)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(6);
    column->addWidget(_picture, 0, Qt::AlignHCenter);
    column->addWidget(line);
    column->addWidget(_name);

    // Has to come after the name's height is fixed, because sizeHint reads it.
    setFixedSize(sizeHint());
}

QSize UseTile::sizeHint() const
{
    // Adds up the column from top to bottom: padding, picture, gap, line, gap, name, padding. The
    // 6 and the 1 repeat the layout spacing and the line height set in the constructor, so a
    // change there must be made here too.
    const int height = kPadding + kPictureSize + 6 + 1 + 6 + _name->height() + kPadding;
    return {kWidth, height};
}

QSize UseTile::minimumSizeHint() const
{
    return sizeHint();
}

void UseTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the one pixel border on whole pixels, so it stays sharp and
    // isn't cut off at the edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);

    QColor fill = theme::lightBlue;
    // Pressed is tested first, since the mouse is usually over the tile while pressing it.
    if (isDown())
        fill = fill.darker(112);
    else if (underMouse())
        fill = fill.darker(105);
    p.fillPath(path, fill);

    const bool focused = hasFocus();
    QColor border = focused ? theme::blue : faintBlue();
    p.setPen(QPen(border, focused ? 2.0 : 1.0));
    p.drawPath(path);
}

void UseTile::keyPressEvent(QKeyEvent* event)
{
    // Space is handled by the button itself; Enter opens the tile too, as users expect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Emits the same clicked signal as a mouse click, so receivers need no separate keyboard
        // path.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
