#pragma once
// Small helpers for GUI tests that drive real pages.
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testing {

// The visible descendant of `root` with this objectName and type, or nullptr.
template <typename T>
T* visibleChild(const QWidget* root, const QString& objectName = QString())
{
    const auto all = root->findChildren<T*>(objectName);
    for (T* w : all) {
        if (w->isVisibleTo(root->window()))
            return w;
    }
    return nullptr;
}

// Texts of every label (and button) visible under `root`, in tree order.
QStringList visibleTexts(const QWidget* root);

// True when some visible label or button under `root` shows exactly `text`.
bool showsText(const QWidget* root, const QString& text);

} // namespace testing
