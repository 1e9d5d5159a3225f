#pragma once
// The medicines of one use category as a list: the card texts (worked out once per record), the
// model that carries them and the delegate that paints only the cards the view asks for.
#include "data/medicine_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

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
    void setRecords(const QList<MedicineModel>& records);
    const MedicineModel& record(int row) const { return _records.at(row); }
    const UseMedicineCard& card(int row) const { return _cards.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<MedicineModel> _records;
    QList<UseMedicineCard> _cards;
};

class UseMedicineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
