#include "app/vantel_app.h"

#include "ui/parts/page_stack.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace vantel {

VantelApp::VantelApp(const RootFactory& makeRoot, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("vantelApp"));
    setWindowTitle(QStringLiteral("Vantel Desktop"));

    _pages = new PageStack(this);
    _pages->setObjectName(QStringLiteral("pageStack"));
    QWidget* root = makeRoot ? makeRoot() : nullptr;
    if (!root) {
        auto* placeholder = new QLabel(QStringLiteral("Vantel Desktop"));
        placeholder->setAlignment(Qt::AlignCenter);
        root = placeholder;
    }
    _pages->setRoot(root);
    setCentralWidget(_pages);

    fitToScreen();
}

namespace {
// Title bar and borders drawn by the window manager around the client area.
constexpr int frameWidth = 20;
constexpr int frameHeight = 40;
} // namespace

QSize VantelApp::initialSize(const QSize& available)
{
    // 1280×720 where it fits; on a 1366×768 screen the taskbar and the frame leave less height.
    return {std::clamp(available.width() - frameWidth, 1, preferredWidth),
            std::clamp(available.height() - frameHeight, 1, preferredHeight)};
}

QSize VantelApp::minimumSizeFor(const QSize& available)
{
    // Never larger than the window that fits, so a small screen still shows all of it.
    return initialSize(available).boundedTo(QSize(minimumWidth, minimumHeight));
}

void VantelApp::fitToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    setMinimumSize(minimumSizeFor(available.size()));
    const QSize size = initialSize(available.size());
    resize(size);
    move(available.center() - QRect(QPoint(), size).center());
}

} // namespace vantel
