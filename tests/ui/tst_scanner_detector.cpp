// The scanner detector on a small page of its own, with a clock the test moves: a fast run of
// digits ended by Enter is a scan wherever the focus is on the page; typing is left alone.
#include "ui/input/scanner_detector.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

using namespace vantel;

namespace {

// One key of a sequence: what it types, and how long after the key before it.
struct Stroke
{
    // Every other text is one character, since type() reads only the first.
    QString text; // "\n" is Enter
    // Milliseconds added to the test's clock before this key is sent. No real time passes.
    int gapMs = 10;
};

// A negative enterGapMs leaves Enter out: strokes("12", 200) gives two keys, while strokes("1234",
// 5, 5) gives five, the last being Enter.
QList<Stroke> strokes(const QString& typed, int gapMs, int enterGapMs = -1)
{
    QList<Stroke> list;
    for (const QChar c : typed)
        list.append({QString(c), gapMs});
    if (enterGapMs >= 0)
        list.append({QStringLiteral("\n"), enterGapMs});
    return list;
}

} // namespace

// Needed for the "keys" column of scansAndTyping, which holds a whole sequence per row.
Q_DECLARE_METATYPE(QList<Stroke>)

class TestScannerDetector : public QObject
{
    Q_OBJECT

private:
    // Owns the widgets below through its layouts, so resetting it deletes them. Their raw pointers
    // are valid only between init and cleanup.
    std::optional<QWidget> _window;
    QWidget* _page = nullptr;
    QLineEdit* _field = nullptr;
    QListWidget* _list = nullptr;
    QPushButton* _button = nullptr;
    QLineEdit* _note = nullptr;    // another input of the page
    QLineEdit* _outside = nullptr; // an input beside the page
    ScannerDetector* _scanner = nullptr;
    // The detector reads this through the lambda set in init, so gaps are exact however slowly the
    // test runs.
    qint64 _now = 1000;

    QWidget* target(const QString& name) const
    {
        if (name == "field")
            return _field;
        if (name == "list")
            return _list;
        if (name == "button")
            return _button;
        if (name == "note")
            return _note;
        // Any name not matched above ends up here, not just "outside".
        return _outside;
    }

    // Types the strokes on `widget` as the keyboard would, the clock moving by each gap.
    void type(QWidget* widget, const QList<Stroke>& list)
    {
        for (const Stroke& stroke : list) {
            // The clock moves before the key goes out, so a stroke's gap lies between it and the
            // key before it.
            _now += stroke.gapMs;
            // Follows the focus when the detector moves it. Typing "12" on the list, the "1" goes
            // to the list, the field then has the focus, and the "2" goes to the field, as it
            // would from a real keyboard.
            QWidget* receiver = widget->hasFocus() || !_field->hasFocus() ? widget : _field;
            if (stroke.text == "\n") {
                QTest::keyClick(receiver, Qt::Key_Return);
                continue;
            }
            const QChar c = stroke.text.at(0);
            // '7' becomes Qt::Key_7 and 'a' becomes Qt::Key_A. Any other character uses its code
            // point as the key. The checks against 128 matter because isDigit is also true for
            // Arabic digits: '٦' has to arrive as 0x0666 and not as Qt::Key_6.
            const int key = c.isDigit() && c.unicode() < 128    ? Qt::Key_0 + c.digitValue()
                            : c.isLetter() && c.unicode() < 128 ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                                                : c.unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, stroke.text);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, stroke.text);
            // sendEvent delivers at once, so each key is handled while _now still holds its own
            // time.
            QApplication::sendEvent(receiver, &press);
            QApplication::sendEvent(receiver, &release);
        }
    }

private slots:
    void init()
    {
        _window.emplace();
        auto* row = new QVBoxLayout(&*_window);
        _page = new QWidget;
        auto* column = new QVBoxLayout(_page);
        _field = new QLineEdit;
        _list = new QListWidget;
        _list->addItems({"a", "b"});
        _button = new QPushButton(QStringLiteral("button"));
        _note = new QLineEdit;
        column->addWidget(_field);
        column->addWidget(_list);
        column->addWidget(_button);
        column->addWidget(_note);
        _outside = new QLineEdit;
        row->addWidget(_page);
        row->addWidget(_outside);
        // The page is the area under watch, and _field is where digits typed elsewhere on it end
        // up. _outside lies in the same window but not in the page.
        _scanner = new ScannerDetector(_page, _field);
        _now = 1000;
        // Set before any key is sent, so no gap is ever measured against real time.
        _scanner->setClock([this] { return _now; });
        _window->show();
        // Focus can only be relied on once the window is exposed, and every test here starts by
        // setting it.
        QVERIFY(QTest::qWaitForWindowExposed(&*_window));
    }

    void cleanup() { _window.reset(); }

    void scansAndTyping_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("before"); // the field's text before the keys
        QTest::addColumn<QList<Stroke>>("keys");
        QTest::addColumn<QString>("scanned"); // "" = no scan
        // The text of _field whatever had the focus. In the "note" and "outside" rows it stays
        // empty because the digits land in another input.
        QTest::addColumn<QString>("fieldAfter");
        // False where a scan takes the Enter, and also in the row that sends no Enter at all.
        QTest::addColumn<bool>("enterReachesFocus");

        QTest::newRow("scan in the field") << "field"
                                           << "" << strokes("6221234567890", 8, 8) << "6221234567890"
                                           << "6221234567890" << false;
        // In the field itself the digits are typed after what is there. The field ends as
        // "pana12345678", but the scan reports only the run of digits.
        QTest::newRow("scan after text in the field") << "field"
                                                      << "pana" << strokes("12345678", 8, 8) << "12345678"
                                                      << "pana12345678" << false;
        // With the focus elsewhere on the page the first digit replaces the field's text, so
        // "pana" is gone and only the digits remain.
        QTest::newRow("scan on a result replaces the field's text") << "list"
                                                                    << "pana" << strokes("12345678", 8, 8) << "12345678"
                                                                    << "12345678" << false;
        QTest::newRow("scan on a button") << "button"
                                          << "x" << strokes("98765", 5, 5) << "98765"
                                          << "98765" << false;
        // The reported code is turned into 0-9 while the field keeps the characters as typed.
        QTest::newRow("Arabic-Indic digits read as 0-9")
            << "list"
            << "" << strokes(QStringLiteral("٦٢٢١٢٣"), 8, 8) << "622123" << QStringLiteral("٦٢٢١٢٣") << false;
        QTest::newRow("Eastern Arabic digits read as 0-9")
            << "field"
            << "" << strokes(QStringLiteral("۴۵۶۷"), 8, 8) << "4567" << QStringLiteral("۴۵۶۷") << false;
        // A gap of exactly maxGapMs still belongs to a scan. The "one key too slow" row has gaps
        // one millisecond longer and gives none. Four digits are also enough, whereas the three of
        // "too few digits" are not.
        QTest::newRow("each key at the limit")
            << "field"
            << "" << strokes("1234", ScannerDetector::maxGapMs, ScannerDetector::maxGapMs) << "1234"
            << "1234" << false;
        QTest::newRow("typing by hand") << "field"
                                        << "" << strokes("12345678", 140, 140) << ""
                                        << "12345678" << true;
        QTest::newRow("one key too slow") << "field"
                                          << "" << strokes("1234", ScannerDetector::maxGapMs + 1, 5) << ""
                                          << "1234" << true;
        // The digits alone are fast enough. The 300 ms before Enter are what rule the scan out, so
        // the gap before Enter counts too.
        QTest::newRow("Enter too slow") << "field"
                                        << "" << strokes("12345678", 5, 300) << ""
                                        << "12345678" << true;
        QTest::newRow("too few digits") << "field"
                                        << "" << strokes("123", 5, 5) << ""
                                        << "123" << true;
        // The letter starts the count again, leaving only "45" before Enter, which is too short
        // for a scan.
        QTest::newRow("a letter breaks the run") << "field"
                                                 << "" << strokes("12a45", 5, 5) << ""
                                                 << "12a45" << true;
        // Here five digits follow the letter, so they count as a scan of "12345", and the "a"
        // stays in the field as ordinary text.
        QTest::newRow("a letter before a long run") << "field"
                                                    << "" << strokes("a12345", 5, 5) << "12345"
                                                    << "a12345" << false;
        // At 200 ms a key this is typing and not a scan, yet the digits still move to the field:
        // "1" replaces "old" and "2" is added to it.
        QTest::newRow("digits on a result start a new text") << "list"
                                                             << "old" << strokes("12", 200) << ""
                                                             << "12" << false;
        // Fast enough and long enough to be a scan in the field, but another input of the page
        // keeps both its digits and its Enter.
        QTest::newRow("another input keeps its digits") << "note"
                                                        << "" << strokes("12345", 5, 5) << ""
                                                        << "" << true;
        QTest::newRow("keys beside the page are not watched") << "outside"
                                                              << "" << strokes("12345", 5, 5) << ""
                                                              << "" << true;
    }

    void scansAndTyping()
    {
        QFETCH(QString, focus);
        QFETCH(QString, before);
        QFETCH(QList<Stroke>, keys);
        QFETCH(QString, scanned);
        QFETCH(QString, fieldAfter);
        QFETCH(bool, enterReachesFocus);

        _field->setText(before);
        QWidget* widget = target(focus);
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        // The spies start after the text and the focus are set, so they record only what the
        // strokes cause.
        QSignalSpy scans(_scanner, &ScannerDetector::scanned);
        QSignalSpy fieldEnter(_field, &QLineEdit::returnPressed);
        QSignalSpy noteEnter(_note, &QLineEdit::returnPressed);
        QSignalSpy outsideEnter(_outside, &QLineEdit::returnPressed);

        type(widget, keys);

        QCOMPARE(scans.size(), scanned.isEmpty() ? 0 : 1);
        if (!scanned.isEmpty())
            QCOMPARE(scans.first().first().toString(), scanned);
        QCOMPARE(_field->text(), fieldAfter);
        const bool hasEnter = std::any_of(keys.cbegin(), keys.cend(), [](const Stroke& s) { return s.text == "\n"; });
        const int entersSeen = int(fieldEnter.size() + noteEnter.size() + outsideEnter.size());
        // Enter reaches whichever widget has the focus in the end, unless a scan took it.
        const bool inputAtEnd = _field->hasFocus() || _note->hasFocus() || _outside->hasFocus();
        QCOMPARE(entersSeen > 0, hasEnter && enterReachesFocus && inputAtEnd);
        if (!hasEnter || !enterReachesFocus)
            QCOMPARE(entersSeen, 0);
    }

    void digitsGoToTheFieldAndTakeTheFocus()
    {
        _field->setText(QStringLiteral("old text"));
        _list->setFocus();
        QTRY_VERIFY(_list->hasFocus());
        // Half a second is far too slow for a scan. This shows that even a single typed digit
        // leaves the list, replaces the old text and brings the focus along.
        type(_list, strokes("7", 500));
        QCOMPARE(_field->text(), QStringLiteral("7"));
        QVERIFY(_field->hasFocus());
        // The next keys go where the focus now is: the field, after the first digit.
        type(_field, strokes("25", 400));
        // "725" and not "25": once the field has the focus, further digits are added instead of
        // starting a new text.
        QCOMPARE(_field->text(), QStringLiteral("725"));
    }

    void hiddenPageIsNotWatched()
    {
        // Hidden before the keys are sent. The run and its Enter are as fast as those that scan in
        // the field, yet they must remain plain text in _outside.
        _page->hide();
        _outside->setFocus();
        QSignalSpy scans(_scanner, &ScannerDetector::scanned);
        type(_outside, strokes("12345678", 5, 5));
        QCOMPARE(scans.size(), 0);
        QCOMPARE(_outside->text(), QStringLiteral("12345678"));
    }

    void heldKeyIsNotAScan()
    {
        _field->setFocus();
        QTRY_VERIFY(_field->hasFocus());
        QSignalSpy scans(_scanner, &ScannerDetector::scanned);
        QSignalSpy enter(_field, &QLineEdit::returnPressed);
        for (int i = 0; i < 6; ++i) {
            _now += 5;
            // Only the first press is a fresh one, the other five carry the auto-repeat flag. Six
            // digits 5 ms apart followed by Enter would otherwise pass for a scan, so the flag
            // alone sets them apart.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), i > 0);
            QApplication::sendEvent(_field, &press);
        }
        _now += 5;
        QTest::keyClick(_field, Qt::Key_Return);
        QCOMPARE(scans.size(), 0);
        // As no scan took it, Enter has to reach the field as usual.
        QCOMPARE(enter.size(), 1);
    }

    void digitOfKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        // The value from 0 to 9, or -1 when the key is no digit.
        QTest::addColumn<int>("digit");
        QTest::newRow("0") << int(Qt::Key_0) << "0" << 0;
        QTest::newRow("9") << int(Qt::Key_9) << "9" << 9;
        // The key code is the character's own code point, the same form type() sends for digits
        // outside ASCII.
        QTest::newRow("Arabic-Indic zero") << 0x0660 << QStringLiteral("٠") << 0;
        QTest::newRow("Arabic-Indic seven") << 0x0667 << QStringLiteral("٧") << 7;
        QTest::newRow("Eastern Arabic nine") << 0x06F9 << QStringLiteral("۹") << 9;
        // With no text to read, the digit has to come from the key code.
        QTest::newRow("digit key without text") << int(Qt::Key_4) << "" << 4;
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << -1;
        QTest::newRow("Arabic letter on the digit row's neighbour") << int(Qt::Key_A) << QStringLiteral("ش") << -1;
        // Unicode gives this character the digit value 2 although it is not a decimal digit, so a
        // check by digit value alone would accept it.
        QTest::newRow("superscript two is no digit") << 0x00B2 << QStringLiteral("²") << -1;
        QTest::newRow("Enter") << int(Qt::Key_Return) << "\r" << -1;
    }

    void digitOfKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, digit);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        // digitOf is called on the class with a bare event, so this table needs neither focus nor
        // clock.
        QCOMPARE(ScannerDetector::digitOf(event), digit);
    }
};

QTEST_MAIN(TestScannerDetector)
#include "tst_scanner_detector.moc"
