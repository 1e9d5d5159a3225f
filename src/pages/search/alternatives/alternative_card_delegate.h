#pragma once
// Paints one alternative of the details page as a card (name and sales, Arabic name, company,
// unit price at the left; the price, a struck-through old price, the difference to the opened
// medicine's price and the button that adds it to the invoice at the right), left to right
// whatever the page's direction. The texts come from the item's roles; long ones wrap. A click on
// the card asks for its details, one on the button for its line in the invoice.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

namespace vantel {

class AlternativeCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The card's texts, one role each; an empty text takes no line. After PagedRecordModel's own.
    enum Role {
        NameRole = Qt::UserRole + 100, // "Name (sold times)"
        ArabicRole,
        CompanyRole,
        UnitPriceRole,
        PriceRole,
        OldPriceRole,   // empty when the old price is not shown
        DifferenceRole, // "أرخص بـ 12.50 جنيه"; empty when either price is unknown
        AddRole,        // the button's caption; empty when the page cannot add to an invoice
        // Not a text: how the price compares (Difference), for the difference's colour.
        DifferenceKindRole,
    };
    enum class Difference { Unknown, Cheaper, Same, Dearer };

    struct Line
    {
        Role role;
        QString text;
        QFont font;
        QColor colour;
        QRect rect;
        Qt::LayoutDirection direction;
        int flags; // alignment and wrapping for QPainter::drawText
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where each text of the card in `card` goes; what paint() draws (the button's caption is
    // centred in the button's rectangle).
    static QList<Line> layout(const QModelIndex& index, const QRect& card);

    // Where the card of `index` and its button are in the view's viewport; empty when none.
    QRect cardRect(const QAbstractItemView* view, const QModelIndex& index) const;
    QRect addButtonRect(const QAbstractItemView* view, const QModelIndex& index) const;

    // The rows' texts changed (another order, other records): the cards are laid out again.
    void forgetLayouts() { _laid.clear(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void openClicked(const QModelIndex& index);
    void addClicked(const QModelIndex& index);

private:
    struct Laid
    {
        int width = -1;
        QList<Line> lines; // in a card at (0, 0)
        int height = 0;
    };
    // The card of a row laid out for a width, kept until the width changes: the view asks for
    // sizes many times while the page is laid out, and shaping the texts is the costly part.
    const Laid& _laidOut(const QModelIndex& index, int width) const;
    // The card inside the item's rectangle, as wide as sizeHint() laid it out.
    QRect _card(const QStyleOptionViewItem& option) const;
    QRect _addRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    mutable QHash<int, Laid> _laid; // by row, until forgetLayouts()
};

} // namespace vantel
