#pragma once
// A paged record list whose rows are cards of type `Card`, each built once from its record, when
// the view first asks for it (a long answer shows only a few). `Card` gives
//   static Card from(const MedicineModel&);  QString text() const;
//   QList<CardRun> layout(const QRectF&) const;  static int height();
#include "ui/cards/paged_record_model.h"

#include <optional>

namespace vantel {

template <typename Card>
class CardListModel : public PagedRecordModel
{
public:
    using PagedRecordModel::PagedRecordModel;

    const Card& card(int row) const
    {
        if (_cards.size() < records().size())
            _cards.resize(records().size());
        std::optional<Card>& card = _cards[row];
        if (!card)
            card = Card::from(record(row));
        return *card;
    }

    QList<CardRun> cardRuns(int row, const QRectF& rect) const override { return card(row).layout(rect); }
    int cardHeight() const override { return Card::height(); }

protected:
    QString cardText(int row) const override { return card(row).text(); }
    QVariant cardValue(int row) const override { return QVariant::fromValue(card(row)); }
    void dropCards() override { _cards.clear(); }

private:
    mutable QList<std::optional<Card>> _cards;
};

} // namespace vantel
