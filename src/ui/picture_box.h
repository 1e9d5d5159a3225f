#pragma once
// A square box with rounded corners that shows one of: a progress indicator, a picture scaled
// to fit, or a fallback icon.
#include <QColor>
#include <QImage>
#include <QWidget>

class Spinner;

class PictureBox : public QWidget
{
    Q_OBJECT
public:
    enum class State { Icon, Loading, Picture };

    explicit PictureBox(int side, QWidget* parent = nullptr);

    void showLoading();
    void showPicture(const QImage& image);
    void showIcon(const QString& name, const QColor& color, int size);

    State state() const { return _state; }
    QString iconName() const { return _iconName; } // the icon shown in the Icon state
    QImage picture() const { return _picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State _state = State::Icon;
    QImage _picture;
    QString _iconName;
    QColor _iconColor;
    int _iconSize = 0;
    Spinner* _busy = nullptr;
};
