/*
 * Shows the medicines page by page, with search, adding, editing and deleting. A new search text,
 * another page or a changed record leads to _refreshTableData(), which asks for the matching
 * count, then for one page of rows, and hands both to _showRows(). _currentPage, _totalCount,
 * _loading and _loadFailure are the shared state, and _render() derives the visible pane, the
 * footer and the arrows from them, so it has to run after they change. Answers to a superseded
 * request are dropped by their request number. Mouse and keyboard actions meet in _openEditPage()
 * and _deleteMedicineItem().
 */
#include "pages/catalogue/medicine_table_page.h"

#include "data/database_helper.h"
#include "pages/catalogue/add_medicine_page.h"
#include "pages/catalogue/edit_medicine_page.h"
#include "pages/catalogue/kind_badge_delegate.h"
#include "pages/catalogue/medicine_form_field.h"
#include "pages/catalogue/medicine_table_model.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/input/shortcut_help.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/parts/page_stack.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/views/cell_buttons_delegate.h"
#include "ui/views/left_to_right_delegate.h"
#include "util/async.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantel {

namespace {

using Column = MedicineTableModel::Column;
// Also the size of the width table below: a column added to the enum without a width there gets 0,
// and so fits its content.
constexpr int ColumnCount = MedicineTableModel::ColumnCount;

// 0 = as wide as its content needs.
constexpr int kColumnWidths[ColumnCount] = {90, 100, 0, 110, 80, 0, 80, 0, 0};

const QString kNoRows = QStringLiteral("لا توجد بيانات مطابقة للبحث الحالي.");

QString textOf(const OptText& value) { return value.value_or(QString()); }

using ui::iconButton;

} // namespace

MedicineTablePage::MedicineTablePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("medicineTablePage"));

    // ---- search box and add button ----
    QFrame* searchCard = ui::panel(QStringLiteral("searchCard"), this, "plain");
    searchCard->setMinimumHeight(48);
    auto* searchRow = new QHBoxLayout(searchCard);
    searchRow->setContentsMargins(12, 4, 8, 4);
    searchRow->setSpacing(8);
    searchRow->addWidget(icons::label(QStringLiteral("search"), theme::grey, 22, searchCard));

    _searchField = new QLineEdit(searchCard);
    _searchField->setObjectName(QStringLiteral("searchField"));
    _searchField->setFrame(false);
    _searchField->setFont(theme::font(11));
    _searchField->setPlaceholderText(
        QStringLiteral("البحث السريع ببادئة الكلمة (الاسم التجاري، الاسم العربي، الباركود)..."));
    _searchField->setAccessibleName(_searchField->placeholderText());
    searchRow->addWidget(_searchField, 1);

    _clearButton = iconButton(QStringLiteral("clearSearchButton"), QStringLiteral("close"), theme::grey,
                              QStringLiteral("مسح البحث"), searchCard);
    _clearButton->setIconSize(QSize(18, 18));
    // _onSearchTriggered() shows it as soon as the search box holds text.
    _clearButton->hide();
    searchRow->addWidget(_clearButton);

    _addButton =
        new QPushButton(icons::icon(QStringLiteral("add"), Qt::white, 20), QStringLiteral("إضافة صنف جديد"), this);
    _addButton->setObjectName(QStringLiteral("addMedicineButton"));
    _addButton->setCursor(Qt::PointingHandCursor);
    _addButton->setMinimumHeight(48);
    _addButton->setFont(theme::font(11, true));
    ui::setButtonLook(_addButton, "primary");

    auto* topRow = new QHBoxLayout;
    topRow->setSpacing(16);
    topRow->addWidget(searchCard, 1);
    topRow->addWidget(_addButton);

    // ---- the card: loading, empty or table ----
    QFrame* card = ui::panel(QStringLiteral("tableCard"), this, "plain");
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    _cardStates = new QStackedWidget(card);
    cardLayout->addWidget(_cardStates);

    auto* loadingPane = new QWidget(_cardStates);
    auto* loadingLayout = new QVBoxLayout(loadingPane);
    _loadingIndicator = ui::busyBar(QStringLiteral("loadingIndicator"), QStringLiteral("جاري التحميل"), loadingPane);
    _loadingIndicator->setFixedSize(160, 6);
    loadingLayout->addWidget(_loadingIndicator, 0, Qt::AlignCenter);
    // Added first and therefore index 0, the number _render() uses for the loading pane.
    _cardStates->addWidget(loadingPane);

    _emptyLabel = new QLabel(kNoRows, _cardStates);
    _emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setFont(theme::font(12));
    ui::setTone(_emptyLabel, "faint");
    _cardStates->addWidget(_emptyLabel);

    _tableArea = new QWidget(_cardStates);
    auto* tableColumn = new QVBoxLayout(_tableArea);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);

    _model = new MedicineTableModel(this);
    _table = new QTableView(_tableArea);
    _table->setModel(_model);
    // Latin texts and amounts read left to right ("42 L.E", elided at their end), at the cell's start.
    auto* leftToRight = new LeftToRightDelegate(_table, Qt::AlignRight | Qt::AlignVCenter);
    for (int column :
         {Column::NameColumn, Column::PriceColumn, Column::ActiveColumn, Column::CompanyColumn, Column::BarcodeColumn})
        _table->setItemDelegateForColumn(column, leftToRight);
    // A view does not take ownership of its delegates; the table is passed as parent so that they
    // are deleted with it.
    _table->setItemDelegateForColumn(Column::KindColumn, new KindBadgeDelegate(_table));
    // The order of this list fixes the button numbers that the clicked handler tests: 0 is edit,
    // the other is delete.
    auto* actions =
        new CellButtonsDelegate(_table,
                                {{QStringLiteral("editButton"), icons::icon(QStringLiteral("edit"), theme::blue, 20),
                                  MedicineTableModel::editText()},
                                 {QStringLiteral("deleteButton"), icons::icon(QStringLiteral("delete"), theme::red, 20),
                                  MedicineTableModel::deleteText()}},
                                CellButtonsDelegate::Arrangement::Leading);
    _table->setItemDelegateForColumn(Column::ActionColumn, actions);
    connect(actions, &CellButtonsDelegate::clicked, this, [this](const QModelIndex& index, int button) {
        const MedicineModel record = _model->rows().at(index.row()); // a copy: a refresh may replace the row
        if (button == 0)
            _openEditPage(record);
        else
            _deleteMedicineItem(record);
    });
    // The painted buttons take no focus: the keyboard reaches the same actions on the selected row.
    _table->installEventFilter(this);
    _table->setObjectName(QStringLiteral("medicineTable"));
    _table->setFrameShape(QFrame::NoFrame);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setWordWrap(false);
    _table->setTextElideMode(Qt::ElideRight);
    _table->setShowGrid(false);
    _table->setFont(theme::font(10));
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(44);
    _table->setProperty("slimScrollBars", true);
    QHeaderView* header = _table->horizontalHeader();
    header->setFont(theme::font(10, true));
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setMinimumSectionSize(40); // the style's default would widen the 80 and 90 columns
    for (int c = 0; c < ColumnCount; ++c) {
        // The Arabic name column stays at 90 pixels, for example, while the price column, with 0,
        // follows its content.
        if (kColumnWidths[c] > 0) {
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            header->resizeSection(c, kColumnWidths[c]);
        } else {
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        }
    }
    // The table spans the card; the space left over goes to the action column.
    header->setStretchLastSection(true);
    tableColumn->addWidget(_table, 1);

    _footer = new QFrame(_tableArea);
    _footer->setObjectName(QStringLiteral("tableFooter"));
    auto* footerRow = new QHBoxLayout(_footer);
    footerRow->setContentsMargins(16, 6, 16, 6);
    _footerLabel = new QLabel(_footer);
    _footerLabel->setObjectName(QStringLiteral("footerLabel"));
    _footerLabel->setFont(theme::font(10, true));
    footerRow->addWidget(_footerLabel);
    footerRow->addStretch(1);
    _previousButton = iconButton(QStringLiteral("previousPageButton"), QStringLiteral("chevron_left"), theme::slate,
                                 QStringLiteral("الصفحة السابقة"), _footer);
    _nextButton = iconButton(QStringLiteral("nextPageButton"), QStringLiteral("chevron_right"), theme::slate,
                             QStringLiteral("الصفحة التالية"), _footer);
    // Needs both buttons to exist. It replaces the chevrons they were created with by those that
    // suit the current layout direction.
    _updateArrowIcons();
    footerRow->addWidget(_previousButton);
    footerRow->addWidget(_nextButton);
    tableColumn->addWidget(_footer);
    _cardStates->addWidget(_tableArea);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addLayout(topRow);
    column->addWidget(card, 1);

    connect(_searchField, &QLineEdit::textChanged, this, &MedicineTablePage::_onSearchTriggered);
    // Clearing the box emits textChanged, so _onSearchTriggered() hides the button and reloads;
    // nothing else has to be connected.
    connect(_clearButton, &QToolButton::clicked, _searchField, &QLineEdit::clear);
    connect(_addButton, &QPushButton::clicked, this, &MedicineTablePage::_openAddPage);
    connect(_previousButton, &QToolButton::clicked, this, [this] { _goToPage(_currentPage - 1); });
    connect(_nextButton, &QToolButton::clicked, this, [this] { _goToPage(_currentPage + 1); });

    // Keys of the whole page (search field included): the add form and paging.
    const auto pageKey = [this](const QKeySequence& key, auto action) {
        auto* shortcut = new QShortcut(key, this);
        // The keys work only while the focus is on this page or inside it, so another page can use
        // the same keys for itself.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    pageKey(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { _openAddPage(); });
    // Stepping blindly by one is fine here and on the buttons: _goToPage() ignores a page beyond
    // either end.
    pageKey(QKeySequence(Qt::Key_PageUp), [this] { _goToPage(_currentPage - 1); });
    pageKey(QKeySequence(Qt::Key_PageDown), [this] { _goToPage(_currentPage + 1); });
    _addButton->setToolTip(shortcuthelp::withKeys(_addButton->text(), QStringLiteral("Ctrl+N")));
    _previousButton->setToolTip(shortcuthelp::withKeys(_previousButton->toolTip(), QStringLiteral("Page Up")));
    _nextButton->setToolTip(shortcuthelp::withKeys(_nextButton->toolTip(), QStringLiteral("Page Down")));
    shortcuthelp::setPageShortcuts(this, {{QStringLiteral("Enter"), QStringLiteral("تعديل الصنف المحدد في الجدول")},
                                          {QStringLiteral("Delete"), QStringLiteral("حذف الصنف المحدد في الجدول")},
                                          {QStringLiteral("Page Up"), QStringLiteral("الصفحة السابقة")},
                                          {QStringLiteral("Page Down"), QStringLiteral("الصفحة التالية")},
                                          {QStringLiteral("Ctrl+N"), QStringLiteral("إضافة صنف جديد")}});

    // Last in the constructor, because both calls use the widgets built above. The refreshStarted
    // signal of this first load goes out before the page's creator can connect to it.
    _render();
    _refreshTableData();
}

// Refers to the model's own list, whose content changes with the next refresh; copy a record to
// keep it.
const QList<MedicineModel>& MedicineTablePage::rows() const { return _model->rows(); }

// Rounds up: if pageSize were 50, 101 medicines would give (101 + 49) / 50 = 3 pages. No matches
// still count as one page, so the footer reads page 1 of 1 and page 0 remains valid.
int MedicineTablePage::pageCount() const
{
    const qint64 pages = (_totalCount + pageSize - 1) / pageSize;
    return pages > 0 ? int(pages) : 1;
}

// currentPage counts from 0 and is shown from 1: a total of 120 with currentPage 0 and pageCount 3
// reads as page 1 of 3.
QString MedicineTablePage::footerText(qint64 total, int currentPage, int pageCount)
{
    return QStringLiteral("إجمالي الأصناف: ") + QString::number(total) + QStringLiteral("  |  الصفحة ") +
           QString::number(currentPage + 1) + QStringLiteral(" من ") + QString::number(pageCount);
}

// Two queries run one after the other, since the count decides which offset the second may ask
// for. Refreshes may overlap, and only the latest reaches _showRows(). A superseded one ends
// without refreshFinished, so that signal can come less often than refreshStarted.
void MedicineTablePage::_refreshTableData()
{
    // Taken before the queries start, so that answers still on their way to an earlier refresh no
    // longer match.
    const quint64 request = _refresh.next();
    _loading = true;
    _render();
    emit refreshStarted();

    // Both queries use this one copy, so the count and the rows belong to the same search even if
    // the box is edited meanwhile.
    const QString text = _searchField->text();
    vantel::onReady(DatabaseHelper::instance().getFilteredMedicinesCount(text), this,
                    [this, request, text](const DbResult<qint64>& total) {
                        if (!_refresh.isCurrent(request))
                            return;
                        // A failed count ends the refresh here: no rows, a total of 0, and the
                        // failure's sentence in the empty pane.
                        if (!total.ok()) {
                            _showRows(total.sentence(), 0, {});
                            return;
                        }
                        // The page is read when the count arrives. Widening to qint64 before
                        // multiplying keeps a large page number from overflowing int.
                        qint64 offset = qint64(_currentPage) * pageSize;
                        // Past the end (a deletion, a narrower search): start again from the first page.
                        if (offset >= total.value) {
                            // With pages of 50, page 2 starts at offset 100; if a deletion leaves
                            // exactly 100 matches, that offset is past the end and page 0 is
                            // loaded instead, not page 1.
                            _currentPage = 0;
                            offset = 0;
                        }
                        using Rows = DbResult<QList<MedicineModel>>;
                        vantel::onReady(DatabaseHelper::instance().getPaginatedMedicines(offset, text), this,
                                        [this, request, total = total.value](const Rows& rows) {
                                            // Checked again, because a newer refresh may have
                                            // begun while the rows were being fetched.
                                            if (!_refresh.isCurrent(request))
                                                return;
                                            // The count is kept only if the rows arrived too;
                                            // otherwise the footer would report matches above an
                                            // empty list.
                                            _showRows(rows.sentence(), rows.ok() ? total : 0, rows.value);
                                        });
                    });
}

// Every refresh that is still current ends here, whether it succeeded or failed. _loading must be
// cleared before _render(), or the busy bar would stay, and refreshFinished comes last so that
// listeners find the new state in place.
void MedicineTablePage::_showRows(const QString& failure, qint64 total, const QList<MedicineModel>& rows)
{
    _loadFailure = failure;
    _totalCount = total;
    _model->setRows(rows);
    // The model updates its rows in place, so the view would otherwise keep the scroll position of
    // the previous page.
    _table->scrollToTop();
    _loading = false;
    _render();
    emit refreshFinished();
}

// Runs before the table's own key handling: true means the key is used up, false lets the table
// have it, for example for the arrow keys.
bool MedicineTablePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _table || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad Enter arrives with KeypadModifier and is accepted like the main one; other
    // combinations stay with the table.
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    const std::optional<MedicineModel> record = _selectedRecord();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (record)
            _openEditPage(*record);
        // Used up even when no record was found, so that Enter during a refresh does nothing at
        // all.
        return true;
    case Qt::Key_Delete:
        if (record)
            _deleteMedicineItem(*record);
        return true;
    default:
        return false;
    }
}

std::optional<MedicineModel> MedicineTablePage::_selectedRecord() const
{
    // During a refresh the model still holds the previous rows, and acting on those could hit a
    // record that is about to be replaced.
    if (_loading || !_table->isVisible())
        return std::nullopt;
    const QModelIndexList selected = _table->selectionModel()->selectedRows();
    // The current cell stands in when no row is selected.
    const QModelIndex index = selected.isEmpty() ? _table->currentIndex() : selected.first();
    if (!index.isValid() || index.row() >= _model->rows().size())
        return std::nullopt;
    return _model->rows().at(index.row()); // a copy: a refresh may replace the row
}

void MedicineTablePage::_onSearchTriggered(const QString& text)
{
    _clearButton->setVisible(!text.isEmpty());
    // The old page number belonged to another set of matches. It must be reset before the refresh,
    // which computes its offset from it.
    _currentPage = 0;
    // Runs at every change of the text, so fast typing starts several refreshes, of which only the
    // last is shown.
    _refreshTableData();
}

// Judged by the total of the last finished refresh: with 3 pages, 0 to 2 are accepted, while -1
// from the first page and 3 from the last are ignored.
void MedicineTablePage::_goToPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    _currentPage = page;
    _render();
    _refreshTableData();
}

void MedicineTablePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The direction can change after construction, and the chevrons are chosen by hand for each
    // direction, so they have to be set again.
    if (event->type() == QEvent::LayoutDirectionChange)
        _updateArrowIcons();
}

void MedicineTablePage::_updateArrowIcons()
{
    // The arrows point in reading direction: "previous" goes back towards the start of the line.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    _previousButton->setIcon(
        icons::icon(rtl ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"), theme::slate, 20));
    _nextButton->setIcon(
        icons::icon(rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), theme::slate, 20));
}

// Only reads the state and may be called at any time once the widgets exist. Loading takes
// precedence over the rows, because the model keeps the old ones until the new answer is in.
void MedicineTablePage::_render()
{
    if (_loading)
        _cardStates->setCurrentIndex(0);
    else if (_model->rows().isEmpty())
        _cardStates->setCurrentWidget(_emptyLabel);
    else
        _cardStates->setCurrentWidget(_tableArea);

    // A refresh that failed says why the card is empty; the catalogue may hold matches.
    _emptyLabel->setText(_loadFailure.isEmpty() ? kNoRows : _loadFailure);
    const int pages = pageCount();
    _footerLabel->setText(footerText(_totalCount, _currentPage, pages));
    _previousButton->setEnabled(_currentPage >= 1);
    // On the last of 3 pages _currentPage is 2, and 2 + 1 < 3 fails, so the arrow goes off.
    _nextButton->setEnabled(_currentPage + 1 < pages);
}

void MedicineTablePage::_openAddPage()
{
    // A page that sits in no stack has nowhere to push the form, so the call does nothing.
    PageStack* stack = PageStack::of(this);
    if (!stack)
        return;
    // The callback may run after this page is gone; the QPointer is then null and the refresh is
    // skipped.
    QPointer<MedicineTablePage> self(this);
    stack->push(new AddMedicinePage, QStringLiteral("إضافة صنف دواء جديد"), theme::green, Qt::white,
                [self](const QVariant& result) {
                    // Only a true result reloads the list. An empty QVariant converts to false, so
                    // a form closed without a result leaves the table as it is.
                    if (self && result.toBool())
                        self->_refreshTableData();
                });
}

void MedicineTablePage::_openEditPage(const MedicineModel& record)
{
    // The Enter key gets here without asking the model's EnabledRole, so a record without a key
    // has to be turned away here as well.
    if (!record.id)
        return;
    // The listing knows the row's table; original_id may say otherwise (0 from the price service,
    // NULL in a user's own row).
    EditMedicinePage::open(this, *record.id, record.table(), [self = QPointer<MedicineTablePage>(this)] {
        if (self)
            self->_refreshTableData();
    });
}

// Asks first, deletes on Yes, then reloads. Both steps answer later through callbacks, so what
// they need is captured by value.
void MedicineTablePage::_deleteMedicineItem(const MedicineModel& record)
{
    // As with editing, the Delete key bypasses the disabled buttons, so the missing key is caught
    // here.
    if (!record.id)
        return;
    // The key and the table are copied out because the record is only a reference and may no
    // longer exist when the dialog is answered.
    const qint64 id = *record.id;
    const CatalogueTable table = record.table();
    const QString question = QStringLiteral("هل أنت متأكد من حذف الصنف ") + QLatin1Char('"') + textOf(record.name) +
                             QLatin1Char('"') + QStringLiteral(" نهائياً؟");

    QPointer<MedicineTablePage> self(this);
    ConfirmDialog::ask(
        this, QStringLiteral("تأكيد الحذف"), question, QStringLiteral("حذف"),
        [self, id, table](ConfirmDialog::Answer answer) {
            // Any answer other than Yes leaves the medicine alone, as does a page destroyed while
            // the question was open.
            if (!self || answer != ConfirmDialog::Answer::Yes)
                return;
            vantel::onReady(
                DatabaseHelper::instance().deleteMedicine(id, table), self.data(),
                [self](const DbResult<qint64>& result) {
                    if (!result.ok()) {
                        // The row stays; say why instead of claiming success.
                        NotificationBar::show(self, QStringLiteral("حدث خطأ أثناء حذف الصنف: ") + result.sentence(),
                                              {QColor(), true, 4000});
                        // Leaves without a refresh, so the table and the current page remain as
                        // they were.
                        return;
                    }
                    NotificationBar::show(self, QStringLiteral("تم حذف الصنف بنجاح"), {QColor(), true, 4000});
                    // Fetches the count again as well as the rows, since the deletion may have
                    // removed the last row of the last page; the offset check in
                    // _refreshTableData() then returns to the first page.
                    self->_refreshTableData();
                });
        });
}

} // namespace vantel
