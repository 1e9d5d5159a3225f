#include "app/app_shortcuts.h"

#include "app/main_dashboard.h"
#include "pages/search/quick_search_page.h"
#include "ui/parts/page_stack.h"
#include "ui/views/shortcut_help_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace vantel {

AppShortcuts::AppShortcuts(MainDashboard* dashboard)
    : QObject(dashboard)
    , _dashboard(dashboard)
{
    setObjectName(QStringLiteral("appShortcuts"));
    // Key presses go to the focused widget; only the application sees them wherever the focus is.
    qApp->installEventFilter(this);
}

AppShortcuts::~AppShortcuts()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QList<shortcuthelp::Entry> AppShortcuts::globalEntries(bool pushed)
{
    QList<shortcuthelp::Entry> entries;
    for (int i = 0; i < MainDashboard::pageCount; ++i)
        entries.append({QStringLiteral("Ctrl+%1").arg(i + 1),
                        QStringLiteral("فتح: ") + MainDashboard::sidebarTexts().at(i).trimmed()});
    if (pushed) {
        entries.append({QStringLiteral("Esc"), QStringLiteral("رجوع إلى الصفحة السابقة")});
        entries.append({QStringLiteral("Alt+Left"), QStringLiteral("رجوع إلى الصفحة السابقة")});
    }
    entries.append({QStringLiteral("F1"), QStringLiteral("عرض اختصارات لوحة المفاتيح")});
    return entries;
}

bool AppShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // Only keys meant for this window: a dialog over it (a question, the sheet itself) keeps its own.
    const auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != _dashboard->window() || !receiver->window()->isVisible())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F1 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        openHelp();
        return true;
    }
    const int digit = shortcuthelp::controlDigit(*key);
    // The sidebar is out of sight under a pushed page: its keys wait until the user is back.
    if (digit >= 1 && digit <= MainDashboard::pageCount && _dashboard->isVisible()) {
        _selectEntry(digit - 1);
        return true;
    }
    return false;
}

void AppShortcuts::_selectEntry(int index)
{
    _dashboard->selectPage(index);
    // The keyboard goes on where the page starts: its search field, or its first input.
    if (index == 0) {
        _dashboard->quickSearchPage()->searchField()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    QWidget* page = _dashboard->currentPage();
    if (!page)
        return;
    for (QWidget* w = page->nextInFocusChain(); w && w != page && page->isAncestorOf(w); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()) {
            w->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
    page->setFocus(Qt::ShortcutFocusReason);
}

void AppShortcuts::openHelp()
{
    if (_sheet)
        return;
    PageStack* stack = PageStack::of(_dashboard);
    const bool pushed = stack && stack->depth() > 0;
    QWidget* page = pushed ? stack->topPage() : _dashboard->currentPage();
    QString title = MainDashboard::pageTitles().at(_dashboard->selectedIndex());
    if (pushed) {
        if (const TitleBar* bar = PageStack::titleBarOf(page))
            title = bar->title();
    }
    _sheet = ShortcutHelpSheet::openOver(_dashboard->window(), title, shortcuthelp::pageShortcuts(page),
                                         globalEntries(pushed));
}

} // namespace vantel
