#pragma once
// Modal yes/no question: cancel button "إلغاء" and a red confirm button. Opened with open(),
// answered through a callback, never through a nested event loop.
#include <QDialog>
#include <functional>
#include <optional>

class QPushButton;

namespace vantel {

class ConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Answer { Yes, No, None }; // None: closed without answering (Esc, window close)

    // Opens the dialog window-modally over `parent` and calls `done` once with the answer.
    static ConfirmDialog* ask(QWidget* parent, const QString& title, const QString& text, const QString& confirmText,
                              std::function<void(Answer)> done);

    // The dialog currently open, or nullptr.
    static ConfirmDialog* current();

    QPushButton* confirmButton() const { return _confirm; } // objectName "confirmButton"
    QPushButton* cancelButton() const { return _cancel; }   // objectName "cancelButton"
    QString text() const;

private:
    ConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& confirmText);
    QPushButton* _confirm = nullptr;
    QPushButton* _cancel = nullptr;
    QString _text;
    std::optional<Answer> _answer;
};

} // namespace vantel
