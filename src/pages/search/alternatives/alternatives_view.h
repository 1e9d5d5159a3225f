#pragma once
// The alternatives of a details page as a list the keys operate: an order to choose (cheapest
// first, or by name), the cards in that order, the first page at once and the rest as the list
// scrolls. A click or Enter on a card asks for its details; its button or Ctrl+Enter for its line
// in the invoice, when the page can add one.
#include "data/catalogue/calculator_page.h"
#include "data/catalogue/medicine_details.h"
#include "data/db/db_result.h"

#include <QWidget>

class QComboBox;
class QListView;

namespace vantel {

class AlternativeCardDelegate;
class AlternativesModel;

class AlternativesView : public QWidget
{
    Q_OBJECT
public:
    // `details` holds a record and the first page of its alternatives.
    explicit AlternativesView(const catalogue::MedicineDetails& details, QWidget* parent = nullptr);

    // The cards offer "أضف للفاتورة" (and Ctrl+Enter adds the current one).
    void setAddable(bool addable);

    catalogue::AlternativesOrder order() const { return _order; }
    AlternativesModel* model() const { return _model; }
    QListView* list() const { return _list; }
    QComboBox* orderBox() const { return _orderBox; }
    AlternativeCardDelegate* delegate() const { return _delegate; }

signals:
    void openRequested(const MedicineModel& alternative);
    void addRequested(const MedicineModel& alternative);
    // An answer told how many alternatives there are now.
    void totalChanged(qint64 total);
    // The first page of the order chosen is shown.
    void orderShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setOrder(catalogue::AlternativesOrder order);
    void _fetchMore(qint64 offset);
    void _failed(const QString& sentence);
    void _open(const QModelIndex& index);
    void _add(const QModelIndex& index);

    std::optional<catalogue::AlternativesOf> _of;
    catalogue::AlternativesOrder _order = catalogue::AlternativesOrder::Cheapest;
    // Grows with every order chosen: an answer for an earlier one is dropped.
    quint64 _generation = 0;

    QComboBox* _orderBox = nullptr;
    QListView* _list = nullptr;
    AlternativesModel* _model = nullptr;
    AlternativeCardDelegate* _delegate = nullptr;
};

} // namespace vantel
