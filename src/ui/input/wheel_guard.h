#pragma once
// A wheel turned over a combo box or a spin box that has not been given the focus scrolls the page
// under it instead of changing the value: a pharmacist scrolling the settings page must not change
// the paper size, nor the quantity of a line, by passing over them. Clicked or tabbed into, they
// take the wheel as usual. Installed once on the application.
#include <QObject>

namespace vantel {

namespace ui {

class WheelGuard : public QObject
{
    Q_OBJECT
public:
    explicit WheelGuard(QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ui

} // namespace vantel
