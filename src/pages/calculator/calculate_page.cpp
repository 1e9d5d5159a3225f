#include "pages/calculator/calculate_page.h"

#include "data/database_helper.h"
#include "pages/calculator/calculate_results.h"
#include "pages/calculator/invoice_lines_model.h"
#include "pages/calculator/invoice_print_bar.h"
#include "services/app_settings.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/text/layout_reading_chip.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/views/cell_buttons_delegate.h"
#include "util/async.h"
#include "util/text/keyboard_layout.h"
#include "util/text/number_text.h"

#include <QAction>
#include <QDateTime>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace vantel {

namespace {

// The records of one answer; nothing when a row is not a record (or the search failed).
std::optional<catalogue::CalculatorPage> pageOf(const DbResult<catalogue::CalculatorPage>& answer)
{
    if (!answer.ok())
        return std::nullopt;
    return answer.value;
}

const QString kEmptyPrescription = QStringLiteral("الروشتة فارغة حالياً! قم بإضافة أصناف أولاً.");
const QString kSaveFailed = QStringLiteral("❌ حدث خطأ أثناء الحفظ: ");
const QString kSaveText = QStringLiteral("حفظ الفاتورة");
const QString kSavingText = QStringLiteral("جارٍ حفظ الفاتورة...");
// A save whose work was dropped before it answered (the database thread shutting down).
const QString kSaveUnfinished = QStringLiteral("لم تكتمل عملية الحفظ، حاول مرة أخرى.");
// How long after a change the draft is written: a run of clicks or scans writes it once.
constexpr int kDraftDelayMs = 300;

} // namespace

CalculatePage::CalculatePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("calculatePage"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    // In the right-to-left window the first panel stands on the right.
    row->addWidget(_buildSearchPanel(), 4);
    row->addWidget(_buildInvoicePanel(), 6);
    _calculateTotal();
    _showInvoice();
    _setUpKeys();

    _counter = QSysInfo::machineHostName();
    _draftTimer = new QTimer(this);
    _draftTimer->setSingleShot(true);
    _draftTimer->setInterval(kDraftDelayMs);
    connect(_draftTimer, &QTimer::timeout, this, &CalculatePage::_writeDraft);
    _readDraft();
    _refreshParked();
}

CalculatePage::~CalculatePage()
{
    // Leaving the page (another page, the window closing) keeps the lines as they are now; lines
    // being stored are left to their save, which removes the draft once they are.
    if (_draftRead && _draftDirty && !_saving)
        _writeDraft();
}

const QList<receipts::InvoiceItem>& CalculatePage::items() const { return _lines->items(); }

QWidget* CalculatePage::_buildSearchPanel()
{
    QFrame* frame = ui::panel(QStringLiteral("searchPanel"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    column->addWidget(ui::heading(QStringLiteral("البحث عن أصناف الدواء"), QStringLiteral("searchHeading")));

    _searchField = new QLineEdit;
    _searchField->setObjectName(QStringLiteral("searchField"));
    _searchField->setPlaceholderText(QStringLiteral("ابحث ..."));
    _searchField->setAccessibleName(QStringLiteral("ابحث ..."));
    _searchField->setFont(theme::font(11));
    _searchField->setMinimumHeight(40);
    ui::setFramed(_searchField);
    QAction* searchAction =
        _searchField->addAction(icons::icon(QStringLiteral("search"), theme::grey, 20), QLineEdit::LeadingPosition);
    // The field's buttons are named for screen readers by their actions' texts.
    searchAction->setObjectName(QStringLiteral("searchAction"));
    searchAction->setText(QStringLiteral("ابحث"));
    searchAction->setToolTip(QStringLiteral("ابحث"));
    connect(searchAction, &QAction::triggered, _searchField, [this] { _searchField->setFocus(Qt::OtherFocusReason); });
    _clearAction =
        _searchField->addAction(icons::icon(QStringLiteral("close"), theme::grey, 20), QLineEdit::TrailingPosition);
    _clearAction->setObjectName(QStringLiteral("clearSearchAction"));
    _clearAction->setText(QStringLiteral("مسح البحث"));
    _clearAction->setToolTip(QStringLiteral("مسح البحث"));
    _clearAction->setVisible(false);
    connect(_clearAction, &QAction::triggered, this, [this] { _searchField->clear(); });
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        _clearAction->setVisible(!text.isEmpty());
        _searchMedicines(text);
    });
    column->addWidget(_searchField);

    // Results of the text read on the other keyboard layout say so; a click searches the text as typed.
    _readingChip = new LayoutReadingChip;
    connect(_readingChip, &LayoutReadingChip::asTypedRequested, this, [this] {
        _asTypedOnce = true;
        _searchMedicines(_searchField->text());
        _searchField->setFocus(Qt::OtherFocusReason);
    });
    column->addWidget(_readingChip);

    _resultsCountLabel = new QLabel;
    _resultsCountLabel->setObjectName(QStringLiteral("resultsCountLabel"));
    _resultsCountLabel->setFont(theme::font(10, true));
    ui::setTone(_resultsCountLabel, "muted");
    column->addWidget(_resultsCountLabel);

    _resultsModel = new CalculateResultsModel(this);
    _resultsModel->setTextAsToolTip(true);
    _resultsModel->setFetcher([this](qint64 offset) { _fetchMoreResults(offset); });
    _resultsView = new QListView;
    _resultsView->setObjectName(QStringLiteral("resultsList"));
    _resultsView->setAccessibleName(QStringLiteral("نتائج البحث"));
    _resultsView->setModel(_resultsModel);
    _resultsView->setItemDelegate(new CardDelegate(CalculateCard::look(), _resultsView));
    _resultsView->setUniformItemSizes(true);
    _resultsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _resultsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _resultsView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One result at a time is chosen with Up/Down for Enter to add.
    _resultsView->setSelectionMode(QAbstractItemView::SingleSelection);
    _resultsView->setMouseTracking(true);
    _resultsView->setFrameShape(QFrame::NoFrame);
    _resultsView->setCursor(Qt::PointingHandCursor);
    connect(_resultsView, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // A copy: adding empties the results, which would pull the record from under a reference.
        const MedicineModel medicine = _resultsModel->record(index.row());
        _addItemToReceipt(medicine);
    });
    column->addWidget(_resultsView, 1);

    _setResults({});
    return frame;
}

QWidget* CalculatePage::_buildInvoicePanel()
{
    QFrame* frame = ui::panel(QStringLiteral("invoicePanel"));
    _invoicePanel = frame;
    // The invoice reads left to right: English heading and amounts, the line number first.
    frame->setLayoutDirection(Qt::LeftToRight);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // The invoices put aside for later, at the heading's end.
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(
        ui::heading(QStringLiteral("Receipt Items & Invoice Details"), QStringLiteral("invoiceHeading")));
    headingRow->addStretch(1);
    headingRow->addWidget(_buildParkButtons());
    column->addLayout(headingRow);

    _invoiceStack = new QStackedWidget;
    _invoiceStack->setObjectName(QStringLiteral("invoiceStack"));

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyReceipt"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    QLabel* receiptIcon = icons::label(QStringLiteral("receipt_long"), theme::placeholderIcon, 72);
    receiptIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(receiptIcon, 0, Qt::AlignHCenter);
    auto* emptyText =
        new QLabel(QStringLiteral("No medications added to the receipt yet.\nSearch and select from the right panel."));
    emptyText->setObjectName(QStringLiteral("emptyReceiptLabel"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setFont(theme::font(11));
    ui::setTone(emptyText, "faint");
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    _invoiceStack->addWidget(empty);

    _lines = new InvoiceLinesModel(this);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("receiptTable"));
    _table->setAccessibleName(QStringLiteral("Receipt Items & Invoice Details"));
    _table->setModel(_lines);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(46);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected line is the one Ctrl+Up, Ctrl+Down and Ctrl+Delete act on.
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setFocusPolicy(Qt::StrongFocus);
    // A pale mark: the line's red and green buttons must stay readable on it.
    QPalette selection = _table->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        selection.setColor(group, QPalette::Highlight, theme::paleTeal.darker(108));
        selection.setColor(group, QPalette::HighlightedText, selection.color(group, QPalette::Text));
    }
    _table->setPalette(selection);
    _table->setTextElideMode(Qt::ElideRight);
    _table->setWordWrap(false);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setAlternatingRowColors(true);
    QHeaderView* header = _table->horizontalHeader();
    header->setFont(theme::font(10, true));
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(InvoiceLinesModel::NameColumn, QHeaderView::Stretch);
    // The line number reads first.
    header->moveSection(header->visualIndex(InvoiceLinesModel::NumberColumn), 0);
    _table->setColumnWidth(InvoiceLinesModel::NumberColumn, 40);
    // Wide enough for "12 علبة + 15 وحدة" between its buttons, and for a pack's price.
    _table->setColumnWidth(InvoiceLinesModel::QuantityColumn, 190);
    _table->setColumnWidth(InvoiceLinesModel::UnitPriceColumn, 125);
    _table->setColumnWidth(InvoiceLinesModel::LineTotalColumn, 100);
    _table->setColumnWidth(InvoiceLinesModel::DeleteColumn, 50);

    // The buttons are painted: a click changes its line in place, even the line it belongs to.
    auto* quantity = new CellButtonsDelegate(
        _table,
        {{QStringLiteral("decreaseQuantityButton"), icons::icon(QStringLiteral("remove"), theme::red, 20),
          InvoiceLinesModel::decreaseText()},
         {QStringLiteral("increaseQuantityButton"), icons::icon(QStringLiteral("add"), theme::green, 20),
          InvoiceLinesModel::increaseText()}},
        CellButtonsDelegate::Arrangement::AroundText);
    _table->setItemDelegateForColumn(InvoiceLinesModel::QuantityColumn, quantity);
    connect(quantity, &CellButtonsDelegate::clicked, this, [this](const QModelIndex& index, int button) {
        const QString key = _lines->items().at(index.row()).key;
        if (button == 0)
            _decreaseQuantity(key);
        else
            _increaseQuantity(key);
    });
    auto* remove = new CellButtonsDelegate(
        _table,
        {{QStringLiteral("removeItemButton"), icons::icon(QStringLiteral("delete"), theme::red, 20),
          InvoiceLinesModel::deleteText()}},
        CellButtonsDelegate::Arrangement::Centred);
    _table->setItemDelegateForColumn(InvoiceLinesModel::DeleteColumn, remove);
    connect(remove, &CellButtonsDelegate::clicked, this,
            [this](const QModelIndex& index, int) { _removeItem(_lines->items().at(index.row()).key); });
    _invoiceStack->addWidget(_table);
    column->addWidget(_invoiceStack, 1);
    // Digits typed on a line and its Enter (calculate_page_keys.cpp).
    _table->installEventFilter(this);
    connect(_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!_typingKey.isEmpty() && (_selectedLine() < 0 || items().at(_selectedLine()).key != _typingKey))
            _endTyping();
    });

    auto* totalBox = new QFrame;
    totalBox->setObjectName(QStringLiteral("totalBox"));
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(16, 12, 16, 12);
    auto* totalCaption = new QLabel(QStringLiteral("Total Receipt Price:"));
    totalCaption->setObjectName(QStringLiteral("totalCaption"));
    totalCaption->setFont(theme::font(13, true));
    ui::setTone(totalCaption, "success");
    _totalLabel = new QLabel;
    _totalLabel->setObjectName(QStringLiteral("totalLabel"));
    _totalLabel->setFont(theme::font(16, true));
    ui::setTone(_totalLabel, "success");
    totalRow->addWidget(totalCaption);
    totalRow->addStretch(1);
    totalRow->addWidget(_totalLabel);
    column->addWidget(totalBox);
    column->addWidget(_buildPaidRow());

    _clearButton = new QPushButton(icons::icon(QStringLiteral("refresh"), theme::blueGrey, 20),
                                   QStringLiteral("تفريغ / اعادة تحميل"));
    _clearButton->setObjectName(QStringLiteral("clearReceiptButton"));
    _clearButton->setMinimumHeight(44);
    _clearButton->setFont(theme::font(11, true));
    _clearButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(_clearButton, "outline");
    connect(_clearButton, &QPushButton::clicked, this, &CalculatePage::_clearWithUndo);

    _packButton =
        new QPushButton(icons::icon(QStringLiteral("inventory_2"), theme::blueGrey, 20), QStringLiteral("علبة كاملة"));
    _packButton->setObjectName(QStringLiteral("addPackButton"));
    _packButton->setMinimumHeight(44);
    _packButton->setFont(theme::font(11, true));
    _packButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(_packButton, "outline");
    connect(_packButton, &QPushButton::clicked, this, &CalculatePage::_addPackToSelected);

    _saveButton = new QPushButton(icons::icon(QStringLiteral("save"), Qt::white, 20), kSaveText);
    _saveButton->setObjectName(QStringLiteral("saveReceiptButton"));
    _saveButton->setMinimumHeight(44);
    _saveButton->setFont(theme::font(11, true));
    _saveButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(_saveButton, "primary");
    connect(_saveButton, &QPushButton::clicked, this, &CalculatePage::_saveReceipt);

    // Arabic captions: laid out right to left inside the left-to-right panel.
    _clearButton->setLayoutDirection(Qt::RightToLeft);
    _saveButton->setLayoutDirection(Qt::RightToLeft);
    _packButton->setLayoutDirection(Qt::RightToLeft);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(_packButton);
    buttons->addWidget(_clearButton, 1);
    buttons->addWidget(_saveButton, 1);
    _printBar = new InvoicePrintBar;
    column->addWidget(_printBar);
    column->addLayout(buttons);
    return frame;
}

void CalculatePage::setFileChooser(std::shared_ptr<ui::FileChooser> chooser)
{
    _printBar->setFileChooser(std::move(chooser));
}

void CalculatePage::setPrinterSource(std::shared_ptr<PrinterSource> printers)
{
    _printBar->setPrinterSource(std::move(printers));
}

void CalculatePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_focusedOnce) {
        _focusedOnce = true;
        _searchField->setFocus(Qt::OtherFocusReason);
    }
}

void CalculatePage::_searchMedicines(const QString& text)
{
    const quint64 request = _search.next();
    _searchTicket = request;
    _searchPending = !text.trimmed().isEmpty();
    const bool asTyped = std::exchange(_asTypedOnce, false);
    if (!_searchPending) {
        _readingChip->setReading({});
        _setResults({});
        return;
    }
    DatabaseHelper& db = DatabaseHelper::instance();
    vantel::onReady(db.getCalculatePage(text, 0, catalogue::kCalculatorPageSize), this,
                    [this, request, text, asTyped](const DbResult<catalogue::CalculatorPage>& answer) {
                        const std::optional<catalogue::CalculatorPage> medicines = pageOf(answer);
                        // When the text as typed finds nothing, its reading on the other keyboard
                        // layout may (a trade name typed with the Arabic layout on).
                        const QString reading = asTyped ? QString() : keyboardlayout::otherLayoutReading(text);
                        if (medicines && medicines->total == 0 && !reading.isEmpty() && reading != text &&
                            _search.isCurrent(request)) {
                            vantel::onReady(
                                DatabaseHelper::instance().getCalculatePage(reading, 0, catalogue::kCalculatorPageSize),
                                this,
                                [this, request, text, reading](const DbResult<catalogue::CalculatorPage>& readAnswer) {
                                    const std::optional<catalogue::CalculatorPage> read = pageOf(readAnswer);
                                    _deliverSearch(request, text, read && read->total > 0 ? reading : QString(), read);
                                });
                            return;
                        }
                        _deliverSearch(request, text, QString(), medicines);
                    });
}

void CalculatePage::_fetchMoreResults(qint64 offset)
{
    // More rows of the answer shown; dropped when another answer has replaced it meanwhile.
    const quint64 shown = _shownRequest;
    vantel::onReady(DatabaseHelper::instance().getCalculatePage(_shownText, offset, catalogue::kCalculatorPageSize),
                    this, [this, shown, offset](const DbResult<catalogue::CalculatorPage>& answer) {
                        if (shown != _shownRequest)
                            return; // the results show another answer now
                        if (_resultsModel->rowCount() != offset) {
                            _resultsModel->fetchDropped();
                            return;
                        }
                        if (answer.ok())
                            _resultsModel->appendRecords(answer.value.records);
                        else
                            _resultsModel->stopFetching();
                    });
}

void CalculatePage::_deliverSearch(quint64 request, const QString& text, const QString& reading,
                                   const std::optional<catalogue::CalculatorPage>& answer)
{
    const bool submitted = _submitOn.remove(request);
    const bool wholePack = _scanOn.remove(request) && _scanAddsPack();
    const bool current = _search.isCurrent(request);
    if (!current && !submitted)
        return; // a newer text has been typed since
    if (current)
        _searchPending = false;
    if (!answer)
        return; // one bad row: keep what was shown before
    const QList<MedicineModel>* medicines = &answer->records;
    if (current) {
        _readingChip->setReading(reading);
        _shownRequest = request;
        _shownText = reading.isEmpty() ? text : reading;
        _setResults(*medicines, answer->total);
    }
    if (!submitted)
        return;
    if (medicines->isEmpty())
        _notFound(text);
    else if (current)
        _addItemToReceipt(medicines->first(), wholePack);
    else
        _addLine(medicines->first(), wholePack);
}

void CalculatePage::_setResults(const QList<MedicineModel>& results, qint64 total)
{
    // The count line tells the whole answer, the list loads the rest as it scrolls.
    _resultsModel->setRecords(results, total);
    _resultsCount = int(_resultsModel->total());
    _resultsCountLabel->setText(QStringLiteral("نتائج البحث المحملة: ( ") + QString::number(_resultsCount) +
                                QStringLiteral(" )"));
}

void CalculatePage::_addItemToReceipt(const MedicineModel& medicine, bool wholePack)
{
    if (_saving)
        return;
    const receipts::InvoiceItem item = wholePack ? receipts::packFor(medicine) : receipts::itemFor(medicine);
    _endTyping();
    if (_savedTotal) { // the next customer
        _savedTotal.reset();
        _paidField->clear();
    }
    _lines->add(item);
    _linesChanged();

    // Any search still under way belongs to the text that is being cleared now.
    _search.invalidate();
    _searchPending = false;
    _setResults({});
    _searchField->clear();
    _searchField->setFocus(Qt::OtherFocusReason);
    _showInvoice();
    _selectLine(_lines->rowOf(item.key));
}

void CalculatePage::_increaseQuantity(const QString& key)
{
    if (_saving)
        return;
    _lines->increase(key);
    _linesChanged();
}

void CalculatePage::_decreaseQuantity(const QString& key)
{
    if (_saving)
        return;
    _lines->decrease(key); // never below 1: only the delete button removes a line
    _linesChanged();
}

void CalculatePage::_removeItem(const QString& key)
{
    if (_saving)
        return;
    _endTyping();
    _lines->remove(key);
    _linesChanged();
}

void CalculatePage::_calculateTotal()
{
    _total = _lines->total();
    // Right after a save the saved invoice's total stays, for the change to be counted.
    const double shown = items().isEmpty() && _savedTotal ? *_savedTotal : _total;
    _totalLabel->setText(numtext::fixed(shown, 2) + QStringLiteral(" L.E."));
    _showChange();
}

void CalculatePage::_clearReceipt()
{
    if (_saving)
        return;
    _endTyping();
    _lines->clear();
    _total = 0;
    _linesChanged();
}

void CalculatePage::_saveReceipt()
{
    if (items().isEmpty()) {
        NotificationBar::Options options;
        options.centred = true;
        options.durationMs = 4000;
        NotificationBar::show(this, kEmptyPrescription, options);
        return;
    }
    if (_saving)
        return;
    // Lines that all cost nothing are more often a missing price than a gift.
    if (std::abs(_total) < 0.005) {
        ConfirmDialog::ask(this, QStringLiteral("فاتورة بدون قيمة"),
                           QStringLiteral("إجمالي هذه الفاتورة 0.00 L.E.\nهل تريد حفظها كما هي؟"),
                           QStringLiteral("حفظ الفاتورة"),
                           [page = QPointer<CalculatePage>(this)](ConfirmDialog::Answer a) {
                               if (page && a == ConfirmDialog::Answer::Yes)
                                   page->_storeReceipt();
                           });
        return;
    }
    _storeReceipt();
}

void CalculatePage::_storeReceipt()
{
    if (_saving || items().isEmpty())
        return;

    // One clock reading for both the uid and the readable date.
    const QDateTime moment = QDateTime::currentDateTime();
    QString error;
    const std::optional<QVariantMap> record = receipts::invoiceRecord(items(), _total, moment, &error);
    if (!record) {
        NotificationBar::show(this, kSaveFailed + error);
        return;
    }

    _setSaving(true);
    QFuture<DbResult<qint64>> stored = _store ? _store(*record) : DatabaseHelper::instance().insertReceipt(*record);
    // Once stored, the lines are no draft any more, even when the page has gone meanwhile: they
    // must not come back at the next opening to be stored twice.
    stored.then([counter = _counter](const QFuture<DbResult<qint64>>& done) {
        if (done.resultCount() > 0 && done.result().ok() && done.result().value > 0)
            DatabaseHelper::instance().saveInvoiceDraft(counter, {});
    });
    // A watcher of its own rather than vantel::onReady: the save must end here even when the
    // future ends without an answer, or the page would stay locked and ignore every later save.
    auto* watcher = new QFutureWatcher<DbResult<qint64>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, record = *record] {
        watcher->deleteLater();
        _saveEnded(watcher->future(), record);
    });
    watcher->setFuture(stored);
}

void CalculatePage::_saveEnded(const QFuture<DbResult<qint64>>& future, QVariantMap record)
{
    _setSaving(false);
    if (future.isCanceled() || future.resultCount() == 0) {
        NotificationBar::show(this, kSaveFailed + kSaveUnfinished); // the lines stay for another try
        return;
    }
    const DbResult<qint64> result = future.result();
    if (!result.ok()) {
        NotificationBar::show(this, kSaveFailed + result.sentence()); // the lines stay for another try
        return;
    }
    if (result.value > 0) {
        NotificationBar::Options options;
        options.background = theme::teal;
        NotificationBar::show(this,
                              QStringLiteral("✅ تم حفظ الفاتورة برقم (") + QString::number(result.value) +
                                  QStringLiteral(") بنجاح في قاعدة البيانات!"),
                              options);
        record.insert(QStringLiteral("id"), result.value);
        _printBar->setInvoice(record); // printed as stored, with its number
        _savedTotal = _total;
        _clearReceipt();
    }
}

void CalculatePage::_setSaving(bool saving)
{
    _saving = saving;
    // The lines being stored are written as a draft only if they stay (a save that failed).
    if (saving)
        _draftTimer->stop();
    else if (_draftRead && _draftDirty)
        _draftTimer->start();
    // The whole invoice panel (lines, quantities, clear and save) and the results that would add
    // lines take no input meanwhile; the save button says why.
    _invoicePanel->setEnabled(!saving);
    _resultsView->setEnabled(!saving);
    _saveButton->setText(saving ? kSavingText : kSaveText);
    if (saving) {
        // White on the green button although it is disabled: it is busy, not unavailable.
        const QPixmap busy = icons::pixmap(QStringLiteral("sync"), Qt::white, 20);
        QIcon icon(busy);
        icon.addPixmap(busy, QIcon::Disabled);
        _saveButton->setIcon(icon);
    } else {
        _saveButton->setIcon(icons::icon(QStringLiteral("save"), Qt::white, 20));
    }
}

void CalculatePage::_showInvoice() { _invoiceStack->setCurrentIndex(items().isEmpty() ? 0 : 1); }

void CalculatePage::_linesChanged()
{
    _calculateTotal();
    _showInvoice();
    _draftDirty = true;
    if (_draftRead && !_saving)
        _draftTimer->start();
}

} // namespace vantel
