#pragma once
// An indeterminate circular progress indicator: an arc that turns while the widget is shown.
#include <QColor>
#include <QWidget>

class QTimer;

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(const QColor& color, int diameter = 40, QWidget* parent = nullptr);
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
