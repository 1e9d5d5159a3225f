// The application's one style sheet: looks that widgets opt into by property, colours from the
// theme's names, and no change for widgets that opt into nothing.
#include "ui/parts/page_parts.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace vantel;

// Checks the style sheet three ways: the text installed on qApp, the palette colour a widget ends
// up with, and the pixels of widgets without a look property. The sheet is state shared by the
// whole process, so a test that takes it off must put it back before it can return.
class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function; the palette checks below read colours
    // that reach a widget only through the installed sheet.
    void initTestCase() { theme::apply(*qApp); }

    void theApplicationCarriesTheSheetWithEveryColourResolved()
    {
        const QString sheet = theme::styleSheet();
        QCOMPARE(qApp->styleSheet(), sheet);
        // Every `@name` and placeholder was replaced by a colour.
        QVERIFY2(!sheet.contains(QLatin1Char('@')), qPrintable(sheet));
        // The search is for the bare character, so a literal percent sign in the sheet would fail
        // here too, even where no placeholder is meant.
        QVERIFY2(!sheet.contains(QLatin1Char('%')), qPrintable(sheet));
        // QColor::name() gives lower-case #rrggbb and contains() is case-sensitive, so the sheet
        // has to carry its colours in exactly that form.
        QVERIFY(sheet.contains(theme::green.name()));
        QVERIFY(sheet.contains(theme::greenHover.name()));
        QVERIFY(sheet.contains(theme::blueGrey.name()));
    }

    // One row is one widget: kind picks the helper that builds it, look and accent are passed to
    // that helper, and role says which palette entry must equal expected. An empty accent means
    // none is given.
    void looksComeFromTheNamedColours_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<int>("role");
        QTest::addColumn<QColor>("expected");
        // Held as int because the column is declared as int and Qt Test insists that the streamed
        // type matches it; the test casts back to QPalette::ColorRole.
        const int text = QPalette::WindowText;
        const int fill = QPalette::Window;
        const int buttonText = QPalette::ButtonText;
        QTest::newRow("heading label") << "label"
                                       << "heading"
                                       << "" << text << theme::darkBlue;
        QTest::newRow("muted label") << "label"
                                     << "muted"
                                     << "" << text << theme::blueGrey;
        QTest::newRow("faint label") << "label"
                                     << "faint"
                                     << "" << text << theme::grey;
        QTest::newRow("error label") << "label"
                                     << "error"
                                     << "" << text << theme::red;
        QTest::newRow("success label") << "label"
                                       << "success"
                                       << "" << text << theme::darkGreen;
        QTest::newRow("label on an accent") << "label"
                                            << "onAccentFaint"
                                            << "" << text << theme::lightBlue;
        QTest::newRow("primary button") << "button"
                                        << "primary"
                                        << "" << fill << theme::green;
        QTest::newRow("primary button text") << "button"
                                             << "primary"
                                             << "" << buttonText << theme::onAccent;
        QTest::newRow("info button") << "button"
                                     << "info"
                                     << "" << fill << theme::blue;
        QTest::newRow("danger button") << "button"
                                       << "danger"
                                       << "" << fill << theme::red;
        QTest::newRow("outline button text") << "button"
                                             << "outline"
                                             << "" << buttonText << theme::blueGrey;
        QTest::newRow("chip button") << "button"
                                     << "chip"
                                     << "" << fill << theme::lightBlue;
        // The action look takes its fill from the accent: the same look must give amber here and
        // blue-grey in the next row.
        QTest::newRow("amber action") << "button"
                                      << "action"
                                      << "amber" << fill << theme::amber;
        QTest::newRow("blue-grey action") << "button"
                                          << "action"
                                          << "blueGrey" << fill << theme::blueGrey;
        QTest::newRow("card panel") << "panel"
                                    << "card"
                                    << "" << fill << theme::surface;
        QTest::newRow("form panel") << "panel"
                                    << "form"
                                    << "" << fill << theme::surface;
    }

    void looksComeFromTheNamedColours()
    {
        QFETCH(QString, kind);
        QFETCH(QString, look);
        QFETCH(QString, accent);
        QFETCH(int, role);
        QFETCH(QColor, expected);
        // The helpers take raw char pointers. Both byte arrays are declared before the widget, so
        // they are destroyed after it and the pointers stay valid for its whole life.
        const QByteArray lookName = look.toLatin1();
        const QByteArray accentName = accent.toLatin1();
        std::unique_ptr<QWidget> widget;
        if (kind == QLatin1String("label")) {
            auto* label = new QLabel(QStringLiteral("نص"));
            ui::setTone(label, lookName.constData());
            widget.reset(label);
        } else if (kind == QLatin1String("button")) {
            auto* button = new QPushButton(QStringLiteral("زر"));
            // A row without an accent passes a null pointer here, not an empty string.
            ui::setButtonLook(button, lookName.constData(), accent.isEmpty() ? nullptr : accentName.constData());
            widget.reset(button);
        } else {
            // Each kind other than label or button lands here, so a misspelt kind in the table
            // would be tested as a panel.
            widget.reset(ui::panel(QStringLiteral("somePanel"), nullptr, lookName.constData()));
        }
        // The widget is never shown, and a style sheet's colours enter the palette only when the
        // widget is polished; without this call the comparison would read the palette from before.
        widget->ensurePolished();
        QCOMPARE(widget->palette().color(QPalette::ColorRole(role)), expected);
    }

    void aToneChangedAfterShowingTakesEffect()
    {
        QLabel label(QStringLiteral("نص"));
        ui::setTone(&label, "success");
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCOMPARE(label.palette().color(QPalette::WindowText), theme::darkGreen);
        ui::setTone(&label, "error");
        // Read straight after setTone() with no return to the event loop, so the new tone has to
        // reach the palette of an already polished widget within the call.
        QCOMPARE(label.palette().color(QPalette::WindowText), theme::red);
    }

    // Under an application sheet a child no longer inherits its parent's palette: the title bar
    // hands its colours to the label and the arrow itself, also when they change later.
    void theTitleBarsTextTakesItsColours()
    {
        QWidget window;
        window.resize(600, 400);
        auto* stack = new PageStack(&window);
        stack->setGeometry(0, 0, 600, 400);
        stack->setRoot(new QLabel(QStringLiteral("root")));
        // The last two arguments are the bar's background and its text colour, in the same order
        // as in setColors() below.
        TitleBar* bar =
            stack->push(new QLabel(QStringLiteral("page")), QStringLiteral("عنوان"), theme::green, theme::onAccent);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The label is found by its object name, so renaming it inside the title bar breaks this
        // lookup; the next check stops the test before a null pointer is used.
        auto* title = bar->findChild<QLabel*>(QStringLiteral("titleLabel"));
        QVERIFY(title);
        QCOMPARE(title->palette().color(QPalette::WindowText), theme::onAccent);
        bar->setColors(theme::lightBlue, theme::darkBlue);
        QCOMPARE(title->palette().color(QPalette::WindowText), theme::darkBlue);
        QCOMPARE(bar->palette().color(QPalette::Window), theme::lightBlue);
    }

    // The sheet applies to the whole application: a widget that opts into nothing must look as
    // it did without any sheet.
    void widgetsThatOptIntoNothingLookAsWithoutTheSheet_data()
    {
        QTest::addColumn<QString>("kind");
        // The kind doubles as the row's name. The frame and namedLikeAPage rows build the same
        // QFrame and differ only in the object name.
        for (const char* kind : {"label", "button", "toolButton", "frame", "lineEdit", "namedLikeAPage"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void widgetsThatOptIntoNothingLookAsWithoutTheSheet()
    {
        QFETCH(QString, kind);
        // Builds a new widget on each call, so nothing the sheet did to the first one while
        // polishing it can carry over into the plain picture.
        const auto make = [&kind]() -> QWidget* {
            if (kind == QLatin1String("label"))
                return new QLabel(QStringLiteral("نص عادي"));
            if (kind == QLatin1String("button"))
                return new QPushButton(QStringLiteral("زر عادي"));
            if (kind == QLatin1String("toolButton")) {
                auto* button = new QToolButton;
                button->setText(QStringLiteral("أداة"));
                return button;
            }
            if (kind == QLatin1String("lineEdit"))
                return new QLineEdit(QStringLiteral("حقل"));
            auto* frame = new QFrame;
            frame->setFrameShape(QFrame::StyledPanel);
            // Object names the sheet uses inside pages mean nothing outside them.
            if (kind == QLatin1String("namedLikeAPage"))
                frame->setObjectName(QStringLiteral("searchCard"));
            return frame;
        };
        const auto render = [&make] {
            std::unique_ptr<QWidget> widget(make());
            // Both pictures need the same fixed size, since images of different sizes never
            // compare equal. grab() paints the widget without showing it.
            widget->resize(160, 48);
            return widget->grab().toImage();
        };
        const QImage styled = render();
        qApp->setStyleSheet(QString());
        const QImage plain = render();
        // Put back before the comparison: QCOMPARE returns from the function on failure, and the
        // remaining rows would then compare plain with plain and pass for nothing.
        qApp->setStyleSheet(theme::styleSheet());
        QCOMPARE(styled, plain);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
