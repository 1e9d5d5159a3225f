/*
 * Shows the stored invoices as a table under a banner with their total and count, and deletes one
 * invoice after the user confirms. The constructor builds three stacked pages (loading, error,
 * report) and starts the first load, whose callback either fills the report page or shows the
 * error page with its retry button. A confirmed delete goes to the database and, on success, runs
 * the same load again, so rows are rebuilt from stored data and not edited in place. Loads share a
 * counter, and an answer that does not belong to the newest load is dropped.
 */
#include "pages/receipts_report_page.h"

#include "data/database_helper.h"
#include "data/receipt_items.h"
#include "ui/confirm_dialog.h"
#include "ui/icons.h"
#include "ui/notification_bar.h"
#include "ui/page_parts.h"
#include "ui/theme.h"
#include "util/async.h"
#include "util/number_text.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The values are also positions in kBaseWidths and in the header label list, and the table is
// created with seven columns. Moving or adding a column means changing all of these together.
enum Column { SerialColumn, CodeColumn, UserColumn, DateColumn, ItemsColumn, CostColumn, DeleteColumn };
// These are the indexes of the widgets in _pages, so the constructor has to insert the pages in
// this order.
enum Page { LoadingPage, ErrorPage, ReportPage };

// Width of the framed item list. The items column is 16 wider, which is the 8 pixel left and right
// margin that _itemsBox puts around the frame.
constexpr int kItemsBoxWidth = 320;
// Every row has this height whatever its invoice holds; a long item list scrolls inside its own
// box and does not stretch the row.
constexpr int kRowHeight = 124;
const QString kPound = QStringLiteral(" جنيه");

// Keeps its whole text (for screen readers and tests) and paints it on one line, cut with an ellipsis.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // With no minimum width a long name cannot push the grid wider than the scroll area, where the
    // rest would be out of reach because the horizontal bar is switched off.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The preferred width is zero as well, so the column stretches decide how wide a name gets and
    // not its length. The height still follows the font.
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // QLabel's own painting is not called, as it would draw the uncut text. The text is cut
        // again at each paint, so it follows a change of width while text() keeps the full name.
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// Dates and invoice codes are left-to-right texts: laid out right to left, "2026-12-13 04:05 PM"
// would read "PM 04:05 2026-12-13".
class LeftToRightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in the item's text, font and alignment first; only the direction is
        // then replaced. The cells are centred, so this changes the order of the parts within the
        // text and not its place in the cell.
        QStyledItemDelegate::initStyleOption(option, index);
        option->direction = Qt::LeftToRight;
    }
};

// Column widths before any spare width of the window is shared out.
constexpr int kBaseWidths[] = {64, 170, 140, 170, kItemsBoxWidth + 16, 130, 64};

// A key missing from the map yields an invalid QVariant, which counts as null too, so an absent
// field and a NULL one both become an empty text.
QString textOrEmpty(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

// Makes a centred cell that is enabled but neither selectable nor editable. The caller must pass
// it to setItem, which takes ownership.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// The label is created without a parent and gets one when its layout ends up on a widget, so the
// caller has to add it to a layout.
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
    auto* spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    spinner->setAccessibleName(QStringLiteral("جاري التحميل"));
    // An empty range turns the bar into a busy indicator with no percentage, as the load reports
    // no progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(240);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    _pages->insertWidget(LoadingPage, loading);
    _pages->insertWidget(ErrorPage, _buildError());
    _pages->insertWidget(ReportPage, _buildReport());
    column->addWidget(_pages);

    // This has to come last: loading switches _pages, and its callback writes to labels and a
    // table that the two build methods create.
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
    // Stays blank until _showLoadError sets the message. Word wrap lets a long database message
    // break over several lines and not widen the page.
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
    // A retry is an ordinary load: it shows the loading page again, which also hides this button
    // until the answer arrives.
    connect(_retryButton, &QPushButton::clicked, this, &ReceiptsReportPage::_loadReceiptsReport);
    layout->addWidget(_retryButton, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

// Builds the page once with blank figures and no rows. _showReport fills it after each successful
// load, so nothing here depends on data.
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

    // The order of the two addWidget calls matters: _showReport picks index 0 for the empty text
    // and index 1 for the table.
    _content = new QStackedWidget;
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyReport"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    QLabel* chart = icons::label(QStringLiteral("bar_chart"), theme::placeholderIcon, 80);
    chart->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(chart, 0, Qt::AlignHCenter);
    auto* emptyText = new QLabel(QStringLiteral("لا توجد فواتير محفوظة في قاعدة البيانات حتى الآن."));
    emptyText->setObjectName(QStringLiteral("emptyReportLabel"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setFont(theme::font(12));
    ui::setTone(emptyText, "faint");
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    _content->addWidget(empty);

    _table = new QTableWidget(0, 7);
    _table->setObjectName(QStringLiteral("receiptsTable"));
    _table->setAccessibleName(QStringLiteral("الفواتير المحفوظة"));
    _table->setHorizontalHeaderLabels(
        {QStringLiteral("مسلسل"), QStringLiteral("كود الفاتورة"), QStringLiteral("المستخدم"), QStringLiteral("التاريخ"),
         QStringLiteral("اصناف الفاتورة"), QStringLiteral("قيمة الفاتورة"), QStringLiteral("حذف")});
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    // Both bars are always present, so their appearing or vanishing cannot change the viewport's
    // width. Setting column widths in _fitColumns therefore does not trigger another resize by way
    // of the bars.
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setWordWrap(false);
    QHeaderView* header = _table->horizontalHeader();
    header->setFont(theme::font(10, true));
    header->setMinimumSectionSize(40);
    // Fixed sections cannot be dragged by the user but still accept setColumnWidth, which leaves
    // _fitColumns in sole charge of the widths.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // The view does not take ownership of a column delegate, so the table is given as parent to
    // have both deleted with it.
    _table->setItemDelegateForColumn(CodeColumn, new LeftToRightDelegate(_table));
    _table->setItemDelegateForColumn(DateColumn, new LeftToRightDelegate(_table));
    // The filter sits on the viewport because its width, without header and scroll bars, is what
    // the columns have to fill. _table is already set here, and eventFilter relies on that.
    _table->viewport()->installEventFilter(this);
    _fitColumns();
    _content->addWidget(_table);
    column->addWidget(_content, 1);
    return report;
}

// Only listens: the base class result is returned, so the resize still reaches the table and is
// handled there as usual.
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
    // The base widths add up to 1074. In a narrower viewport the spare width is 0, the columns
    // keep their base widths and the table scrolls sideways.
    const int spare = qMax(0, _table->viewport()->width() - base);
    for (int c = 0; c < int(std::size(kBaseWidths)); ++c) {
        int width = kBaseWidths[c];
        // Date takes what the two divisions leave over, so no pixel is lost. With a viewport of
        // 1174 the spare is 100: code gets 33 (203), user 33 (173) and date 34 (204).
        if (c == CodeColumn || c == UserColumn)
            width += spare / 3;
        else if (c == DateColumn)
            width += spare - 2 * (spare / 3);
        _table->setColumnWidth(c, width);
    }
}

void ReceiptsReportPage::_loadReceiptsReport()
{
    // The callback keeps its own copy of the number, while the member moves on with each further
    // load; comparing the two tells whether this answer is still wanted.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _pages->setCurrentIndex(LoadingPage);
    vantel::onReady(DatabaseHelper::instance().getAllReceipts(), this,
                    [this, generation](const DbResult<QList<QVariantMap>>& result) {
                        // An outdated answer leaves without touching _loading or the pages,
                        // because these now belong to a newer load.
                        if (generation != _loadGeneration)
                            return;
                        // On failure _invoices and _salesTotal keep the values of the last
                        // successful load; only the visible page changes.
                        if (!result.ok()) {
                            _loading = false;
                            _showLoadError(result.error);
                            return;
                        }
                        // The sum uses the same costValue reading as the cost cells, and is
                        // rounded only when shown. No invoices give a total of 0.
                        double total = 0.0;
                        for (const QVariantMap& invoice : result.value)
                            total += receipts::costValue(invoice.value(QStringLiteral("cost")));
                        _invoices = result.value;
                        _salesTotal = total;
                        _loading = false;
                        _showReport();
                    });
}

void ReceiptsReportPage::_showLoadError(const QString& error)
{
    _errorLabel->setText(QStringLiteral("تعذر تحميل الفواتير: ") + error);
    _pages->setCurrentIndex(ErrorPage);
}

// Expects _invoices and _salesTotal to be from the same load. It can run again on a filled table,
// since setItem and setCellWidget delete what they replace.
void ReceiptsReportPage::_showReport()
{
    _totalValue->setText(numtext::fixed(_salesTotal, 2) + kPound);
    _countValue->setText(QString::number(_invoices.size()) + QStringLiteral(" فاتورة"));
    _content->setCurrentIndex(_invoices.isEmpty() ? 0 : 1);

    // Shrinking the count removes the surplus rows along with their items and widgets, as after a
    // delete; an empty list leaves no rows.
    _table->setRowCount(int(_invoices.size()));
    for (int row = 0; row < _invoices.size(); ++row) {
        const QVariantMap& invoice = _invoices.at(row);
        const QVariant id = invoice.value(QStringLiteral("id"));
        const QVariant uid = invoice.value(QStringLiteral("uid"));
        const QVariant user = invoice.value(QStringLiteral("user"));
        const QVariant readable = invoice.value(QStringLiteral("readable_date"));

        // The serial is the position in the list, counted from 1, and not a stored number, so
        // later invoices move up by one after a delete.
        _table->setItem(row, SerialColumn, cell(QString::number(row + 1)));
        // The code falls back from uid to id, and to an empty text if both are null. The date
        // below does the same with readable_date and date.
        _table->setItem(row, CodeColumn, cell(uid.isNull() ? textOrEmpty(id) : uid.toString()));
        _table->setItem(row, UserColumn, cell(user.isNull() ? QStringLiteral("غير معروف") : user.toString()));
        _table->setItem(
            row, DateColumn,
            cell(readable.isNull() ? textOrEmpty(invoice.value(QStringLiteral("date"))) : readable.toString()));
        _table->setCellWidget(row, ItemsColumn, _itemsBox(invoice.value(QStringLiteral("items"))));
        QTableWidgetItem* cost =
            cell(numtext::fixed(receipts::costValue(invoice.value(QStringLiteral("cost"))), 2) + kPound);
        cost->setForeground(theme::darkGreen);
        cost->setFont(theme::font(10, true));
        _table->setItem(row, CostColumn, cost);
        // The button is bound to the invoice's id and not to its row, so the target does not
        // depend on the position in the table.
        _table->setCellWidget(row, DeleteColumn, _deleteCell(id.toLongLong()));
    }
    // The page is switched only after all rows are in place, so the loading page covers the table
    // while it is being filled.
    _pages->setCurrentIndex(ReportPage);
}

// Builds the box with a header line and one grid row per decoded item. It has no parent when
// returned; the table takes it over through setCellWidget.
QWidget* ReceiptsReportPage::_itemsBox(const QVariant& items)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("invoiceItemsCell"));
    auto* outer = new QHBoxLayout(box);
    outer->setContentsMargins(8, 4, 8, 4);

    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("invoiceItemsBox"));
    area->setFixedWidth(kItemsBoxWidth);
    // The content follows the width of the viewport, so the columns become narrower, and names are
    // cut earlier, when the vertical bar appears.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setFrameShape(QFrame::StyledPanel);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("invoiceItems"));
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    // Relative widths 2 : 0.8 : 1.2.
    grid->setColumnStretch(0, 20);
    grid->setColumnStretch(1, 8);
    grid->setColumnStretch(2, 12);

    const QStringList headers{QStringLiteral("الصنف"), QStringLiteral("الكمية"), QStringLiteral("السعر")};
    // The header is grid row 0 inside the scrolled content, so it moves away with the lines, and
    // item i goes to row i + 1.
    for (int c = 0; c < headers.size(); ++c) {
        auto* label = new QLabel(headers.at(c));
        label->setObjectName(QStringLiteral("itemsHeader"));
        label->setFont(theme::font(9, true));
        label->setAlignment(c == 0 ? (Qt::AlignLeading | Qt::AlignVCenter) : Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: #0D47A1;"));
        grid->addWidget(label, 0, c);
    }

    const QList<receipts::ReportItem> lines = receipts::decodeItems(items);
    for (int i = 0; i < lines.size(); ++i) {
        const receipts::ReportItem& line = lines.at(i);
        auto* name = new ElidedLabel(line.name);
        name->setObjectName(QStringLiteral("itemName"));
        name->setToolTip(line.name);
        name->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        auto* quantity = new QLabel(line.quantity);
        quantity->setObjectName(QStringLiteral("itemQuantity"));
        quantity->setAlignment(Qt::AlignCenter);
        auto* price = new QLabel(numtext::fixed(line.linePrice, 1) + QStringLiteral(" ج"));
        price->setObjectName(QStringLiteral("itemPrice"));
        price->setAlignment(Qt::AlignCenter);
        // The cast gives the braced list a single element type; with ElidedLabel* and QLabel*
        // mixed, it could not be deduced.
        for (QLabel* label : {static_cast<QLabel*>(name), quantity, price})
            label->setFont(theme::font(9));
        grid->addWidget(name, i + 1, 0);
        grid->addWidget(quantity, i + 1, 1);
        grid->addWidget(price, i + 1, 2);
    }
    // The row below the last item takes all surplus height, which keeps a short list packed at the
    // top. Three items fill rows 1 to 3 and row 4 stretches; with no items it is row 1.
    grid->setRowStretch(int(lines.size()) + 1, 1);

    area->setWidget(content);
    outer->addWidget(area, 0, Qt::AlignCenter);
    return box;
}

QWidget* ReceiptsReportPage::_deleteCell(qint64 id)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("deleteInvoiceCell"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("deleteInvoiceButton"));
    button->setIcon(icons::icon(QStringLiteral("delete"), theme::red, 22));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("حذف الفاتورة نهائياً"));
    button->setAccessibleName(QStringLiteral("حذف الفاتورة نهائياً"));
    // The id is captured by value, so each button keeps its own. The page is the context object,
    // which ends the connection if the page goes first.
    connect(button, &QToolButton::clicked, this, [this, id] { _deleteInvoice(id); });
    layout->addWidget(button, 0, Qt::AlignCenter);
    return box;
}

void ReceiptsReportPage::_deleteInvoice(qint64 id)
{
    // The page may be gone by the time the user answers, so the callback holds a guarded pointer,
    // which turns null then, and not a bare this.
    QPointer<ReceiptsReportPage> self(this);
    ConfirmDialog::ask(
        this, QStringLiteral("تأكيد الحذف"),
        QStringLiteral("هل أنت متأكد من رغبتك في حذف هذه الفاتورة نهائياً من التقارير؟"), QStringLiteral("حذف"),
        [self, id](ConfirmDialog::Answer answer) {
            // Any answer but Yes ends here, before the database is touched.
            if (!self || answer != ConfirmDialog::Answer::Yes)
                return;
            vantel::onReady(
                DatabaseHelper::instance().deleteReceipt(id), self.data(), [self](const DbResult<qint64>& result) {
                    if (!result.ok()) {
                        // Nothing was deleted; the list stays as it is.
                        NotificationBar::show(self.data(), QStringLiteral("تعذر حذف الفاتورة: ") + result.error);
                        return;
                    }
                    // The reload also raises the load counter, so a load begun before the delete
                    // can no longer bring the removed invoice back into the table.
                    self->_loadReceiptsReport();
                    NotificationBar::Options options;
                    options.centred = true;
                    NotificationBar::show(self.data(), QStringLiteral("تم حذف الفاتورة وتحديث التقارير بنجاح."),
                                          options);
                });
        });
}
