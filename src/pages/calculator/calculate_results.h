#pragma once
// The calculator's search results: the texts of one card, the list model that holds the loaded
// medicines, and the delegate that paints the cards the view asks for (only the visible ones).
#include "data/catalogue/medicine_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>
#include <functional>

// The lines of one card, composed from MedicineTexts.
struct CalculateCard
{
    QString name;       // capitalised, "" when missing
    QString soldTimes;  // " (" + sold_times + ") ", 0 when missing
    QString arabic;     // "" when missing
    QString activeLine; // active + " (" + COMPANY + ")" when the company is not empty
    QString unitsLine;  // units + " units * u. price: " + unit price (2 places) + " L.E."
    QString price;      // pack price (1 place) + " L.E."
    QString oldPrice;   // oldprice + " L.E." (struck through), or "" when there is none

    static CalculateCard from(const MedicineModel& medicine);
    // Everything the card shows, line by line (what screen readers announce).
    QString text() const;
};

class CalculateResultsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { CardRole = Qt::UserRole + 1 };

    explicit CalculateResultsModel(QObject* parent = nullptr);
    // The first rows of an answer that holds `total` rows (-1: these are all); the view asks for
    // the rest through the fetcher as it scrolls.
    void setMedicines(const QList<MedicineModel>& medicines, qint64 total = -1);
    // The rows the fetcher was asked for, after those loaded.
    void appendMedicines(const QList<MedicineModel>& medicines);
    // The fetcher's answer failed: no more rows are asked for this answer.
    void stopFetching();
    // The fetcher's answer no longer fits the rows loaded: the view may ask again.
    void fetchDropped();
    const MedicineModel& medicine(int row) const { return _medicines.at(row); }
    const QList<MedicineModel>& medicines() const { return _medicines; }
    qint64 total() const { return _total; }

    // Asked for the rows from `offset` on; answers with appendMedicines or stopFetching.
    using Fetcher = std::function<void(qint64 offset)>;
    void setFetcher(Fetcher fetcher) { _fetcher = std::move(fetcher); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QList<MedicineModel> _medicines;
    QList<CalculateCard> _cards;
    qint64 _total = 0;
    bool _fetching = false; // one request at a time
    Fetcher _fetcher;
};

class CalculateResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

Q_DECLARE_METATYPE(CalculateCard)
