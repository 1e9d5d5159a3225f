#pragma once
// Tells a barcode scanner from a person at the keyboard. A scanner types its digits a few
// milliseconds apart and ends them with Enter; a person is never that regular. The detector
// watches the key presses meant for any widget of one page:
//   - a digit typed while the focus is elsewhere on the page (a result, an invoice line, a
//     button) goes into the page's search field, starting a new text there;
//   - a run of at least `minDigits` digits, each at most `maxGapMs` after the one before and
//     closed by Enter just as quickly, is a scan: its Enter is kept from the focused widget and
//     `scanned` hands the digits (read as 0-9 whatever the keyboard layout) to the page.
// Text typed into another input of the page is left alone.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace vantel {

class ScannerDetector : public QObject
{
    Q_OBJECT
public:
    // Milliseconds on a clock that never goes back; injected by tests.
    using Clock = std::function<qint64()>;

    static constexpr int maxGapMs = 40;
    static constexpr int minDigits = 4;

    // Lives as long as `page` (its parent). `field` is the page's search field.
    ScannerDetector(QWidget* page, QLineEdit* field);
    ~ScannerDetector() override;

    void setClock(Clock clock);

    // Asked first for a digit typed outside the field (as 0-9), with the widget it was typed on:
    // true keeps it out of the field (the calculator's selected line takes it as its quantity).
    // A taken digit still counts towards a scan, whose Enter the page gets as `scanned`.
    using DigitTaker = std::function<bool(QWidget* receiver, const QString& digit)>;
    void setDigitTaker(DigitTaker taker) { _taker = std::move(taker); }

    // The digit a key types, 0-9 (Western, Arabic-Indic ٠-٩ or Eastern Arabic ۰-۹), or -1.
    static int digitOf(const QKeyEvent& key);

signals:
    // A scan ended: the page puts `code` into its search field, replacing what was there, and
    // acts as on Enter.
    void scanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _onKey(QWidget* receiver, const QKeyEvent& key);
    void _reset();

    QPointer<QWidget> _page;
    QPointer<QLineEdit> _field;
    Clock _clock;
    DigitTaker _taker;
    QElapsedTimer _elapsed;
    QString _run;        // the digits of the current run, as 0-9
    qint64 _lastKey = 0; // when the run's last digit came
};

} // namespace vantel
