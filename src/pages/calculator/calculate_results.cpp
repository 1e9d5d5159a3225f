#include "pages/calculator/calculate_results.h"

#include "ui/text/medicine_texts.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

namespace {

constexpr int kCardHeight = 112;
constexpr int kGap = 5;          // space around a card inside its row
constexpr int kPad = 12;         // inner padding
constexpr int kPriceWidth = 130; // the price column at the card's end

} // namespace

CalculateCard CalculateCard::from(const MedicineModel& medicine)
{
    const MedicineTexts t = MedicineTexts::from(medicine);
    CalculateCard card;
    card.name = t.displayName;
    card.soldTimes = QStringLiteral(" (") + t.soldTimes + QStringLiteral(") ");
    card.arabic = t.arabic;
    card.activeLine = t.active + t.companySuffix();
    card.unitsLine = t.unitsLine();
    card.price = t.price;
    card.oldPrice = t.oldPrice;
    return card;
}

QString CalculateCard::text() const
{
    QStringList lines{name + soldTimes, arabic, activeLine, unitsLine, price};
    if (!oldPrice.isEmpty())
        lines << oldPrice;
    return lines.join(QLatin1Char('\n'));
}

CalculateResultsModel::CalculateResultsModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void CalculateResultsModel::setMedicines(const QList<MedicineModel>& medicines, qint64 total)
{
    beginResetModel();
    _medicines = medicines;
    _total = std::max<qint64>(total, medicines.size());
    _fetching = false;
    _cards.clear();
    _cards.reserve(medicines.size());
    for (const MedicineModel& m : medicines)
        _cards.append(CalculateCard::from(m));
    endResetModel();
}

void CalculateResultsModel::appendMedicines(const QList<MedicineModel>& medicines)
{
    if (medicines.isEmpty()) {
        stopFetching();
        return;
    }
    // Still fetching while the rows go in: the view asks for more as soon as it hears of them.
    const int first = int(_medicines.size());
    beginInsertRows({}, first, first + int(medicines.size()) - 1);
    _medicines += medicines;
    for (const MedicineModel& m : medicines)
        _cards.append(CalculateCard::from(m));
    endInsertRows();
    _fetching = false;
}

void CalculateResultsModel::fetchDropped() { _fetching = false; }

void CalculateResultsModel::stopFetching()
{
    _fetching = false;
    _total = _medicines.size();
}

bool CalculateResultsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && _fetcher && !_fetching && _medicines.size() < _total;
}

void CalculateResultsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    _fetching = true;
    _fetcher(_medicines.size());
}

int CalculateResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_medicines.size());
}

QVariant CalculateResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _cards.size())
        return {};
    const CalculateCard& card = _cards.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return card.text();
    case CardRole:
        return QVariant::fromValue(card);
    default:
        return {};
    }
}

void CalculateResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const auto card = index.data(CalculateResultsModel::CardRole).value<CalculateCard>();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRectF box = QRectF(option.rect).adjusted(kGap, kGap, -kGap, -kGap);
    // The result chosen with Up/Down looks like the one under the mouse.
    const bool hovered = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter->fillPath(path, hovered ? theme::lightCyan.darker(104) : theme::lightCyan);
    painter->setPen(QPen(theme::paleCyanOutline, 1));
    painter->drawPath(path);

    // Laid out left to right whatever the window's direction: English name first, price at the end.
    const QRectF inner = box.adjusted(kPad, 8, -kPad, -8);
    const QRectF text(inner.left(), inner.top(), inner.width() - kPriceWidth, inner.height());
    const QRectF prices(inner.right() - kPriceWidth + 8, inner.top(), kPriceWidth - 8, inner.height());
    const qreal lineHeight = inner.height() / 4.0;
    QTextOption ltr(Qt::AlignLeft | Qt::AlignVCenter);
    ltr.setTextDirection(Qt::LeftToRight);
    ltr.setWrapMode(QTextOption::NoWrap);

    auto line = [&](int i) { return QRectF(text.left(), text.top() + i * lineHeight, text.width(), lineHeight); };

    // Line 1: name, then the sales count in small red type.
    QFont nameFont = theme::font(11, true);
    QFontMetricsF nameMetrics(nameFont);
    const QString name = nameMetrics.elidedText(card.name, Qt::ElideRight, text.width() * 0.8);
    painter->setFont(nameFont);
    painter->setPen(theme::darkBlue);
    painter->drawText(line(0), name, ltr);
    QFont soldFont = theme::font(8, true);
    painter->setFont(soldFont);
    painter->setPen(theme::red);
    QRectF sold = line(0);
    sold.setLeft(sold.left() + nameMetrics.horizontalAdvance(name));
    painter->drawText(sold, card.soldTimes, ltr);

    // Line 2: the Arabic name, right to left.
    QTextOption rtl(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    rtl.setTextDirection(Qt::RightToLeft);
    rtl.setWrapMode(QTextOption::NoWrap);
    QFont arabicFont = theme::font(10);
    painter->setFont(arabicFont);
    painter->setPen(theme::ink);
    painter->drawText(line(1), QFontMetricsF(arabicFont).elidedText(card.arabic, Qt::ElideRight, text.width()), rtl);

    // Line 3: active ingredient and company, red, one line with an ellipsis.
    QFont activeFont = theme::font(9, true);
    painter->setFont(activeFont);
    painter->setPen(theme::red);
    painter->drawText(line(2), QFontMetricsF(activeFont).elidedText(card.activeLine, Qt::ElideRight, text.width()),
                      ltr);

    // Line 4: units and unit price.
    QFont unitsFont = theme::font(9);
    painter->setFont(unitsFont);
    painter->setPen(theme::inkMuted);
    painter->drawText(line(3), QFontMetricsF(unitsFont).elidedText(card.unitsLine, Qt::ElideRight, text.width()), ltr);

    // The card's end: pack price and the struck-through old price.
    QTextOption right(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    right.setTextDirection(Qt::LeftToRight);
    right.setWrapMode(QTextOption::NoWrap);
    const QRectF priceRect(prices.left(), prices.top() + lineHeight * 0.5, prices.width(), lineHeight * 1.4);
    painter->setFont(theme::font(12, true));
    painter->setPen(theme::darkGreen);
    painter->drawText(priceRect, card.price, right);
    if (!card.oldPrice.isEmpty()) {
        QFont oldFont = theme::font(9);
        oldFont.setStrikeOut(true);
        painter->setFont(oldFont);
        painter->setPen(theme::grey);
        const QRectF oldRect(prices.left(), priceRect.bottom(), prices.width(), lineHeight);
        painter->drawText(oldRect, QFontMetricsF(oldFont).elidedText(card.oldPrice, Qt::ElideLeft, oldRect.width()),
                          right);
    }
    painter->restore();
}

QSize CalculateResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {qMax(200, option.rect.width()), kCardHeight};
}
