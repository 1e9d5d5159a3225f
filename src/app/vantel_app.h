#pragma once
// The root window: one page stack whose root page is the main dashboard.
#include <QMainWindow>
#include <QSize>
#include <functional>

namespace vantel {

class PageStack;

class VantelApp : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the root page. Without one, a plain placeholder stands in for the dashboard.
    using RootFactory = std::function<QWidget*()>;

    static constexpr int preferredWidth = 1280;
    static constexpr int preferredHeight = 720;
    static constexpr int minimumWidth = 1024;
    static constexpr int minimumHeight = 640;

    explicit VantelApp(const RootFactory& makeRoot = {}, QWidget* parent = nullptr);

    // Window size and minimum for a screen's available area (taskbar excluded), leaving room
    // for the frame the window manager draws.
    static QSize initialSize(const QSize& available);
    static QSize minimumSizeFor(const QSize& available);

    PageStack* pageStack() const { return _pages; }

private:
    void fitToScreen();

    PageStack* _pages = nullptr;
};

} // namespace vantel
