/*
 * Builds the sidebar and the content area beside it, switches pages, and runs the work that
 * follows the first show. The quick search, entry 0, is built once and kept; other pages are made
 * on selection and dropped on leaving. A click goes through selectPage to _buildCurrentPage and
 * then refreshes the medicine count. Database and network answers arrive later in callbacks, which
 * pass the count and the server's message to the QuickSearchState that the quick search page is
 * built on. A factory has to be installed before its page is selected.
 */
#include "app/main_dashboard.h"
#include "ui/parts/page_titles.h"

#include "app/app_shortcuts.h"
#include "app/dashboard_pages.h"
#include "app/login/shared_store_banner.h"
#include "data/catalogue/data_events.h"
#include "data/database_helper.h"
#include "pages/search/quick_search_page.h"
#include "pages/search/quick_search_state.h"
#include "print/printer_source.h"
#include "services/app_settings.h"
#include "services/custom_ga4.h"
#include "services/price_service.h"
#include "services/service_answers.h"
#include "ui/dialogs/file_chooser.h"
#include "ui/input/shortcut_help.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/accessibility.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/async.h"
#include "util/debug_log.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

namespace vantel {

namespace {

// Runs `work` once the window has shown its first frame: requests to the network load the TLS
// library, which need not delay what the pharmacist sees first.
class AfterFirstFrame : public QObject
{
public:
    // The window is the parent, so a watcher still waiting goes with it and its work is dropped.
    AfterFirstFrame(QWindow* window, std::function<void()> work)
        : QObject(window)
        , _work(std::move(work))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Both are handled by painting at once; the timer runs after that.
        const bool paints = event->type() == QEvent::UpdateRequest ||
                            (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed());
        if (paints && _work) {
            // Removed at the first match, so the next frame cannot schedule the work a second
            // time.
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // Moved to the stack first: the callable stays alive while it runs, even if the
                // work deletes the window and this object with it.
                std::function<void()> work = std::move(_work);
                deleteLater();
                work();
            });
        }
        // The event is only observed; the window still has to paint.
        return false;
    }

private:
    std::function<void()> _work;
};

constexpr int sidebarWidth = 250;
constexpr int quickSearchWidth = 500;
const QColor sidebarText = theme::onAccent;
const QColor sidebarIconIdle = theme::disabledIcon;
const QColor sidebarGreyText = theme::disabledText;
const QColor dividerOnSlate = theme::sidebarDivider;
const QColor selectedHighlight = theme::sidebarSelected;
const QColor hoverHighlight = theme::sidebarHover;

// One sidebar entry: icon and text on the slate, drawn so that the selected look (green, bold,
// faint white highlight) does not depend on the platform style. It stays a real button, so it
// takes keyboard focus; screen readers are told it is a page tab, selected while its page shows.
class SidebarEntry : public QAbstractButton
{
public:
    SidebarEntry(const QString& icon, const QString& text, QWidget* parent)
        : QAbstractButton(parent)
        , _icon(icon)
    {
        // First: an interface made before the role is known would be kept (a check box).
        accessibility::setRole(this, QAccessible::PageTab);
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint on enter and leave, which the hover look in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The 16 are the list's side margins, 8 on each side: 250 - 16 = 234.
    QSize sizeHint() const override { return {sidebarWidth - 16, 48}; }

protected:
    // The selected look wins over the hover look. Keyboard focus shares the hover look, so it can
    // be seen without a mouse.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Two pixels stay free above and below: an entry 48 high gets a highlight 44 high.
        const QRect box = rect().adjusted(0, 2, 0, -2);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(selectedHighlight);
            p.drawRoundedRect(box, 8, 8);
        } else if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(hoverHighlight);
            p.drawRoundedRect(box, 8, 8);
        }
        const QColor iconColor = isChecked() ? theme::green : sidebarIconIdle;
        const QColor textColor = isChecked() ? theme::green : sidebarText;

        // Logical rectangles (left to right), mirrored for a right-to-left window.
        const QRect iconRect(12, (height() - 24) / 2, 24, 24);
        // Text starts after a margin of 12, the icon's 24 and a gap of 12. Taking 56 from the
        // width leaves 8 at the far end: an entry 234 wide has 178 for its text.
        const QRect textRect(48, 0, width() - 56, height());
        // In a right-to-left entry 234 wide, the icon moves from x = 12 to 234 - 12 - 24 = 198.
        p.drawPixmap(QStyle::visualRect(layoutDirection(), rect(), iconRect), icons::pixmap(_icon, iconColor, 24));
        QFont f = theme::font(10.5, isChecked());
        p.setFont(f);
        p.setPen(textColor);
        const QRect visualText = QStyle::visualRect(layoutDirection(), rect(), textRect);
        // Measured in the font it is drawn with, because the bold text of a selected entry may
        // need cutting sooner.
        const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, visualText.width());
        p.drawText(visualText, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }

private:
    QString _icon;
};

// A one-pixel line painted as a palette background, so its colour does not depend on the style's
// frame drawing. Only the thickness is fixed; the length comes from the layout.
QFrame* divider(Qt::Orientation orientation, const QColor& color, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, color);
    line->setPalette(pal);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

} // namespace

// The order counts here. The quick search state comes before the page built on it, and the
// sidebar's button group and the content stack must exist before _buildCurrentPage, which uses
// both. The factories go in ahead of that call too, so a starting index other than 0 would find
// its page.
MainDashboard::MainDashboard(QWidget* parent)
    : QWidget(parent)
    , _messageTimeLimitMs(priceservice::messageTimeoutMs)
    , _fileChooser(ui::FileChooser::system())
    , _printers(PrinterSource::system())
{
    setObjectName(QStringLiteral("mainDashboard"));
    _quickSearchState = new QuickSearchState(this);
    // A restored file: the count and the kept search results are read again from it.
    connect(&DataEvents::instance(), &DataEvents::databaseReplaced, this, [this] {
        _loadTotalMedicinesCount();
        // Results of an earlier search would still come from the replaced data. Blank text has no
        // search to repeat.
        if (!_quickSearchState->text().trimmed().isEmpty())
            _quickSearchState->search(_quickSearchState->text());
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // First in the row = the start edge: the right edge of the right-to-left window.
    row->addWidget(_buildSidebar());
    row->addWidget(divider(Qt::Vertical, theme::cardOutline, this));

    _content = new QStackedWidget(this);
    _content->setObjectName(QStringLiteral("contentArea"));
    _content->setAutoFillBackground(true);
    QPalette pal = _content->palette();
    pal.setColor(QPalette::Window, theme::contentBg);
    _content->setPalette(pal);
    // The shared database's problems above the pages.
    auto* main = new QWidget(this);
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    auto* storeBanner = new SharedStoreBanner(main);
    mainColumn->addWidget(storeBanner);
    mainColumn->addWidget(_content, 1);
    row->addWidget(main, 1);

    // The holder centres the page: equal stretches share what its fixed width leaves, so an area
    // 1100 wide has about 300 free on each side.
    _quickSearchHolder = new QWidget(_content);
    auto* centre = new QHBoxLayout(_quickSearchHolder);
    centre->setContentsMargins(0, 0, 0, 0);
    _quickSearch = new QuickSearchPage(*_quickSearchState, _quickSearchHolder);
    _quickSearch->setFixedWidth(quickSearchWidth);
    centre->addStretch(1);
    centre->addWidget(_quickSearch);
    centre->addStretch(1);
    _content->addWidget(_quickSearchHolder);

    installDashboardPages(*this);
    _buildCurrentPage();
    _shortcuts = new AppShortcuts(this);
}

MainDashboard::~MainDashboard() = default;

const QStringList& MainDashboard::pageTitles() { return dashboardPageTitles(); }

const QStringList& MainDashboard::sidebarTexts()
{
    // In page index order. _buildSidebar reads this list and sidebarIcons() at each index below
    // pageCount, so a new page needs an entry in both.
    static const QStringList texts{
        QStringLiteral("فانتل (الدليل)"),         QStringLiteral(" إدارة الأدوية/إضافة/تعديل"),
        QStringLiteral("حساب الروشتة"),           QStringLiteral("تحديث فوري للأسعار"),
        QStringLiteral("زيادات الأسعار اليومية"), QStringLiteral("دليل الاستعمالات"),
        QStringLiteral("تقرير الفواتير"),         QStringLiteral("الإعدادات والضبط"),
    };
    return texts;
}

const QStringList& MainDashboard::sidebarIcons()
{
    static const QStringList names{
        QStringLiteral("search"),         QStringLiteral("inventory"),   QStringLiteral("calculate"),
        QStringLiteral("cloud_download"), QStringLiteral("trending_up"), QStringLiteral("menu_book"),
        QStringLiteral("bar_chart"),      QStringLiteral("settings"),
    };
    return names;
}

void MainDashboard::setPageFactory(int index, PageFactory factory)
{
    // Index 0 is refused because the constructor builds the quick search itself. Setting an index
    // again replaces its factory, which shows the next time that page is built.
    if (index < 1 || index >= pageCount)
        return;
    _factories[index] = std::move(factory);
}

// Also sets _versionLabel and _entries, which _initPackageInfo and _buildCurrentPage use later, so
// it has to run before either of them.
QWidget* MainDashboard::_buildSidebar()
{
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    sidebar->setAutoFillBackground(true);
    QPalette pal = sidebar->palette();
    pal.setColor(QPalette::Window, theme::slate);
    pal.setColor(QPalette::WindowText, sidebarText);
    sidebar->setPalette(pal);

    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 24, 0, 12);
    column->setSpacing(0);

    auto* sign =
        icons::label(QStringLiteral("local_pharmacy"), theme::green, 56, QStringLiteral("شعار الصيدلية"), sidebar);
    sign->setObjectName(QStringLiteral("pharmacySign"));
    column->addWidget(sign, 0, Qt::AlignHCenter);
    column->addSpacing(10);

    auto* title = new QLabel(QStringLiteral("Vantel Desktop"), sidebar);
    title->setObjectName(QStringLiteral("appTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(theme::font(15, true));
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::WindowText, sidebarText);
    title->setPalette(titlePal);
    column->addWidget(title);
    column->addSpacing(4);

    // Shows the initial _version; _initPackageInfo replaces the text after the first show.
    _versionLabel = new QLabel(QStringLiteral("  v") + _version, sidebar);
    _versionLabel->setObjectName(QStringLiteral("versionLabel"));
    _versionLabel->setAlignment(Qt::AlignCenter);
    _versionLabel->setFont(theme::font(8.5));
    QPalette versionPal = _versionLabel->palette();
    versionPal.setColor(QPalette::WindowText, sidebarGreyText);
    _versionLabel->setPalette(versionPal);
    column->addWidget(_versionLabel);
    column->addSpacing(16);
    column->addWidget(divider(Qt::Horizontal, dividerOnSlate, sidebar));
    column->addSpacing(8);

    // Made without a parent: setWidget below hands it to the scroll area.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("sidebarList"));
    accessibility::setRole(list, QAccessible::PageTabList);
    list->setAccessibleName(QStringLiteral("أقسام البرنامج"));
    list->setAutoFillBackground(false);
    auto* entries = new QVBoxLayout(list);
    entries->setContentsMargins(8, 0, 8, 0);
    entries->setSpacing(2);
    _entries = new QButtonGroup(this);
    // Checking one entry unchecks the previous one, so _buildCurrentPage only has to mark the new
    // one.
    _entries->setExclusive(true);
    for (int i = 0; i < pageCount; ++i)
        entries->addWidget(_buildSidebarItem(sidebarIcons().at(i), sidebarTexts().at(i), i));
    // Takes the spare height, so the entries stay together at the top of a tall window.
    entries->addStretch(1);

    auto* scroll = new QScrollArea(sidebar);
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    column->addSpacing(8);
    column->addWidget(divider(Qt::Horizontal, dividerOnSlate, sidebar));
    return sidebar;
}

QAbstractButton* MainDashboard::_buildSidebarItem(const QString& icon, const QString& text, int index)
{
    auto* entry = new SidebarEntry(icon, text, nullptr);
    entry->setObjectName(QStringLiteral("sidebarEntry%1").arg(index));
    entry->setChecked(index == _selectedIndex);
    // Trimmed, because a sidebar text may begin with a space. Keys count from one: index 0 gets
    // Ctrl+1 and index 7 gets Ctrl+8.
    entry->setToolTip(shortcuthelp::withKeys(text.trimmed(), QStringLiteral("Ctrl+%1").arg(index + 1)));
    // The button's id is the page index, by which _buildCurrentPage finds it.
    _entries->addButton(entry, index);
    // Bound to clicked, which setChecked does not emit, so marking an entry in _buildCurrentPage
    // does not come back here.
    connect(entry, &QAbstractButton::clicked, this, [this, index] { selectPage(index); });
    return entry;
}

// For entry 0 this is the quick search page itself, not the holder around it, so callers can cast
// the result to a page type. Otherwise it is null once the page has been deleted.
QWidget* MainDashboard::currentPage() const
{
    if (_selectedIndex == 0)
        return _quickSearch;
    return _page.data();
}

void MainDashboard::selectPage(int index)
{
    if (index < 0 || index >= pageCount)
        return;
    // Selecting the entry already shown keeps its page and state, but still refreshes the count
    // and logs a page view.
    if (index != _selectedIndex) {
        _selectedIndex = index;
        _buildCurrentPage();
    }
    _loadTotalMedicinesCount();
    _logScreenView(pageTitles().at(index));
}

// Brings the sidebar mark and the content area in line with _selectedIndex, which the caller sets
// first.
void MainDashboard::_buildCurrentPage()
{
    if (QAbstractButton* entry = _entries->button(_selectedIndex))
        entry->setChecked(true);

    // The page that was shown goes with all of its state; deferred, because the switch may be
    // requested from inside that page (the instant update's completion callback).
    if (_page) {
        _content->removeWidget(_page);
        _page->hide();
        _page->deleteLater();
        // Cleared at once: the old page lives until the event loop deletes it, and currentPage()
        // must not hand it out meanwhile.
        _page.clear();
    }
    if (_selectedIndex == 0) {
        // The holder never leaves the stack, so the quick search comes back as it was left.
        _content->setCurrentWidget(_quickSearchHolder);
        return;
    }
    QWidget* page = nullptr;
    // An index without a factory holds an empty function, which tests false. The placeholder also
    // steps in when a factory returns null.
    if (const PageFactory& factory = _factories[_selectedIndex])
        page = factory();
    if (!page) {
        auto* placeholder = new QLabel(pageTitles().at(_selectedIndex));
        placeholder->setObjectName(QStringLiteral("placeholderPage"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setFont(theme::font(16, true));
        page = placeholder;
    }
    _page = page;
    // Adding gives the stack ownership but does not bring the page forward while another widget is
    // current; the next call does.
    _content->addWidget(page);
    _content->setCurrentWidget(page);
}

void MainDashboard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again, for instance after the window was hidden; the flag keeps the
    // start-up work to the first one.
    if (_started)
        return;
    _started = true;
    // By now the dashboard is the root of the window's page stack.
    if (PageStack* stack = PageStack::of(this))
        installDetailsActions(*this, *stack);
    // Each started without waiting for the one before.
    _loadTotalMedicinesCount();
    // Asks at once instead of waiting for the strip's first timer tick, half a minute away.
    if (auto* storeBanner = findChild<SharedStoreBanner*>())
        storeBanner->check();
    _initPackageInfo();
    // Guarded, because the watcher that runs it belongs to the window, which can outlast the
    // dashboard.
    auto network = [self = QPointer<MainDashboard>(this)] {
        if (!self)
            return;
        self->_fetchServerMessage();
        // The first page is shown without selectPage, so its view is logged here.
        self->_logScreenView(pageTitles().at(0));
    };
    // Without a native window there is no frame to wait for, and the requests start right away.
    if (QWindow* shown = window()->windowHandle())
        new AfterFirstFrame(shown, network);
    else
        network();
}

// Up to three linked steps: count, import if the count is zero, count again. The second count
// never leads to another import, so an import that adds nothing cannot start a loop.
void MainDashboard::_loadTotalMedicinesCount()
{
    DatabaseHelper& db = DatabaseHelper::instance();
    vantel::onReady(db.getTotalMedicinesCount(), this, [this](const DbResult<qint64>& count) {
        // A catalogue that could not be counted is not an empty one: nothing is imported into it,
        // and the count shown stays as it was.
        if (!count.ok()) {
            NotificationBar::show(this, count.sentence());
            return;
        }
        // A count of 5200 is stored and ends here; only an exact zero goes on to the import.
        if (count.value != 0) {
            _storeTotalCount(count.value);
            return;
        }
        debuglog::write(QStringLiteral("تنبيه: الدليل فارغ، جاري استيراد الأدوية تلقائياً لأول مرة..."));
        // Reported before the import starts, so listeners have a value while it runs.
        _storeTotalCount(0);
        vantel::onReady(DatabaseHelper::instance().importCsvData(), this, [this](const DbResult<QString>& imported) {
            if (!imported.ok()) {
                NotificationBar::show(this, imported.sentence());
                return;
            }
            // Counted afresh, because the import answers with a text and not with a number.
            vantel::onReady(DatabaseHelper::instance().getTotalMedicinesCount(), this,
                            [this](const DbResult<qint64>& recount) {
                                if (recount.ok())
                                    _storeTotalCount(recount.value);
                                else
                                    NotificationBar::show(this, recount.sentence());
                            });
        });
    });
}

// The one place a count is passed on, so the quick search state and the listeners of
// totalCountLoaded get the same number.
void MainDashboard::_storeTotalCount(qint64 count)
{
    _quickSearchState->setTotalCount(count);
    emit totalCountLoaded(count);
}

void MainDashboard::_fetchServerMessage()
{
    priceservice::getMessage(_messageTimeLimitMs, this, [this](const ServiceAnswer& answer) {
        // A status other than 200 is ignored; no status at all is a failed request.
        if (answer.status != 0 && answer.status != 200)
            return;
        // Only status 0 or 200 gets this far, and a 200 that carries an error text counts as
        // failed too. These failures go to the log alone, while a failed count shows a
        // notification.
        if (!answer.error.isEmpty() || answer.status == 0) {
            debuglog::write(QStringLiteral("API Error: ") +
                            (answer.error.isEmpty() ? QStringLiteral("no answer") : answer.error));
            return;
        }
        QString error;
        // A body that cannot be parsed leaves the state's current message untouched.
        const std::optional<serviceanswers::Message> message = serviceanswers::parseMessage(answer.body, &error);
        if (!message) {
            debuglog::write(QStringLiteral("API Error: ") + error);
            return;
        }
        _quickSearchState->setMessage(message->title, message->url, message->title2, message->url2);
    });
}

void MainDashboard::_initPackageInfo()
{
    const QString version = appsettings::appVersion().trimmed();
    // A blank version is logged, and the label keeps the text it was built with.
    if (version.isEmpty()) {
        debuglog::write(QStringLiteral("Error loading package info: the application carries no version"));
        return;
    }
    _version = version;
    _versionLabel->setText(QStringLiteral("  v") + _version);
}

void MainDashboard::_logScreenView(const QString& title)
{
    analytics().sendEvent(QStringLiteral("page_view"),
                          {{QStringLiteral("page_title"), title},
                           {QStringLiteral("page_location"), QStringLiteral("app://vantel/") + title}});
}

// The instant update page receives this callback when it is built. Once the dashboard is gone,
// calling it does nothing.
std::function<void()> MainDashboard::instantUpdateCallback()
{
    QPointer<MainDashboard> self(this);
    return [self] {
        if (self)
            self->_onInstantUpdateCompleted();
    };
}

// Returns to the quick search without selectPage, so no page view is logged. The calling page is
// only scheduled for deletion and can still finish its own code afterwards. The count is read
// again even if the quick search was already showing.
void MainDashboard::_onInstantUpdateCompleted()
{
    if (_selectedIndex != 0) {
        _selectedIndex = 0;
        _buildCurrentPage();
    }
    _loadTotalMedicinesCount();
}

} // namespace vantel
