#pragma once
// Icon buttons painted inside the cells of one column: no widget per cell, so a model may change
// or remove a row while one of its buttons is being clicked. A click is reported as (row's index,
// button); hovering shows the button's tooltip, which the model's AccessibleTextRole should repeat
// for screen readers. With Arrangement::AroundText the cell's display text stands between the
// first button and the others (a quantity between − and +).
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QStyleOptionToolButton;
class QToolButton;

namespace vantel {

class CellButtonsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Button
    {
        QString name;    // how the page and its tests address the button ("deleteButton")
        QIcon icon;      // its normal look; the style greys it out when disabled
        QString toolTip; // shown on hover; also what screen readers announce
    };
    enum class Arrangement { Centred, Leading, AroundText };
    // The model may answer false for this role to disable a row's buttons (a row without a key).
    static constexpr int EnabledRole = Qt::UserRole + 200;

    // Installs itself on `view` (mouse tracking, hover and clicks on its viewport); the caller
    // still assigns it to a column with setItemDelegateForColumn.
    CellButtonsDelegate(QAbstractItemView* view, QList<Button> buttons, Arrangement arrangement, int iconSize = 20);

    int buttonCount() const { return int(_buttons.size()); }
    const Button& button(int i) const { return _buttons.at(i); }
    // -1 when no button has that name.
    int buttonIndex(const QString& name) const;
    // Where button `i` of the cell at `index` is, in viewport coordinates.
    QRect buttonRect(const QModelIndex& index, int i) const;
    bool isEnabled(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void clicked(const QModelIndex& index, int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize _buttonSize() const;
    // What the buttons are measured and drawn as: one hidden auto-raise tool button in the view,
    // so style sheets that reach a tool button there reach the painted buttons too.
    QToolButton* _prototype;
    QRect _buttonRect(const QRect& cell, Qt::LayoutDirection direction, int i) const;
    // The (index, button) under a viewport position; button -1 when none.
    std::pair<QModelIndex, int> _hit(const QPoint& pos) const;
    void _setHover(const QModelIndex& index, int button);
    void _initButtonOption(QStyleOptionToolButton* option, const QModelIndex& index, int i) const;

    QAbstractItemView* _view;
    // The viewport whose mouse events are watched; null once it is being destroyed, when the view
    // around it is no longer an item view and must not be asked anything.
    QObject* _viewport = nullptr;
    QList<Button> _buttons;
    Arrangement _arrangement;
    int _iconSize;
    QPersistentModelIndex _hoverIndex;
    int _hoverButton = -1;
    QPersistentModelIndex _pressIndex;
    int _pressButton = -1;
};

} // namespace vantel
