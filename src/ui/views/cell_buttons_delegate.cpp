/*
 * Paints a row of icon buttons into item-view cells and turns mouse events on the viewport into
 * hover, press and click. The event filter finds the button under the pointer with _hit(), records
 * it in the hover and press members and asks for a repaint; paint() then reads those members to
 * choose each button's look. Painting, hit testing and tooltips all take their rectangles from
 * _buttonRect(), so a button reacts where it is drawn. Hover and press are kept in persistent
 * indexes, which follow their row when the model changes.
 */
#include "ui/views/cell_buttons_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QTextOption>
#include <QToolButton>
#include <QToolTip>

namespace vantel {

namespace {

constexpr int kMargin = 4;  // between the cell's edge and the first or last button
constexpr int kSpacing = 2; // between two buttons

} // namespace

CellButtonsDelegate::CellButtonsDelegate(QAbstractItemView* view, QList<Button> buttons, Arrangement arrangement,
                                         int iconSize)
    : QStyledItemDelegate(view)
    , _prototype(new QToolButton(view))
    , _view(view)
    , _buttons(std::move(buttons))
    , _arrangement(arrangement)
    , _iconSize(iconSize)
{
    _prototype->setObjectName(QStringLiteral("cellButtonPrototype"));
    _prototype->setAutoRaise(true);
    _prototype->setToolButtonStyle(Qt::ToolButtonIconOnly);
    _prototype->setIconSize(QSize(iconSize, iconSize));
    // The parameter has been moved from by now, so the member must be read here.
    _prototype->setIcon(_buttons.isEmpty() ? QIcon() : _buttons.first().icon);
    // As a child of the view it would otherwise appear along with it.
    _prototype->hide();
    // Without tracking, moves arrive only while a mouse button is held, and hovering would go
    // unnoticed.
    _view->setMouseTracking(true);
    _viewport = _view->viewport();
    _viewport->installEventFilter(this);
}

// When two buttons share a name, the first one is found.
int CellButtonsDelegate::buttonIndex(const QString& name) const
{
    for (int i = 0; i < _buttons.size(); ++i) {
        if (_buttons.at(i).name == name)
            return i;
    }
    return -1;
}

// A model that returns nothing for EnabledRole leaves the buttons enabled. An invalid index has no
// flags, so it counts as disabled.
bool CellButtonsDelegate::isEnabled(const QModelIndex& index) const
{
    // A disabled view (a page locked while it stores its lines) disables every button it paints.
    const QVariant enabled = index.data(EnabledRole);
    return _view->isEnabled() && (index.flags() & Qt::ItemIsEnabled) && (!enabled.isValid() || enabled.toBool());
}

// All buttons share the prototype's size, so a position follows from the button's number alone.
QSize CellButtonsDelegate::_buttonSize() const { return _prototype->sizeHint(); }

// Works out the place as if the cell read left to right and mirrors it at the end, so the
// arrangements need no right-to-left case of their own.
QRect CellButtonsDelegate::_buttonRect(const QRect& cell, Qt::LayoutDirection direction, int i) const
{
    const QSize size = _buttonSize();
    const int count = int(_buttons.size());
    const int top = cell.top() + (cell.height() - size.height()) / 2;
    int left = 0; // logical: from the cell's leading edge
    switch (_arrangement) {
    case Arrangement::Centred:
        // Two 24-pixel buttons in a 100-pixel cell take 50 with their gap, so they start at 25 and
        // 51.
        left = (cell.width() - (count * size.width() + (count - 1) * kSpacing)) / 2 + i * (size.width() + kSpacing);
        break;
    case Arrangement::Leading:
        left = kMargin + i * (size.width() + kSpacing);
        break;
    // With three 24-pixel buttons in a 100-pixel cell, the first starts at 4 and the others at 46
    // and 72, which leaves the margin of 4 at the end.
    case Arrangement::AroundText:
        // The first button leads, the others close the cell; the text takes the room between.
        left = i == 0 ? kMargin : cell.width() - kMargin - (count - i) * size.width() - (count - 1 - i) * kSpacing;
        break;
    }
    const QRect logical(cell.left() + left, top, size.width(), size.height());
    // Right to left, a 24-pixel button at 4 in a 100-pixel cell moves to 72.
    return QStyle::visualRect(direction, cell, logical);
}

QRect CellButtonsDelegate::buttonRect(const QModelIndex& index, int i) const
{
    return _buttonRect(_view->visualRect(index), _view->layoutDirection(), i);
}

// Pressed requires hovered, and hovered requires enabled: a held button springs back up while the
// pointer is off it, and a disabled one shows neither state.
void CellButtonsDelegate::_initButtonOption(QStyleOptionToolButton* option, const QModelIndex& index, int i) const
{
    const bool enabled = isEnabled(index);
    const bool hovered = enabled && _hoverIndex == index && _hoverButton == i;
    const bool pressed = hovered && _pressIndex == index && _pressButton == i;
    option->initFrom(_prototype);
    option->icon = _buttons.at(i).icon;
    option->iconSize = QSize(_iconSize, _iconSize);
    option->toolButtonStyle = Qt::ToolButtonIconOnly;
    option->subControls = QStyle::SC_ToolButton;
    option->activeSubControls = pressed ? QStyle::SC_ToolButton : QStyle::SC_None;
    // Assigned, not added: initFrom() has filled in the state of the hidden prototype, which says
    // nothing about this cell.
    option->state = QStyle::State_AutoRaise | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    if (enabled)
        option->state |= QStyle::State_Enabled;
    if (hovered)
        option->state |= QStyle::State_MouseOver;
    if (_view->isActiveWindow())
        option->state |= QStyle::State_Active;
}

void CellButtonsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cell itself (background, selection) without its text, which only AroundText shows.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // Taken before the clearing below, since AroundText draws it itself further down.
    const QString text = cell.text;
    cell.text.clear();
    cell.features &= ~QStyleOptionViewItem::HasDisplay;
    _view->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, _view);

    // The buttons stand where a widget in the cell would: in the view's rect of the cell.
    const QRect place = _view->visualRect(index);
    if (_arrangement == Arrangement::AroundText && !_buttons.isEmpty()) {
        // The first button is on the right in a right-to-left cell, hence the minimum and maximum
        // below. With two 24-pixel buttons at 4 and 72, the text gets the pixels from 30 to 69 in
        // either direction.
        const QRect first = _buttonRect(place, option.direction, 0);
        const QRect last = _buttonRect(place, option.direction, int(_buttons.size()) - 1);
        const QRect between(QPoint(qMin(first.right(), last.right()) + 1 + kSpacing, option.rect.top()),
                            QPoint(qMax(first.left(), last.left()) - 1 - kSpacing, option.rect.bottom()));
        // The text's font and pen must not leak into the buttons or the cells painted next.
        painter->save();
        painter->setFont(cell.font);
        painter->setPen(option.palette.color(QPalette::Text));
        // In its own direction: "1 علبة + 5 وحدة" reads right to left in a left-to-right table.
        QTextOption centred(Qt::AlignCenter);
        centred.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        centred.setWrapMode(QTextOption::NoWrap);
        painter->drawText(QRectF(between), text, centred);
        painter->restore();
    }

    for (int i = 0; i < _buttons.size(); ++i) {
        QStyleOptionToolButton button;
        _initButtonOption(&button, index, i);
        button.rect = _buttonRect(place, option.direction, i);
        _prototype->style()->drawComplexControl(QStyle::CC_ToolButton, &button, painter, _prototype);
    }
}

// Two 24-pixel buttons need 58 pixels: 8 for the margins, 48 for the buttons and 2 for the gap.
// The maximum keeps an empty list from subtracting a gap.
QSize CellButtonsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize button = _buttonSize();
    const int count = int(_buttons.size());
    int width = 2 * kMargin + count * button.width() + qMax(0, count - 1) * kSpacing;
    if (_arrangement == Arrangement::AroundText) {
        // The text is measured after initStyleOption(), which applies the font the model gives the
        // cell.
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        width += cell.fontMetrics.horizontalAdvance(cell.text);
    }
    return {width, button.height()};
}

// Both a gap between buttons and a cell of another delegate give button -1, so callers test the
// button before they use the index.
std::pair<QModelIndex, int> CellButtonsDelegate::_hit(const QPoint& pos) const
{
    const QModelIndex index = _view->indexAt(pos);
    if (!index.isValid() || _view->itemDelegateForIndex(index) != this)
        return {QModelIndex(), -1};
    for (int i = 0; i < _buttons.size(); ++i) {
        if (buttonRect(index, i).contains(pos))
            return {index, i};
    }
    return {index, -1};
}

// Records the hovered button, repaints the cell it left and the cell it entered, and sets the
// cursor. A disabled button is recorded too; _initButtonOption() keeps it from looking hovered.
void CellButtonsDelegate::_setHover(const QModelIndex& index, int button)
{
    // Moves within one button end here and cause no repaint.
    if (_hoverIndex == index && _hoverButton == button)
        return;
    // Must come before the index is replaced, or the old cell would keep its highlight.
    if (_hoverIndex.isValid())
        _view->viewport()->update(_view->visualRect(_hoverIndex));
    _hoverIndex = button >= 0 ? QPersistentModelIndex(index) : QPersistentModelIndex();
    _hoverButton = button;
    if (_hoverIndex.isValid())
        _view->viewport()->update(_view->visualRect(_hoverIndex));
    if (button >= 0 && isEnabled(index))
        _view->viewport()->setCursor(Qt::PointingHandCursor);
    else
        _view->viewport()->unsetCursor();
}

// Returning true keeps an event from the view. That happens for left presses on a button and for
// the releases that end them; moves and everything else go on to the view.
bool CellButtonsDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (!_viewport || watched != _viewport)
        return QStyledItemDelegate::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Destroy:
        _viewport = nullptr;
        break;
    case QEvent::MouseMove: {
        const auto [index, button] = _hit(static_cast<QMouseEvent*>(event)->position().toPoint());
        _setHover(index, button);
        break;
    }
    case QEvent::Leave:
        _setHover({}, -1);
        break;
    // The second press of a quick pair arrives as a double click, so treating it as a press lets
    // rapid clicking count every time.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto [index, button] = _hit(mouse->position().toPoint());
        if (button < 0 || mouse->button() != Qt::LeftButton)
            break;
        // Taken here, like a button widget would: the row is neither selected nor "clicked".
        if (isEnabled(index)) {
            // Persistent, because the model may insert or remove rows before the release.
            _pressIndex = index;
            _pressButton = button;
            // A press can come without a move before it, and a button is drawn sunken only while
            // hovered.
            _setHover(index, button);
            // Needed even so, as _setHover() returns early when the button was already hovered.
            _view->viewport()->update(_view->visualRect(index));
        }
        // A disabled button takes the press as well but records nothing, so the release that
        // follows goes to the view.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || _pressButton < 0)
            break;
        const auto [index, button] = _hit(mouse->position().toPoint());
        // Copied and cleared before the signal: a slot may change the model or run its own event
        // loop, and must not find a press still pending.
        const QPersistentModelIndex pressed = _pressIndex;
        const int pressedButton = _pressButton;
        _pressIndex = QPersistentModelIndex();
        _pressButton = -1;
        // The index turns invalid when its row was removed during the press; then there is nothing
        // to repaint and no click.
        if (pressed.isValid())
            _view->viewport()->update(_view->visualRect(pressed));
        // Released elsewhere: no click, as with a button widget.
        if (pressed.isValid() && index == pressed && button == pressedButton && isEnabled(index))
            emit clicked(index, button);
        // Taken even when the pointer has left the button, since the view never saw the press.
        return true;
    }
    default:
        break;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// Disabled buttons show their tooltip too. Away from the buttons the base class shows the item's
// own.
bool CellButtonsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        for (int i = 0; i < _buttons.size(); ++i) {
            const QRect rect = _buttonRect(_view->visualRect(index), option.direction, i);
            if (rect.contains(event->pos())) {
                // Passing the rectangle makes the tip disappear once the pointer leaves this
                // button.
                QToolTip::showText(event->globalPos(), _buttons.at(i).toolTip, view->viewport(), rect);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace vantel
