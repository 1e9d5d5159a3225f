/*
 * Keeps a root page at index 0 and wraps each page pushed above it in a frame with a title bar.
 * The back arrow and the back keys both raise the bar's backClicked signal, which leads to pop();
 * a page can also call pop() itself with a result. Each frame is the key to its closing callback,
 * which pop() takes out and runs after the stack has settled on the page below.
 */
#include "ui/parts/page_stack.h"

#include "ui/input/shortcut_help.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantel {

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("titleBar"));
    setAutoFillBackground(true);
    setFixedHeight(56);

    _back = new QToolButton(this);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setAutoRaise(true);
    _back->setIconSize(QSize(24, 24));
    _back->setCursor(Qt::PointingHandCursor);
    _back->setAccessibleName(QStringLiteral("رجوع"));
    _back->setToolTip(QStringLiteral("رجوع"));
    connect(_back, &QToolButton::clicked, this, &TitleBar::backClicked);

    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("titleLabel"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(theme::font(14, true));

    // A spacer as wide as the back button keeps the title truly centred.
    auto* balance = new QWidget(this);
    balance->setFixedWidth(40);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->addWidget(_back);
    row->addWidget(_title, 1);
    row->addWidget(balance);
    _back->setFixedWidth(40);
    // Comes last because setColors() touches both the title and the back button.
    setColors(theme::green, Qt::white);
}

void TitleBar::setTitle(const QString& title) { _title->setText(title); }

QString TitleBar::title() const { return _title->text(); }

void TitleBar::setColors(const QColor& background, const QColor& foreground)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, foreground);
    p.setColor(QPalette::ButtonText, foreground);
    // Under the application style sheet children do not inherit a parent's palette: each gets it.
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(_title), static_cast<QWidget*>(_back)})
        widget->setPalette(p);
    // The arrow points back in reading direction: to the right in a right-to-left window.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon is drawn in the foreground colour, so it has to be made again with each colour
    // change; a new palette alone would not recolour it.
    _back->setIcon(icons::icon(rtl ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"), foreground, 24));
}

PageStack::PageStack(QWidget* parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("pageStack"));
}

void PageStack::setRoot(QWidget* root)
{
    // removeWidget() only takes a page out of the stack and leaves it a child of it, so deletion
    // is requested separately.
    while (count() > 0) {
        QWidget* w = widget(0);
        removeWidget(w);
        w->deleteLater();
    }
    addWidget(root);
    setCurrentWidget(root);
}

TitleBar* PageStack::push(QWidget* page, const QString& title, const QColor& background, const QColor& foreground,
                          ResultCallback onClosed)
{
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("pushedPage"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new TitleBar(frame);
    bar->setTitle(title);
    bar->setColors(background, foreground);
    column->addWidget(bar);
    column->addWidget(page, 1);

    _callbacks.insert(frame, std::move(onClosed));

    // Only the page on top may pop. A second click that arrives after the frame has left the stack
    // would otherwise close the page below it.
    connect(bar, &TitleBar::backClicked, this, [this, frame] {
        if (currentWidget() == frame)
            pop();
    });
    // The keyboard's way back, as in a browser: only while the focus is on this page.
    for (const QKeySequence& key : backKeys()) {
        // Owned by the frame, so the shortcut goes when the page does. It raises the bar's own
        // signal and so passes the same check as a click.
        auto* shortcut = new QShortcut(key, frame);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, bar, &TitleBar::backClicked);
    }
    bar->backButton()->setToolTip(shortcuthelp::withKeys(QStringLiteral("رجوع"), QStringLiteral("Esc")));

    addWidget(frame);
    setCurrentWidget(frame);
    // The shortcuts above work only while the focus is inside the frame, so the page is given it
    // as soon as it is current.
    page->setFocus();
    // Receivers run before push() returns, so before the caller has the title bar in hand.
    emit pagePushed(page);
    return bar;
}

void PageStack::pop(const QVariant& result)
{
    if (count() <= 1)
        return;
    QWidget* frame = widget(count() - 1);
    // Taking the callback removes it from the hash, so it runs at most once and no entry is left
    // under a frame about to be deleted.
    ResultCallback callback = _callbacks.take(frame);
    removeWidget(frame);
    frame->hide();
    // Deletion is deferred because pop() may be running inside a click signal from the title bar
    // in this very frame.
    frame->deleteLater();
    // With the root and two pages the count is 3: index 2 is removed, and index 1, the first
    // pushed page, becomes current.
    setCurrentIndex(count() - 1);
    emit pageClosed();
    // Runs last, so a callback may push another page or call pop() again on a consistent stack.
    if (callback)
        callback(result);
}

PageStack* PageStack::of(const QWidget* widget)
{
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    }
    return nullptr;
}

TitleBar* PageStack::titleBarOf(const QWidget* page)
{
    if (!page || !page->parentWidget())
        return nullptr;
    // The layout in push() made the page and its bar siblings under the frame. Searching direct
    // children only keeps a title bar nested deeper inside the page from being returned.
    return page->parentWidget()->findChild<TitleBar*>(QString(), Qt::FindDirectChildrenOnly);
}

const QList<QKeySequence>& PageStack::backKeys()
{
    static const QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)};
    return keys;
}

// Before setRoot() the count is 0, and the lower bound gives 0 instead of -1.
int PageStack::depth() const { return qMax(0, count() - 1); }

QWidget* PageStack::topPage() const
{
    if (count() == 0)
        return nullptr;
    QWidget* top = widget(count() - 1);
    if (count() == 1)
        return top;
    // The frame holds the title bar and the page; the page is the layout's second item.
    auto* column = qobject_cast<QVBoxLayout*>(top->layout());
    // Item 0 is the title bar and item 1 the page, in the order push() adds them; a change there
    // must be followed here.
    return column && column->count() > 1 ? column->itemAt(1)->widget() : top;
}

} // namespace vantel
