#pragma once
// A square box with rounded corners that shows one of: a progress indicator, a picture scaled
// to fit, or a fallback icon. A picture that arrives encoded (a download of up to 16 MB) is
// decoded and scaled on a worker thread, so a large one never holds up the window; the box keeps
// only the picture at the size it shows, and scales again only when its own size changes.
#include "util/latest_request.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace vantel {

class Spinner;

class PictureBox : public QWidget
{
    Q_OBJECT
public:
    enum class State { Icon, Loading, Picture };

    explicit PictureBox(int side, QWidget* parent = nullptr);

    // What a screen reader calls the box whatever it shows (the medicine's name); its state is
    // the accessible description.
    void setSubject(const QString& name);

    void showLoading();
    void showPicture(const QImage& image);
    void showIcon(const QString& name, const QColor& color, int size);
    // Shows the progress indicator, decodes `encoded` away from the UI thread and shows the
    // picture; when the bytes are no picture, calls `failed` instead. Only the newest request is
    // answered, and none once the box is gone.
    void showEncodedPicture(const QByteArray& encoded, std::function<void()> failed);

    // The decoding step, run on a worker thread: the picture scaled to fit `fit` (device pixels)
    // keeping its proportions; a null image when the bytes are no picture.
    static QImage decode(const QByteArray& encoded, const QSize& fit);

    State state() const { return _state; }
    QString iconName() const { return _iconName; } // the icon shown in the Icon state
    QImage picture() const { return _picture; }
    // The picture as last painted, scaled for the box's size and the screen's density.
    QPixmap scaledPicture() const { return _scaled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _setState(State state, const QString& description);
    QRect _pictureRect() const;

    State _state = State::Icon;
    QImage _picture;
    QPixmap _scaled; // _picture at the size of the last paint
    QString _iconName;
    QColor _iconColor;
    int _iconSize = 0;
    Spinner* _busy = nullptr;
    vantel::LatestRequest _decoding;
};

} // namespace vantel
