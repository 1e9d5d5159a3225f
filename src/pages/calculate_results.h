#pragma once
// The calculator's search results: the texts of one card, the list model that holds the loaded
// medicines, and the delegate that paints the cards the view asks for (only the visible ones).
#include "data/medicine_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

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
    void setMedicines(const QList<MedicineModel>& medicines);
    const MedicineModel& medicine(int row) const { return _medicines.at(row); }
    const QList<MedicineModel>& medicines() const { return _medicines; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<MedicineModel> _medicines;
    QList<CalculateCard> _cards;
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
