#include "pages/uses/use_medicine_list.h"

#include "ui/text/medicine_texts.h"
#include "ui/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kGap = 8; // between two cards
constexpr int kPadX = 16;
constexpr int kPadY = 10;
constexpr int kLineGap = 4;
constexpr qreal kRadius = 10;

QFont nameFont() { return theme::font(11, true); }
QFont soldFont() { return theme::font(8, true); }
QFont arabicFont() { return theme::font(10); }
QFont priceFont() { return theme::font(12, true); }

int cardHeight()
{
    const int line1 = qMax(QFontMetrics(nameFont()).height(), QFontMetrics(soldFont()).height());
    const int line2 = QFontMetrics(arabicFont()).height();
    return kPadY + line1 + kLineGap + line2 + kPadY;
}

// Draws `text` from the left edge of `box`, whatever the window's reading direction; `direction`
// only sets how the text itself runs (Arabic right to left inside its own place).
void drawLeft(QPainter* p, const QRect& box, const QString& text, Qt::LayoutDirection direction)
{
    p->setLayoutDirection(direction);
    p->drawText(box, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace

UseMedicineCard UseMedicineCard::from(const MedicineModel& record)
{
    const MedicineTexts t = MedicineTexts::from(record);
    UseMedicineCard card;
    card.name = t.displayName;
    card.sold = QStringLiteral(" (") + t.soldTimes + QStringLiteral(")");
    card.arabic = t.arabic;
    card.price = t.price;
    return card;
}

QString UseMedicineCard::text() const { return name + sold + QLatin1Char('\n') + arabic + QLatin1Char('\n') + price; }

UseMedicineListModel::UseMedicineListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void UseMedicineListModel::setRecords(const QList<MedicineModel>& records, qint64 total)
{
    beginResetModel();
    _records = records;
    _total = std::max<qint64>(total, records.size());
    _fetching = false;
    _cards.clear();
    _cards.reserve(records.size());
    for (const MedicineModel& record : records)
        _cards.append(UseMedicineCard::from(record));
    endResetModel();
}

void UseMedicineListModel::appendRecords(const QList<MedicineModel>& records)
{
    if (records.isEmpty()) {
        stopFetching();
        return;
    }
    // Still fetching while the rows go in: the view asks for more as soon as it hears of them.
    const int first = int(_records.size());
    beginInsertRows({}, first, first + int(records.size()) - 1);
    _records += records;
    for (const MedicineModel& record : records)
        _cards.append(UseMedicineCard::from(record));
    endInsertRows();
    _fetching = false;
}

void UseMedicineListModel::stopFetching()
{
    _fetching = false;
    _total = _records.size();
}

bool UseMedicineListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && _fetcher && !_fetching && _records.size() < _total;
}

void UseMedicineListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    _fetching = true;
    _fetcher(_records.size());
}

int UseMedicineListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_records.size());
}

QVariant UseMedicineListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _records.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return _cards.at(index.row()).text();
    case RecordRole:
        return QVariant::fromValue(_records.at(index.row()));
    default:
        return {};
    }
}

void UseMedicineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const UseMedicineListModel*>(index.model());
    if (!model)
        return;
    const UseMedicineCard& card = model->card(index.row());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect cardRect = option.rect.adjusted(0, kGap / 2, 0, -kGap / 2);
    QPainterPath path;
    path.addRoundedRect(QRectF(cardRect).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    QColor fill = theme::lightCyan;
    if (option.state & QStyle::State_MouseOver)
        fill = fill.darker(104);
    painter->fillPath(path, fill);
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active);
    painter->setPen(focused ? QPen(theme::teal, 2) : QPen(theme::cyanOutline, 1));
    painter->drawPath(path);

    // Left to right whatever the window's direction: the name block first, the price last.
    const QRect inner = cardRect.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QFontMetrics priceMetrics(priceFont());
    const int priceWidth = priceMetrics.horizontalAdvance(card.price);
    const QRect priceBox(inner.right() - priceWidth + 1, inner.top(), priceWidth, inner.height());
    painter->setFont(priceFont());
    painter->setPen(theme::red);
    drawLeft(painter, priceBox, card.price, Qt::LeftToRight);

    const int blockWidth = qMax(0, inner.width() - priceWidth - 16);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics soldMetrics(soldFont());
    const QFontMetrics arabicMetrics(arabicFont());
    const int line1 = qMax(nameMetrics.height(), soldMetrics.height());

    // Name and sold times share one baseline, so the small red number reads as part of the line.
    const int soldWidth = soldMetrics.horizontalAdvance(card.sold);
    const QString name = nameMetrics.elidedText(card.name, Qt::ElideRight, qMax(0, blockWidth - soldWidth));
    const int nameWidth = nameMetrics.horizontalAdvance(name);
    const int baseline = inner.top() + (line1 + nameMetrics.ascent() - nameMetrics.descent()) / 2;
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->setFont(nameFont());
    painter->setPen(theme::darkBlue);
    painter->drawText(QPoint(inner.left(), baseline), name);
    painter->setFont(soldFont());
    painter->setPen(theme::red);
    painter->drawText(QPoint(inner.left() + nameWidth, baseline), card.sold);

    const QRect arabicBox(inner.left(), inner.top() + line1 + kLineGap, blockWidth, arabicMetrics.height());
    painter->setFont(arabicFont());
    painter->setPen(theme::inkListRow);
    drawLeft(painter, arabicBox, arabicMetrics.elidedText(card.arabic, Qt::ElideRight, blockWidth), Qt::RightToLeft);

    painter->restore();
}

QSize UseMedicineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width() > 0 ? option.rect.width() : 500, cardHeight() + kGap};
}
