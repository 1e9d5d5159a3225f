// What keeps the counter's invoice from being lost: the draft written as the lines change and
// read back when the page opens, "تراجع" after emptying, and the change counted from what the
// customer pays, also for the invoice just saved.
#include "pages/calculator/calculate_page.h"

#include "data/database_helper.h"
#include "data/invoices/invoice_draft.h"
#include "pages/calculator/invoice_lines_model.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/async.h"
#include "util/text/number_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace vantel {

namespace {

// How long "تراجع" is offered after the invoice was emptied.
constexpr int kUndoMs = 8000;

// A paid amount as typed, in Western or Arabic-Indic digits with "." or "٫"; nothing when blank.
std::optional<double> paidValue(const QString& text)
{
    QString western;
    for (const QChar c : text) {
        if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
            western += QChar(u'0' + (c.unicode() - 0x0660));
        else if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
            western += QChar(u'0' + (c.unicode() - 0x06F0));
        else if (c == QChar(0x066B))
            western += QLatin1Char('.');
        else
            western += c;
    }
    if (western.trimmed().isEmpty())
        return std::nullopt;
    return numtext::parseReal(western);
}

} // namespace

QWidget* CalculatePage::_buildPaidRow()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("paidRow"));
    // Arabic words: right to left inside the left-to-right invoice panel.
    row->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(10);
    auto* caption = new QLabel(QStringLiteral("المدفوع"));
    caption->setObjectName(QStringLiteral("paidCaption"));
    caption->setFont(theme::font(11, true));
    _paidField = new QLineEdit;
    _paidField->setObjectName(QStringLiteral("paidField"));
    _paidField->setAccessibleName(QStringLiteral("المدفوع"));
    _paidField->setPlaceholderText(QStringLiteral("اختياري"));
    _paidField->setFont(theme::font(11));
    _paidField->setMinimumHeight(36);
    _paidField->setMaximumWidth(140);
    _paidField->setLayoutDirection(Qt::LeftToRight);
    _paidField->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]{0,7}([.\\x{066B}][0-9\\x{0660}-"
                                          "\\x{0669}\\x{06F0}-\\x{06F9}]{0,2})?")),
        _paidField));
    ui::setFramed(_paidField);
    connect(_paidField, &QLineEdit::textChanged, this, &CalculatePage::_showChange);
    _changeLabel = new QLabel;
    _changeLabel->setObjectName(QStringLiteral("changeLabel"));
    _changeLabel->setFont(theme::font(12, true));
    layout->addWidget(caption);
    layout->addWidget(_paidField);
    layout->addWidget(_changeLabel, 1);
    return row;
}

QWidget* CalculatePage::_buildParkButtons()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("parkButtons"));
    box->setLayoutDirection(Qt::RightToLeft);
    auto* buttons = new QHBoxLayout(box);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    _parkButton =
        new QPushButton(icons::icon(QStringLiteral("history"), theme::blueGrey, 18), QStringLiteral("تعليق الفاتورة"));
    _parkButton->setObjectName(QStringLiteral("parkInvoiceButton"));
    _parkButton->setAccessibleName(QStringLiteral("تعليق الفاتورة"));
    _parkButton->setToolTip(QStringLiteral("تعليق الفاتورة: ضعها جانباً لعميل يعود إليها، وابدأ فاتورة جديدة"));
    _parkedButton = new QPushButton(icons::icon(QStringLiteral("restore"), theme::blueGrey, 18), QString());
    _parkedButton->setObjectName(QStringLiteral("parkedInvoicesButton"));
    _parkedButton->setAccessibleName(QStringLiteral("الفواتير المعلقة"));
    _parkedButton->setToolTip(QStringLiteral("الفواتير المعلقة: اختر واحدة لتعود إلى الفاتورة"));
    _parkedMenu = new QMenu(_parkedButton);
    _parkedMenu->setObjectName(QStringLiteral("parkedInvoicesMenu"));
    for (QPushButton* button : {_parkButton, _parkedButton}) {
        button->setCursor(Qt::PointingHandCursor);
        ui::setButtonLook(button, "outline");
        buttons->addWidget(button);
    }
    connect(_parkButton, &QPushButton::clicked, this, &CalculatePage::_park);
    // Opened without waiting for it to close: its entries act on their own.
    connect(_parkedButton, &QPushButton::clicked, this,
            [this] { _parkedMenu->popup(_parkedButton->mapToGlobal(QPoint(0, _parkedButton->height()))); });
    return box;
}

void CalculatePage::_showChange()
{
    if (!_paidField || !_changeLabel)
        return;
    const std::optional<double> paid = paidValue(_paidField->text());
    if (!paid) {
        _changeLabel->clear();
        return;
    }
    // Counted from the total as the customer reads it, to the piastre.
    const double shown = numtext::fixed(items().isEmpty() && _savedTotal ? *_savedTotal : _total, 2).toDouble();
    const double change = *paid - shown;
    // The amount isolated left to right, so that " L.E." stays after its number in the Arabic line.
    const auto amount = [](double value) {
        return QChar(0x2066) + numtext::fixed(value, 2) + QStringLiteral(" L.E.") + QChar(0x2069);
    };
    if (change > -0.005) {
        _changeLabel->setText(QStringLiteral("الباقي: ") + amount(qMax(0.0, change)));
        ui::setTone(_changeLabel, "success");
    } else {
        _changeLabel->setText(QStringLiteral("ينقص: ") + amount(-change));
        ui::setTone(_changeLabel, "error");
    }
}

void CalculatePage::_clearWithUndo()
{
    if (_saving)
        return;
    const QList<receipts::InvoiceItem> emptied = items();
    _savedTotal.reset();
    _paidField->clear();
    _clearReceipt();
    if (emptied.isEmpty())
        return;
    NotificationBar::Action undo;
    undo.text = QStringLiteral("تراجع");
    undo.run = [page = QPointer<CalculatePage>(this), emptied] {
        if (!page || page->_saving)
            return;
        // Lines added since stay; the emptied ones come back with them.
        page->_lines->addAll(emptied);
        page->_linesChanged();
    };
    NotificationBar::Options options;
    options.durationMs = kUndoMs;
    NotificationBar::show(this, QStringLiteral("تم تفريغ الفاتورة."), options, undo);
}

void CalculatePage::_park()
{
    if (_saving || items().isEmpty())
        return;
    const QList<receipts::InvoiceItem> parked = items();
    const QString key = invoicedraft::parkedKey(_counter, QDateTime::currentMSecsSinceEpoch());
    // The page is emptied at once for the next customer; should the parked copy not be written,
    // its lines come back.
    _savedTotal.reset();
    _paidField->clear();
    _clearReceipt();
    NotificationBar::show(this, QStringLiteral("تم تعليق الفاتورة، وتجدها في «المعلقة»."));
    vantel::onReady(DatabaseHelper::instance().saveInvoiceDraft(key, invoicedraft::linesJson(parked)), this,
                    [this, parked](const DbResult<bool>& written) {
                        if (!written.ok()) {
                            _lines->addAll(parked);
                            _linesChanged();
                            NotificationBar::show(this, written.sentence());
                        }
                        _refreshParked();
                    });
}

void CalculatePage::_refreshParked()
{
    _parkedButton->setText(QStringLiteral("المعلقة"));
    _parkedButton->setEnabled(false);
    vantel::onReady(DatabaseHelper::instance().parkedInvoiceDrafts(_counter), this,
                    [this](const DbResult<QList<invoicedraft::Parked>>& parked) {
                        _parkedMenu->clear();
                        if (!parked.ok())
                            return;
                        for (const invoicedraft::Parked& one : parked.value) {
                            const QList<receipts::InvoiceItem> lines = invoicedraft::linesFrom(one.lines);
                            double total = 0;
                            for (const receipts::InvoiceItem& line : lines)
                                total += line.unitprice * double(line.quantity);
                            // "10:42 — 3 أصناف — 86.63 L.E."
                            const QString text =
                                invoicedraft::parkedAt(one.key).toLocalTime().toString(QStringLiteral("hh:mm")) +
                                QStringLiteral(" — ") + QString::number(lines.size()) + QStringLiteral(" أصناف — ") +
                                QChar(0x2066) + numtext::fixed(total, 2) + QStringLiteral(" L.E.") + QChar(0x2069);
                            QAction* action = _parkedMenu->addAction(text);
                            connect(action, &QAction::triggered, this,
                                    [this, key = one.key, json = one.lines] { _resumeParked(key, json); });
                        }
                        _parkedButton->setText(QStringLiteral("المعلقة (%1)").arg(parked.value.size()));
                        _parkedButton->setEnabled(!parked.value.isEmpty());
                    });
}

void CalculatePage::_resumeParked(const QString& key, const QByteArray& lines)
{
    if (_saving)
        return;
    const QList<receipts::InvoiceItem> resumed = invoicedraft::linesFrom(lines);
    if (_savedTotal) {
        _savedTotal.reset();
        _paidField->clear();
    }
    // Lines on the page stay; the parked ones join them, and the parked copy goes.
    _lines->addAll(resumed);
    _linesChanged();
    vantel::onReady(DatabaseHelper::instance().saveInvoiceDraft(key, {}), this,
                    [this](const DbResult<bool>&) { _refreshParked(); });
}

void CalculatePage::_readDraft()
{
    vantel::onReady(DatabaseHelper::instance().invoiceDraft(_counter), this, [this](const DbResult<QByteArray>& draft) {
        _draftRead = true;
        if (draft.ok())
            _restoreDraft(draft.value);
        if (_draftDirty && !_saving)
            _draftTimer->start();
    });
}

void CalculatePage::_restoreDraft(const QByteArray& json)
{
    const QList<receipts::InvoiceItem> drafted = invoicedraft::linesFrom(json);
    if (drafted.isEmpty())
        return;
    // Lines added before the draft was read stay, the drafted ones join them: the draft keeps
    // the prices the customer was told.
    const bool merged = !items().isEmpty();
    _lines->addAll(drafted);
    _calculateTotal();
    _showInvoice();
    if (merged)
        _draftDirty = true;
}

void CalculatePage::_writeDraft()
{
    _draftTimer->stop();
    _draftDirty = false;
    // Failures are in the debug log; the invoice on screen stays whatever the draft does.
    DatabaseHelper::instance().saveInvoiceDraft(_counter, invoicedraft::linesJson(items()));
}

} // namespace vantel
