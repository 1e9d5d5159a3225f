#pragma once
// The bottom-of-window notification ("snackbar"). It belongs to the top-level window, not to a
// page, so it stays visible over the page below when a pushed page closes.
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>

class QPushButton;

namespace vantel {

namespace ui {
class Clock;
}

class NotificationBar : public QLabel
{
    Q_OBJECT
public:
    struct Options
    {
        QColor background; // invalid: the default dark bar
        bool centred = false;
        int durationMs = 4000; // 4 s default; 2 s and 3 s are used too
    };
    // A button at the bar's end ("تراجع"): clicked, it runs `run` once and the bar goes.
    struct Action
    {
        QString text;
        std::function<void()> run;
    };

    // Shows `text` at the bottom of `anyWidget`'s window, replacing a bar already shown.
    static NotificationBar* show(QWidget* anyWidget, const QString& text, const Options& options,
                                 const Action& action = {});
    static NotificationBar* show(QWidget* anyWidget, const QString& text) { return show(anyWidget, text, Options{}); }
    // The bar currently shown in that window, or nullptr.
    static NotificationBar* current(const QWidget* anyWidget);

    QColor background() const { return _background; }
    int durationMs() const { return _durationMs; }
    QPushButton* actionButton() const { return _actionButton; } // nullptr when the bar has none

    // What the bars' durations are measured by from now on (Qt's timers unless set; nullptr
    // gives those back).
    static void setClock(std::shared_ptr<ui::Clock> clock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit NotificationBar(QWidget* window);
    void place();
    QColor _background;
    int _durationMs = 4000;
    quint64 _shown = 0; // counts the texts shown: only the newest one's time ends the bar
    QPushButton* _actionButton = nullptr;
    std::function<void()> _action;
};

} // namespace vantel
