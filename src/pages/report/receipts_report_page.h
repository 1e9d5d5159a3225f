#pragma once
// Invoice report: every stored invoice with its items, the sum of their amounts and their number,
// a confirmed delete of one invoice, its print and PDF; a period narrows the list, the banner and
// the exports (CSV, summary PDF).
#include "print/printer_source.h"
#include "ui/dialogs/file_chooser.h"
#include "util/latest_request.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace vantel {

class InvoiceItemsDelegate;
class ReportFilterBar;
class ReceiptsReportModel;

class ReceiptsReportPage : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiptsReportPage(QWidget* parent = nullptr);

    // Read-only views of the page state (tests).
    bool isLoading() const { return _loading; }
    double salesTotal() const { return _salesTotal; }
    // The invoices shown (the period applied) and every invoice loaded.
    const QList<QVariantMap>& invoices() const { return _invoices; }
    const QList<QVariantMap>& allInvoices() const { return _allInvoices; }
    ReportFilterBar* filterBar() const { return _filter; }

    // Where the exports and an invoice's PDF are saved and which printers an invoice may go to
    // (the system's unless set).
    void setFileChooser(std::shared_ptr<ui::FileChooser> chooser) { _chooser = std::move(chooser); }
    void setPrinterSource(std::shared_ptr<PrinterSource> printers) { _printers = std::move(printers); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _loadReceiptsReport();
    void _deleteInvoice(qint64 id);
    void _applyPeriod();
    void _printInvoice(qint64 id, bool pdf);
    void _exportCsv();
    void _exportSummary();
    QString _periodSuffix() const;

    QWidget* _buildReport();
    void _fitColumns();
    QWidget* _buildError();
    void _showReport();
    void _showLoadError(const QString& error);

    // Page state.
    QList<QVariantMap> _allInvoices;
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
    ReportFilterBar* _filter = nullptr;
    QStackedWidget* _content = nullptr; // empty text | table
    QLabel* _emptyText = nullptr;
    ReceiptsReportModel* _model = nullptr;
    QTableView* _table = nullptr;
    InvoiceItemsDelegate* _itemsDelegate = nullptr;
    std::shared_ptr<ui::FileChooser> _chooser = ui::FileChooser::system();
    std::shared_ptr<PrinterSource> _printers = PrinterSource::system();
};

} // namespace vantel
