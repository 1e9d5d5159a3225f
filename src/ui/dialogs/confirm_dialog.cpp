/*
 * Asks a yes/no question in a window-modal dialog and hands the answer to a callback. Each button
 * stores its answer in _answer and then closes the dialog; one handler on finished reads what was
 * stored, so all ways of closing meet in a single call. The dialog deletes itself once closed, and
 * a self-clearing pointer lets current() find it while it is showing.
 */
#include "ui/dialogs/confirm_dialog.h"

#include "ui/parts/page_parts.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantel {

namespace {
QPointer<ConfirmDialog> g_current;
} // namespace

ConfirmDialog::ConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& confirmText)
    : QDialog(parent)
    , _text(text)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setModal(true);
    // Has to follow setModal(true), which by itself blocks the whole application; this narrows the
    // block to the parent's window.
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(420);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("confirmTitle"));
    heading->setFont(theme::font(13, true));
    heading->setWordWrap(true);

    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("confirmText"));
    body->setWordWrap(true);
    body->setFont(theme::font(11));

    _cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise. With it off on both, Enter
    // pressed elsewhere in the dialog picks neither answer.
    _cancel->setAutoDefault(false);
    _cancel->setFlat(true);

    _confirm = new QPushButton(confirmText, this);
    _confirm->setObjectName(QStringLiteral("confirmButton"));
    _confirm->setAutoDefault(false);
    ui::setButtonLook(_confirm, "danger");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    column->addWidget(heading);
    column->addWidget(body);
    column->addLayout(buttons);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        // Stored before reject(), because closing emits finished at once and its handler reads
        // _answer.
        _answer = Answer::No;
        reject();
    });
    connect(_confirm, &QPushButton::clicked, this, [this] {
        _answer = Answer::Yes;
        accept();
    });
}

ConfirmDialog* ConfirmDialog::ask(QWidget* parent, const QString& title, const QString& text,
                                  const QString& confirmText, std::function<void(Answer)> done)
{
    auto* dialog = new ConfirmDialog(parent, title, text, confirmText);
    // The pointer returned below is therefore good only until the dialog closes; a caller that
    // keeps it longer needs a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Buttons answer yes/no; Esc or the window's close button finish with no answer.
    connect(dialog, &QDialog::finished, dialog,
            [dialog, done = std::move(done)](int) { done(dialog->_answer.value_or(Answer::None)); });
    g_current = dialog;
    dialog->open();
    return dialog;
}

// Deletion after closing is deferred, so the visibility test hides a dialog that is answered but
// not yet destroyed.
ConfirmDialog* ConfirmDialog::current() { return g_current && g_current->isVisible() ? g_current.data() : nullptr; }

QString ConfirmDialog::text() const { return _text; }

} // namespace vantel
