#pragma once
// The medicines of one use category as a list: the card texts (worked out once per record), the
// model that carries them and the delegate that paints only the cards the view asks for.
#include "data/catalogue/medicine_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>
#include <functional>

// The lines of one card, composed from MedicineTexts.
struct UseMedicineCard
{
    QString name;   // trade name with its first letter in upper case
    QString sold;   // " (" + sold_times + ")", 0 when missing
    QString arabic; // Arabic name, empty when missing
    QString price;  // one decimal, exact halves up, + " L.E."

    static UseMedicineCard from(const MedicineModel& record);
    // Everything the card shows, line by line (what screen readers announce).
    QString text() const;
};

class UseMedicineListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RecordRole = Qt::UserRole + 1 };

    explicit UseMedicineListModel(QObject* parent = nullptr);
    // The first records of an answer of `total` rows (-1: the records are the whole answer).
    void setRecords(const QList<MedicineModel>& records, qint64 total = -1);
    // The next records, asked for through the fetcher as the list scrolls.
    void appendRecords(const QList<MedicineModel>& records);
    // Called with the number of records held when the list wants more; one request at a time.
    void setFetcher(std::function<void(qint64 offset)> fetcher) { _fetcher = std::move(fetcher); }
    // The answer to a request no longer fits (the list ask again), or more cannot be had.
    void fetchDropped() { _fetching = false; }
    void stopFetching();
    const QList<MedicineModel>& records() const { return _records; }
    qint64 total() const { return _total; }
    const MedicineModel& record(int row) const { return _records.at(row); }
    const UseMedicineCard& card(int row) const { return _cards.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QList<MedicineModel> _records;
    QList<UseMedicineCard> _cards;
    std::function<void(qint64)> _fetcher;
    qint64 _total = 0;
    bool _fetching = false;
};

class UseMedicineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
