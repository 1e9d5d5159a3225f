#pragma once
// The alternatives of the medicine a details page shows, loaded page by page (the first page
// comes with the details, the rest as the list scrolls), each as the texts of its card in the
// roles AlternativeCardDelegate paints.
#include "pages/search/alternatives/alternative_card_delegate.h"
#include "ui/cards/paged_record_model.h"

#include <QString>
#include <optional>

namespace vantel {

class AlternativesModel : public PagedRecordModel
{
    Q_OBJECT
public:
    // `openedPrice`: the opened medicine's price as stored, which each alternative is compared with.
    explicit AlternativesModel(const std::optional<QString>& openedPrice, QObject* parent = nullptr);

    // Each card shows the button that adds its medicine to the invoice.
    void setAddable(bool addable);
    bool addable() const { return _addable; }

    // "أرخص بـ 12.50 جنيه", "أغلى بـ 3.00 جنيه" or "بنفس السعر" (equal to the piastre), for an
    // alternative's price against the opened medicine's; empty when either is no number.
    static QString differenceText(const std::optional<QString>& alternative, const std::optional<QString>& opened);
    static AlternativeCardDelegate::Difference difference(const std::optional<QString>& alternative,
                                                          const std::optional<QString>& opened);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QList<CardRun> cardRuns(int row, const QRectF& card) const override;
    int cardHeight() const override;

protected:
    QString cardText(int row) const override;
    QVariant cardValue(int row) const override;
    void dropCards() override { _cards.clear(); }

private:
    struct Card
    {
        QString name; // "Name (sold times)"
        QString arabic;
        QString company;
        QString unitPrice;
        QString price;
        QString oldPrice;
        QString difference;
        AlternativeCardDelegate::Difference kind = AlternativeCardDelegate::Difference::Unknown;
    };
    const Card& _card(int row) const;
    // Everything but the name, in the card's order: what a screen reader reads after the name.
    QString _description(int row) const;

    std::optional<QString> _openedPrice;
    bool _addable = false;
    mutable QList<std::optional<Card>> _cards;
};

} // namespace vantel
