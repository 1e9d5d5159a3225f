#include "pages/search/quick_search_page.h"

#include "pages/search/medication_page.h"
#include "pages/search/quick_search_state.h"
#include "services/auth_storage.h"
#include "ui/cards/result_card.h"
#include "ui/input/scanner_detector.h"
#include "ui/input/shortcut_help.h"
#include "ui/parts/page_parts.h"
#include "ui/parts/page_titles.h"
#include "ui/text/layout_reading_chip.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/debug_log.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

namespace vantel {

namespace {

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    widget->setPalette(pal);
}

QPushButton* messageButton(const QString& objectName, const QString& icon, const char* accent, QWidget* parent)
{
    // Icon and title as one centred group, the icon at the start; the button's own text stays
    // empty because a styled push button in a right-to-left window sets its icon apart from it.
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setProperty("accent", QString::fromLatin1(accent));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    row->addStretch(1);
    QLabel* glyph = icons::label(icon, Qt::white, 22, button);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph);
    auto* title = new QLabel(button);
    title->setObjectName(objectName + QStringLiteral("Text"));
    title->setFont(theme::font(11, true));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextColor(title, Qt::white);
    row->addWidget(title);
    row->addStretch(1);
    return button;
}

void setMessageButtonTitle(QPushButton* button, const QString& title)
{
    button->findChild<QLabel*>(button->objectName() + QStringLiteral("Text"))->setText(title);
    button->setAccessibleName(title);
}

} // namespace

QuickSearchPage::QuickSearchPage(QuickSearchState& state, QWidget* parent)
    : QWidget(parent)
    , _state(state)
    , _auth(AuthStorage::instance())
{
    setObjectName(QStringLiteral("quickSearchPage"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(0);

    _heading = new QLabel(this);
    _heading->setObjectName(QStringLiteral("pageHeading"));
    _heading->setFont(theme::font(18, true));
    _heading->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    _heading->setText(dashboardPageTitles().at(0));
    column->addWidget(_heading);
    column->addSpacing(16);

    column->addWidget(_buildStatusBar());
    column->addSpacing(16);
    column->addWidget(_buildSearchField());
    _readingChip = new LayoutReadingChip(this);
    connect(_readingChip, &LayoutReadingChip::asTypedRequested, &_state, &QuickSearchState::searchAsTyped);
    connect(&_state, &QuickSearchState::readingChanged, this, [this] { _readingChip->setReading(_state.reading()); });
    _readingChip->setReading(_state.reading());
    column->addWidget(_readingChip);
    column->addWidget(_buildMessageButtons());
    column->addSpacing(12);

    _resultsArea = new QStackedWidget(this);
    _emptyLabel = new QLabel(_resultsArea);
    _emptyLabel->setObjectName(QStringLiteral("emptyResultsLabel"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setFont(theme::font(11));
    setTextColor(_emptyLabel, theme::grey);
    _resultsArea->addWidget(_emptyLabel);

    _model = new ResultCardModel(this);
    _results = new QListView(_resultsArea);
    _results->setObjectName(QStringLiteral("resultsList"));
    _results->setAccessibleName(QStringLiteral("نتائج البحث"));
    _results->setModel(_model);
    _results->setItemDelegate(new CardDelegate(ResultCard::look(), _results));
    _results->setUniformItemSizes(true); // every card has the same height: no need to measure each
    _results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _results->verticalScrollBar()->setSingleStep(24);
    _results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _results->setSelectionMode(QAbstractItemView::NoSelection);
    _results->setFrameShape(QFrame::NoFrame);
    _results->setMouseTracking(true);
    _results->viewport()->setAttribute(Qt::WA_Hover);
    _results->viewport()->setCursor(Qt::PointingHandCursor);
    _results->viewport()->setAutoFillBackground(false);
    ui::setTransparent(_results);
    connect(_results, &QListView::clicked, this, &QuickSearchPage::_openDetails);
    connect(_results, &QListView::activated, this, &QuickSearchPage::_openDetails);
    _resultsArea->addWidget(_results);
    column->addWidget(_resultsArea, 1);

    _authListener = _auth.addListener([this] { _showLastUpdateDate(); });
    connect(&_state, &QuickSearchState::textChanged, this, &QuickSearchPage::_showText);
    connect(&_state, &QuickSearchState::resultsChanged, this, &QuickSearchPage::_showResults);
    connect(&_state, &QuickSearchState::totalCountChanged, this, &QuickSearchPage::_showTotalCount);
    connect(&_state, &QuickSearchState::messageChanged, this, &QuickSearchPage::_showMessage);
    _showLastUpdateDate();
    _showTotalCount();
    _showResults();
    _showText();
    _showMessage();
    _setUpKeys();
}

QuickSearchPage::~QuickSearchPage() { _auth.removeListener(_authListener); }

QWidget* QuickSearchPage::_buildStatusBar()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    _statusRow = new QHBoxLayout(bar);
    _statusRow->setContentsMargins(10, 8, 10, 8);
    _statusRow->setSpacing(4);
    const QFont statusFont = theme::font(8.5, true);

    _statusRow->addWidget(icons::label(QStringLiteral("storage"), theme::blue, 18, bar));
    _totalLabel = new QLabel(bar);
    _totalLabel->setObjectName(QStringLiteral("totalCountLabel"));
    _totalLabel->setFont(statusFont);
    setTextColor(_totalLabel, theme::darkBlue);
    _statusRow->addWidget(_totalLabel);
    _statusRow->addStretch(1);

    auto* caption = new QLabel(QStringLiteral("آخر تحديث أسعار: "), bar);
    caption->setObjectName(QStringLiteral("lastUpdateCaption"));
    caption->setFont(statusFont);
    setTextColor(caption, theme::green);
    _statusRow->addWidget(caption);
    // The date reads left to right on its own: after Arabic letters, "2025-01-15" would
    // otherwise be shown with its parts reversed.
    _lastUpdateLabel = new QLabel(bar);
    _lastUpdateLabel->setObjectName(QStringLiteral("lastUpdateLabel"));
    _lastUpdateLabel->setLayoutDirection(Qt::LeftToRight);
    _lastUpdateLabel->setFont(statusFont);
    setTextColor(_lastUpdateLabel, theme::green);
    _statusRow->addWidget(_lastUpdateLabel);

    // Space between the date and the chip only while the chip shows, so the items stay spread
    // from edge to edge in both cases.
    _chipSpacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _statusRow->addSpacerItem(_chipSpacer);

    _matchChip = new QLabel(bar);
    _matchChip->setObjectName(QStringLiteral("matchChip"));
    _matchChip->setFont(statusFont);
    _statusRow->addWidget(_matchChip);
    return bar;
}

QWidget* QuickSearchPage::_buildSearchField()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("searchCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8);
    // First in the row = the field's start (its right side in the right-to-left window).
    auto* magnifier = icons::label(QStringLiteral("search"), theme::blue, 26, card);
    magnifier->setObjectName(QStringLiteral("searchIcon"));
    row->addWidget(magnifier);

    _field = new QLineEdit(card);
    _field->setObjectName(QStringLiteral("searchField"));
    _field->setAccessibleName(QStringLiteral("Trade Name Search "));
    _field->setPlaceholderText(QStringLiteral("Trade Name Search "));
    _field->setAlignment(Qt::AlignCenter);
    _field->setFrame(false);
    _field->setFont(theme::font(13));
    _field->setMinimumHeight(40);
    _field->installEventFilter(this);
    // Only the user's edits search; the page's own setText (after a clear) does not.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        _awaitingAnswer = true;
        _openWhenAnswered = false; // an Enter belongs to the text it was pressed on
        _state.search(text);
    });
    row->addWidget(_field, 1);
    return card;
}

QWidget* QuickSearchPage::_buildMessageButtons()
{
    _messages = new QWidget(this);
    _messages->setObjectName(QStringLiteral("messageButtons"));
    auto* column = new QVBoxLayout(_messages);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _firstGap = new QWidget(_messages);
    _firstGap->setFixedHeight(100);
    column->addWidget(_firstGap);
    _firstButton = messageButton(QStringLiteral("messageButton"), QStringLiteral("public"), "blue", _messages);
    connect(_firstButton, &QPushButton::clicked, this, [this] { _openLink(_state.messageLink()); });
    column->addWidget(_firstButton);

    _secondGap = new QWidget(_messages);
    _secondGap->setFixedHeight(10);
    column->addWidget(_secondGap);
    _secondButton =
        messageButton(QStringLiteral("secondMessageButton"), QStringLiteral("install_desktop"), "green", _messages);
    connect(_secondButton, &QPushButton::clicked, this, [this] { _openLink(_state.secondMessageLink()); });
    column->addWidget(_secondButton);
    return _messages;
}

void QuickSearchPage::_showText()
{
    const bool searching = !_state.text().isEmpty();
    // The row is laid out again only when the chip comes or goes: a layout pass of the status
    // bar on every keystroke would delay showing the answer.
    if (_matchChip->isHidden() == searching) {
        _matchChip->setVisible(searching);
        _chipSpacer->changeSize(0, 0, searching ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Minimum);
        _statusRow->invalidate();
    }
    if (_field->text() != _state.text())
        _field->setText(_state.text());
    _placeMessage();
    _showResultsArea();
}

void QuickSearchPage::_showResults()
{
    const QList<MedicineModel>& results = _state.results();
    _matchChip->setText(QStringLiteral("مطابق: ") + QString::number(results.size()) + QStringLiteral(" صنف"));
    _model->setRecords(results);
    _results->scrollToTop();
    _showResultsArea();
}

void QuickSearchPage::_showTotalCount()
{
    _totalLabel->setText(QStringLiteral("إجمالي الدليل: ") + QString::number(_state.totalCount()) +
                         QStringLiteral(" صنف"));
}

void QuickSearchPage::_showMessage()
{
    setMessageButtonTitle(_firstButton, _state.messageTitle());
    setMessageButtonTitle(_secondButton, _state.secondMessageTitle());
    _placeMessage();
}

// Only shows or hides: the titles change with the message, never with a keystroke.
void QuickSearchPage::_placeMessage()
{
    // The message gives way to the results while a search is on.
    const bool searching = !_state.text().isEmpty();
    const bool first = !searching && !_state.messageTitle().trimmed().isEmpty();
    const bool second = !searching && !_state.secondMessageTitle().trimmed().isEmpty();
    _firstGap->setVisible(first);
    _firstButton->setVisible(first);
    _secondGap->setVisible(second);
    _secondButton->setVisible(second);
    _messages->setVisible(first || second);
}

void QuickSearchPage::_showResultsArea()
{
    if (_state.results().isEmpty()) {
        // A search that failed says why instead of "no results": the catalogue may hold matches.
        _emptyLabel->setText(_state.text().isEmpty() ? QStringLiteral("ابتدئ بكتابة اسم الصنف...")
                             : !_state.failure().isEmpty() ? _state.failure()
                                                           : QStringLiteral("لا توجد نتائج مطابقة."));
        _resultsArea->setCurrentWidget(_emptyLabel);
    } else {
        _resultsArea->setCurrentWidget(_results);
    }
}

void QuickSearchPage::_showLastUpdateDate() { _lastUpdateLabel->setText(_auth.lastUpdateDate()); }

bool QuickSearchPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && _onKey(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    // A left click into a field that holds text starts a new search from an empty field; the
    // right button is for the context menu (copy, paste) and leaves the text alone.
    if (watched == _field && event->type() == QEvent::MouseButtonPress && !_field->text().isEmpty() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        _state.clear();
    return QWidget::eventFilter(watched, event);
}

void QuickSearchPage::_openDetails(const QModelIndex& index)
{
    // Once the details are on top this page is hidden: a second activation of the same click
    // (styles that also activate on single click) must not open a second page.
    if (!index.isValid() || !isVisible())
        return;
    const MedicineModel& record = _model->record(index.row());
    // tableOriginalId: a druglist row without original_id must open as druglist, not custom.
    MedicationPage::open(this, record.id.value_or(0), record.tableOriginalId());
}

void QuickSearchPage::_openLink(const QString& link)
{
    // Only web links leave the program: a message from the network must not start local
    // programs or open files through another scheme.
    const QUrl url(link.trimmed());
    const QString scheme = url.scheme().toLower();
    const bool web =
        url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    if (!web || !QDesktopServices::openUrl(url))
        debuglog::write(QStringLiteral("Could not launch ") + link);
}

void QuickSearchPage::_setUpKeys()
{
    _results->installEventFilter(this);
    _scanner = new ScannerDetector(this, _field);
    connect(_scanner, &ScannerDetector::scanned, this, &QuickSearchPage::_onScanned);
    connect(&_state, &QuickSearchState::resultsChanged, this, [this] {
        _awaitingAnswer = false;
        if (std::exchange(_openWhenAnswered, false))
            _openSingleResult();
    });
    shortcuthelp::setPageShortcuts(
        this, {{QStringLiteral("Down"), QStringLiteral("الانتقال من خانة البحث إلى النتائج")},
               {QStringLiteral("Up"), QStringLiteral("النتيجة السابقة (ومن الأولى إلى خانة البحث)")},
               {QStringLiteral("Enter"), QStringLiteral("فتح تفاصيل النتيجة المحددة، أو النتيجة الوحيدة للبحث")},
               {QStringLiteral("Esc"), QStringLiteral("مسح خانة البحث")},
               {QStringLiteral("0-9"), QStringLiteral("قارئ الباركود: الرقم الممسوح يُبحث عنه من أي مكان في الصفحة")}});
}

bool QuickSearchPage::_onKey(QObject* watched, const QKeyEvent& key)
{
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (key.key() == Qt::Key_Escape && (watched == _field || watched == _results)) {
        _state.clear();
        _field->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (watched == _field) {
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            _submit();
            return true;
        }
        if (key.key() == Qt::Key_Down && _resultsArea->currentWidget() == _results && _model->rowCount() > 0) {
            _results->setFocus(Qt::TabFocusReason);
            _results->setCurrentIndex(_model->index(0, 0));
            return true;
        }
        return false;
    }
    if (watched == _results && key.key() == Qt::Key_Up && _results->currentIndex().row() <= 0) {
        _field->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false; // Up/Down and Enter (activated) in the results are the list's own
}

void QuickSearchPage::_submit()
{
    if (_state.text().isEmpty())
        return;
    if (_awaitingAnswer) {
        _openWhenAnswered = true;
        return;
    }
    _openSingleResult();
}

void QuickSearchPage::_openSingleResult()
{
    if (_state.results().size() == 1)
        _openDetails(_model->index(0, 0));
}

void QuickSearchPage::_onScanned(const QString& code)
{
    _field->setFocus(Qt::OtherFocusReason);
    if (code != _state.text()) {
        _awaitingAnswer = true;
        _state.search(code);
    }
    // The field may show the scanner's digits after earlier text: the scan replaces it all.
    if (_field->text() != code)
        _field->setText(code);
    _submit();
}

} // namespace vantel
