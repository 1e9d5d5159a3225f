#include "app/login/server_login.h"

#include "app/login/server_password_dialog.h"
#include "data/database_helper.h"
#include "services/server_keyring.h"
#include "util/async.h"
#include "util/debug_log.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace vantel {

namespace {

// A keyring that has not answered by then (a locked one whose unlock prompt nobody sees) counts
// as none: the start goes on.
constexpr int kKeyringWaitMs = 10000;

struct LoginAnswer
{
    shareddb::Login login = shareddb::Login::Failed;
    DbFailure failure;
};

// Its own connection on a worker thread: the database thread is waiting for this very answer.
QFuture<LoginAnswer> tryLoginAside(shareddb::ServerSettings server)
{
    return QtConcurrent::run([server = std::move(server)] {
        LoginAnswer answer;
        answer.login = shareddb::tryLogin(server, &answer.failure);
        return answer;
    });
}

bool wantsPassword(shareddb::Login login)
{
    return login == shareddb::Login::PasswordNeeded || login == shareddb::Login::PasswordRefused;
}

QPointer<ServerLogin>& currentLogin()
{
    static QPointer<ServerLogin> login;
    return login;
}

// The application's window, known by its class's name: the login sits below the window's files.
bool isAppWindow(const QObject* object) { return object && object->inherits("vantel::VantelApp"); }

QWidget* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (isAppWindow(widget) && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

ServerLogin::ServerLogin(shareddb::ServerSettings server, std::shared_ptr<ServerKeyring> keyring, QObject* parent)
    : QObject(parent)
    , _server(std::move(server))
    , _keyring(std::move(keyring))
{
    _server.password.clear();
    _promise.start();
    currentLogin() = this;
}

ServerLogin* ServerLogin::current() { return currentLogin(); }

ServerLogin::~ServerLogin()
{
    if (_dialog) {
        _dialog->disconnect(this);
        delete _dialog.data();
    }
    if (!_promise.future().isFinished())
        _promise.finish();
}

QString ServerLogin::_key() const
{
    return serverpassword::keyFor(_server.user, _server.host, _server.port, _server.database);
}

QString ServerLogin::refusedSentence()
{
    return QStringLiteral("لم يقبل الخادم كلمة المرور هذه. تحقق منها واكتبها مرة أخرى.");
}

ServerPasswordDialog* ServerLogin::dialog() const { return _dialog; }

void ServerLogin::_setState(State state)
{
    _state = state;
    emit stateChanged(state);
}

void ServerLogin::start()
{
    _setState(State::ReadingKeyring);
    _keyring->read(_key(), this, [this](const QString& password, serverpassword::Lookup lookup) {
        _keyringAnswered(password, lookup);
    });
    QTimer::singleShot(kKeyringWaitMs, this, [this] {
        if (_state != State::ReadingKeyring)
            return;
        debuglog::write(QStringLiteral("the keyring did not answer; going on without it"));
        _keyringAnswered(QString(), serverpassword::Lookup::NoKeyring);
    });
}

void ServerLogin::_keyringAnswered(const QString& password, serverpassword::Lookup lookup)
{
    if (_state != State::ReadingKeyring)
        return;
    _keyringExists = lookup != serverpassword::Lookup::NoKeyring;
    // A password kept there is used as it is; if the server refuses it, the banner says so and
    // its retry asks for the new one.
    if (lookup == serverpassword::Lookup::Found && !password.isEmpty()) {
        _finish(password);
        return;
    }
    _askServer();
}

bool ServerLogin::askAgain(std::function<void()> done)
{
    const std::optional<shareddb::ServerSettings> chosen = DatabaseHelper::instance().sharedServer();
    if (_state != State::Done || !chosen || !shownWindow())
        return false;
    // The server chosen now: the settings may have chosen another one since the start.
    _server = *chosen;
    _againDone = std::move(done);
    _openDialog();
    return true;
}

void ServerLogin::_askServer()
{
    _setState(State::AskingServer);
    vantel::onReady(tryLoginAside(_server), this, [this](const LoginAnswer& answer) {
        // Let in without a password (trust, ~/.pgpass) or not reached at all: nothing to ask,
        // the opening goes its own way and the banner tells of a failure.
        if (wantsPassword(answer.login))
            _askWhenShown();
        else
            _finish(QString());
    });
}

void ServerLogin::_askWhenShown()
{
    if (shownWindow()) {
        _openDialog();
        return;
    }
    _setState(State::WaitingToAsk);
    qApp->installEventFilter(this);
}

bool ServerLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && _state == State::WaitingToAsk && isAppWindow(watched)) {
        qApp->removeEventFilter(this);
        // Once the window has finished showing itself.
        QTimer::singleShot(0, this, [this] {
            if (_state == State::WaitingToAsk)
                _askWhenShown();
        });
    }
    return QObject::eventFilter(watched, event);
}

void ServerLogin::_openDialog()
{
    _setState(State::Asking);
    auto* dialog = new ServerPasswordDialog(_server, _keyringExists, shownWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    _dialog = dialog;
    connect(dialog, &ServerPasswordDialog::submitted, this, &ServerLogin::_check);
    connect(dialog, &QDialog::rejected, this, [this] {
        // Nothing instead of the server: the opening goes on without a password and fails,
        // and the banner shows the refusal with its retry.
        if (_state == State::Asking)
            _finish(QString());
    });
    // The window closed with the question open: the database thread must not wait on.
    connect(dialog, &QObject::destroyed, this, [this] {
        if (_state == State::Asking)
            _finish(QString());
    });
    dialog->open();
}

void ServerLogin::_check(const QString& password, bool remember)
{
    if (!_dialog || _state != State::Asking)
        return;
    _dialog->setChecking(true);
    shareddb::ServerSettings server = _server;
    server.password = password;
    vantel::onReady(tryLoginAside(std::move(server)), this, [this, password, remember](const LoginAnswer& answer) {
        if (!_dialog || _state != State::Asking)
            return;
        if (answer.login == shareddb::Login::Granted) {
            if (remember)
                _keyring->save(_key(), password, this, [](bool stored) {
                    if (!stored)
                        debuglog::write(QStringLiteral("the keyring did not keep the shared database's password"));
                });
            ServerPasswordDialog* dialog = _dialog;
            dialog->passwordField()->clear();
            _finish(password);
            dialog->accept();
            return;
        }
        _dialog->refuse(wantsPassword(answer.login) ? refusedSentence() : answer.failure.sentence);
    });
}

void ServerLogin::_finish(QString password)
{
    if (_state == State::Done)
        return;
    if (!_promise.future().isFinished()) {
        if (!password.isEmpty())
            _promise.addResult(password);
        _promise.finish();
    } else if (!password.isEmpty()) {
        // Asked again after the start: the first opening is over, the store takes it anew.
        shareddb::ServerSettings server = _server;
        server.password = password;
        DatabaseHelper::instance().useSharedDatabase(server);
    }
    // This copy at least goes now; the database thread keeps its own for reconnecting.
    password.fill(QChar(0));
    password.clear();
    _setState(State::Done);
    if (std::function<void()> done = std::exchange(_againDone, {}))
        done();
}

} // namespace vantel
