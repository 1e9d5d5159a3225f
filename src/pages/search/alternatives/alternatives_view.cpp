/*
 * Shows the alternatives in one list and connects the model, which holds the records, with the
 * delegate, which paints them and reports clicks. The first page comes with the details; later
 * pages and other orders are asked from the database and arrive asynchronously. A generation
 * number, raised with each change of order, tells a current answer from a late one. Clicks and
 * keys meet in _open() and _add(), which emit the record and leave the action to the page.
 */
#include "pages/search/alternatives/alternatives_view.h"

#include "data/database_helper.h"
#include "pages/search/alternatives/alternative_card_delegate.h"
#include "pages/search/alternatives/alternatives_model.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/theme.h"
#include "util/async.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

namespace vantel {

using catalogue::AlternativesOrder;

AlternativesView::AlternativesView(const catalogue::MedicineDetails& details, QWidget* parent)
    : QWidget(parent)
    , _of(details.alternativesOf)
{
    setObjectName(QStringLiteral("alternativesView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The order only matters when there are two to order.
    if (details.alternativesTotal > 1) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* caption = new QLabel(QStringLiteral("ترتيب:"), this);
        caption->setObjectName(QStringLiteral("alternativesOrderCaption"));
        caption->setFont(theme::font(10));
        _orderBox = new QComboBox(this);
        _orderBox->setObjectName(QStringLiteral("alternativesOrder"));
        _orderBox->setAccessibleName(QStringLiteral("ترتيب البدائل"));
        _orderBox->setFont(theme::font(10));
        _orderBox->addItem(QStringLiteral("الأرخص أولاً"), int(AlternativesOrder::Cheapest));
        _orderBox->addItem(QStringLiteral("حسب الاسم"), int(AlternativesOrder::ByName));
        caption->setBuddy(_orderBox);
        row->addWidget(caption);
        row->addWidget(_orderBox);
        row->addStretch(1);
        column->addLayout(row);
        // Connected after the items are added, because the first addItem() moves the current index
        // from -1 to 0 and would call _setOrder() while there is no model yet.
        connect(_orderBox, &QComboBox::currentIndexChanged, this,
                [this](int) { _setOrder(AlternativesOrder(_orderBox->currentData().toInt())); });
    }

    // Without a record the opened price is empty, every comparison is Unknown and the cards show
    // no difference.
    _model = new AlternativesModel(details.record ? details.record->price : OptText(), this);
    _model->setRecords(details.alternatives, details.alternativesTotal);
    // _fetchMore() dereferences _of, so the model gets a fetcher only when _of has a value.
    // Otherwise the list keeps the first page.
    if (_of)
        _model->setFetcher([this](qint64 offset) { _fetchMore(offset); });

    // One view painting its cards: a page of widgets per alternative took most of the opening.
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("alternativesList"));
    _list->setAccessibleName(QStringLiteral("بدائل ومثائل دوائية متطابقة"));
    _list->setModel(_model);
    // The list is the parent because setItemDelegate() does not take ownership.
    _delegate = new AlternativeCardDelegate(_list);
    _list->setItemDelegate(_delegate);
    // A resize lays the items out again, so sizeHint() is asked with the new viewport width and
    // the texts wrap to it.
    _list->setResizeMode(QListView::Adjust);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cards are not selected, but the current index still moves with the arrow keys; the outline
    // and eventFilter() rely on that.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setFocusPolicy(Qt::StrongFocus);
    _list->setFrameShape(QFrame::NoFrame);
    // Tracking and hover let the view learn which card is under the mouse with no button held,
    // which is what darkens it in paint().
    _list->setMouseTracking(true);
    _list->viewport()->setAttribute(Qt::WA_Hover);
    _list->viewport()->setCursor(Qt::PointingHandCursor);
    ui::setTransparent(_list);
    _list->viewport()->setAutoFillBackground(false);
    // Key presses reach the filter before the list handles them itself.
    _list->installEventFilter(this);
    column->addWidget(_list, 1);

    // Another order, or other records: the cards are laid out again.
    connect(_model, &QAbstractItemModel::modelReset, _delegate, &AlternativeCardDelegate::forgetLayouts);
    connect(_delegate, &AlternativeCardDelegate::openClicked, this, &AlternativesView::_open);
    connect(_delegate, &AlternativeCardDelegate::addClicked, this, &AlternativesView::_add);
}

void AlternativesView::setAddable(bool addable)
{
    // The model is changed first, so that the layout started below already reads the new caption.
    _model->setAddable(addable);
    // The button changes the cards' heights.
    _delegate->forgetLayouts();
    // Has to come after the layouts are forgotten: the width is unchanged, so sizeHint() would
    // otherwise return the stored heights.
    _list->doItemsLayout();
}

void AlternativesView::_setOrder(AlternativesOrder order)
{
    // Nothing can be asked without _of, and choosing the order already in use would only fetch the
    // same page again.
    if (!_of || order == _order)
        return;
    _order = order;
    // The answer carries the number it was asked with. If a second order is chosen before the
    // first answer comes, that answer holds 1 while the member is already 2, and it is dropped.
    const quint64 generation = ++_generation;
    // The cards of the earlier order stay until the new ones come; none is fetched meanwhile.
    _model->stopFetching();
    vantel::onReady(DatabaseHelper::instance().getAlternatives(*_of, order, 0, catalogue::kAlternativesPageSize), this,
                    [this, generation](const DbResult<catalogue::CalculatorPage>& page) {
                        if (generation != _generation)
                            return;
                        if (!page.ok()) {
                            _failed(page.sentence());
                            return;
                        }
                        // The new records are in place and the list is back at its top before the
                        // signals go out, so a listener finds the new cards.
                        _model->setRecords(page.value.records, page.value.total);
                        _list->scrollToTop();
                        emit totalChanged(page.value.total);
                        emit orderShown();
                    });
}

// Asks for the page that starts at offset, in the current order. The generation is only read here,
// not raised, so fetching further pages does not invalidate one another; only a new order does.
void AlternativesView::_fetchMore(qint64 offset)
{
    const quint64 generation = _generation;
    vantel::onReady(DatabaseHelper::instance().getAlternatives(*_of, _order, offset, catalogue::kAlternativesPageSize),
                    this, [this, generation, offset](const DbResult<catalogue::CalculatorPage>& page) {
                        // Another order was chosen meanwhile: its own answer fills the list.
                        if (generation != _generation)
                            return;
                        // A page can be appended only where it was asked for. If it was asked from
                        // offset 20 and the list no longer has 20 rows, it would leave a gap or
                        // repeat cards, so it is dropped and the model is told.
                        if (_model->rowCount() != offset) {
                            _model->fetchDropped();
                            return;
                        }
                        if (!page.ok()) {
                            // Stops further fetching after a failure; the cards already loaded
                            // stay in the list.
                            _model->stopFetching();
                            _failed(page.sentence());
                            return;
                        }
                        _model->appendRecords(page.value.records);
                        emit totalChanged(page.value.total);
                    });
}

void AlternativesView::_failed(const QString& sentence) { NotificationBar::show(this, sentence); }

void AlternativesView::_open(const QModelIndex& index)
{
    // The row is checked against the model because record() is asked by row number and the index
    // comes from outside this method.
    if (index.isValid() && index.row() < _model->rowCount())
        emit openRequested(_model->record(index.row()));
}

void AlternativesView::_add(const QModelIndex& index)
{
    // The addable flag is checked here as well, because Ctrl+Enter arrives even when the cards
    // show no button.
    if (_model->addable() && index.isValid() && index.row() < _model->rowCount())
        emit addRequested(_model->record(index.row()));
}

bool AlternativesView::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the current card opens it, like a click; Ctrl+Enter adds it, like its button.
    if (watched == _list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = _list->currentIndex();
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter. With no
        // current card the key goes on to the list.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            if (key->modifiers() & Qt::ControlModifier)
                _add(current);
            else
                _open(current);
            // The key counts as handled even when _add() declines it, so Ctrl+Enter never falls
            // back to opening the card.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vantel
