#pragma once
// Pieces the pages share: framed panels, headings, icon-only buttons, framed search fields and
// the looks of the application style sheet they opt into (see theme.h for the vocabulary).
#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace vantel {

namespace ui {

// A framed surface; `look` is one of the sheet's panel looks ("card", "soft", "plain", "form", "section").
QFrame* panel(const QString& objectName, QWidget* parent = nullptr, const char* look = "card");

// A panel's bold blue heading.
QLabel* heading(const QString& text, const QString& objectName, QWidget* parent = nullptr);

// Label text in one of the sheet's tones ("heading", "muted", "faint", "error", "success", …).
void setTone(QLabel* label, const char* tone);

// A filled or outlined push button in one of the sheet's looks ("primary", "info", "danger",
// "outline", "chip"); an "action" button takes its fill from `accent` ("green", "blue", …).
void setButtonLook(QPushButton* button, const char* look, const char* accent = nullptr);

// An icon-only, auto-raised tool button; its tooltip is also its accessible name.
QToolButton* iconButton(const QString& objectName, const QString& icon, const QColor& colour, const QString& tip,
                        QWidget* parent = nullptr, int iconSize = 20);

// A search field in a rounded frame that turns green while it has focus.
void setFramed(QLineEdit* field);

// Scroll areas and lists that let the page's background show through.
void setTransparent(QWidget* widget);

// A bar that moves while something loads or saves; its name tells a screen reader what is under way.
// The caller sizes it for its place.
QProgressBar* busyBar(const QString& objectName, const QString& accessibleName, QWidget* parent = nullptr);

} // namespace ui

} // namespace vantel
