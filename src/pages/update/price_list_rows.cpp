/*
 * Turns records into ready-made text rows and draws them as a five-column price list.
 * PriceRowTexts::from formats a record once, setRows swaps the finished rows into the model, and
 * the delegate's paint reads each text back through the model's roles, so nothing is formatted
 * again while scrolling. The two classes share no state beyond those roles. Column positions come
 * from one split of the row width, done anew at each paint, so they follow the width of the view.
 */
#include "pages/update/price_list_rows.h"

#include "ui/text/medicine_texts.h"
#include "ui/theme/theme.h"

#include <QPainter>

namespace vantel {

PriceRowTexts PriceRowTexts::from(qint64 number, const MedicineModel& record)
{
    const MedicineTexts t = MedicineTexts::from(record);
    return {QString::number(number),
            t.displayName,
            t.arabic,
            t.storedPrice,
            t.storedOldPrice.isEmpty() ? t.storedPrice : t.storedOldPrice,
            t.date.isEmpty() ? QStringLiteral("-") : t.date};
}

// Replaces the whole list in one reset, so attached views drop their old indexes and selection
// instead of pairing them with new rows. The swap has to stay between begin and end, since views
// may ask for rows as soon as the reset ends.
void PriceRowsModel::setRows(QList<PriceRowTexts> rows)
{
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

// A flat list: a valid parent is a row, and rows have no children.
int PriceRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant PriceRowsModel::data(const QModelIndex& index, int role) const
{
    // An index past the end gives an empty value instead of reading outside the list.
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const PriceRowTexts& r = _rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QStringList{r.number, r.name, r.arabic, r.newPrice, r.oldPrice, r.date}.join(QStringLiteral(" | "));
    case NumberRole:
        return r.number;
    case NameRole:
        return r.name;
    case ArabicRole:
        return r.arabic;
    case NewPriceRole:
        return r.newPrice;
    case OldPriceRole:
        return r.oldPrice;
    case DateRole:
        return r.date;
    default:
        return {};
    }
}

namespace pricecolumns {

// Each right edge is the share of the width used up so far, and a column gets what lies between
// two edges. For a width of 100 and 12 shares the edges are 8, 50, 66, 83 and 100, so the widths
// are 8, 42, 16, 17 and 17. They add up to the full 100, with no gap or overlap.
std::array<QPair<int, int>, 5> split(int width)
{
    int total = 0;
    for (int s : shares)
        total += s;
    std::array<QPair<int, int>, 5> cols;
    int left = 0;
    int used = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
        used += shares[i];
        const int right = width * used / total; // cumulative, so rounding never drifts
        cols[i] = {left, right - left};
        left = right;
    }
    return cols;
}

} // namespace pricecolumns

void PriceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view uses one painter for many rows, so the fonts, pens and direction set here are
    // undone by the restore at the end.
    painter->save();
    painter->setLayoutDirection(option.direction);
    const QRect row = option.rect;
    QColor bg = index.row() % 2 == 0 ? theme::listEvenRow : QColor(Qt::white);
    // The pressed tint wins over the hover tint, as the mouse is normally over the row it presses.
    // With _pressedRow at -1 no row matches.
    if (index.row() == _pressedRow)
        bg = theme::lightBlue.darker(106);
    else if (option.state & QStyle::State_MouseOver)
        bg = theme::lightBlue;
    painter->fillRect(row, bg);
    painter->setPen(theme::listSeparator);
    painter->drawLine(row.bottomLeft(), row.bottomRight());

    const auto cols = pricecolumns::split(row.width());
    // Gives the drawing area of column i, with 6 pixels kept free on either side so that
    // neighbouring texts don't touch.
    const auto cell = [&](int i) {
        // Logical columns, mirrored should the view ever run right to left.
        const QRect logical(row.left() + cols[size_t(i)].first, row.top(), cols[size_t(i)].second, row.height());
        return QStyle::visualRect(option.direction, row, logical).adjusted(6, 0, -6, 0);
    };
    const auto text = [&](int role) { return index.data(role).toString(); };

    QFont small = theme::font(9);
    painter->setFont(small);
    painter->setPen(theme::grey);
    painter->drawText(cell(0), Qt::AlignCenter, text(PriceRowsModel::NumberRole));

    // Name over the Arabic name, each on one line cut with an ellipsis.
    const QRect nameCell = cell(1);
    QFont bold = theme::font(10.5, true);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics smallMetrics(small);
    const int block = boldMetrics.height() + 2 + smallMetrics.height();
    const int top = nameCell.top() + (nameCell.height() - block) / 2;
    const QRect nameLine(nameCell.left(), top, nameCell.width(), boldMetrics.height());
    const QRect arabicLine(nameCell.left(), top + boldMetrics.height() + 2, nameCell.width(), smallMetrics.height());
    // The start of the row's direction, whatever the script of the name (Arabic must not flip it).
    const Qt::Alignment start =
        (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    painter->setFont(bold);
    painter->setPen(theme::darkBlue);
    painter->drawText(nameLine, start,
                      boldMetrics.elidedText(text(PriceRowsModel::NameRole), Qt::ElideRight, nameLine.width()));
    painter->setFont(small);
    painter->setPen(theme::grey);
    painter->drawText(arabicLine, start,
                      smallMetrics.elidedText(text(PriceRowsModel::ArabicRole), Qt::ElideRight, arabicLine.width()));

    painter->setFont(bold);
    painter->setPen(theme::red);
    painter->drawText(cell(2), Qt::AlignCenter, text(PriceRowsModel::NewPriceRole));

    QFont struck = theme::font(10);
    struck.setStrikeOut(true);
    painter->setFont(struck);
    painter->setPen(theme::grey);
    painter->drawText(cell(3), Qt::AlignCenter, text(PriceRowsModel::OldPriceRole));

    painter->setFont(theme::font(10));
    painter->setPen(theme::inkListRow);
    painter->drawText(cell(4), Qt::AlignCenter, text(PriceRowsModel::DateRole));
    painter->restore();
}

// The height is the same for any content, so long names are cut in paint rather than making a row
// taller.
QSize PriceRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {200, rowHeight}; }

} // namespace vantel
