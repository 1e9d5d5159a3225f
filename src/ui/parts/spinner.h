#pragma once
// A circular progress indicator of unknown duration: a rotating arc over a faint ring.
// It animates only while shown, so a hidden spinner costs nothing.
#include <QColor>
#include <QWidget>

class QTimer;

namespace vantel {

class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int diameter = 36);

    void setColor(const QColor& color);
    QColor color() const { return _color; }
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor _color;
    int _diameter;
    int _angle = 0;
    QTimer* _timer = nullptr;
};

} // namespace vantel
