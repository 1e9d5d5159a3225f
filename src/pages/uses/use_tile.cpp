#include "pages/uses/use_tile.h"

#include "ui/theme/accessibility.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace vantel {

namespace {

constexpr int kPadding = 10;
constexpr int kRadius = 14;

QColor faintBlue()
{
    QColor c = theme::blue;
    c.setAlpha(60);
    return c;
}

// The page is built afresh each time it is chosen, so the scaled pictures (about 4 MB in all) are
// kept for the run and decoded only once. UI thread only.
QHash<QString, QPixmap>& pictureCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

QString pictureKey(const QString& path, qreal dpr) { return path + QLatin1Char('@') + QString::number(dpr); }

// The picture decoded and scaled for the screen's density; any thread.
QImage scaledPicture(const QString& path, qreal dpr)
{
    const QImage source(path);
    if (source.isNull())
        return {};
    // Indexed pictures scale several times faster once expanded to full colour.
    return source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(QSize(UseTile::kPictureSize, UseTile::kPictureSize) * dpr, Qt::KeepAspectRatio,
                Qt::SmoothTransformation);
}

QPixmap keep(const QString& path, qreal dpr, QImage image)
{
    if (image.isNull())
        return {}; // not kept: a picture that appears later is still found
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    pictureCache().insert(pictureKey(path, dpr), pixmap);
    return pixmap;
}

QPixmap tilePicture(const QString& path, qreal dpr)
{
    if (const auto found = pictureCache().constFind(pictureKey(path, dpr)); found != pictureCache().constEnd())
        return *found;
    return keep(path, dpr, scaledPicture(path, dpr));
}

} // namespace

void UseTile::preparePictures(const QStringList& paths, qreal dpr)
{
    QStringList missing;
    for (const QString& path : paths) {
        if (!pictureCache().contains(pictureKey(path, dpr)) && !missing.contains(path))
            missing << path;
    }
    if (missing.size() < 2)
        return;
    // The first page of the guide decoded 72 pictures one after the other (40 ms); spread over the
    // cores, this thread taking its share, they take a few milliseconds.
    const QList<QImage> images =
        QtConcurrent::blockingMapped(missing, [dpr](const QString& path) { return scaledPicture(path, dpr); });
    for (qsizetype i = 0; i < missing.size(); ++i)
        keep(missing[i], dpr, images[i]);
}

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
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    _picture = new QLabel(this);
    _picture->setObjectName(QStringLiteral("tilePicture"));
    accessibility::hide(_picture); // the tile is named after its use; the picture adds nothing to read
    _picture->setFixedSize(kPictureSize, kPictureSize);
    _picture->setAlignment(Qt::AlignCenter);
    const QPixmap picture = tilePicture(picturePath, devicePixelRatioF());
    _hasPicture = !picture.isNull();
    _picture->setPixmap(_hasPicture ? picture : icons::pixmap(QStringLiteral("medical_services"), theme::blueGrey, 72));

    // Holds the place of the thin line, which the tile paints with its card.
    _line = new QWidget(this);
    _line->setObjectName(QStringLiteral("tileLine"));
    _line->setFixedHeight(1);

    _name = new QLabel(category.arabic_uses, this);
    _name->setObjectName(QStringLiteral("tileName"));
    _name->setFont(theme::font(10, true));
    _name->setAlignment(Qt::AlignCenter);
    _name->setWordWrap(true);
    setNameHeight(0);

    // The labels only show; presses belong to the tile.
    for (QWidget* child : {static_cast<QWidget*>(_picture), _line, static_cast<QWidget*>(_name)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(6);
    column->addWidget(_picture, 0, Qt::AlignHCenter);
    column->addWidget(_line);
    column->addWidget(_name);

    setFixedSize(sizeHint());
}

int UseTile::nameHeightNeeded() const { return _name->heightForWidth(kWidth - 2 * kPadding); }

void UseTile::setNameHeight(int height)
{
    // Two lines at least, so short names sit where long ones do.
    const int twoLines = QFontMetrics(_name->font()).lineSpacing() * 2 + 2;
    _name->setFixedHeight(std::max({height, twoLines, nameHeightNeeded()}));
    setFixedSize(sizeHint());
}

QSize UseTile::sizeHint() const
{
    const int height = kPadding + kPictureSize + 6 + 1 + 6 + _name->height() + kPadding;
    return {kWidth, height};
}

QSize UseTile::minimumSizeHint() const { return sizeHint(); }

void UseTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);

    QColor fill = theme::lightBlue;
    if (isDown())
        fill = fill.darker(112);
    else if (underMouse())
        fill = fill.darker(105);
    p.fillPath(path, fill);

    const bool focused = hasFocus();
    QColor border = focused ? theme::blue : faintBlue();
    p.setPen(QPen(border, focused ? 2.0 : 1.0));
    p.drawPath(path);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(_line->geometry(), theme::infoOutline);
}

void UseTile::keyPressEvent(QKeyEvent* event)
{
    // Space is handled by the button itself; Enter opens the tile too, as users expect.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace vantel
