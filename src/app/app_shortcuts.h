#pragma once
// The keys that work on every page of the window: Ctrl+1 … Ctrl+8 select the sidebar entries
// (with any keyboard layout active) while the dashboard is on screen, and F1 opens the help sheet
// with the shortcuts of the page on top and these ones.
#include "ui/views/shortcut_help_sheet.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace vantel {

class MainDashboard;

class AppShortcuts : public QObject
{
    Q_OBJECT
public:
    // Lives as long as `dashboard` (its parent); acts on key presses in the dashboard's window.
    explicit AppShortcuts(MainDashboard* dashboard);
    ~AppShortcuts() override;

    // The shortcuts of every page; with `pushed`, also the keys that leave a pushed page.
    static QList<shortcuthelp::Entry> globalEntries(bool pushed);

    // Opens the help sheet for the page on top (one sheet at a time).
    void openHelp();
    ShortcutHelpSheet* helpSheet() const { return _sheet; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _selectEntry(int index);

    MainDashboard* _dashboard;
    QPointer<ShortcutHelpSheet> _sheet;
};

} // namespace vantel
