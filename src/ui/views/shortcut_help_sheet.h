#pragma once
// The help sheet F1 opens: the shortcuts of the page on screen, then those that work everywhere,
// each key written as on the keyboard ("Ctrl+S") beside what it does. Closed with Esc or its button.
#include "ui/input/shortcut_help.h"

#include <QDialog>

namespace vantel {

class ShortcutHelpSheet : public QDialog
{
    Q_OBJECT
public:
    ShortcutHelpSheet(const QString& pageTitle, const QList<shortcuthelp::Entry>& pageEntries,
                      const QList<shortcuthelp::Entry>& globalEntries, QWidget* parent = nullptr);

    // Opens a sheet over `parent`'s window (without waiting for it) and deletes it once closed.
    static ShortcutHelpSheet* openOver(QWidget* parent, const QString& pageTitle,
                                       const QList<shortcuthelp::Entry>& pageEntries,
                                       const QList<shortcuthelp::Entry>& globalEntries);

    static QString title();
};

} // namespace vantel
