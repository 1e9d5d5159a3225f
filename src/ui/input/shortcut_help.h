#pragma once
// The keyboard shortcuts a page offers, kept on the page itself so the help sheet (F1) can list
// them without knowing the page, and the way keys are written inside Arabic text: "Ctrl+S" stays
// one left-to-right piece in a right-to-left sentence.
#include <QList>
#include <QString>

class QKeyEvent;
class QWidget;

namespace vantel {

namespace shortcuthelp {

struct Entry
{
    QString keys;   // as written on the keyboard: "Ctrl+S", "Page Down", "Enter"
    QString action; // what it does, in Arabic
};

// Replaces the list `page` offers (shown by the help sheet in this order).
void setPageShortcuts(QWidget* page, const QList<Entry>& entries);
// The list of `page`, else of the nearest of its parents that has one; empty when none has.
QList<Entry> pageShortcuts(const QWidget* page);

// `keys` isolated left to right, for use inside Arabic text.
QString keysText(const QString& keys);
// "text (keys)": a tooltip or accessible description that also says the key.
QString withKeys(const QString& text, const QString& keys);

// The number 1-9 of a Ctrl+digit key press, whichever keyboard layout is active (the Arabic one
// types ١ on the same key), or 0 when the press is something else.
int controlDigit(const QKeyEvent& key);

} // namespace shortcuthelp

} // namespace vantel
