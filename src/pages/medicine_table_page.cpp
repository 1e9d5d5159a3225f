/*
 * Shows the catalogue as a table whose contents come from one place, _refreshTableData. Typing,
 * paging and successful changes all lead there; it asks the database for the number of matches,
 * then for one page of rows, then fills the table and calls _render. A generation counter checked
 * after both steps drops answers that a newer refresh has overtaken. _render picks the loading,
 * empty or table view from _loading and _rows, so these have to be set before it runs. Adding and
 * editing happen on pages pushed onto the surrounding PageStack, deleting goes through a
 * confirmation, and each reloads the table only after a success.
 */
#include "pages/medicine_table_page.h"

#include "data/database_helper.h"
#include "pages/add_medicine_page.h"
#include "pages/edit_medicine_page.h"
#include "pages/medicine_form_field.h"
#include "ui/confirm_dialog.h"
#include "ui/icons.h"
#include "ui/notification_bar.h"
#include "ui/page_parts.h"
#include "ui/page_stack.h"
#include "ui/theme.h"
#include "util/async.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order here is the order on screen. The widths below and the header labels in the constructor
// are listed by position, so a new or moved column has to change in all three places. ColumnCount
// stays last because it sizes the table, and ActionCol stays the last real column because that one
// is stretched.
enum Column {
    ArabicCol,
    NameCol,
    PriceCol,
    ActiveCol,
    CompanyCol,
    UnitsCol,
    BarcodeCol,
    KindCol,
    ActionCol,
    ColumnCount
};

// 0 = as wide as its content needs.
constexpr int kColumnWidths[ColumnCount] = {90, 100, 0, 110, 80, 0, 80, 0, 0};

const QColor kPalePurple(0xF3, 0xE5, 0xF5);
const QColor kPaleBlue(0xE3, 0xF2, 0xFD);

// A missing value becomes an empty string, so it shows as a blank cell.
QString textOf(const OptText& value) { return value.value_or(QString()); }

// Latin texts and amounts read left to right ("42 L.E", elided at their end), also inside the
// right-to-left table.
class LeftToRightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills the option from the model and the view, so the overrides have to come
    // after it. With the direction forced to left-to-right, AlignRight means the physical right
    // edge, which is where a right-to-left column starts.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->direction = Qt::LeftToRight;
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

// Makes a selectable cell that can't be edited. The tooltip holds the full text because narrow
// columns elide it, and without a valid colour the table's own text colour stays.
QTableWidgetItem* cell(const QString& text, bool bold = false, const QColor& colour = QColor())
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setFont(theme::font(10, bold));
    item->setToolTip(text);
    if (colour.isValid())
        item->setForeground(colour);
    return item;
}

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
    // The search field starts empty; _onSearchTriggered shows the button once there is text to
    // clear.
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
    _loadingIndicator = new QProgressBar(loadingPane);
    _loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    _loadingIndicator->setRange(0, 0);
    _loadingIndicator->setTextVisible(false);
    _loadingIndicator->setFixedSize(160, 6);
    _loadingIndicator->setAccessibleName(QStringLiteral("جاري التحميل"));
    loadingLayout->addWidget(_loadingIndicator, 0, Qt::AlignCenter);
    // Has to be the first page added: _render selects the loading view by index 0, the other two
    // by widget.
    _cardStates->addWidget(loadingPane);

    _emptyLabel = new QLabel(QStringLiteral("لا توجد بيانات مطابقة للبحث الحالي."), _cardStates);
    _emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setFont(theme::font(12));
    ui::setTone(_emptyLabel, "faint");
    _cardStates->addWidget(_emptyLabel);

    _tableArea = new QWidget(_cardStates);
    auto* tableColumn = new QVBoxLayout(_tableArea);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);

    _table = new QTableWidget(0, ColumnCount, _tableArea);
    // The table doesn't take ownership of a column delegate, so the delegate is made its child to
    // be deleted with it.
    auto* leftToRight = new LeftToRightDelegate(_table);
    for (int column : {NameCol, PriceCol, ActiveCol, CompanyCol, BarcodeCol})
        _table->setItemDelegateForColumn(column, leftToRight);
    _table->setObjectName(QStringLiteral("medicineTable"));
    _table->setHorizontalHeaderLabels({QStringLiteral("الاسم العربي"), QStringLiteral("الاسم الإنجليزي"),
                                       QStringLiteral("السعر"), QStringLiteral("التركيبة"), QStringLiteral("الشركة"),
                                       QStringLiteral("وحدات"), QStringLiteral("الباركود"), QStringLiteral("النوع"),
                                       QStringLiteral("إجراء")});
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
    _table->setStyleSheet(
        QStringLiteral("QTableWidget { background: white; }"
                       "QTableWidget::item { border-bottom: 1px solid #EEEEEE; }"
                       "QHeaderView::section { background: #EEEEEE; color: #37474F; border: none; padding: 8px 6px;"
                       " font-weight: bold; }") +
        QLatin1String(MedicineFormField::slimScrollBarStyle));
    QHeaderView* header = _table->horizontalHeader();
    header->setFont(theme::font(10, true));
    // AlignLeading follows the layout direction, so headings start at the right in a right-to-left
    // window, above the texts the delegate places there.
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setMinimumSectionSize(40); // the style's default would widen the 80 and 90 columns
    // Columns with a width in kColumnWidths are fixed; those with 0 (price, units, kind and
    // action) are measured from their content, including the badge and button widgets.
    for (int c = 0; c < ColumnCount; ++c) {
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

    // The footer belongs to the table area, so it disappears with the table while a refresh runs
    // or when nothing matches.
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
    // Sets the icons for the current direction; changeEvent repeats this when the direction
    // changes later.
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
    // Clearing the field emits textChanged, so the connection above resets the page and reloads;
    // the button needs no refresh of its own.
    connect(_clearButton, &QToolButton::clicked, _searchField, &QLineEdit::clear);
    connect(_addButton, &QPushButton::clicked, this, &MedicineTablePage::_openAddPage);
    connect(_previousButton, &QToolButton::clicked, this, [this] { _goToPage(_currentPage - 1); });
    connect(_nextButton, &QToolButton::clicked, this, [this] { _goToPage(_currentPage + 1); });

    _render();
    // Comes last because the refresh calls _render, which uses the stack, the footer label and
    // both arrow buttons.
    _refreshTableData();
}

// Rounds up, so a partly filled last page counts: 31 matches give (31 + 14) / 15 = 3 pages and 30
// give 44 / 15 = 2. No matches still count as one page, so the footer reads page 1 of 1.
int MedicineTablePage::pageCount() const
{
    const qint64 pages = (_totalCount + pageSize - 1) / pageSize;
    return pages > 0 ? int(pages) : 1;
}

QString MedicineTablePage::footerText(qint64 total, int currentPage, int pageCount)
{
    // Pages are counted from 0 inside the class and from 1 on screen.
    return QStringLiteral("إجمالي الأصناف: ") + QString::number(total) + QStringLiteral("  |  الصفحة ") +
           QString::number(currentPage + 1) + QStringLiteral(" من ") + QString::number(pageCount);
}

// Reloads the count and the rows for the current text and page. It returns at once with the
// loading view showing, and the answers arrive later through onReady. Callers set _currentPage
// before calling.
void MedicineTablePage::_refreshTableData()
{
    // Each refresh takes a new number, and both callbacks compare theirs with the latest. If
    // refresh 5 is still waiting when a keystroke starts refresh 6, the answers of 5 no longer
    // match and are ignored, even if they arrive last.
    const quint64 generation = ++_generation;
    _loading = true;
    _render();
    emit refreshStarted();

    // The text is read once and passed to both queries, so the count and the rows belong to the
    // same search.
    const QString text = _searchField->text();
    vantel::onReady(DatabaseHelper::instance().getFilteredMedicinesCount(text), this,
                    [this, generation, text](qint64 total) {
                        if (generation != _generation)
                            return;
                        // Page index 2 starts at offset 30, so it holds the 31st to the 45th
                        // match.
                        qint64 offset = qint64(_currentPage) * pageSize;
                        // Past the end (a deletion, a narrower search): start again from the first page.
                        if (offset >= total) {
                            // For example, 31 matches put a single row on page index 2; deleting
                            // it leaves 30, offset 30 is past the end, and the view returns to
                            // page 0. With no matches 0 >= 0 also leads here, and the row query
                            // still runs, so the refresh finishes in the usual way.
                            _currentPage = 0;
                            offset = 0;
                        }
                        vantel::onReady(DatabaseHelper::instance().getPaginatedMedicines(offset, text), this,
                                        [this, generation, total](const QList<MedicineModel>& rows) {
                                            // Checked again because a newer refresh may have
                                            // started while the rows were being read.
                                            if (generation != _generation)
                                                return;
                                            // Count and rows are stored together only now, so the
                                            // footer never pairs a new total with old rows. The
                                            // signal comes last, when the widgets already show the
                                            // new state.
                                            _totalCount = total;
                                            _rows = rows;
                                            _loading = false;
                                            _fillTable();
                                            _render();
                                            emit refreshFinished();
                                        });
                    });
}

// Runs on each change of the text, whether typed or cleared by the button. A new search starts at
// the first page, since the old page number belongs to another set of results.
void MedicineTablePage::_onSearchTriggered(const QString& text)
{
    _clearButton->setVisible(!text.isEmpty());
    _currentPage = 0;
    _refreshTableData();
}

void MedicineTablePage::_goToPage(int page)
{
    // Page numbers outside the range are ignored. The limit comes from the last finished refresh;
    // before the first one finishes the total is 0, so page 0 is the only one accepted.
    if (page < 0 || page >= pageCount())
        return;
    _currentPage = page;
    _render();
    _refreshTableData();
}

void MedicineTablePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The arrows are chosen by hand for each direction, so a change at run time has to swap them
    // here.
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

// Brings the visible view, the footer and the arrows in line with the state, without reading the
// database or touching the table's cells. It is called both before and after a load.
void MedicineTablePage::_render()
{
    // Loading is tested first: during a refresh _rows still holds the previous page, which would
    // otherwise stay on screen.
    if (_loading)
        _cardStates->setCurrentIndex(0);
    else if (_rows.isEmpty())
        _cardStates->setCurrentWidget(_emptyLabel);
    else
        _cardStates->setCurrentWidget(_tableArea);

    const int pages = pageCount();
    _footerLabel->setText(footerText(_totalCount, _currentPage, pages));
    _previousButton->setEnabled(_currentPage >= 1);
    // The page index counts from 0, so with 3 pages the last is index 2: 2 + 1 < 3 is false and
    // the button goes off. "Previous" is off only on index 0.
    _nextButton->setEnabled(_currentPage + 1 < pages);
}

// Rebuilds the whole table from _rows. The table takes ownership of the items and cell widgets
// handed to it, so emptying it deletes the old ones.
void MedicineTablePage::_fillTable()
{
    _table->setRowCount(0); // drops the old rows' badges and buttons too
    _table->setRowCount(int(_rows.size()));
    for (int r = 0; r < _rows.size(); ++r) {
        const MedicineModel& m = _rows.at(r);
        _table->setItem(r, ArabicCol, cell(textOf(m.arabic)));
        _table->setItem(r, NameCol, cell(textOf(m.name), true));
        // The unit is added only to an existing price; a missing price leaves the cell blank
        // instead of showing a lone "L.E".
        _table->setItem(r, PriceCol, cell(m.price ? *m.price + QStringLiteral(" L.E") : QString(), true, theme::red));
        _table->setItem(r, ActiveCol, cell(textOf(m.active)));
        _table->setItem(r, CompanyCol, cell(textOf(m.company)));
        // A missing unit count shows as 1.
        _table->setItem(r, UnitsCol, cell(QString::number(m.units.value_or(1))));
        _table->setItem(r, BarcodeCol, cell(textOf(m.barcode)));

        // Badge and buttons are widgets; the items behind them carry the text for screen readers.
        auto* kind = new QTableWidgetItem;
        // Without ItemIsSelectable this cell isn't highlighted with the rest of its row; the same
        // goes for the action cell.
        kind->setFlags(Qt::ItemIsEnabled);
        kind->setData(Qt::AccessibleTextRole, m.isCustom() ? QStringLiteral("مخصص") : QStringLiteral("أساسي"));
        _table->setItem(r, KindCol, kind);
        _table->setCellWidget(r, KindCol, _kindBadge(m));

        auto* actions = new QTableWidgetItem;
        actions->setFlags(Qt::ItemIsEnabled);
        _table->setItem(r, ActionCol, actions);
        _table->setCellWidget(r, ActionCol, _actionButtons(m));
    }
    // A new page starts at its first row, whatever the scroll position on the previous one.
    _table->scrollToTop();
}

// Returns a holder rather than the bare label, because a cell widget is stretched over its whole
// cell. The layout keeps the badge at its own size at the leading edge, and the stretch takes up
// the rest. The holder has no parent until setCellWidget adopts it.
QWidget* MedicineTablePage::_kindBadge(const MedicineModel& record)
{
    const bool custom = record.isCustom();
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(6, 0, 6, 0);
    auto* badge = new QLabel(custom ? QStringLiteral("مخصص") : QStringLiteral("أساسي"), holder);
    badge->setObjectName(QStringLiteral("kindBadge"));
    badge->setFont(theme::font(9, true));
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 2px 8px; }")
            .arg((custom ? theme::purple : theme::blue).name(), (custom ? kPalePurple : kPaleBlue).name()));
    badge->setAlignment(Qt::AlignCenter);
    // Polish first so the padding of the style sheet counts in the width the column makes room for.
    badge->ensurePolished();
    badge->setMinimumWidth(badge->sizeHint().width() + 4);
    row->addWidget(badge, 0, Qt::AlignLeading | Qt::AlignVCenter);
    row->addStretch(1);
    return holder;
}

// Builds the edit and delete buttons of one row. They live as long as the row's cell widget and
// are replaced at the next _fillTable.
QWidget* MedicineTablePage::_actionButtons(const MedicineModel& record)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    auto* edit =
        iconButton(QStringLiteral("editButton"), QStringLiteral("edit"), theme::blue, QStringLiteral("تعديل"), holder);
    auto* remove =
        iconButton(QStringLiteral("deleteButton"), QStringLiteral("delete"), theme::red, QStringLiteral("حذف"), holder);
    // A row without a key cannot be addressed; its actions stay off.
    edit->setEnabled(record.id.has_value());
    remove->setEnabled(record.id.has_value());
    row->addWidget(edit);
    row->addWidget(remove);
    row->addStretch(1);

    // Both handlers keep their own copy of the record, so a click acts on the medicine this row
    // was built from and doesn't depend on a reference into _rows, which a refresh replaces.
    connect(edit, &QToolButton::clicked, this, [this, record] { _openEditPage(record); });
    connect(remove, &QToolButton::clicked, this, [this, record] { _deleteMedicineItem(record); });
    return holder;
}

// Does nothing when the page isn't inside a PageStack.
void MedicineTablePage::_openAddPage()
{
    PageStack* stack = PageStack::of(this);
    if (!stack)
        return;
    // The result callback may run after this page has been destroyed; the QPointer is null by then
    // and the callback does nothing.
    QPointer<MedicineTablePage> self(this);
    stack->push(new AddMedicinePage, QStringLiteral("إضافة صنف دواء جديد"), theme::green, Qt::white,
                [self](const QVariant& result) {
                    // Only a result that converts to true reloads. The search text and page are
                    // kept, so a new medicine that falls on another page isn't visible at once.
                    if (self && result.toBool())
                        self->_refreshTableData();
                });
}

void MedicineTablePage::_openEditPage(const MedicineModel& record)
{
    PageStack* stack = PageStack::of(this);
    // The id is dereferenced below, so a record without one stops here, even though its edit
    // button is already disabled.
    if (!stack || !record.id)
        return;
    // Guards the callback against this page being gone when the editor closes.
    QPointer<MedicineTablePage> self(this);
    // A druglist row without original_id goes by -1, never by 0 (which would address custom_druglist).
    stack->push(new EditMedicinePage(*record.id, record.tableOriginalId()), QStringLiteral("جاري التحميل..."),
                theme::blue, Qt::white, [self](const QVariant& result) {
                    if (self && result.toBool())
                        self->_refreshTableData();
                });
}

// Asks first, then deletes in the background and reports the outcome in a notification. The table
// isn't changed directly: a successful deletion shows through the reload.
void MedicineTablePage::_deleteMedicineItem(const MedicineModel& record)
{
    if (!record.id)
        return;
    // Plain copies for the callbacks, which run after this method has returned, when the
    // referenced record may no longer exist. The id alone doesn't say which table the row is in;
    // the original id passed with it does, as in _openEditPage.
    const qint64 id = *record.id;
    const qint64 originalId = record.tableOriginalId();
    // The name is put in quotation marks; a record without a name shows an empty pair.
    const QString question = QStringLiteral("هل أنت متأكد من حذف الصنف ") + QLatin1Char('"') + textOf(record.name) +
                             QLatin1Char('"') + QStringLiteral(" نهائياً؟");

    QPointer<MedicineTablePage> self(this);
    ConfirmDialog::ask(
        this, QStringLiteral("تأكيد الحذف"), question, QStringLiteral("حذف"),
        [self, id, originalId](ConfirmDialog::Answer answer) {
            // An answer other than Yes leaves the catalogue untouched, as does a page that was
            // destroyed while the question was open.
            if (!self || answer != ConfirmDialog::Answer::Yes)
                return;
            vantel::onReady(
                DatabaseHelper::instance().deleteMedicine(id, originalId), self.data(),
                [self](const DbResult<qint64>& result) {
                    if (!result.ok()) {
                        // The row stays; say why instead of claiming success.
                        NotificationBar::show(self, QStringLiteral("حدث خطأ أثناء حذف الصنف: ") + result.error,
                                              {QColor(), true, 4000});
                        return;
                    }
                    NotificationBar::show(self, QStringLiteral("تم حذف الصنف بنجاح"), {QColor(), true, 4000});
                    // Reloads with the same search and page, so the next medicines move up to fill
                    // the gap. If that was the last page's only row, the refresh falls back to the
                    // first page.
                    self->_refreshTableData();
                });
        });
}
