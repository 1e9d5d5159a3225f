#pragma once
// Types any text (Arabic included) into a widget as key events carrying that text, one character
// at a time; QTest::keyClicks takes Latin-1 only.
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace testing {

inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace testing
