#pragma once
// What assistive technology (screen readers, UI automation clients) is told about widgets whose
// Qt defaults say the wrong thing: decorations that carry no content of their own, and buttons
// that stand for the pages of a window rather than for options that can be ticked.
#include <QAccessible>

class QWidget;

namespace vantel {

namespace accessibility {

// Hides `widget` from assistive technology: a glyph beside a text that already says it all. It
// is reported as invisible, nameless and without a role, so readers pass over it. Call right
// after creating the widget, before anything asks for its accessible interface.
void hide(QWidget* widget);
bool isHidden(const QWidget* widget);

// Reports `widget` in `role`. For a checkable button as a page tab (QAccessible::PageTab) or a
// list item (QAccessible::ListItem), its checked state is reported as selected (not as a check
// box being ticked) and pressing it is its action; its container takes the matching list role
// (QAccessible::PageTabList, QAccessible::List). Call before the widget is first shown.
void setRole(QWidget* widget, QAccessible::Role role);

} // namespace accessibility

} // namespace vantel
