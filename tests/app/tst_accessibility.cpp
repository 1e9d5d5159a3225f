// The real window as a screen reader or a UI automation client reads it: the accessibility tree
// walked from the window down, as Qt hands it to them. The sidebar is a set of page tabs with
// the shown page selected; glyphs are named in Arabic where they mean something and hidden where
// they decorate; every button has a name.
#include "app/main_dashboard.h"
#include "kit/gui/dashboard_fixture.h"
#include "pages/search/alternatives/alternatives_view.h"
#include "pages/search/medication_page.h"
#include "pages/search/quick_search_page.h"
#include "ui/parts/page_stack.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QTest>
#include <optional>

using namespace vantel;

namespace {

struct Node
{
    QAccessibleInterface* iface = nullptr;
    QString path; // roles and names from the window down, for messages
};

QString describe(QAccessibleInterface* iface)
{
    return QStringLiteral("%1 '%2' (%3 %4)")
        .arg(QString::number(int(iface->role())), iface->text(QAccessible::Name),
             iface->object() ? QString::fromLatin1(iface->object()->metaObject()->className()) : QString())
        .arg(iface->object() ? iface->object()->objectName() : QString());
}

// What a reader can reach: every valid node that is not invisible, and their children.
void collect(QAccessibleInterface* iface, const QString& path, QList<Node>& out)
{
    if (!iface || !iface->isValid() || iface->state().invisible)
        return;
    const QString here = path + QStringLiteral(" / ") + describe(iface);
    out.append({iface, here});
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), here, out);
}

QList<Node> readableTree(QWidget* window)
{
    QList<Node> nodes;
    collect(QAccessible::queryAccessibleInterface(window), QString(), nodes);
    return nodes;
}

bool isButton(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

QAccessibleInterface* interfaceOf(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

} // namespace

class TestAccessibility : public QObject, DashboardFixture
{
    Q_OBJECT

private:
    // Every button and every meaningful glyph the window shows has a name, and no name is a font's
    // glyph name; at least `buttons` buttons are reached.
    void verifyNamed(int buttons)
    {
        // A font's glyph name ("local_pharmacy", "storage", "search") is no name for a reader.
        static const QRegularExpression glyphName(QStringLiteral("^[a-z][a-z0-9_]*$"));
        int reached = 0;
        for (const Node& node : readableTree(_app->window())) {
            const QString name = node.iface->text(QAccessible::Name);
            QVERIFY2(!glyphName.match(name).hasMatch(), qPrintable(node.path));
            if (node.iface->role() == QAccessible::Graphic)
                QVERIFY2(!name.trimmed().isEmpty(), qPrintable(node.path));
            if (isButton(node.iface->role())) {
                QVERIFY2(!name.trimmed().isEmpty(), qPrintable(node.path));
                ++reached;
            }
        }
        QVERIFY(reached >= buttons);
    }

private slots:
    void init()
    {
        // No analytics credentials here: the walk needs no events, and none leave the machine.
        QVERIFY(startServices());
        _service->setMessage(QJsonObject{{"title", QStringLiteral("عرض خاص")},
                                         {"url", "https://example.com/a"},
                                         {"title2", QStringLiteral("حمل الإصدار الجديد")},
                                         {"url2", "https://example.com/b"}});
        // A filled catalogue: no first-start import.
        QCOMPARE(testdb::insertMedicines("druglist", {testdb::medicine("Panadol")}), QString());
        QVERIFY(openDashboard());
    }

    void cleanup() { closeAll(); }

    void sidebarIsASetOfPageTabs()
    {
        MainDashboard* dashboard = _app->dashboard();
        const auto entry = [dashboard](int i) {
            return dashboard->findChild<QAbstractButton*>(QStringLiteral("sidebarEntry%1").arg(i));
        };
        const auto selectedTabs = [&] {
            QList<int> selected;
            for (int i = 0; i < MainDashboard::pageCount; ++i) {
                if (interfaceOf(entry(i))->state().selected)
                    selected.append(i);
            }
            return selected;
        };
        for (int i = 0; i < MainDashboard::pageCount; ++i) {
            QAccessibleInterface* tab = interfaceOf(entry(i));
            QVERIFY(tab);
            QCOMPARE(tab->role(), QAccessible::PageTab);
            QCOMPARE(tab->text(QAccessible::Name), MainDashboard::sidebarTexts().at(i));
            QVERIFY(!tab->state().checkable);
            QVERIFY(tab->state().selectable);
            QVERIFY(tab->state().focusable);
            QCOMPARE(tab->parent()->role(), QAccessible::PageTabList);
            QCOMPARE(tab->parent()->text(QAccessible::Name), QStringLiteral("أقسام البرنامج"));
        }
        QCOMPARE(selectedTabs(), QList<int>{0});

        QTest::mouseClick(entry(2), Qt::LeftButton);
        QCOMPARE(selectedTabs(), QList<int>{2});

        // A reader selects a page through the tab's action.
        QAccessibleInterface* tab = interfaceOf(entry(5));
        QVERIFY(tab->actionInterface());
        QVERIFY(tab->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(dashboard->selectedIndex(), 5);
        QCOMPARE(selectedTabs(), QList<int>{5});
    }

    void glyphsAreNamedOrHidden()
    {
        MainDashboard* dashboard = _app->dashboard();
        QAccessibleInterface* sign = interfaceOf(dashboard->findChild<QLabel*>(QStringLiteral("pharmacySign")));
        QCOMPARE(sign->role(), QAccessible::Graphic);
        QCOMPARE(sign->text(QAccessible::Name), QStringLiteral("شعار الصيدلية"));
        // The magnifier beside the field that is named "Trade Name Search" says nothing more.
        QAccessibleInterface* magnifier = interfaceOf(dashboard->findChild<QLabel*>(QStringLiteral("searchIcon")));
        QVERIFY(magnifier->state().invisible);
        QCOMPARE(magnifier->text(QAccessible::Name), QString());
    }

    void everyReadableItemIsNamed_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("typed");  // into the page's search field, so its clear button shows
        QTest::addColumn<QString>("opened"); // the object name of a button on the page that pushes a page
        QTest::newRow("quick search with the service's message") << 0 << QString() << QString();
        QTest::newRow("medicines table") << 1 << QString() << QString();
        QTest::newRow("calculator") << 2 << QStringLiteral("pan") << QString();
        QTest::newRow("instant update") << 3 << QString() << QString();
        QTest::newRow("price increases") << 4 << QString() << QString();
        QTest::newRow("uses index") << 5 << QString() << QString();
        QTest::newRow("invoices report") << 6 << QString() << QString();
        QTest::newRow("settings") << 7 << QString() << QString();
        QTest::newRow("add form") << 1 << QString() << QStringLiteral("addMedicineButton");
        QTest::newRow("medicines of a use") << 5 << QString() << QStringLiteral("useTile_1");
    }

    void everyReadableItemIsNamed()
    {
        QFETCH(int, page);
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        MainDashboard* dashboard = _app->dashboard();
        if (page == 0) {
            QTRY_VERIFY(dashboard->findChild<QAbstractButton*>(QStringLiteral("secondMessageButton"))->isVisible());
        } else {
            dashboard->selectPage(page);
        }
        if (!typed.isEmpty()) {
            auto* field = dashboard->currentPage()->findChild<QLineEdit*>(QStringLiteral("searchField"));
            QVERIFY(field);
            QTest::keyClicks(field, typed);
        }
        if (!opened.isEmpty()) {
            auto* opener = dashboard->currentPage()->findChild<QWidget*>(opened);
            QVERIFY(opener);
            const int depth = _app->pageStack()->depth();
            QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
            QTRY_COMPARE(_app->pageStack()->depth(), depth + 1);
        }

        // The walk reached the sidebar at least; a pushed page covers the dashboard, and then its back
        // arrow at least.
        verifyNamed(opened.isEmpty() ? MainDashboard::pageCount : 1);
        if (QTest::currentTestFailed())
            return;

        if (page == 0) {
            QCOMPARE(interfaceOf(dashboard->findChild<QAbstractButton*>(QStringLiteral("messageButton")))
                         ->text(QAccessible::Name),
                     QStringLiteral("عرض خاص"));
        }
    }

    void detailsWithAlternativesAreNamed()
    {
        MedicineModel subject = testdb::medicine("Paracetamol");
        subject.active = QStringLiteral("paracetamol");
        subject.original_id = 10;
        subject.price = QStringLiteral("20");
        QList<MedicineModel> rows{subject};
        for (int i = 0; i < 3; ++i) {
            MedicineModel other = testdb::medicine(QStringLiteral("Para %1").arg(i));
            other.active = QStringLiteral("paracetamol");
            other.original_id = 11 + i;
            other.price = QString::number(15 + 5 * i);
            rows << other;
        }
        QCOMPARE(testdb::insertMedicines("druglist", rows), QString());
        auto* page = MedicationPage::open(_app->dashboard()->quickSearchPage(),
                                          testdb::scalar("SELECT id FROM druglist WHERE name = 'Paracetamol'"), 10);
        QVERIFY(page);
        QTRY_COMPARE(page->state(), MedicationPage::State::Loaded);
        QTRY_VERIFY(page->alternativesView() && page->alternativesView()->list()->isVisible());
        // The back arrow at least; the order box and the list of cards are named too.
        verifyNamed(1);
        if (QTest::currentTestFailed())
            return;
        // The order box: named, and read with the order chosen (on Linux Qt reads the value as its
        // name and its caption as its label).
        QComboBox* order = page->alternativesView()->orderBox();
        QCOMPARE(order->accessibleName(), QStringLiteral("ترتيب البدائل"));
        QCOMPARE(interfaceOf(order)->text(QAccessible::Value), QStringLiteral("الأرخص أولاً"));
        QAccessibleInterface* cards = interfaceOf(page->alternativesView()->list());
        QCOMPARE(cards->text(QAccessible::Name), QStringLiteral("بدائل ومثائل دوائية متطابقة"));
        QVERIFY(cards->childCount() >= 3);
        for (int i = 0; i < cards->childCount(); ++i)
            QVERIFY2(!cards->child(i)->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(QString::number(i)));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
