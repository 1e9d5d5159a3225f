#pragma once
// One input of the add and edit forms: its label inside a framed box, the editor under the label,
// and the check's message under the box. Single-line fields use a QLineEdit; multi-line ones a
// QPlainTextEdit of a fixed number of lines. A number field (a price, a count) keeps its text as
// typed and answers the number in it as the program stores it. Enter moves on to the next input,
// as Tab does; Shift+Enter starts a new line in a multi-line field.
#include "ui/theme/theme.h"

#include <QFrame>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantel {

class MedicineFormField : public QWidget
{
    Q_OBJECT
public:
    // Decimal: an amount (numtext::typedDecimal); Count: a whole number from 1 up (typedWholeNumber).
    enum class Kind { Text, Decimal, Count, MultiLine };

    // The slim vertical scroll bar of the catalogue pages' white cards, for a widget that still
    // carries a style sheet of its own; others set the `slimScrollBars` property.
    static constexpr const char* slimScrollBarStyle = theme::slimScrollBarRules;

    // `name` gives the objectNames: "<name>Input" for the editor, "<name>Error" for the message.
    MedicineFormField(const QString& name, const QString& label, Kind kind, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    // A number field's number as stored ("12.5" for "١٢٫٥", "20" for "٢٠"), empty when its text is
    // blank; nothing when the text is no such number, and for the other kinds.
    std::optional<QString> numberText() const;

    // An empty message hides it.
    void setError(const QString& message);
    QString error() const;

    QLineEdit* lineEdit() const { return _line; }        // nullptr for a multi-line field
    QPlainTextEdit* plainEdit() const { return _plain; } // nullptr for a single-line field
    QWidget* editor() const;

    // A form's checked inputs, each with the messages shown under it: `whenEmpty` while it is
    // empty (none: it may stay empty), `whenNotNumber` while a number field holds no number. A
    // text field is checked as typed (blanks alone count as filled); a number field is empty when
    // blank. Every message shows at once; answers whether all inputs passed.
    struct Check
    {
        MedicineFormField* field;
        QString whenEmpty;
        QString whenNotNumber = QString();
    };
    static bool checkAll(std::initializer_list<Check> fields);

    // The messages of the forms' number fields.
    static QString notAPriceText();
    static QString notAnOldPriceText();
    static QString notAUnitCountText();

    // The keys of a form page: Ctrl+S runs `save` wherever the focus is on `form`, and Enter on
    // the focused save button presses it (Enter in a field moves on to the next one).
    static void setUpFormKeys(QWidget* form, QPushButton* saveButton, std::function<void()> save);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Kind _kind;
    QFrame* _box = nullptr;
    QLabel* _label = nullptr;
    QLineEdit* _line = nullptr;
    QPlainTextEdit* _plain = nullptr;
    QLabel* _error = nullptr;
};

} // namespace vantel
