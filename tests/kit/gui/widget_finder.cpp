/*
 * Reads the texts of the labels and buttons under a widget. Visibility is judged relative to the
 * window, so a window not shown yet still gives its texts, while a hidden child or one in a hidden
 * parent gives none.
 */
#include "widget_finder.h"

#include <QAbstractButton>

namespace testing {

QStringList visibleTexts(const QWidget* root)
{
    QStringList texts;
    const auto widgets = root->findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        if (!w->isVisibleTo(root->window()))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty())
            texts << label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
            texts << button->text();
    }
    return texts;
}

bool showsText(const QWidget* root, const QString& text) { return visibleTexts(root).contains(text); }

} // namespace testing
