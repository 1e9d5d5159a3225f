#pragma once
// The quick search's result card: its texts (taken from MedicineTexts once per record, when first
// shown), its layout into painted text runs, the list model that carries the records and the delegate that
// paints only the cards the view asks for.
#include "data/catalogue/medicine_model.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStyledItemDelegate>
#include <optional>

struct ResultCard
{
    QString name;      // line 1, bold dark blue
    QString soldTimes; // line 1 continued: " (" + sold_times + ") ", small red bold
    QString arabic;    // line 2, right to left at the left edge
    QString active;    // line 3, bold red, may be empty
    QString company;   // line 3 continued: " (" + COMPANY + ")" or empty, dark green
    QString units;     // line 4: the unit count as stored (1 when absent)
    QString unitPrice; // line 4: two decimals
    QString price;     // right part, line 1: one decimal + " L.E."
    QString oldPrice;  // right part, line 2: oldprice + " L.E." or empty (struck through)
    QString date;      // right part, line 3: "dd/MM/yyyy" or empty

    static ResultCard from(const MedicineModel& record);
    // Everything the card shows, line by line (what screen readers announce).
    QString text() const;

    struct Run
    {
        QString text;
        QFont font;
        QColor color;
        QRectF rect; // where the run is drawn, in the card's coordinates
        bool rightToLeft = false;
    };
    // The runs of a card filling `card`, laid out left to right whatever the window's direction.
    QList<Run> layout(const QRectF& card) const;
    static int height();
};

class ResultCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RecordRole = Qt::UserRole + 1, CardRole };

    explicit ResultCardModel(QObject* parent = nullptr);
    void setRecords(const QList<MedicineModel>& records);
    const MedicineModel& record(int row) const { return _records.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const ResultCard& card(int row) const;

    QList<MedicineModel> _records;
    mutable QList<std::optional<ResultCard>> _cards; // built on first use
};

class ResultCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

Q_DECLARE_METATYPE(ResultCard)
