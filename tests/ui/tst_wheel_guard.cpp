// A wheel over a combo box or spin box without the focus scrolls the page and leaves the value;
// with the focus, the box takes it.
#include "ui/input/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace vantel;

namespace {

// Sends one wheel notch downwards (120 units of angle delta, negative towards the user) to the
// middle of the widget. sendEvent() passes the application's event filters and returns after
// delivery, so results can be read at once.
void turnWheel(QWidget* over)
{
    const QPointF local(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent down(local, over->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &down);
}

} // namespace

class TestWheelGuard : public QObject
{
    Q_OBJECT
    ui::WheelGuard _guard;

private slots:
    // Installed on the application, the guard sees events for every widget before the widget does.
    // As a member it lives through all the test rows.
    void initTestCase() { qApp->installEventFilter(&_guard); }

    void wheelGoesToTheFocusedBoxOnly_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("focused");
        for (const char* box : {"combo", "spin"}) {
            QTest::addRow("%s without focus", box) << QString(box) << false;
            QTest::addRow("%s with focus", box) << QString(box) << true;
        }
    }
    void wheelGoesToTheFocusedBoxOnly()
    {
        QFETCH(QString, box);
        QFETCH(bool, focused);
        QScrollArea area;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* combo = new QComboBox;
        combo->addItems({"A4", "A5", "80 mm", "58 mm"});
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        auto* other = new QSpinBox; // somewhere else to hold the focus
        column->addWidget(combo);
        column->addWidget(spin);
        column->addWidget(other);
        // Makes the page far taller than the 300-pixel area; without it the scroll bar would have
        // no range and could not move.
        column->addSpacing(3000);
        area.setWidget(page);
        area.resize(300, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.activateWindow();
        QWidget* target = box == "combo" ? static_cast<QWidget*>(combo) : spin;
        (focused ? target : other)->setFocus();
        // Focus arrives only once the window is active, which may take some turns of the event
        // loop.
        QTRY_VERIFY((focused ? target : other)->hasFocus());

        turnWheel(target);
        // One notch down moves the combo from 0 to 1, and 50 leaves the spin box room both ways,
        // so no limit can hide a change.
        const bool valueMoved = box == "combo" ? combo->currentIndex() != 0 : spin->value() != 50;
        QCOMPARE(valueMoved, focused);
        QCOMPARE(area.verticalScrollBar()->value() > 0, !focused);
    }
};

QTEST_MAIN(TestWheelGuard)
#include "tst_wheel_guard.moc"
