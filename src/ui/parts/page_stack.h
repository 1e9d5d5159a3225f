#pragma once
// Pages pushed over the dashboard, each under a title bar with a back arrow, popped with an
// optional result (the add/edit forms yield true; the back arrow, Esc and Alt+Left yield nothing).
#include <QColor>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <functional>

class QLabel;
class QToolButton;

namespace vantel {

class TitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    void setColors(const QColor& background, const QColor& foreground);
    QToolButton* backButton() const { return _back; }

signals:
    void backClicked();

private:
    QLabel* _title = nullptr;
    QToolButton* _back = nullptr;
};

class PageStack : public QStackedWidget
{
    Q_OBJECT
public:
    // Receives the popped page's result: an invalid QVariant when it was left with the back arrow.
    using ResultCallback = std::function<void(const QVariant& result)>;

    explicit PageStack(QWidget* parent = nullptr);

    // The root page (the dashboard); it has no title bar and is never popped.
    void setRoot(QWidget* root);

    // Pushes `page` under a title bar. The stack owns the page and deletes it when popped.
    // `onClosed` runs after the page is gone (so it may refresh the page below).
    TitleBar* push(QWidget* page, const QString& title, const QColor& background, const QColor& foreground = Qt::white,
                   ResultCallback onClosed = {});
    // Pops the top page with a result (invalid = none). Does nothing when only the root is left.
    void pop(const QVariant& result = {});

    // The stack that holds `widget` (searching its parents); nullptr when none.
    static PageStack* of(const QWidget* widget);
    // The title bar of a pushed page, so the page can change its title, colours or hide it.
    static TitleBar* titleBarOf(const QWidget* page);

    // The keys that leave a pushed page as its back arrow does: Esc and Alt+Left.
    static const QList<QKeySequence>& backKeys();

    int depth() const;        // pushed pages above the root
    QWidget* topPage() const; // the content widget of the top page, or the root

signals:
    void pageClosed();
    // `page` was just pushed (before it has loaded anything): who owns the stack hands it what
    // it needs.
    void pagePushed(QWidget* page);

private:
    QHash<QWidget*, ResultCallback> _callbacks;
};

} // namespace vantel
