// The calculator at the keyboard and the barcode scanner: a prescription priced and saved
// without the mouse. Scan, scan, scan builds the invoice: each scan's Enter adds its medicine and
// leaves the field empty and focused for the next one.
#include "pages/calculator/calculate_page.h"

#include "pages/calculator/calculate_results.h"
#include "pages/calculator/invoice_lines_model.h"
#include "services/app_settings.h"
#include "ui/input/scanner_detector.h"
#include "ui/input/shortcut_help.h"
#include "ui/parts/notification_bar.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>

namespace vantel {

namespace {

const QString kNotFound = QStringLiteral("لا يوجد صنف مطابق لـ: ");

// Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter; both have to count,
// or one of them would do nothing in the search field and on a line.
bool isEnter(const QKeyEvent& key) { return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter; }

} // namespace

// Keys reach the page by three roads: shortcuts for the whole page, the event filter for keys the
// search field would otherwise handle itself, and the scanner detector, which offers each digit to
// _takeDigit() and reports a whole code to _onScanned().
void CalculatePage::_setUpKeys()
{
    _scanner = new ScannerDetector(this, _searchField);
    connect(_scanner, &ScannerDetector::scanned, this, &CalculatePage::_onScanned);
    _scanner->setDigitTaker([this](QWidget* receiver, const QString& digit) { return _takeDigit(receiver, digit); });
    _searchField->installEventFilter(this);

    // Keys of the whole page, wherever its focus is.
    const auto pageKey = [this](const QKeySequence& key, auto action) {
        auto* shortcut = new QShortcut(key, this);
        // The shortcut fires when the focus is on the page or on one of its children, so the same
        // keys stay free for other pages of the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    pageKey(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { _saveReceipt(); });
    pageKey(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { _changeSelectedQuantity(+1); });
    pageKey(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { _changeSelectedQuantity(-1); });
    pageKey(QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { _removeSelectedLine(); });
    pageKey(QKeySequence(Qt::CTRL | Qt::Key_B), [this] { _addPackToSelected(); });
    pageKey(QKeySequence(Qt::Key_F2), [this] { _focusLines(); });
    // Esc works in two steps: while a quantity is being typed it only drops the digits, and only a
    // further press empties the search field.
    pageKey(QKeySequence(Qt::Key_Escape), [this] {
        if (!_typingKey.isEmpty()) { // the typed quantity is dropped, the line stays as it was
            _endTyping();
            return;
        }
        _searchField->clear();
        _searchField->setFocus(Qt::ShortcutFocusReason);
    });

    _saveButton->setToolTip(shortcuthelp::withKeys(_saveButton->text(), QStringLiteral("Ctrl+S")));
    _clearAction->setToolTip(shortcuthelp::withKeys(_clearAction->text(), QStringLiteral("Esc")));
    _packButton->setToolTip(
        shortcuthelp::withKeys(QStringLiteral("إضافة علبة كاملة إلى الصنف المحدد"), QStringLiteral("Ctrl+B")));
    // These entries are help texts. The keys are bound above, in _onFieldKey() and in
    // _onLineKey(), so a changed key must be changed here and in the tooltips too.
    shortcuthelp::setPageShortcuts(
        this, {{QStringLiteral("Up"), QStringLiteral("النتيجة السابقة في نتائج البحث")},
               {QStringLiteral("Down"), QStringLiteral("النتيجة التالية في نتائج البحث")},
               {QStringLiteral("Enter"), QStringLiteral("إضافة النتيجة المحددة (أو الأولى) إلى الفاتورة")},
               {QStringLiteral("Ctrl+Up"), QStringLiteral("زيادة كمية الصنف المحدد في الفاتورة")},
               {QStringLiteral("Ctrl+Down"), QStringLiteral("إنقاص كمية الصنف المحدد (حتى 1)")},
               {QStringLiteral("Ctrl+Delete"), QStringLiteral("حذف الصنف المحدد من الفاتورة")},
               {QStringLiteral("Ctrl+B"), QStringLiteral("إضافة علبة كاملة إلى الصنف المحدد")},
               {QStringLiteral("F2"), QStringLiteral("كتابة كمية الصنف المحدد: أرقام ثم Enter")},
               {QStringLiteral("Ctrl+S"), QStringLiteral("حفظ الفاتورة")},
               {QStringLiteral("Esc"), QStringLiteral("مسح خانة البحث")},
               {QStringLiteral("0-9"),
                QStringLiteral("قارئ الباركود: الصنف الممسوح يُضاف إلى الفاتورة من أي مكان في الصفحة")}});
}

// Returning true swallows the key before the widget sees it. FocusOut is only observed and still
// passes on: a quantity left without Enter is dropped, so digits typed later cannot join it.
bool CalculatePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _searchField && event->type() == QEvent::KeyPress && _onFieldKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == _table) {
        if (event->type() == QEvent::KeyPress && _onLineKey(*static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusOut)
            _endTyping();
    }
    return QWidget::eventFilter(watched, event);
}

bool CalculatePage::_onFieldKey(const QKeyEvent& key)
{
    // Keypad keys carry KeypadModifier. Without masking it, the keypad's Enter would match neither
    // the Ctrl branch nor the check for no modifier.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier) {
        // The field would take Ctrl+Delete for itself (delete the next word): the line goes instead.
        if (key.key() == Qt::Key_Delete)
            _removeSelectedLine();
        else if (key.key() == Qt::Key_B)
            _addPackToSelected();
        else if (key.key() == Qt::Key_Up)
            _changeSelectedQuantity(+1);
        else if (key.key() == Qt::Key_Down)
            _changeSelectedQuantity(-1);
        else
            return false;
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    if (isEnter(key)) {
        _submitSearch();
        return true;
    }
    if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) {
        _moveResultSelection(key.key() == Qt::Key_Down ? +1 : -1);
        return true;
    }
    return false;
}

// Without a selection, Up and Down both choose row 0. Otherwise the row is held inside the list
// without wrapping: with 5 rows, Down on row 4 gives qBound(0, 5, 4) = 4, and Up on row 0 stays at
// 0.
void CalculatePage::_moveResultSelection(int step)
{
    const int rows = _resultsModel->rowCount();
    if (rows == 0)
        return;
    const QModelIndexList selected = _resultsView->selectionModel()->selectedIndexes();
    const int row = selected.isEmpty() ? 0 : qBound(0, selected.first().row() + step, rows - 1);
    const QModelIndex index = _resultsModel->index(row, 0);
    _resultsView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    _resultsView->scrollTo(index);
}

// Enter and a scan both end here, and blank text is ignored. While a search is pending nothing is
// added, because the list does not yet answer the text in the field; the ticket is noted in
// _submitOn instead, and in _scanOn as well for a scan, so that it stays known which search was
// submitted and how.
void CalculatePage::_submitSearch(bool scanned)
{
    const QString text = _searchField->text();
    if (text.trimmed().isEmpty())
        return;
    if (_searchPending) {
        _submitOn.insert(_searchTicket);
        if (scanned)
            _scanOn.insert(_searchTicket);
        return;
    }
    _addChosenResult(scanned);
}

bool CalculatePage::_scanAddsPack() const { return appsettings::scanAdds() == appsettings::ScanAdds::Pack; }

// Takes the selected result, or the first one when none is selected. A whole pack is added only if
// the submit came from a scan and the setting asks for packs; a plain Enter never adds one from
// here.
void CalculatePage::_addChosenResult(bool scanned)
{
    if (_resultsModel->rowCount() == 0) {
        _notFound(_searchField->text());
        return;
    }
    const QModelIndexList selected = _resultsView->selectionModel()->selectedIndexes();
    // A copy: adding empties the results, which would pull the record from under a reference.
    const MedicineModel medicine = _resultsModel->record(selected.isEmpty() ? 0 : selected.first().row());
    _addItemToReceipt(medicine, scanned && _scanAddsPack());
}

// Does nothing while a save is running. A medicine already on the invoice is merged into its line
// by add(), so the row to select is looked up by key afterwards and need not be the last one.
void CalculatePage::_addLine(const MedicineModel& medicine, bool wholePack)
{
    if (_saving)
        return;
    const receipts::InvoiceItem item = wholePack ? receipts::packFor(medicine) : receipts::itemFor(medicine);
    _endTyping();
    // The first line added after a save starts afresh: the saved total and the paid amount go
    // together, so neither is carried over to the new lines.
    if (_savedTotal) {
        _savedTotal.reset();
        _paidField->clear();
    }
    _lines->add(item);
    _linesChanged();
    _selectLine(_lines->rowOf(item.key));
}

void CalculatePage::_notFound(const QString& text)
{
    NotificationBar::Options options;
    options.centred = true;
    options.durationMs = 3000;
    NotificationBar::show(this, kNotFound + text.trimmed(), options);
}

void CalculatePage::_onScanned(const QString& code)
{
    // Digits that went to a selected line were the scanner's: the line's quantity stays.
    _endTyping();
    _searchField->setFocus(Qt::OtherFocusReason);
    // The field may hold earlier text with the scanner's digits after it: the scan replaces it all.
    if (_searchField->text() != code)
        _searchField->setText(code);
    // This must come after setText(), since _submitSearch() reads the field and checks whether its
    // search is still pending.
    _submitSearch(true);
}

// Gives -1 when no line is selected; callers test for it before they index items().
int CalculatePage::_selectedLine() const
{
    const QModelIndexList rows = _table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A row outside the table is ignored, so callers may pass the -1 of a failed lookup or of an
// emptied invoice.
void CalculatePage::_selectLine(int row)
{
    if (row < 0 || row >= _lines->rowCount())
        return;
    _table->selectRow(row);
    _table->scrollTo(_lines->index(row, InvoiceLinesModel::NameColumn));
}

void CalculatePage::_changeSelectedQuantity(int step)
{
    const int row = _selectedLine();
    if (row < 0)
        return;
    const QString key = _lines->items().at(row).key;
    if (step > 0)
        _increaseQuantity(key);
    else
        _decreaseQuantity(key);
}

void CalculatePage::_removeSelectedLine()
{
    const int row = _selectedLine();
    if (row < 0 || _saving)
        return;
    _removeItem(_lines->items().at(row).key);
    // The line that took its place (or the new last one) is selected, so Ctrl+Delete goes on.
    _selectLine(qMin(row, _lines->rowCount() - 1));
}

} // namespace vantel

namespace vantel {

// Half-typed digits are dropped, not applied: the pack is added to the quantity the line had
// before the typing.
void CalculatePage::_addPackToSelected()
{
    const int row = _selectedLine();
    if (row < 0 || _saving)
        return;
    _endTyping();
    _lines->addPack(_lines->items().at(row).key);
    _linesChanged();
}

// Returns true when the digit was used up as part of a quantity, and false to leave it to the
// search field. It counts as a quantity only if it was typed in the table with a line selected and
// no save running.
bool CalculatePage::_takeDigit(QWidget* receiver, const QString& digit)
{
    if (receiver != _table && !_table->isAncestorOf(receiver))
        return false; // typed on a result or a button: the search field takes it
    const int row = _selectedLine();
    if (row < 0 || _saving)
        return false;
    const QString key = _lines->items().at(row).key;
    // The digits belong to a line's key, not to its row. When another line is selected, its
    // quantity starts from nothing.
    if (_typingKey != key)
        _typed.clear();
    _typingKey = key;
    // Five digits are more than any counter sells in one line.
    if (_typed.size() < 5 && !(_typed.isEmpty() && digit == QLatin1String("0")))
        _typed += digit;
    _lines->setTyping(row, _typed);
    return true;
}

// Acts only while a quantity is being typed; at other times Enter and Backspace keep their usual
// meaning in the table.
bool CalculatePage::_onLineKey(const QKeyEvent& key)
{
    if (_typingKey.isEmpty() || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (isEnter(key)) {
        // The key and the count are copied first because _endTyping() clears both members. Empty
        // digits convert to 0, which fails the test below, so Enter then leaves the quantity as it
        // was.
        const QString line = _typingKey;
        const qint64 count = _typed.toLongLong();
        _endTyping();
        if (count >= 1 && !_saving) {
            _lines->setCount(line, count);
            _linesChanged();
        }
        return true;
    }
    if (key.key() == Qt::Key_Backspace) {
        // Chopping an empty text is harmless. Typing goes on with no digits until Enter, Esc or a
        // loss of focus ends it.
        _typed.chop(1);
        _lines->setTyping(_lines->rowOf(_typingKey), _typed);
        return true;
    }
    return false;
}

// Drops the typed digits without applying them and gives the quantity cell its normal text back.
// It returns at once when nothing is being typed, so callers need not check first.
void CalculatePage::_endTyping()
{
    if (_typingKey.isEmpty())
        return;
    _typingKey.clear();
    _typed.clear();
    _lines->setTyping(-1, {});
}

// Digits count as a quantity only with the focus in the table and a line selected, so both are
// arranged here. Without a selection the last line is taken; an empty invoice leaves the focus
// where it is.
void CalculatePage::_focusLines()
{
    if (_lines->rowCount() == 0)
        return;
    if (_selectedLine() < 0)
        _selectLine(_lines->rowCount() - 1);
    _table->setFocus(Qt::ShortcutFocusReason);
}

} // namespace vantel
