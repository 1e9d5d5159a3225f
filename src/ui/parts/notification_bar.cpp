/*
 * Keeps one reusable label per window that shows a text, an optional button and a time limit. A
 * call to show() looks up the visible bar through current(), restyles or creates it, lets place()
 * lay it out and then schedules its end on the shared clock. The window's events, seen through an
 * event filter, bring the bar back to place(). Both endings, the button and the timer, hide the
 * bar before deleteLater(), so current() stops finding it at once.
 */
#include "ui/parts/notification_bar.h"

#include "ui/parts/clock.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QPushButton>

namespace vantel {

namespace {

std::shared_ptr<ui::Clock>& barClock()
{
    static std::shared_ptr<ui::Clock> clock = ui::Clock::system();
    return clock;
}

} // namespace

NotificationBar::NotificationBar(QWidget* window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("notificationBar"));
    setAutoFillBackground(true);
    setWordWrap(true);
    setMinimumHeight(48);
    setContentsMargins(24, 12, 24, 12);
    setFont(theme::font(11));
    setAccessibleDescription(QStringLiteral("notification"));
    // The bar is in no layout, so watching the window is the only way it learns of a new size.
    window->installEventFilter(this);
}

NotificationBar* NotificationBar::show(QWidget* anyWidget, const QString& text, const Options& options,
                                       const Action& action)
{
    if (!anyWidget)
        return nullptr;
    QWidget* window = anyWidget->window();
    NotificationBar* bar = current(window);
    if (!bar)
        bar = new NotificationBar(window);

    bar->_background = options.background.isValid() ? options.background : theme::snackbarBg;
    bar->_durationMs = options.durationMs;
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, bar->_background);
    p.setColor(QPalette::WindowText, theme::onAccent);
    bar->setPalette(p);
    bar->setAlignment((options.centred ? Qt::AlignHCenter : Qt::AlignLeading) | Qt::AlignVCenter);
    bar->setText(text);
    bar->setAccessibleName(text);
    bar->_action = action.run;
    if (action.run && !bar->_actionButton) {
        bar->_actionButton = new QPushButton(bar);
        bar->_actionButton->setObjectName(QStringLiteral("notificationAction"));
        bar->_actionButton->setFlat(true);
        bar->_actionButton->setCursor(Qt::PointingHandCursor);
        bar->_actionButton->setFont(theme::font(11, true));
        connect(bar->_actionButton, &QPushButton::clicked, bar, [bar] {
            // The action is taken out first, so a second click finds it empty. It runs last, with
            // the bar already hidden, so an action that shows a notice of its own gets a new bar,
            // not this dying one.
            const std::function<void()> action = std::exchange(bar->_action, {});
            bar->hide();
            bar->deleteLater();
            if (action)
                action();
        });
    }
    // A reused bar may still have the button of an earlier text; without an action it is hidden,
    // and place() then reserves no room for it.
    if (bar->_actionButton) {
        bar->_actionButton->setVisible(bool(action.run));
        bar->_actionButton->setText(action.text);
        bar->_actionButton->adjustSize();
    }
    bar->place();
    // Qualified because the static show() overloads hide the inherited one.
    bar->QLabel::show();
    bar->raise();
    // Example: a first text gets 1 and a second, two seconds later, gets 2. When the first timer
    // fires, 1 no longer equals 2 and the bar stays until the second one's time.
    const quint64 shown = ++bar->_shown;
    barClock()->callAfter(qMax(1, options.durationMs), bar, [bar, shown] {
        if (shown != bar->_shown)
            return; // replaced by a newer text, which has its own time
        bar->hide();
        bar->deleteLater();
    });
    return bar;
}

NotificationBar* NotificationBar::current(const QWidget* anyWidget)
{
    if (!anyWidget)
        return nullptr;
    const QWidget* window = anyWidget->window();
    const auto bars = window->findChildren<NotificationBar*>(QString(), Qt::FindDirectChildrenOnly);
    for (NotificationBar* bar : bars) {
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

void NotificationBar::setClock(std::shared_ptr<ui::Clock> clock)
{
    // Timers already scheduled stay with the previous clock; later calls to show() use this one.
    barClock() = clock ? std::move(clock) : ui::Clock::system();
}

bool NotificationBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
        raise();
    }
    return QLabel::eventFilter(watched, event);
}

void NotificationBar::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const int width = window->width();
    // Room at the bar's end for its button, so the text never runs under it.
    const int buttonWidth = _actionButton && !_actionButton->isHidden() ? _actionButton->width() + 16 : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Set before heightForWidth(), which wraps the text within these margins. In an 800 wide
    // left-to-right window a 100 wide button reserves 116, so the right margin is 140: the text
    // ends at 660 and the button starts at 684.
    setContentsMargins(rtl ? 24 + buttonWidth : 24, 12, rtl ? 24 : 24 + buttonWidth, 12);
    const int height = qMax(minimumHeight(), heightForWidth(width));
    setGeometry(0, window->height() - height, width, height);
    if (buttonWidth) {
        const QSize size = _actionButton->size();
        const int x = rtl ? 16 : width - 16 - size.width();
        _actionButton->move(x, (height - size.height()) / 2);
    }
}

} // namespace vantel
