/*
 * Builds the modal question for the shared database's password and shows how each try went. The
 * connect button and Return in the field share one submit step, which stops an empty field and
 * otherwise emits the text with the remember choice. The receiver locks the form while the server
 * is asked, then closes the dialog or calls refuse, which unlocks it for another try. One message
 * label, hidden until first needed, carries the sentences of this exchange.
 */
#include "app/login/server_password_dialog.h"

#include "ui/parts/page_parts.h"
#include "ui/theme/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantel {

ServerPasswordDialog::ServerPasswordDialog(const shareddb::ServerSettings& server, bool offerRemember, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serverPasswordDialog"));
    const QString title = QStringLiteral("كلمة مرور قاعدة البيانات المشتركة");
    setWindowTitle(title);
    setModal(true);
    // Comes after setModal, which alone would block the whole application: now only the parent
    // window and those above it wait.
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(460);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("serverPasswordTitle"));
    heading->setFont(theme::font(13, true));
    heading->setWordWrap(true);

    // Names and addresses are Latin text; the marks keep them whole inside the Arabic sentence.
    const auto latin = [](const QString& text) { return QChar(0x2066) + text + QChar(0x2069); };
    // The three-argument arg fills all markers in one pass, so a %3 inside a user name is not
    // replaced by the database. Host db.local with port 5432 shows as db.local:5432, and an empty
    // user as a dash.
    auto* body = new QLabel(
        QStringLiteral("يطلب الخادم كلمة مرور المستخدم %1 على الخادم %2 (قاعدة البيانات %3). اكتبها للاتصال.")
            .arg(latin(server.user.isEmpty() ? QStringLiteral("-") : server.user),
                 latin(QStringLiteral("%1:%2").arg(server.host).arg(server.port)), latin(server.database)),
        this);
    body->setObjectName(QStringLiteral("serverPasswordText"));
    body->setWordWrap(true);
    body->setFont(theme::font(11));

    _password = new QLineEdit(this);
    _password->setObjectName(QStringLiteral("serverPasswordPromptField"));
    _password->setAccessibleName(QStringLiteral("كلمة المرور"));
    _password->setEchoMode(QLineEdit::Password);
    _password->setLayoutDirection(Qt::LeftToRight);
    ui::setFramed(_password);

    _remember = new QCheckBox(QStringLiteral("تذكر كلمة المرور"), this);
    _remember->setObjectName(QStringLiteral("rememberServerPasswordBox"));
    _remember->setToolTip(QStringLiteral("تُحفظ في خزنة كلمات المرور في النظام، لا في ملف الإعدادات."));
    // Hidden rather than left out, so _remember is never null for _submit and setChecking.
    _remember->setVisible(offerRemember);

    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("serverPasswordMessage"));
    _message->setWordWrap(true);
    _message->hide();

    _cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps the default role
    // on the connect button when the focus is here.
    _cancel->setAutoDefault(false);
    _cancel->setFlat(true);

    _connect = new QPushButton(QStringLiteral("اتصال"), this);
    _connect->setObjectName(QStringLiteral("connectButton"));
    _connect->setDefault(true);
    ui::setButtonLook(_connect, "action", "green");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_connect);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(heading);
    column->addWidget(body);
    column->addWidget(_password);
    column->addWidget(_remember);
    column->addWidget(_message);
    column->addLayout(buttons);

    connect(_connect, &QPushButton::clicked, this, &ServerPasswordDialog::_submit);
    connect(_password, &QLineEdit::returnPressed, this, &ServerPasswordDialog::_submit);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    _password->setFocus();
}

void ServerPasswordDialog::_submit()
{
    // Drops a submit while a check runs. Return in the field can arrive both through returnPressed
    // and through the default button.
    if (!_connect->isEnabled())
        return;
    if (_password->text().isEmpty()) {
        _say(QStringLiteral("اكتب كلمة المرور أولاً."), "error");
        return;
    }
    // A hidden box counts as unticked, so nothing is remembered where it was not offered.
    emit submitted(_password->text(), _remember->isVisible() && _remember->isChecked());
}

void ServerPasswordDialog::setChecking(bool checking)
{
    // Cancel stays enabled, so a slow server can still be given up on.
    _connect->setEnabled(!checking);
    _password->setEnabled(!checking);
    _remember->setEnabled(!checking);
    if (checking)
        _say(QStringLiteral("جارٍ الاتصال بالخادم..."), "muted");
}

void ServerPasswordDialog::refuse(const QString& sentence)
{
    // Comes first, because a disabled field cannot take the focus given below.
    setChecking(false);
    _password->clear();
    _password->setFocus();
    _say(QStringLiteral("❌ ") + sentence, "error");
}

void ServerPasswordDialog::_say(const QString& text, const char* tone)
{
    _message->setText(text);
    ui::setTone(_message, tone);
    // Read before show(), so only a message that newly appears resizes the dialog. isHidden()
    // looks at the label alone; isVisible() would depend on the dialog too.
    const bool appears = _message->isHidden();
    _message->show();
    // Taller by the sentence, so the wrapped lines above keep their room.
    if (appears)
        adjustSize();
}

QString ServerPasswordDialog::message() const { return _message->isHidden() ? QString() : _message->text(); }

} // namespace vantel
