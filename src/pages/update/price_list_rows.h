#pragma once
// The rows of the daily price increases list: a model holding the shown texts and a delegate
// that paints them in five columns (shares 1:5:2:2:2, left to right).
#include "data/catalogue/medicine_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QStyledItemDelegate>
#include <array>

namespace vantel {

// One row as shown: every text already formatted.
struct PriceRowTexts
{
    QString number; // offset + i + 1
    QString name;   // first character upper case
    QString arabic;
    QString newPrice;
    QString oldPrice; // the new price when the old one is missing or empty
    QString date;     // "dd/MM/yyyy" or "-"

    // Row `number` of the list for a record holding the fields the list shows (name, Arabic
    // name, price, old price, update date); its texts come from MedicineTexts.
    static PriceRowTexts from(qint64 number, const MedicineModel& record);
};

class PriceRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        NameRole,
        ArabicRole,
        NewPriceRole,
        OldPriceRole,
        DateRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<PriceRowTexts> rows);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole and AccessibleTextRole: the row's texts in column order, for screen readers.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<PriceRowTexts> _rows;
};

namespace pricecolumns {
// Width shares of the five columns, left to right.
inline constexpr std::array<int, 5> shares{1, 5, 2, 2, 2};
// Left edges and widths of the columns inside a row `width` pixels wide.
std::array<QPair<int, int>, 5> split(int width);
} // namespace pricecolumns

class PriceRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 58;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The row under the pressed mouse button, tinted until the click ends.
    void setPressedRow(int row) { _pressedRow = row; }

private:
    int _pressedRow = -1;
};

} // namespace vantel
