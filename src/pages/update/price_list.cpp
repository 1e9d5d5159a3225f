/*
 * Builds the page that lists price increases and drives its fetches, from the request through to
 * the redrawn rows. A fetch runs in two steps: the rows are asked for first, then the account
 * name, and a common ending clears the loading state and redraws. The handlers change the page's
 * state and _rebuild() turns that state into widgets, so a new state has to be set before it is
 * called. Each fetch takes a fresh generation number, and an answer carrying an older number is
 * dropped. Paging moves the page number and the row offset together and then starts a new fetch.
 */
#include "pages/update/price_list.h"

#include "pages/update/price_list_rows.h"
#include "services/auth_storage.h"
#include "services/price_service.h"
#include "services/service_answers.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/parts/spinner.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/debug_log.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantel {

namespace {

const QString kTitle = QStringLiteral("القائمة اليومية لزيادات الأسعار");
const QString kGuest = QStringLiteral("مستعرض عام");
const QString kNoRows = QStringLiteral("لا توجد تعديلات أسعار جديدة مسجلة حالياً.");
// Takes the place of the failure sentence when a 200 answer cannot be parsed; the parser's own
// error goes to the log instead.
const QString kNotUnderstood = QStringLiteral("رد خادم الأسعار غير مفهوم.");
// Follows a failure sentence: after a line break in the empty panel, after a space in the
// notification.
const QString kTryAgain = QStringLiteral("لم تُعرض زيادات الأسعار. اضغط «تحديث» للمحاولة مرة أخرى.");
const QString kEndOfList = QStringLiteral("وصلت إلى نهاية قائمة الجداول المحدثة!");
const QString kPageLabel = QStringLiteral("صفحة ");
const QString kRefresh = QStringLiteral("تحديث");
// The order here is the column order. The position of a title also picks its width share, and
// position 1, the item name, is the one aligned left.
const QStringList kColumnTitles{QStringLiteral("م"), QStringLiteral("اسم الصنف"), QStringLiteral("السعر الجديد"),
                                QStringLiteral("السعر القديم"), QStringLiteral("تاريخ تحديث السعر")};

// The values double as page indexes of _listStack, so they must match the order in which the pages
// are inserted.
enum ListState { Loading = 0, Empty = 1, Rows = 2 };

// Supplies a pixmap for the disabled state too; otherwise Qt would derive a greyed one from the
// normal pixmap instead of using the theme's colour.
QIcon navigationIcon(const QString& name)
{
    QIcon icon;
    icon.addPixmap(icons::pixmap(name, theme::darkBlue, 28), QIcon::Normal);
    icon.addPixmap(icons::pixmap(name, theme::disabledIcon, 28), QIcon::Disabled);
    return icon;
}

} // namespace

// Builds the whole widget tree and then starts the first fetch. Widgets are created with a parent,
// which deletes them, so the stored pointers are not owning.
PricesList::PricesList(qint64 accountNumber, QWidget* parent)
    : QWidget(parent)
    , _accountNumber(accountNumber)
{
    setObjectName(QStringLiteral("pricesList"));

    auto* title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("pricesTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFixedHeight(56);
    title->setFont(theme::font(14, true));
    // A child widget does not paint its palette's Window colour unless this is set, so the title
    // would lose its dark background.
    title->setAutoFillBackground(true);
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::Window, theme::darkBlue);
    titlePal.setColor(QPalette::WindowText, theme::onAccent);
    title->setPalette(titlePal);

    // The list reads like a table of Latin names and figures: left to right whatever the UI does.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("pricesBody"));
    body->setLayoutDirection(Qt::LeftToRight);
    body->setAutoFillBackground(true);
    QPalette bodyPal = body->palette();
    bodyPal.setColor(QPalette::Window, theme::contentBg);
    body->setPalette(bodyPal);

    // Header card: who is looking.
    QFrame* account = ui::panel(QStringLiteral("accountCard"), body, "soft");
    QLabel* accountIcon = icons::label(QStringLiteral("account_circle"), theme::darkBlue, 40, account);
    _nameLabel = new QLabel(account);
    _nameLabel->setObjectName(QStringLiteral("accountName"));
    _nameLabel->setFont(theme::font(13, true));
    // AlignAbsolute stops Qt from mirroring the alignment: an Arabic name would otherwise be drawn
    // at the right edge, away from the icon.
    _nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter); // beside the icon
    auto* accountRow = new QHBoxLayout(account);
    accountRow->setContentsMargins(16, 10, 16, 10);
    accountRow->setSpacing(12);
    accountRow->addWidget(accountIcon);
    accountRow->addWidget(_nameLabel, 1);

    // List card: spinner, empty text or the table.
    QFrame* listCard = ui::panel(QStringLiteral("listCard"), body, "soft");
    _listStack = new QStackedWidget(listCard);
    _listStack->setObjectName(QStringLiteral("listStack"));

    auto* loadingPage = new QWidget(_listStack);
    auto* spinner = new Spinner(loadingPage, 44);
    spinner->setObjectName(QStringLiteral("pricesSpinner"));
    spinner->setColor(theme::darkBlue);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    auto* empty = new QLabel(kNoRows, _listStack);
    empty->setObjectName(QStringLiteral("pricesEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setFont(theme::font(12));
    _emptyLabel = empty;

    auto* table = new QWidget(_listStack);
    _header = new QFrame(table);
    _header->setObjectName(QStringLiteral("pricesHeader"));
    _header->setFixedHeight(44);
    auto* headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    for (int i = 0; i < kColumnTitles.size(); ++i) {
        auto* label = new QLabel(kColumnTitles[i], _header);
        label->setObjectName(QStringLiteral("columnTitle%1").arg(i));
        label->setFont(theme::font(10.5, true));
        label->setAlignment(i == 1 ? (Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter) : Qt::AlignCenter);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // widths by share only
        // The share is used as the stretch factor, so pricecolumns::shares needs an entry for
        // every title in kColumnTitles.
        headerRow->addWidget(label, pricecolumns::shares[size_t(i)]);
    }

    _model = new PriceRowsModel(this);
    _delegate = new PriceRowDelegate(this);
    _list = new QListView(table);
    _list->setObjectName(QStringLiteral("pricesRows"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    // Lets the view measure one row and reuse that size, which holds only while the delegate gives
    // every row the same height.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setAccessibleName(kTitle);
    // Changes in the scroll bar reach eventFilter(), which keeps the header aligned with the rows.
    _list->verticalScrollBar()->installEventFilter(this);
    // A row answers a tap visually and does nothing else.
    connect(_list, &QListView::pressed, this, [this](const QModelIndex& index) {
        _delegate->setPressedRow(index.row());
        // The rows are painted on the viewport, so that is the widget to repaint; updating the
        // list itself would not redraw them.
        _list->viewport()->update();
    });
    connect(_list, &QListView::clicked, this, [this] {
        _delegate->setPressedRow(-1);
        _list->viewport()->update();
    });
    auto* tableLayout = new QVBoxLayout(table);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    tableLayout->addWidget(_header);
    tableLayout->addWidget(_list, 1);

    // Inserted in ascending index order, since an index beyond the current count would just append
    // the page and break the match with ListState.
    _listStack->insertWidget(Loading, loadingPage);
    _listStack->insertWidget(Empty, empty);
    _listStack->insertWidget(Rows, table);
    auto* listLayout = new QVBoxLayout(listCard);
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->addWidget(_listStack);

    // Paging bar.
    QFrame* paging = ui::panel(QStringLiteral("pagingBar"), body, "soft");
    _previousButton = new QToolButton(paging);
    _previousButton->setObjectName(QStringLiteral("previousButton"));
    _previousButton->setIcon(navigationIcon(QStringLiteral("arrow_back")));
    _previousButton->setAccessibleName(QStringLiteral("الصفحة السابقة"));
    _previousButton->setToolTip(QStringLiteral("الصفحة السابقة"));
    _nextButton = new QToolButton(paging);
    _nextButton->setObjectName(QStringLiteral("nextButton"));
    _nextButton->setIcon(navigationIcon(QStringLiteral("arrow_forward")));
    _nextButton->setAccessibleName(QStringLiteral("الصفحة التالية"));
    _nextButton->setToolTip(QStringLiteral("الصفحة التالية"));
    for (QToolButton* b : {_previousButton, _nextButton}) {
        b->setIconSize(QSize(28, 28));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
    }
    _pageNumber = new QLabel(paging);
    _pageNumber->setObjectName(QStringLiteral("pageNumber"));
    _pageNumber->setFixedSize(30, 30);
    _pageNumber->setAlignment(Qt::AlignCenter);
    _pageNumber->setFont(theme::font(10, true));
    auto* pageLabel = new QLabel(kPageLabel, paging);
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    pageLabel->setFont(theme::font(10.5, true));
    _refreshChip = new QPushButton(icons::icon(QStringLiteral("refresh"), theme::darkBlue, 18), kRefresh, paging);
    _refreshChip->setObjectName(QStringLiteral("refreshChip"));
    _refreshChip->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(_refreshChip, "chip");
    auto* pagingRow = new QHBoxLayout(paging);
    pagingRow->setContentsMargins(12, 6, 12, 6);
    pagingRow->addWidget(_previousButton);
    pagingRow->addStretch(1);
    pagingRow->addWidget(_pageNumber);
    pagingRow->addWidget(pageLabel);
    pagingRow->addSpacing(24);
    pagingRow->addWidget(_refreshChip);
    pagingRow->addStretch(1);
    pagingRow->addWidget(_nextButton);

    connect(_previousButton, &QToolButton::clicked, this, &PricesList::_previousPage);
    connect(_nextButton, &QToolButton::clicked, this, &PricesList::_nextPage);
    connect(_refreshChip, &QPushButton::clicked, this, &PricesList::_refresh);

    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(12);
    bodyLayout->addWidget(account);
    bodyLayout->addWidget(listCard, 1);
    bodyLayout->addWidget(paging);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(title);
    outer->addWidget(body, 1);

    // Must come after all widgets exist, because it calls _rebuild() straight away.
    getPriceListLatest(_offset);
    // While the first fetch runs: the operator's own name until the service names the account.
    if (_name.isEmpty())
        _name = AuthStorage::instance().displayName().value_or(QString());
    // The redraw inside getPriceListLatest() came before the name was filled in, so a second one
    // is needed to show it.
    _rebuild();
}

// Starts a fetch and makes any earlier one stale. If fetch 4 is still under way when the user
// refreshes, the counter becomes 5 and the answers of 4 fail the comparison in the handlers. The
// refresh button stays enabled during loading, so such overlaps do happen.
void PricesList::getPriceListLatest(qint64 offset)
{
    const int generation = ++_generation;
    _loading = true;
    _rebuild();
    priceservice::fetchPriceIncreases(
        offset, this, [this, generation](const ServiceAnswer& answer) { _onRowsAnswer(generation, answer); });
}

// First step of a fetch. _rows is replaced only after a 200 answer has been parsed in full; on an
// error, another status or an unreadable body the earlier rows stay. An error or an unreadable
// body also ends the fetch without asking for the name.
void PricesList::_onRowsAnswer(int generation, const ServiceAnswer& answer)
{
    if (generation != _generation)
        return;
    // An empty list must not read as "no new increases" when the service was never heard.
    _failure = priceservice::failureSentence(answer);
    if (!answer.error.isEmpty()) {
        _endFetch(generation, answer.error);
        return;
    }
    if (answer.status == 200) {
        QString error;
        const auto increases = serviceanswers::parsePriceIncreases(answer.text(), &error);
        if (!increases) {
            _failure = kNotUnderstood;
            _endFetch(generation, error);
            return;
        }
        std::vector<Increase> rows;
        rows.reserve(increases->size());
        for (const serviceanswers::PriceIncrease& r : *increases)
            rows.push_back({r.name, r.arabic, r.price, r.oldprice, r.dateUpdated});
        // An empty but readable list gets here too and clears the earlier rows, which leads to the
        // "no rows" text.
        _rows = std::move(rows);
    }
    // Reached with other statuses as well, with _failure kept for _endFetch(). _loading remains
    // true meanwhile, so new rows appear only once the name request has ended.
    priceservice::fetchAccountName(_accountNumber, this, [this, generation](const ServiceAnswer& nameAnswer) {
        _onNameAnswer(generation, nameAnswer);
    });
}

// Second step of a fetch. Trouble here is logged at most: _failure is left alone, so the rows just
// received are still shown, beside the name already known.
void PricesList::_onNameAnswer(int generation, const ServiceAnswer& answer)
{
    if (generation != _generation)
        return;
    if (!answer.error.isEmpty()) {
        _endFetch(generation, answer.error);
        return;
    }
    if (answer.status == 200) {
        QString error;
        const std::optional<serviceanswers::AccountName> account =
            serviceanswers::parseAccountName(answer.text(), &error);
        if (!account) {
            _endFetch(generation, error);
            return;
        }
        // Without this flag the answer is valid but the current name is kept.
        if (account->changes)
            _name = account->name;
    }
    _endFetch(generation, {});
}

// Common end of a fetch. `error` is just for the log, and an empty one does not mean success: what
// the user sees depends on _failure. With no rows to show, _rebuild() puts the failure in the
// empty panel, so the notification is kept for the case where old rows remain.
void PricesList::_endFetch(int generation, const QString& error)
{
    if (generation != _generation)
        return;
    if (!error.isEmpty())
        debuglog::write(QStringLiteral("Error fetching data: ") + error);
    // Cleared before the redraw, because _rebuild() tests it first and would keep the spinner up.
    _loading = false;
    _rebuild();
    // Rows of an earlier fetch stay on screen; the user still learns that these are not new.
    if (!_failure.isEmpty() && !_rows.empty() && isVisible())
        NotificationBar::show(this, _failure + QLatin1Char(' ') + kTryAgain, {theme::red, true, 4000});
}

void PricesList::_nextPage()
{
    // No total is known here, so a full page is taken as the sign that more may follow. If the
    // last page happens to be exactly full, one more step forward is still allowed.
    if (_rows.size() >= size_t(pageSize)) {
        ++_page;
        // Moves in step with _page: were pageSize 20, an offset of 40 would become 60.
        _offset += pageSize;
        getPriceListLatest(_offset);
    } else {
        NotificationBar::show(this, kEndOfList);
    }
}

void PricesList::_previousPage()
{
    // Page 1 is the floor, which also keeps the offset from being stepped back past its start.
    if (_page > 1) {
        --_page;
        _offset -= pageSize;
        getPriceListLatest(_offset);
    }
}

// Repeats the fetch at the same offset, so the user stays on the current page.
void PricesList::_refresh() { getPriceListLatest(_offset); }

// Draws the current state without requesting anything. Loading wins over everything else, so
// earlier rows are hidden behind the spinner while a fetch runs; after that, empty _rows selects
// the text panel.
void PricesList::_rebuild()
{
    _nameLabel->setText(_name.isEmpty() ? kGuest : _name);
    if (_loading) {
        _listStack->setCurrentIndex(Loading);
    } else if (_rows.empty()) {
        // Tells an empty answer from a failed one: a grey "no rows" text, or the failure in red
        // with the advice to retry.
        _emptyLabel->setText(_failure.isEmpty() ? kNoRows : _failure + QLatin1Char('\n') + kTryAgain);
        QPalette emptyPal = _emptyLabel->palette();
        emptyPal.setColor(QPalette::WindowText, _failure.isEmpty() ? theme::grey : theme::red);
        _emptyLabel->setPalette(emptyPal);
        _listStack->setCurrentIndex(Empty);
    } else {
        QList<PriceRowTexts> texts;
        texts.reserve(qsizetype(_rows.size()));
        for (size_t i = 0; i < _rows.size(); ++i) {
            const Increase& r = _rows[i];
            MedicineModel record;
            record.name = r.name;
            record.arabic = r.arabic;
            record.price = r.price;
            record.oldprice = r.oldprice;
            record.Date_updated = r.dateUpdated;
            // The row number continues from the offset: with an offset of 40, index 0 is numbered
            // 41 and index 4 is numbered 45.
            texts.append(PriceRowTexts::from(_offset + qint64(i) + 1, record));
        }
        _model->setRows(std::move(texts));
        // The pressed row is remembered by index, which would now highlight a different item.
        _delegate->setPressedRow(-1);
        _list->scrollToTop();
        _listStack->setCurrentIndex(Rows);
    }
    _pageNumber->setText(QString::number(_page));
    // Both arrows are off during loading, so a quick second click cannot move the page again
    // before the answer is in.
    _previousButton->setEnabled(_page >= 2 && !_loading);
    _nextButton->setEnabled(_rows.size() == size_t(pageSize) && !_loading);
}

void PricesList::_alignHeader()
{
    // The header's columns line up with the rows, which lose the scroll bar's width.
    QScrollBar* bar = _list->verticalScrollBar();
    // The third value is the right margin, the side of the scroll bar in this left-to-right body.
    // A visible bar 14 pixels wide gives a margin of 14, a hidden one gives 0.
    _header->layout()->setContentsMargins(0, 0, bar->isVisible() ? bar->width() : 0, 0);
}

// Watches the list's vertical scroll bar. The event is passed on to the base class, not consumed,
// so the bar still handles it normally.
bool PricesList::eventFilter(QObject* watched, QEvent* event)
{
    if (_list && watched == _list->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize))
        _alignHeader();
    return QWidget::eventFilter(watched, event);
}

} // namespace vantel
