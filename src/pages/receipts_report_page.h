#pragma once
// Invoice report: every stored invoice with its items, the sum of their amounts and their number,
// and a confirmed delete of one invoice.
#include "util/latest_request.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>

class InvoiceItemsDelegate;
class ReceiptsReportModel;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

class ReceiptsReportPage : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiptsReportPage(QWidget* parent = nullptr);

    // Read-only views of the page state (tests).
    bool isLoading() const { return _loading; }
    double salesTotal() const { return _salesTotal; }
    const QList<QVariantMap>& invoices() const { return _invoices; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _loadReceiptsReport();
    void _deleteInvoice(qint64 id);

    QWidget* _buildReport();
    void _fitColumns();
    QWidget* _buildError();
    void _showReport();
    void _showLoadError(const QString& error);

    // Page state.
    QList<QVariantMap> _invoices;
    bool _loading = true;
    double _salesTotal = 0;
    // Only the newest load may fill the page (a delete reloads while a first load may still run).
    vantel::LatestRequest _load;

    // Widgets.
    QStackedWidget* _pages = nullptr; // loading | error | report
    QLabel* _errorLabel = nullptr;
    QPushButton* _retryButton = nullptr;
    QLabel* _totalValue = nullptr;
    QLabel* _countValue = nullptr;
    QStackedWidget* _content = nullptr; // empty text | table
    ReceiptsReportModel* _model = nullptr;
    QTableView* _table = nullptr;
    InvoiceItemsDelegate* _itemsDelegate = nullptr;
};
