#include "pages/search/alternative_card_delegate.h"

#include "data/catalogue/medicine_model.h"
#include "ui/theme/theme.h"
#include "util/text/number_text.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItem>

namespace vantel {

namespace {

// Logical pixels, as the cards were laid out with widgets.
constexpr int kMarginX = 12;
constexpr int kMarginY = 10;
constexpr int kColumnGap = 10;
constexpr int kLineGap = 2;
constexpr qreal kRadius = 12;
constexpr int kCardGap = 8;  // below each card
constexpr int kRightGap = 4; // between the cards and the panel's right edge

QFont pxFont(int pixels, bool bold, bool struck = false)
{
    QFont f = theme::font(10, bold);
    f.setPixelSize(pixels);
    f.setStrikeOut(struck);
    return f;
}

struct Look
{
    AlternativeCardDelegate::Role role;
    QFont font;
    QColor colour;
};

// The left column from the top, then the right column from the top.
const QList<Look>& leftLooks()
{
    using D = AlternativeCardDelegate;
    static const QList<Look> looks{
        {D::NameRole, pxFont(14, true), theme::darkBlue},
        {D::ArabicRole, pxFont(12, true), theme::grey},
        {D::CompanyRole, pxFont(12, false), theme::darkGreen},
        {D::UnitPriceRole, pxFont(12, true), theme::red},
    };
    return looks;
}

const QList<Look>& rightLooks()
{
    using D = AlternativeCardDelegate;
    static const QList<Look> looks{
        {D::PriceRole, pxFont(15, true), theme::red},
        {D::OldPriceRole, pxFont(12, false, true), theme::grey},
    };
    return looks;
}

// The width the view gives its items: the viewport less the spacing around each item.
int itemWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QListView*>(option.widget);
    if (!view)
        return option.rect.width();
    return view->viewport()->width() - 2 * view->spacing() - kRightGap;
}

} // namespace

QStandardItem* AlternativeCardDelegate::item(const MedicineModel& a)
{
    const double price = numtext::priceValue(a.price);
    const qint64 units = a.units.value_or(1);
    const bool oldShown = a.oldprice && !a.oldprice->isEmpty() && *a.oldprice != a.price.value_or(QString());
    const QString name = a.name.value_or(QString()) + QStringLiteral(" (") + QString::number(a.sold_times.value_or(0)) +
                         QStringLiteral(")");
    auto* item = new QStandardItem;
    item->setEditable(false);
    item->setData(name, NameRole);
    item->setData(a.arabic.value_or(QString()), ArabicRole);
    item->setData(a.company.value_or(QString()).toUpper(), CompanyRole);
    item->setData(QStringLiteral("U.Price: ") + numtext::fixed(numtext::unitPrice(price, units), 2) +
                      QStringLiteral(" LE (") + QString::number(units) + QStringLiteral(" units)"),
                  UnitPriceRole);
    item->setData(numtext::fixed(price, 1) + QStringLiteral(" LE"), PriceRole);
    item->setData(oldShown ? *a.oldprice + QStringLiteral(" LE") : QString(), OldPriceRole);

    // A screen reader reads the card as one item: its name, then the rest in the card's order.
    item->setData(name, Qt::DisplayRole);
    QStringList rest;
    for (Role role : {ArabicRole, CompanyRole, UnitPriceRole, PriceRole, OldPriceRole}) {
        const QString text = item->data(role).toString();
        if (!text.isEmpty())
            rest.append(role == OldPriceRole ? QStringLiteral("السعر القديم: ") + text : text);
    }
    item->setData(rest.join(QStringLiteral("، ")), Qt::AccessibleDescriptionRole);
    return item;
}

QList<AlternativeCardDelegate::Line> AlternativeCardDelegate::layout(const QModelIndex& index, const QRect& card)
{
    const QRect inner = card.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    QList<Line> lines;

    // The right column is as wide as its widest text and never wraps.
    int rightWidth = 0;
    for (const Look& look : rightLooks()) {
        const QString text = index.data(look.role).toString();
        if (!text.isEmpty())
            rightWidth = std::max(rightWidth, QFontMetrics(look.font).horizontalAdvance(text));
    }
    int y = inner.top();
    for (const Look& look : rightLooks()) {
        const QString text = index.data(look.role).toString();
        if (text.isEmpty())
            continue;
        const int height = QFontMetrics(look.font).height();
        lines.append({look.role, text, look.font, look.colour,
                      QRect(inner.right() + 1 - rightWidth, y, rightWidth, height), Qt::LeftToRight,
                      int(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter)});
        y += height + kLineGap;
    }

    const int leftWidth = std::max(1, inner.width() - (rightWidth > 0 ? rightWidth + kColumnGap : 0));
    y = inner.top();
    for (const Look& look : leftLooks()) {
        const QString text = index.data(look.role).toString();
        if (text.isEmpty())
            continue;
        // The Arabic name reads right to left, kept at the card's left edge like the others.
        const Qt::LayoutDirection direction = look.role == ArabicRole ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = int(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop | Qt::TextWordWrap);
        const int height = QFontMetrics(look.font).boundingRect(QRect(0, 0, leftWidth, 100000), flags, text).height();
        lines.append(
            {look.role, text, look.font, look.colour, QRect(inner.left(), y, leftWidth, height), direction, flags});
        y += height + kLineGap;
    }
    return lines;
}

const AlternativeCardDelegate::Laid& AlternativeCardDelegate::_laidOut(const QModelIndex& index, int width) const
{
    Laid& laid = _laid[index.row()];
    if (laid.width != width) {
        laid.width = width;
        laid.lines = layout(index, QRect(0, 0, width, 100000));
        int bottom = 0;
        for (const Line& line : std::as_const(laid.lines))
            bottom = std::max(bottom, line.rect.bottom() + 1);
        laid.height = bottom + kMarginY;
    }
    return laid;
}

QSize AlternativeCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = std::max(120, itemWidth(option));
    return {width, _laidOut(index, width).height + kCardGap};
}

void AlternativeCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // As wide as sizeHint() laid it out, so the lines laid out there are the ones painted.
    const QRect card(option.rect.topLeft(), QSize(std::max(120, itemWidth(option)), option.rect.height() - kCardGap));
    outline.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter->setPen(QPen(theme::sectionOutline, 1));
    painter->setBrush(theme::sectionBg);
    painter->drawPath(outline);
    for (const Line& line : _laidOut(index, card.width()).lines) {
        painter->setFont(line.font);
        painter->setPen(line.colour);
        painter->setLayoutDirection(line.direction);
        painter->drawText(line.rect.translated(card.topLeft()), line.flags, line.text);
    }
    painter->restore();
}

} // namespace vantel
