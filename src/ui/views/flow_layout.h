#pragma once
// Lays its items out in rows in the reading direction of its widget, wrapping to as many rows as
// the width needs. Each row is centred, so the whole block sits in the middle of a wide page.
#include <QLayout>
#include <QList>

namespace vantel {

class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 16, int verticalSpacing = 16);
    ~FlowLayout() override;

    int horizontalSpacing() const { return _hSpacing; }
    int verticalSpacing() const { return _vSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items inside `rect` (only measures when `apply` is false); yields the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _hSpacing;
    int _vSpacing;
};

} // namespace vantel
