/*
 * Shows the medicines of one use category in a centred column that switches between a spinner, an
 * empty text and a list. The constructor builds the three views, wires the model's fetcher and
 * requests the page at offset 0; _showFirstPage then fills the model and picks the view. Later
 * pages come through _fetchMore, which the model calls with the offset it wants, and are appended
 * below the rows already there. A click and the Enter key both end in _openMedicine. The model
 * holds the only copy of the records, so the accessors and the row checks all read from it.
 */
#include "pages/uses/item_use_page.h"

#include "data/database_helper.h"
#include "pages/search/medication_page.h"
#include "pages/uses/use_medicine_list.h"
#include "ui/parts/page_parts.h"
#include "ui/parts/spinner.h"
#include "ui/theme/theme.h"
#include "util/async.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantel {

namespace {

constexpr int kColumnWidth = 550;

} // namespace

ItemUsePage::ItemUsePage(const QString& englishUses, const QString& arabicUses, QWidget* parent)
    : QWidget(parent)
    , _englishUses(englishUses)
    , _arabicUses(arabicUses)
{
    setObjectName(QStringLiteral("itemUsePage"));
    setAutoFillBackground(true);
    QPalette pagePalette = palette();
    pagePalette.setColor(QPalette::Window, theme::contentBg);
    setPalette(pagePalette);

    _states = new QStackedWidget(this);
    _states->setObjectName(QStringLiteral("itemUseColumn"));
    _states->setMaximumWidth(kColumnWidth);
    // Expanding lets the column grow with the window until the maximum width of 550 stops it.
    _states->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    _loadingView = new QWidget(_states);
    _loadingView->setObjectName(QStringLiteral("loadingView"));
    auto* loadingLayout = new QVBoxLayout(_loadingView);
    auto* spinner = new Spinner(_loadingView, 40);
    spinner->setColor(theme::green);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    spinner->setAccessibleName(QStringLiteral("جاري التحميل"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);

    _empty = new QLabel(QStringLiteral("لا توجد أدوية مسجلة لهذا التصنيف حالياً."), _states);
    _empty->setObjectName(QStringLiteral("emptyLabel"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _empty->setFont(theme::font(12));
    QPalette emptyPalette = _empty->palette();
    emptyPalette.setColor(QPalette::WindowText, theme::grey);
    _empty->setPalette(emptyPalette);

    _model = new UseMedicineListModel(this);
    _list = new QListView(_states);
    _list->setObjectName(QStringLiteral("itemUseList"));
    _list->setAccessibleName(QStringLiteral("أدوية: ") + _arabicUses);
    _list->setModel(_model);
    // A view owns neither its model nor its delegate, so each gets a parent that deletes it: the
    // page for the model, the list for the delegate.
    _list->setItemDelegate(new CardDelegate(UseMedicineCard::look(), _list));
    _list->setFrameShape(QFrame::NoFrame);
    // With uniform sizes the view measures one row and reuses the result, which matters with very
    // long lists; it holds only while all cards have the same height.
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setMouseTracking(true);
    _list->viewport()->setAttribute(Qt::WA_Hover);
    _list->viewport()->setCursor(Qt::PointingHandCursor);
    _list->viewport()->setAutoFillBackground(false);
    ui::setTransparent(_list);
    // Key presses go to the focused list and not to the page, so the page watches them through
    // eventFilter.
    _list->installEventFilter(this);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            _openMedicine(index.row());
    });

    _states->addWidget(_loadingView);
    _states->addWidget(_empty);
    _states->addWidget(_list);
    _states->setCurrentWidget(_loadingView);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 0);
    row->addStretch(1);
    // The factor of 100 against 1 on each side gives the column nearly the whole width in a narrow
    // window. Once it reaches its maximum, the two equal stretches share what is left and keep it
    // centred.
    row->addWidget(_states, 100);
    row->addStretch(1);

    // The key exactly as the category holds it. The first page at once, the rest as the list
    // scrolls (a common use lists tens of thousands of medicines); a page closed meanwhile drops it.
    _model->setFetcher([this](qint64 offset) { _fetchMore(offset); });
    vantel::onReady(DatabaseHelper::instance().getUsesPage(_englishUses, 0, catalogue::kCalculatorPageSize), this,
                    [this](const DbResult<catalogue::CalculatorPage>& page) { _showFirstPage(page); });
}

const QList<MedicineModel>& ItemUsePage::medicines() const { return _model->records(); }

qint64 ItemUsePage::total() const { return _model->total(); }

void ItemUsePage::_showFirstPage(const DbResult<catalogue::CalculatorPage>& page)
{
    // Cleared before loaded() is emitted, so a slot connected to that signal already finds
    // isLoading() false and the right view showing.
    _loading = false;
    // As before paging, a failed read shows the empty text.
    if (page.ok())
        _model->setRecords(page.value.records, page.value.total);
    else
        _model->setRecords({});
    // The choice rests on the row count, so a failed read and a successful answer without records
    // take the same path. The cast gives the two pointer types a common one.
    _states->setCurrentWidget(_model->rowCount() == 0 ? static_cast<QWidget*>(_empty) : _list);
    emit loaded();
}

void ItemUsePage::_fetchMore(qint64 offset)
{
    vantel::onReady(DatabaseHelper::instance().getUsesPage(_englishUses, offset, catalogue::kCalculatorPageSize), this,
                    [this, offset](const DbResult<catalogue::CalculatorPage>& page) {
                        // A page fits only directly below the rows it was requested for. If it was
                        // requested at offset 200 and the model still has 200 rows it is appended;
                        // with any other count it would leave a gap or repeat rows, so it is
                        // dropped and the model is told.
                        if (_model->rowCount() != offset) {
                            _model->fetchDropped();
                            return;
                        }
                        // A failed later page leaves the rows already loaded in place and only
                        // ends the fetching, unlike a failed first page, which sets an empty list.
                        if (page.ok())
                            _model->appendRecords(page.value.records);
                        else
                            _model->stopFetching();
                    });
}

void ItemUsePage::_openMedicine(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    // tableOriginalId keeps a druglist row without a source id away from the user's own table.
    const MedicineModel& record = _model->record(row);
    // A record without an id is opened with id 0.
    MedicationPage::open(this, record.id.value_or(0), record.tableOriginalId());
}

bool ItemUsePage::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the current card opens it, like a click.
    if (watched == _list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. Without a valid current
        // index the key falls through to the default handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && _list->currentIndex().isValid()) {
            _openMedicine(_list->currentIndex().row());
            // Returning true consumes the key, so the list does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vantel
