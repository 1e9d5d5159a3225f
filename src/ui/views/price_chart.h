#pragma once
// A small painted chart of one price over time: a step line (a price holds until it changes),
// a dot at each change, the lowest and highest price and the first and last date on the axes.
// Time runs left to right, as dates and numbers read in both scripts.
#include <QDateTime>
#include <QList>
#include <QWidget>

namespace vantel {

class PriceChart : public QWidget
{
    Q_OBJECT
public:
    struct Point
    {
        QDateTime at;
        double price = 0;
    };

    explicit PriceChart(QWidget* parent = nullptr);

    // A dot marks each point but the last, which only says where the line ends (the present).
    void setPoints(QList<Point> points);
    const QList<Point>& points() const { return _points; }

    QSize sizeHint() const override { return {420, 170}; }
    QSize minimumSizeHint() const override { return {240, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Point> _points;
};

} // namespace vantel
