#pragma once
// Paints one alternative of the details page as a card (name and sales, Arabic name, company,
// unit price at the left; the price and a struck-through old price at the right), left to right
// whatever the page's direction. The texts come from the item's roles; long ones wrap.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

class QStandardItem;

namespace vantel {

struct MedicineModel;

class AlternativeCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The card's texts, one role each; an empty text takes no line.
    enum Role {
        NameRole = Qt::UserRole + 1, // "Name (sold times)"
        ArabicRole,
        CompanyRole,
        UnitPriceRole,
        PriceRole,
        OldPriceRole, // empty when the old price is not shown
    };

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

    // An item holding the texts of one alternative as the card shows them.
    static QStandardItem* item(const MedicineModel& alternative);

    // Where each text of the card in `card` goes; what paint() draws.
    static QList<Line> layout(const QModelIndex& index, const QRect& card);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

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

    mutable QHash<int, Laid> _laid; // by row: the list's rows never change
};

} // namespace vantel
