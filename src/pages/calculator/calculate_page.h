#pragma once
// Prescription calculator: search the catalogue, click medicines into invoice lines, adjust
// quantities, read the running total and save the invoice into `receipts`.
#include "data/catalogue/calculator_page.h"
#include "data/catalogue/medicine_model.h"
#include "data/db/db_result.h"
#include "data/invoices/receipt_items.h"
#include "print/printer_source.h"
#include "ui/dialogs/file_chooser.h"
#include "util/latest_request.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QKeyEvent;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;

namespace vantel {

struct CalculateCard;
template <typename Card>
class CardListModel;
class InvoiceLinesModel;
class InvoicePrintBar;
class LayoutReadingChip;
class ScannerDetector;

class CalculatePage : public QWidget
{
    Q_OBJECT
public:
    explicit CalculatePage(QWidget* parent = nullptr);
    // Keeps the invoice in progress as this counter's draft, for the next time the page opens.
    ~CalculatePage() override;

    // Read-only views of the page state (tests and accessibility checks).
    const QList<receipts::InvoiceItem>& items() const;
    double total() const { return _total; }
    // The draft of the invoice in progress has been read (and restored when there was one).
    bool isDraftRead() const { return _draftRead; }
    int resultsCount() const { return _resultsCount; }

    // Adds one of `medicine` to the invoice, as a click on its search result does (refused
    // while a save runs, like the click).
    void addToInvoice(const MedicineModel& medicine) { _addItemToReceipt(medicine); }

    // Where an invoice is stored; DatabaseHelper::insertReceipt unless replaced (the screenshot
    // tour holds a save open with it).
    using ReceiptStore = std::function<QFuture<DbResult<qint64>>(const QVariantMap& record)>;
    void setReceiptStore(ReceiptStore store) { _store = std::move(store); }
    // Where the stored invoice's PDF is saved and which printers it may go to (the system's
    // unless set).
    void setFileChooser(std::shared_ptr<ui::FileChooser> chooser);
    void setPrinterSource(std::shared_ptr<PrinterSource> printers);
    // A save is under way: the invoice panel and the results are locked until it ends.
    bool isSaving() const { return _saving; }

    // Tells the scanner's digits from typing (tests give it their clock).
    ScannerDetector* scanner() const { return _scanner; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lines are addressed by their key (receipts::lineKey), never by the stored id alone, so two
    // different user-added medicines, which both store id 0, stay two lines.
    void _searchMedicines(const QString& text);
    // `wholePack`: the medicine's whole pack (a scan), else one unit (a click on its card).
    void _addItemToReceipt(const MedicineModel& medicine, bool wholePack = false);
    void _increaseQuantity(const QString& key);
    void _decreaseQuantity(const QString& key);
    void _removeItem(const QString& key);
    void _calculateTotal();
    void _clearReceipt();
    void _saveReceipt();
    // The invoice stored, once nothing is left to ask.
    void _storeReceipt();
    // The clear button: the invoice emptied, with "تراجع" to bring it back.
    void _clearWithUndo();
    void _setSaving(bool saving);
    void _saveEnded(const QFuture<DbResult<qint64>>& future, QVariantMap record);

    QWidget* _buildSearchPanel();
    QWidget* _buildInvoicePanel();
    // The first rows of an answer of `total` rows (-1: these are all).
    void _setResults(const QList<MedicineModel>& results, qint64 total = -1);
    // The view scrolled to the end of the loaded rows: the next ones of the answer shown.
    void _fetchMoreResults(qint64 offset);
    // The answer of one search (of the text as typed, or of its other-layout reading when that
    // is not empty) reaches the results, and an Enter that waited for it.
    void _deliverSearch(quint64 request, const QString& text, const QString& reading,
                        const std::optional<catalogue::CalculatorPage>& answer);
    // The empty notice or the lines, whichever applies.
    void _showInvoice();
    // What the customer pays and gets back: "الباقي" follows the total on screen.
    QWidget* _buildPaidRow();
    QWidget* _buildParkButtons();
    void _showChange();

    // The draft (invoice_draft.h): read once when the page opens, written a moment after each
    // change (and at once when the page goes), removed once the invoice is saved or emptied.
    void _readDraft();
    void _restoreDraft(const QByteArray& json);
    void _linesChanged();
    void _writeDraft();
    // "تعليق الفاتورة": the invoice put aside as a parked draft of its own and the page emptied
    // for the next customer; "المعلقة" lists them, and one chosen joins the invoice.
    void _park();
    void _refreshParked();
    void _resumeParked(const QString& key, const QByteArray& lines);

    // Keyboard and scanner (calculate_page_keys.cpp): Up/Down choose a result, Enter adds it,
    // Ctrl+Up/Ctrl+Down/Ctrl+Delete act on the selected line, Ctrl+S saves, Esc empties the field.
    void _setUpKeys();
    bool _onFieldKey(const QKeyEvent& key);
    void _moveResultSelection(int step);
    // Enter: adds the selected result, else the top one; waits for the answer of a search still
    // under way (a scan's Enter comes right after its digits).
    // `scanned`: the text came from the scanner (which adds a whole pack unless set otherwise).
    void _submitSearch(bool scanned = false);
    void _addChosenResult(bool scanned = false);
    // A line added for an Enter whose text has been replaced since: the new text stays.
    void _addLine(const MedicineModel& medicine, bool wholePack);
    bool _scanAddsPack() const;
    void _notFound(const QString& text);
    void _onScanned(const QString& code);
    int _selectedLine() const;
    void _selectLine(int row);
    void _changeSelectedQuantity(int step);
    void _removeSelectedLine();
    void _addPackToSelected();
    // The selected line's quantity typed in place: digits (any script) then Enter; Esc, another
    // line or leaving the lines drops them.
    bool _takeDigit(QWidget* receiver, const QString& digit);
    bool _onLineKey(const QKeyEvent& key);
    void _endTyping();
    void _focusLines();

    // Page state (the lines live in _lines).
    double _total = 0;
    int _resultsCount = 0;
    // Only the answer for the newest text is shown.
    vantel::LatestRequest _search;
    quint64 _searchTicket = 0;
    bool _searchPending = false; // the shown results are not yet those of the field's text
    // The search whose answer the results show, and the text it asked for (its other-layout
    // reading when that answered): the rows fetched on scrolling continue that answer.
    quint64 _shownRequest = 0;
    QString _shownText;
    // Searches whose answer adds its first medicine (an Enter came before the answer).
    QSet<quint64> _submitOn;
    QSet<quint64> _scanOn;     // those of them that a scan submitted
    bool _asTypedOnce = false; // the next search skips the other-layout reading (the chip was clicked)
    ScannerDetector* _scanner = nullptr;
    // While an invoice is being stored its lines must not change: they are cleared once it is
    // stored, and an edit made meanwhile would be lost with them. A second click on save would
    // store the lines twice.
    bool _saving = false;
    ReceiptStore _store;
    bool _focusedOnce = false;
    // The line whose quantity is being typed (its key) and the digits so far.
    QString _typingKey;
    QString _typed;
    // The total of the invoice just saved, shown until the next line is added.
    std::optional<double> _savedTotal;
    // This counter's draft.
    QString _counter;
    bool _draftRead = false;
    bool _draftDirty = false;
    QTimer* _draftTimer = nullptr;

    // Widgets.
    QLineEdit* _searchField = nullptr;
    QAction* _clearAction = nullptr;
    LayoutReadingChip* _readingChip = nullptr;
    QLabel* _resultsCountLabel = nullptr;
    QListView* _resultsView = nullptr;
    CardListModel<CalculateCard>* _resultsModel = nullptr;
    QWidget* _invoicePanel = nullptr;
    QStackedWidget* _invoiceStack = nullptr;
    InvoiceLinesModel* _lines = nullptr;
    QTableView* _table = nullptr;
    QLabel* _totalLabel = nullptr;
    QPushButton* _clearButton = nullptr;
    QPushButton* _saveButton = nullptr;
    QPushButton* _packButton = nullptr;
    QLineEdit* _paidField = nullptr;
    QLabel* _changeLabel = nullptr;
    QPushButton* _parkButton = nullptr;
    QPushButton* _parkedButton = nullptr;
    QMenu* _parkedMenu = nullptr;
    InvoicePrintBar* _printBar = nullptr; // the invoice just stored: print or PDF
};

} // namespace vantel
