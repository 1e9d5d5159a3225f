#include "app/vantel_app.h"

#include "ui/page_stack.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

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

void VantelApp::fitToScreen()
{
    // 1280×720 where it fits; on a 1366×768 screen the taskbar and the frame leave less height,
    // so the window takes what is available and stays centred.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        setMinimumSize(minimumWidth, minimumHeight);
        resize(preferredWidth, preferredHeight);
        return;
    }
    const QRect available = screen->availableGeometry();
    constexpr int frameAllowance = 40; // title bar and borders drawn by the window manager
    const int maxWidth = std::max(1, available.width() - frameAllowance / 2);
    const int maxHeight = std::max(1, available.height() - frameAllowance);
    setMinimumSize(std::min(minimumWidth, maxWidth), std::min(minimumHeight, maxHeight));
    const QSize size(std::min(preferredWidth, maxWidth), std::min(preferredHeight, maxHeight));
    resize(size);
    move(available.center() - QRect(QPoint(), size).center());
}
