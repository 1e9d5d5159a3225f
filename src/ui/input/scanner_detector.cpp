/*
 * Filters key presses for the whole application and sorts those meant for one page into scans and
 * ordinary typing. Digits collect in _run with the time of the last one; Enter either turns the
 * run into a scanned signal or passes through as a normal key. Digits typed outside a text input
 * are offered to the taker first and otherwise redirected to the search field.
 */
#include "ui/input/scanner_detector.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantel {

namespace {

bool isPlainKey(const QKeyEvent& key)
{
    // The keypad flag is ignored so that numeric pad digits and its Enter count; Shift, Ctrl or
    // Alt still disqualify a key.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier;
}

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

ScannerDetector::ScannerDetector(QWidget* page, QLineEdit* field)
    : QObject(page)
    , _page(page)
    , _field(field)
{
    setObjectName(QStringLiteral("scannerDetector"));
    _elapsed.start();
    _clock = [this] { return _elapsed.elapsed(); };
    // Key presses go to the focused widget, not to the page: only the application sees them all.
    qApp->installEventFilter(this);
}

ScannerDetector::~ScannerDetector()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void ScannerDetector::setClock(Clock clock)
{
    _clock = std::move(clock);
    // Times from two clocks cannot be compared, so a run begun on the old one is dropped.
    _reset();
}

int ScannerDetector::digitOf(const QKeyEvent& key)
{
    if (key.text().size() == 1) {
        const QChar c = key.text().at(0);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return c.unicode() - '0';
        // The typed character decides, not the key code: ٣ is 0x0663, less 0x0660 gives 3.
        if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
            return c.unicode() - 0x0660;
        if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
            return c.unicode() - 0x06F0;
        return -1;
    }
    if (key.text().isEmpty() && key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9)
        return key.key() - Qt::Key_0;
    return -1;
}

bool ScannerDetector::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    // isAncestorOf stops at window borders, so keys typed in a dialog over the page are left
    // alone.
    if (!_page || !_field || !_page->isVisible() || !_page->isAncestorOf(receiver))
        return false;
    return _onKey(receiver, *static_cast<QKeyEvent*>(event));
}

bool ScannerDetector::_onKey(QWidget* receiver, const QKeyEvent& key)
{
    const qint64 now = _clock();
    const bool inField = receiver == _field;
    // Digits at 0, 15 and 55 ms stay in one run; a next one at 96 ms is 41 ms late and starts
    // another.
    const bool quick = !_run.isEmpty() && now - _lastKey <= maxGapMs;

    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && isPlainKey(key)) {
        const QString code = _run;
        // Cleared before the signal, so whatever the page does in response meets an empty run.
        _reset();
        if (!quick || code.size() < minDigits)
            return false; // a person's Enter: the focused widget takes it
        emit scanned(code);
        return true;
    }

    // Auto-repeat is excluded because a held key could repeat as fast as a scanner types.
    const int digit = isPlainKey(key) && !key.isAutoRepeat() ? digitOf(key) : -1;
    if (digit < 0 || (!inField && isTextInput(receiver))) {
        _reset();
        return false;
    }
    if (!quick)
        _run.clear();
    _run.append(QChar(u'0' + digit));
    _lastKey = now;
    if (inField)
        return false; // typed into the field as usual; a scan replaces the whole text at its Enter
    if (_taker && _taker(receiver, QString(QChar(u'0' + digit))))
        return true;

    // Typed on a result, a line or a button: the digit starts (or goes on with) the field's text.
    if (_run.size() == 1)
        _field->selectAll();
    else
        _field->end(false);
    // The field gets the character as typed, say ٣, while _run holds 3. Focus moves along, so the
    // following digits reach the field directly.
    _field->insert(key.text().isEmpty() ? QString::number(digit) : key.text());
    _field->setFocus(Qt::OtherFocusReason);
    return true;
}

void ScannerDetector::_reset()
{
    _run.clear();
    _lastKey = 0;
}

} // namespace vantel
