#pragma once
// The records of a card list, loaded page by page: the first rows of an answer come with the
// answer's size, and the view asks for the rest through the fetcher as it scrolls. The cards
// themselves (texts and layout) are the subclass's: see CardListModel.
#include "data/catalogue/medicine_model.h"
#include "ui/cards/card_run.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>

namespace vantel {

class PagedRecordModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RecordRole = Qt::UserRole + 1, CardRole };

    explicit PagedRecordModel(QObject* parent = nullptr);

    // The first records of an answer that holds `total` rows (-1: the records are the whole answer).
    void setRecords(const QList<MedicineModel>& records, qint64 total = -1);
    // The records the fetcher was asked for, after those loaded; none: the answer has no more.
    void appendRecords(const QList<MedicineModel>& records);
    // The fetcher's answer failed: no more rows are asked for this answer.
    void stopFetching();
    // The fetcher's answer no longer fits the rows loaded: the view may ask again.
    void fetchDropped();

    // Asked for the rows from `offset` on, one request at a time; answers with appendRecords,
    // stopFetching or fetchDropped.
    using Fetcher = std::function<void(qint64 offset)>;
    void setFetcher(Fetcher fetcher) { _fetcher = std::move(fetcher); }
    // The card's text as the row's tool tip too (it is always its display and accessible text).
    void setTextAsToolTip(bool shown) { _textAsToolTip = shown; }

    const QList<MedicineModel>& records() const { return _records; }
    const MedicineModel& record(int row) const { return _records.at(row); }
    qint64 total() const { return _total; }

    // The painted card of a row laid out in `card`, and the height every card takes.
    virtual QList<CardRun> cardRuns(int row, const QRectF& card) const = 0;
    virtual int cardHeight() const = 0;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

protected:
    // Everything a row's card shows, line by line (what screen readers announce), and the card itself.
    virtual QString cardText(int row) const = 0;
    virtual QVariant cardValue(int row) const = 0;
    // The records were replaced: cards built for the old ones go.
    virtual void dropCards() = 0;

private:
    QList<MedicineModel> _records;
    qint64 _total = 0;
    bool _fetching = false; // one request at a time
    bool _textAsToolTip = false;
    Fetcher _fetcher;
};

} // namespace vantel
