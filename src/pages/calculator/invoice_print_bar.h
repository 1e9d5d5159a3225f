#pragma once
// Under the calculator's invoice once it is saved: the stored invoice's number with "طباعة" and
// "حفظ PDF". It keeps the invoice just stored (its number, items and total as written), so a new
// invoice begun meanwhile does not change what is printed.
#include <QFrame>
#include <QVariantMap>

class QLabel;
class QPushButton;

class InvoicePrintBar : public QFrame
{
    Q_OBJECT
public:
    explicit InvoicePrintBar(QWidget* parent = nullptr);

    // The stored row (items JSON, cost, uid, user, readable_date); shows the bar.
    void setInvoice(const QVariantMap& stored);
    const QVariantMap& invoice() const { return _invoice; }

private:
    QVariantMap _invoice;
    QLabel* _caption = nullptr;
    QPushButton* _print = nullptr;
    QPushButton* _pdf = nullptr;
};
