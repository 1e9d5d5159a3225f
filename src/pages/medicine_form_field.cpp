/*
 * Builds one labelled form input with an error line under it, on a single-line or a multi-line
 * editor. The kind given at construction decides which editor is created; text, setText and editor
 * then test _line to reach the right one. Object names of the parts derive from one name, for
 * example "price" gives "priceField", "priceLabel", "priceInput" and "priceError".
 */
#include "pages/medicine_form_field.h"

#include "ui/page_parts.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kMultiLineRows = 2;

} // namespace

MedicineFormField::MedicineFormField(const QString& name, const QString& label, Kind kind, QWidget* parent)
    : QWidget(parent)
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
        // Tab moves on to the next field instead of inserting a tab character.
        _plain->setTabChangesFocus(true);
        _plain->setFrameShape(QFrame::NoFrame);
        _plain->setFont(theme::font(11));
        _plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        const QFontMetrics fm(_plain->font());
        // Room for two lines plus the document margin above and below and 4 spare pixels: a line
        // spacing of 20 and a margin of 4 give 40 + 8 + 4 = 52. Longer text scrolls.
        _plain->setFixedHeight(fm.lineSpacing() * kMultiLineRows + 2 * int(_plain->document()->documentMargin()) + 4);
        editor = _plain;
    } else {
        _line = new QLineEdit(_box);
        _line->setFrame(false);
        _line->setFont(theme::font(11));
        // Only a hint to the input method: any text is accepted.
        if (kind == Kind::Numeric)
            _line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        editor = _line;
    }
    editor->setObjectName(name + QStringLiteral("Input"));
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

// An empty message clears the error: the line hides and the box loses its failed look.
void MedicineFormField::setError(const QString& message)
{
    _error->setText(message);
    _error->setVisible(!message.isEmpty());
    theme::setStyleProperty(_box, "failed", !message.isEmpty());
}

// isHidden looks at the label's own flag, so a message set while the whole form is off screen is
// still returned.
QString MedicineFormField::error() const { return _error->isHidden() ? QString() : _error->text(); }

QWidget* MedicineFormField::editor() const
{
    return _line ? static_cast<QWidget*>(_line) : static_cast<QWidget*>(_plain);
}
