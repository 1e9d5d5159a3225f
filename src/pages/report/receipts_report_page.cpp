/*
 * Loads all invoices from the database and shows them with a sales total, a count, a period filter
 * and per-row delete, print and PDF buttons. One path feeds the screen: _loadReceiptsReport fills
 * _allInvoices, _applyPeriod derives _invoices and _salesTotal from it, and _showReport pushes
 * both into the banner and the model. Changing the period enters that path at _applyPeriod, while
 * a delete or a retry starts again from the load. Printing and the exports read _invoices, so they
 * cover what is shown.
 */
#include "pages/report/receipts_report_page.h"

#include "data/database_helper.h"
#include "data/invoices/receipt_items.h"
#include "pages/report/invoice_items_delegate.h"
#include "pages/report/receipts_report_model.h"
#include "pages/report/report_filter_bar.h"
#include "print/report_export.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/print_flow.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "ui/views/cell_buttons_delegate.h"
#include "ui/views/left_to_right_delegate.h"
#include "util/async.h"
#include "util/text/number_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

namespace vantel {

namespace {

using Column = ReceiptsReportModel::Column;
// The values double as indexes into _pages, so the constructor has to insert the pages in this
// order.
enum Page { LoadingPage, ErrorPage, ReportPage };

constexpr int kRowHeight = 124;
const QString kPound = QStringLiteral(" جنيه");

// Column widths before any spare width of the window is shared out: the narrowest that show their
// texts whole, so that at the window's first size every column, printing included, is in view.
constexpr int kBaseWidths[] = {56, 140, 104, 144, InvoiceItemsDelegate::boxWidth + 16, 104, 56, 84};
const QString kNoInvoices = QStringLiteral("لا توجد فواتير محفوظة في قاعدة البيانات حتى الآن.");
const QString kNoneInPeriod = QStringLiteral("لا توجد فواتير في الفترة المختارة.");

// The label has no parent yet; the layout it is added to hands it to the widget that owns the
// layout.
QLabel* figureLabel(const QString& text, const QString& objectName, qreal points, bool bold, const char* tone)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setFont(theme::font(points, bold));
    ui::setTone(label, tone);
    return label;
}

} // namespace

ReceiptsReportPage::ReceiptsReportPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("receiptsReportPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);

    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("reportPages"));

    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    QProgressBar* spinner = ui::busyBar(QStringLiteral("loadingIndicator"), QStringLiteral("جاري التحميل"));
    spinner->setFixedWidth(240);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    // insertWidget appends when the index lies past the end, so inserting these out of order would
    // give pages other numbers than the enum's.
    _pages->insertWidget(LoadingPage, loading);
    _pages->insertWidget(ErrorPage, _buildError());
    _pages->insertWidget(ReportPage, _buildReport());
    column->addWidget(_pages);

    // Comes last because the load switches _pages at once, and its result writes to labels, filter
    // and model that the two build methods create.
    _loadReceiptsReport();
}

QWidget* ReceiptsReportPage::_buildError()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    QLabel* icon = icons::label(QStringLiteral("info"), theme::red, 56);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    _errorLabel = new QLabel;
    _errorLabel->setObjectName(QStringLiteral("loadErrorLabel"));
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    _errorLabel->setFont(theme::font(12));
    ui::setTone(_errorLabel, "error");
    layout->addWidget(_errorLabel);
    _retryButton =
        new QPushButton(icons::icon(QStringLiteral("refresh"), Qt::white, 20), QStringLiteral("إعادة المحاولة"));
    _retryButton->setObjectName(QStringLiteral("retryButton"));
    _retryButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(_retryButton, "info");
    // A retry is a complete new load: it returns to the loading page and takes a new request
    // number.
    connect(_retryButton, &QPushButton::clicked, this, &ReceiptsReportPage::_loadReceiptsReport);
    layout->addWidget(_retryButton, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

QWidget* ReceiptsReportPage::_buildReport()
{
    auto* report = new QWidget;
    auto* column = new QVBoxLayout(report);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Summary banner: the sales total at its start, the number of invoices at its end.
    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("summaryBanner"));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(28, 18, 28, 18);
    auto* totalColumn = new QVBoxLayout;
    totalColumn->addWidget(figureLabel(QStringLiteral("إجمالي المبيعات المحفوظة"), QStringLiteral("salesTotalCaption"),
                                       11, false, "onAccentFaint"));
    _totalValue = figureLabel(QString(), QStringLiteral("salesTotalValue"), 20, true, "onAccent");
    totalColumn->addWidget(_totalValue);
    auto* countColumn = new QVBoxLayout;
    countColumn->addWidget(figureLabel(QStringLiteral("عدد الفواتير الصادرة"), QStringLiteral("invoiceCountCaption"),
                                       11, false, "onAccentFaint"));
    _countValue = figureLabel(QString(), QStringLiteral("invoiceCountValue"), 20, true, "onAccent");
    countColumn->addWidget(_countValue);
    bannerRow->addLayout(totalColumn);
    bannerRow->addStretch(1);
    bannerRow->addLayout(countColumn);
    column->addWidget(banner);

    // The bar's signals carry no dates. Each handler asks the bar for its current bounds, so there
    // is no second copy of the period to keep in step.
    _filter = new ReportFilterBar;
    connect(_filter, &ReportFilterBar::periodChanged, this, &ReceiptsReportPage::_applyPeriod);
    connect(_filter, &ReportFilterBar::csvRequested, this, &ReceiptsReportPage::_exportCsv);
    connect(_filter, &ReportFilterBar::summaryRequested, this, &ReceiptsReportPage::_exportSummary);
    column->addWidget(_filter);

    _content = new QStackedWidget;
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyReport"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    QLabel* chart = icons::label(QStringLiteral("bar_chart"), theme::placeholderIcon, 80);
    chart->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(chart, 0, Qt::AlignHCenter);
    _emptyText = new QLabel(kNoInvoices);
    _emptyText->setObjectName(QStringLiteral("emptyReportLabel"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setFont(theme::font(12));
    ui::setTone(_emptyText, "faint");
    emptyColumn->addWidget(_emptyText);
    emptyColumn->addStretch(1);
    // Added first, so it has index 0 and the table gets index 1; _showReport relies on these two
    // numbers.
    _content->addWidget(empty);

    _model = new ReceiptsReportModel(this);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("receiptsTable"));
    _table->setAccessibleName(QStringLiteral("الفواتير المحفوظة"));
    _table->setModel(_model);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // With fixed sections this one size applies to every row, however many items an invoice has.
    _table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    // Scroll bars that are always on keep the viewport's width independent of the number of rows,
    // so the columns do not shift when the period changes the list.
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setWordWrap(false);
    QHeaderView* header = _table->horizontalHeader();
    header->setFont(theme::font(10, true));
    header->setMinimumSectionSize(40);
    // Fixed sections cannot be dragged by the user, which leaves _fitColumns in charge of the
    // widths.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // Codes and dates read left to right: "2026-12-13 04:05 PM", not "PM 04:05 2026-12-13".
    auto* leftToRight = new LeftToRightDelegate(_table);
    _table->setItemDelegateForColumn(Column::CodeColumn, leftToRight);
    _table->setItemDelegateForColumn(Column::DateColumn, leftToRight);
    // Kept in a member, unlike the other delegates, because _showReport has to reset its
    // scrolling.
    _itemsDelegate = new InvoiceItemsDelegate(_table);
    _table->setItemDelegateForColumn(Column::ItemsColumn, _itemsDelegate);
    auto* remove = new CellButtonsDelegate(
        _table,
        {{QStringLiteral("deleteInvoiceButton"), icons::icon(QStringLiteral("delete"), theme::red, 22),
          ReceiptsReportModel::deleteText()}},
        CellButtonsDelegate::Arrangement::Centred, 22);
    _table->setItemDelegateForColumn(Column::DeleteColumn, remove);
    // The id is read from the model at the moment of the click, so the action follows the invoice
    // and not a row number that a reload may give to another one. The button number is ignored
    // because this column has a single button.
    connect(remove, &CellButtonsDelegate::clicked, this, [this](const QModelIndex& index, int) {
        _deleteInvoice(index.data(ReceiptsReportModel::IdRole).toLongLong());
    });
    auto* print = new CellButtonsDelegate(
        _table,
        {{QStringLiteral("printInvoiceButton"), icons::icon(QStringLiteral("print"), theme::blueGrey, 22),
          ReceiptsReportModel::printText()},
         {QStringLiteral("saveInvoicePdfButton"), icons::icon(QStringLiteral("picture_as_pdf"), theme::red, 22),
          ReceiptsReportModel::pdfText()}},
        CellButtonsDelegate::Arrangement::Centred, 22);
    _table->setItemDelegateForColumn(Column::PrintColumn, print);
    // Buttons are numbered in the order of the list above: 0 prints, 1 saves the PDF.
    connect(print, &CellButtonsDelegate::clicked, this, [this](const QModelIndex& index, int button) {
        _printInvoice(index.data(ReceiptsReportModel::IdRole).toLongLong(), button == 1);
    });
    // Resizes of the visible area reach the viewport, not this page, so the page listens there.
    // _table must already be set, since eventFilter dereferences it.
    _table->viewport()->installEventFilter(this);
    // Gives the columns their widths before the first resize event arrives.
    _fitColumns();
    _content->addWidget(_table);
    column->addWidget(_content, 1);
    return report;
}

// The event is passed on to the base class after the fit, so the viewport still handles its own
// resize.
bool ReceiptsReportPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _table->viewport() && event->type() == QEvent::Resize)
        _fitColumns();
    return QWidget::eventFilter(watched, event);
}

void ReceiptsReportPage::_fitColumns()
{
    // Fixed widths that scroll sideways in a narrow window; spare width goes to code, user and date.
    int base = 0;
    for (int width : kBaseWidths)
        base += width;
    // The base comes to 704 plus the width of the items box. A narrower viewport would make the
    // spare width negative, and the clamp at 0 keeps the columns at their base.
    const int spare = qMax(0, _table->viewport()->width() - base);
    // The table of widths is indexed by column number, so a new column in the model needs an entry
    // at the same position.
    for (int c = 0; c < int(std::size(kBaseWidths)); ++c) {
        int width = kBaseWidths[c];
        // The date column takes what integer division leaves over, so the whole spare width is
        // used: of 101 spare pixels, code and user get 33 each and the date gets 35.
        if (c == Column::CodeColumn || c == Column::UserColumn)
            width += spare / 3;
        else if (c == Column::DateColumn)
            width += spare - 2 * (spare / 3);
        _table->setColumnWidth(c, width);
    }
}

// Starts a load and returns at once; the rest happens in the callback. It may be called again
// while an earlier load is still running, because every call takes its own request number and the
// callback compares it with the newest.
void ReceiptsReportPage::_loadReceiptsReport()
{
    const quint64 request = _load.next();
    // While this is set, _applyPeriod does nothing, so a period changed during the load cannot
    // bring up old invoices. The new period is picked up when the result arrives.
    _loading = true;
    _pages->setCurrentIndex(LoadingPage);
    vantel::onReady(DatabaseHelper::instance().getAllReceipts(), this,
                    [this, request](const DbResult<QList<QVariantMap>>& result) {
                        // A superseded result leaves _loading alone too, since the newer request
                        // is still under way and will clear it.
                        if (!_load.isCurrent(request))
                            return;
                        // On failure _allInvoices and _invoices keep their former content, hidden
                        // behind the error page.
                        if (!result.ok()) {
                            _loading = false;
                            _showLoadError(result.sentence());
                            return;
                        }
                        _allInvoices = result.value;
                        // Must be cleared before _applyPeriod, which returns at once while it is
                        // set and would leave the loading page up.
                        _loading = false;
                        _applyPeriod();
                    });
}

void ReceiptsReportPage::_showLoadError(const QString& error)
{
    _errorLabel->setText(QStringLiteral("تعذر تحميل الفواتير: ") + error);
    _pages->setCurrentIndex(ErrorPage);
}

// Displays what _applyPeriod has just computed, so _invoices and _salesTotal must already agree
// with each other.
void ReceiptsReportPage::_showReport()
{
    _totalValue->setText(numtext::fixed(_salesTotal, 2) + kPound);
    _countValue->setText(QString::number(_invoices.size()) + QStringLiteral(" فاتورة"));
    // An empty table has two causes, and the text tells them apart: nothing is stored at all, or
    // the chosen period holds nothing.
    _emptyText->setText(_allInvoices.isEmpty() ? kNoInvoices : kNoneInPeriod);
    _content->setCurrentIndex(_invoices.isEmpty() ? 0 : 1);

    _model->setInvoices(_invoices);
    // Rows are reused across reloads and periods, so a scroll position kept from before could
    // belong to a different invoice.
    _itemsDelegate->resetScroll();
    _pages->setCurrentIndex(ReportPage);
}

// Asks first, then deletes, then reloads. Only the id is carried through these steps, so a list
// that changes while the question is open does not alter which invoice is deleted.
void ReceiptsReportPage::_deleteInvoice(qint64 id)
{
    // The answer may come after the page is gone. The QPointer then reads as null, and the
    // callback checks it before anything else.
    QPointer<ReceiptsReportPage> self(this);
    ConfirmDialog::ask(
        this, QStringLiteral("تأكيد الحذف"),
        QStringLiteral("هل أنت متأكد من رغبتك في حذف هذه الفاتورة نهائياً من التقارير؟"), QStringLiteral("حذف"),
        [self, id](ConfirmDialog::Answer answer) {
            if (!self || answer != ConfirmDialog::Answer::Yes)
                return;
            vantel::onReady(
                DatabaseHelper::instance().deleteReceipt(id), self.data(), [self](const DbResult<qint64>& result) {
                    if (!result.ok()) {
                        // Nothing was deleted; the list stays as it is.
                        NotificationBar::show(self.data(), QStringLiteral("تعذر حذف الفاتورة: ") + result.sentence());
                        return;
                    }
                    // The list is fetched again instead of dropping one row here, so the total,
                    // the count and the serials all follow from what the database now holds.
                    self->_loadReceiptsReport();
                    NotificationBar::Options options;
                    options.centred = true;
                    NotificationBar::show(self.data(), QStringLiteral("تم حذف الفاتورة وتحديث التقارير بنجاح."),
                                          options);
                });
        });
}

// Derives the shown list from _allInvoices, never from the previous selection, so widening the
// period brings invoices back without another query. A reversed period gives an empty list, hence
// a total of 0 and the text for an empty period.
void ReceiptsReportPage::_applyPeriod()
{
    if (_loading)
        return;
    // The banner adds up what is shown, so its figures follow the period.
    _invoices = _filter->isReversed() ? QList<QVariantMap>()
                                      : printing::invoicesBetween(_allInvoices, _filter->from(), _filter->to());
    // Amounts are summed unrounded and rounded only for display. costValue is also what the model
    // uses for each row's amount, so rows and total read the stored value the same way.
    double total = 0.0;
    for (const QVariantMap& invoice : std::as_const(_invoices))
        total += receipts::costValue(invoice.value(QStringLiteral("cost")));
    _salesTotal = total;
    _showReport();
}

// Searches the shown invoices by id and stops at the first match. An id that is no longer among
// them does nothing.
void ReceiptsReportPage::_printInvoice(qint64 id, bool pdf)
{
    // The stored row: its items JSON and total, whatever the catalogue says today.
    for (const QVariantMap& invoice : std::as_const(_invoices)) {
        if (invoice.value(QStringLiteral("id")).toLongLong() != id)
            continue;
        const printing::InvoicePrint print = printing::invoiceFromStored(invoice);
        if (pdf)
            printflow::saveInvoicePdf(this, *_chooser, print);
        else
            printflow::printInvoice(this, *_printers, _chooser, print);
        return;
    }
}

// Forms the part of an export's file name that tells the period: 1 to 31 January 2026 gives
// "_2026-01-01_2026-01-31". With the filter off both bounds are invalid and the name gets no
// suffix.
QString ReceiptsReportPage::_periodSuffix() const
{
    const QDate from = _filter->from();
    const QDate to = _filter->to();
    if (!from.isValid() && !to.isValid())
        return QString();
    const QString format = QStringLiteral("yyyy-MM-dd");
    return QLatin1Char('_') + from.toString(format) + QLatin1Char('_') + to.toString(format);
}

void ReceiptsReportPage::_exportCsv()
{
    // Tests the shown list, so a period without invoices is refused even when others are stored.
    if (_invoices.isEmpty()) {
        NotificationBar::show(this, QStringLiteral("لا توجد فواتير معروضة للتصدير."));
        return;
    }
    // The function that builds the content holds its own copy of the list, so a reload or a new
    // period cannot change an export already begun. QList shares its data until one side is
    // modified, which keeps the copy cheap.
    printflow::saveFile(this, *_chooser, QStringLiteral("تقرير_الفواتير") + _periodSuffix() + QStringLiteral(".csv"),
                        QStringLiteral("CSV (*.csv)"),
                        [invoices = _invoices] { return printing::invoicesCsv(invoices); });
}

void ReceiptsReportPage::_exportSummary()
{
    if (_invoices.isEmpty()) {
        NotificationBar::show(this, QStringLiteral("لا توجد فواتير معروضة للتصدير."));
        return;
    }
    // The pharmacy details and the bounds are captured together with the invoices, so all parts of
    // the summary date from the same moment. With the filter off the bounds passed on are invalid
    // dates.
    printflow::saveFile(this, *_chooser, QStringLiteral("ملخص_المبيعات") + _periodSuffix() + QStringLiteral(".pdf"),
                        QStringLiteral("PDF (*.pdf)"),
                        [invoices = _invoices, pharmacy = appsettings::pharmacyDetails(), from = _filter->from(),
                         to = _filter->to()] { return printing::summaryPdf(invoices, pharmacy, from, to); });
}

} // namespace vantel
