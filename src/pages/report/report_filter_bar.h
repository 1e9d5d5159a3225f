#pragma once
// Above the invoice report: a period (from, to) that narrows the list, the banner and the
// exports, and the two exports of what is shown.
#include <QDate>
#include <QFrame>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace vantel {

class ReportFilterBar : public QFrame
{
    Q_OBJECT
public:
    explicit ReportFilterBar(QWidget* parent = nullptr);

    // The period's bounds while the filter is on, else invalid dates (everything shown).
    QDate from() const;
    QDate to() const;
    // The filter is on and its start lies after its end: nothing can be shown.
    bool isReversed() const;

    // Tests and the tour set a period as a user would pick it.
    void setPeriod(const QDate& from, const QDate& to);
    void clearPeriod();

signals:
    void periodChanged();
    void csvRequested();
    void summaryRequested();

private:
    void _changed();

    QCheckBox* _enabled = nullptr;
    QDateEdit* _from = nullptr;
    QDateEdit* _to = nullptr;
    QLabel* _problem = nullptr;
};

} // namespace vantel
