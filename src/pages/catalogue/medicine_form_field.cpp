/*
 * Each field wraps one editor, a QLineEdit or a QPlainTextEdit, so exactly one of _line and _plain
 * is set, and text(), setText() and editor() choose by testing _line. Typed text is never
 * rewritten: numberText() parses it on demand, and checkAll() turns the result into messages
 * through setError(). The constructor installs the field as event filter on its editor, which is
 * how Enter can move the focus. setUpFormKeys() concerns a whole form rather than one field, and
 * may be called again for the same form.
 */
#include "pages/catalogue/medicine_form_field.h"

#include "ui/input/shortcut_help.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/theme.h"
#include "util/text/number_text.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace vantel {

namespace {

constexpr int kMultiLineRows = 2;

} // namespace

MedicineFormField::MedicineFormField(const QString& name, const QString& label, Kind kind, QWidget* parent)
    : QWidget(parent)
    , _kind(kind)
{
    setObjectName(name + QStringLiteral("Field"));

    _box = new QFrame(this);
    _box->setObjectName(QStringLiteral("fieldBox"));

    _label = new QLabel(label, _box);
    _label->setObjectName(name + QStringLiteral("Label"));
    _label->setFont(theme::font(9));

    QWidget* editor = nullptr;
    if (kind == Kind::MultiLine) {
        _plain = new QPlainTextEdit(_box);
        _plain->setTabChangesFocus(true);
        _plain->setFrameShape(QFrame::NoFrame);
        _plain->setFont(theme::font(11));
        _plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const QFontMetrics fm(_plain->font());
        // Two text lines, the document's margin above and below, and 4 pixels to spare: a line
        // spacing of 18 and a margin of 4 give 36 + 8 + 4 = 48. The metrics come from the editor's
        // font, so that font has to be set first.
        _plain->setFixedHeight(fm.lineSpacing() * kMultiLineRows + 2 * int(_plain->document()->documentMargin()) + 4);
        editor = _plain;
    } else {
        _line = new QLineEdit(_box);
        _line->setFrame(false);
        _line->setFont(theme::font(11));
        // Only a hint to the input method: what the field holds is checked on saving.
        if (kind == Kind::Decimal)
            _line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        else if (kind == Kind::Count)
            _line->setInputMethodHints(Qt::ImhDigitsOnly);
        editor = _line;
    }
    editor->setObjectName(name + QStringLiteral("Input"));
    // The filter sees each key before the editor does, so Enter can be taken before it becomes a
    // new line.
    editor->installEventFilter(this);
    editor->setAccessibleName(label);
    _label->setBuddy(editor);

    auto* boxColumn = new QVBoxLayout(_box);
    boxColumn->setContentsMargins(12, 6, 12, 6);
    boxColumn->setSpacing(2);
    boxColumn->addWidget(_label);
    boxColumn->addWidget(editor);

    _error = new QLabel(this);
    _error->setObjectName(name + QStringLiteral("Error"));
    _error->setFont(theme::font(9));
    // A field half the form wide still shows its whole sentence.
    _error->setWordWrap(true);
    ui::setTone(_error, "error");
    _error->setContentsMargins(12, 0, 12, 0);
    _error->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_box);
    column->addWidget(_error);
}

QString MedicineFormField::text() const { return _line ? _line->text() : _plain->toPlainText(); }

void MedicineFormField::setText(const QString& text)
{
    if (_line)
        _line->setText(text);
    else
        _plain->setPlainText(text);
}

void MedicineFormField::setError(const QString& message)
{
    // The message, its visibility and the box's "failed" property change together, so an empty
    // message undoes all three.
    _error->setText(message);
    _error->setVisible(!message.isEmpty());
    theme::setStyleProperty(_box, "failed", !message.isEmpty());
}

// isHidden() rather than !isVisible(): a message set while the form itself is not yet shown still
// counts.
QString MedicineFormField::error() const { return _error->isHidden() ? QString() : _error->text(); }

QWidget* MedicineFormField::editor() const
{
    return _line ? static_cast<QWidget*>(_line) : static_cast<QWidget*>(_plain);
}

// Three outcomes to keep apart: nothing for unreadable text, an empty string for a blank field,
// otherwise the number.
std::optional<QString> MedicineFormField::numberText() const
{
    const QString typed = text();
    // Text and multi-line fields answer nothing too, so a caller must look at the kind before
    // taking that as a bad number.
    if (_kind != Kind::Decimal && _kind != Kind::Count)
        return std::nullopt;
    if (typed.trimmed().isEmpty())
        return QString();
    if (_kind == Kind::Decimal)
        return numtext::typedDecimal(typed);
    // The parser may accept 0, but a count starts at 1, so 0 is refused here while 20 comes back
    // as "20".
    const std::optional<qint64> count = numtext::typedWholeNumber(typed);
    if (!count || *count < 1)
        return std::nullopt;
    return QString::number(*count);
}

bool MedicineFormField::checkAll(std::initializer_list<Check> fields)
{
    bool ok = true;
    for (const Check& each : fields) {
        const std::optional<QString> number = each.field->numberText();
        const bool isNumberField = each.field->_kind == Kind::Decimal || each.field->_kind == Kind::Count;
        // For a number field, nothing means unreadable, not empty. Three spaces therefore count as
        // empty in a price field but as filled in a text field.
        const bool empty = isNumberField ? number && number->isEmpty() : each.field->text().isEmpty();
        QString message;
        if (empty)
            message = each.whenEmpty;
        else if (isNumberField && !number)
            message = each.whenNotNumber;
        // Called for passing fields as well, which clears the message a previous check left there.
        each.field->setError(message);
        // One failure keeps the answer false, yet the loop runs on so that the remaining fields
        // get their messages.
        ok = message.isEmpty() && ok;
    }
    return ok;
}

QString MedicineFormField::notAPriceText() { return QStringLiteral("اكتب السعر بالأرقام فقط، مثل 12.5 أو ١٢٫٥"); }

QString MedicineFormField::notAnOldPriceText() { return QStringLiteral("السعر القديم بالأرقام فقط، أو اتركه فارغاً"); }

QString MedicineFormField::notAUnitCountText() { return QStringLiteral("عدد الوحدات رقم صحيح من 1 فأكثر، مثل 20"); }

bool MedicineFormField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != editor() || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    // Enter on the number pad carries KeypadModifier; without removing it, that key would count as
    // modified and not move on.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ShiftModifier && _plain) {
        _plain->insertPlainText(QStringLiteral("\n"));
        return true;
    }
    // Ctrl+Enter and the like, and Shift+Enter in a single-line field, go on to the editor
    // unchanged.
    if (modifiers != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    // Returning true after the move keeps the key from the editor, which in a multi-line field
    // would otherwise break the line.
    focusNextChild();
    return true;
}

void MedicineFormField::setUpFormKeys(QWidget* form, QPushButton* saveButton, std::function<void()> save)
{
    // A form built again (a reload) replaces its key: two would make Ctrl+S ambiguous and dead.
    delete form->findChild<QShortcut*>(QStringLiteral("saveShortcut"), Qt::FindDirectChildrenOnly);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), form);
    shortcut->setObjectName(QStringLiteral("saveShortcut"));
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, form, std::move(save));
    // Enter presses a focused QPushButton only when it is auto-default, which outside a QDialog is
    // off unless set.
    saveButton->setAutoDefault(true);
    saveButton->setToolTip(shortcuthelp::withKeys(saveButton->text(), QStringLiteral("Ctrl+S")));
    shortcuthelp::setPageShortcuts(
        form, {{QStringLiteral("Ctrl+S"), QStringLiteral("حفظ")},
               {QStringLiteral("Enter"), QStringLiteral("الانتقال إلى الخانة التالية (وعلى زر الحفظ: حفظ)")},
               {QStringLiteral("Shift+Enter"), QStringLiteral("سطر جديد في خانة الملاحظات")},
               {QStringLiteral("Tab"), QStringLiteral("الانتقال إلى الخانة التالية")}});
}

} // namespace vantel
