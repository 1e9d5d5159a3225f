/*
 * Turns medicine records into the finished texts of a card and answers the delegate's roles with
 * them. A card is formatted the first time one of its values is asked for and kept until
 * dropCards(), so repeated measuring and painting do not format numbers again. The button's
 * caption stays outside that store, because setAddable() can change it at any time. The accessible
 * description and the text runs of a card come from the same texts and layout as the painted card.
 */
#include "pages/search/alternatives/alternatives_model.h"

#include "ui/input/shortcut_help.h"
#include "util/text/number_text.h"

#include <algorithm>
#include <cmath>

namespace vantel {

namespace {

using D = AlternativeCardDelegate;

// Gives a number only for a text that parses to a finite value. Infinity and NaN count as no
// price, since no difference to them could be shown.
std::optional<double> amount(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const std::optional<double> value = numtext::parseReal(*text);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// The difference as the page shows amounts: two places, an exact half going up.
QString shownDifference(double alternative, double opened) { return numtext::fixed(std::abs(alternative - opened), 2); }

// Equality is judged on the rounded text, not on the doubles, so a card cannot claim to be cheaper
// by 0.00. It must have the two places shownDifference() produces.
const QString kSame = QStringLiteral("0.00");

} // namespace

// The opened price is set here and not changed afterwards, which lets _card() keep the comparison
// together with the other texts.
AlternativesModel::AlternativesModel(const std::optional<QString>& openedPrice, QObject* parent)
    : PagedRecordModel(parent)
    , _openedPrice(openedPrice)
{
}

void AlternativesModel::setAddable(bool addable)
{
    if (_addable == addable)
        return;
    _addable = addable;
    // With no rows there is no valid index to report. The kept cards need no dropping, because the
    // caption is not stored in them.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {D::AddRole});
}

// Prices of 80 and 92.5 differ by 12.50 and give Cheaper; 12.50 and 12.504 differ by 0.00 after
// rounding and give Same, although the numbers are not equal.
D::Difference AlternativesModel::difference(const std::optional<QString>& alternative,
                                            const std::optional<QString>& opened)
{
    const std::optional<double> a = amount(alternative);
    const std::optional<double> o = amount(opened);
    if (!a || !o)
        return D::Difference::Unknown;
    if (shownDifference(*a, *o) == kSame)
        return D::Difference::Same;
    return *a < *o ? D::Difference::Cheaper : D::Difference::Dearer;
}

QString AlternativesModel::differenceText(const std::optional<QString>& alternative,
                                          const std::optional<QString>& opened)
{
    const D::Difference kind = difference(alternative, opened);
    switch (kind) {
    case D::Difference::Unknown:
        return {};
    case D::Difference::Same:
        return QStringLiteral("بنفس السعر");
    case D::Difference::Cheaper:
    case D::Difference::Dearer:
        break;
    }
    // Both amounts have a value at this point, because difference() answers Unknown, handled
    // above, when either is missing.
    const QString amountText = shownDifference(*amount(alternative), *amount(opened));
    return (kind == D::Difference::Cheaper ? QStringLiteral("أرخص بـ ") : QStringLiteral("أغلى بـ ")) + amountText +
           QStringLiteral(" جنيه");
}

// Formats a row's card on first use and returns the stored one after that. The reference points
// into the list, which may move its elements when it grows, so it should not be held while records
// are added. The row must be within the records, as it is not checked here.
const AlternativesModel::Card& AlternativesModel::_card(int row) const
{
    // Pages appended later make the list longer; cards already formatted keep their place, since
    // new rows come at the end.
    if (_cards.size() < records().size())
        _cards.resize(records().size());
    std::optional<Card>& card = _cards[row];
    if (card)
        return *card;
    const MedicineModel& a = record(row);
    const double price = numtext::priceValue(a.price);
    // Without a number of units the pack counts as one unit, both in the calculation and in the
    // text in brackets.
    const qint64 units = a.units.value_or(1);
    // The old price is shown only when there is one and its text differs from the current price's.
    // The texts are compared as stored, not as numbers.
    const bool oldShown = a.oldprice && !a.oldprice->isEmpty() && *a.oldprice != a.price.value_or(QString());
    card.emplace();
    card->name = a.name.value_or(QString()) + QStringLiteral(" (") + QString::number(a.sold_times.value_or(0)) +
                 QStringLiteral(")");
    card->arabic = a.arabic.value_or(QString());
    card->company = a.company.value_or(QString()).toUpper();
    card->unitPrice = QStringLiteral("U.Price: ") + numtext::fixed(numtext::unitPrice(price, units), 2) +
                      QStringLiteral(" LE (") + QString::number(units) + QStringLiteral(" units)");
    card->price = numtext::fixed(price, 1) + QStringLiteral(" LE");
    card->oldPrice = oldShown ? *a.oldprice + QStringLiteral(" LE") : QString();
    card->difference = differenceText(a.price, _openedPrice);
    // Stored next to the text so that the delegate picks the colour from the kind instead of
    // reading the sentence.
    card->kind = difference(a.price, _openedPrice);
    return *card;
}

QString AlternativesModel::cardText(int row) const { return _card(row).name; }

QVariant AlternativesModel::cardValue(int row) const { return _description(row); }

QString AlternativesModel::_description(int row) const
{
    const Card& card = _card(row);
    QStringList rest;
    // Texts that are empty are left out, so the joined sentence has no doubled separators.
    for (const QString& text : {card.arabic, card.company, card.unitPrice, card.price})
        if (!text.isEmpty())
            rest.append(text);
    if (!card.oldPrice.isEmpty())
        rest.append(QStringLiteral("السعر القديم: ") + card.oldPrice);
    if (!card.difference.isEmpty())
        rest.append(card.difference);
    // The keys, since a reader does not see the painted button.
    rest.append(shortcuthelp::withKeys(QStringLiteral("التفاصيل"), QStringLiteral("Enter")));
    // Follows the same flag as the button's caption, so the key is announced only while the page
    // can add.
    if (_addable)
        rest.append(shortcuthelp::withKeys(QStringLiteral("أضف للفاتورة"), QStringLiteral("Ctrl+Enter")));
    return rest.join(QStringLiteral("، "));
}

QVariant AlternativesModel::data(const QModelIndex& index, int role) const
{
    // _card() indexes by row without a check of its own, so an index outside the rows must stop
    // here.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case D::NameRole:
        return _card(row).name;
    case D::ArabicRole:
        return _card(row).arabic;
    case D::CompanyRole:
        return _card(row).company;
    case D::UnitPriceRole:
        return _card(row).unitPrice;
    case D::PriceRole:
        return _card(row).price;
    case D::OldPriceRole:
        return _card(row).oldPrice;
    case D::DifferenceRole:
        return _card(row).difference;
    case D::DifferenceKindRole:
        // Sent as an int because the delegate reads it back with toInt().
        return int(_card(row).kind);
    case D::AddRole:
        // An empty caption makes the layout leave out the button, and the right column no longer
        // reserves width for it.
        return _addable ? QStringLiteral("أضف للفاتورة") : QString();
    case Qt::AccessibleDescriptionRole:
        return _description(row);
    default:
        return PagedRecordModel::data(index, role);
    }
}

// Reuses the delegate's layout, so the runs lie where the texts are painted. The mask keeps the
// horizontal alignment, including AlignAbsolute, and drops the vertical alignment and the word
// wrapping flag.
QList<CardRun> AlternativesModel::cardRuns(int row, const QRectF& card) const
{
    QList<CardRun> runs;
    for (const D::Line& line : D::layout(index(row), card.toRect()))
        runs.append({line.text, line.font, line.colour, QRectF(line.rect), line.direction == Qt::RightToLeft,
                     Qt::Alignment(line.flags) & Qt::AlignHorizontal_Mask});
    return runs;
}

int AlternativesModel::cardHeight() const
{
    // The cards are as high as their texts need (AlternativeCardDelegate sizes each one); this is
    // the first one's height in a card of the panel's usual width.
    if (rowCount() == 0)
        return 0;
    int bottom = 0;
    // The height of 100000 only leaves room: lines are placed from the top, and the lowest one
    // decides the result.
    for (const D::Line& line : D::layout(index(0), QRect(0, 0, 360, 100000)))
        bottom = std::max(bottom, line.rect.bottom() + 1);
    return bottom;
}

} // namespace vantel
