#pragma once
// The shared database's password at start, when the address carries none. The keyring is read
// first; without a password there, the server is asked whether it wants one (libpq may still
// find one in ~/.pgpass); if it does, ServerPasswordDialog opens over the window and every typed
// password is tried before the database thread gets it. A refused one asks again with the reason;
// "إلغاء" leaves the password out, and the server's refusal then shows in the window's banner,
// whose retry asks again (askAgain).
// The database thread's first opening waits on password(): catalogue reads wait with it, the
// window does not. The password stays in memory only: never in the preferences or the log.
#include "data/shared/server_settings.h"
#include "data/shared/shared_store.h"
#include "services/server_password.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <functional>
#include <memory>

class QWidget;

namespace vantel {

class ServerKeyring;
class ServerPasswordDialog;

class ServerLogin : public QObject
{
    Q_OBJECT
public:
    enum class State {
        ReadingKeyring,
        AskingServer, // whether it wants a password at all
        WaitingToAsk, // for the window to show
        Asking,       // the dialog is open
        Done,         // password() has finished
    };

    // `server` without a password.
    ServerLogin(shareddb::ServerSettings server, std::shared_ptr<ServerKeyring> keyring, QObject* parent = nullptr);
    // Finishes password() (without one) if it has not finished, and closes the dialog.
    ~ServerLogin() override;

    // What the database thread's first opening waits for: the password, or finished without one.
    QFuture<QString> password() { return _promise.future(); }
    void start();
    // Once the start is over and the chosen server refuses the password (the question
    // cancelled, a kept password changed on the server): the question again, for the server
    // chosen now; a password that opens it goes to the store. `done` once answered. False, and
    // nothing done, while the start is still busy or no server or window is there.
    bool askAgain(std::function<void()> done);
    State state() const { return _state; }
    // The dialog while it is open.
    ServerPasswordDialog* dialog() const;
    // What the dialog says when the server refuses a typed password.
    static QString refusedSentence();
    // The latest login made at start, while it lives.
    static ServerLogin* current();

signals:
    void stateChanged(ServerLogin::State state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setState(State state);
    void _keyringAnswered(const QString& password, serverpassword::Lookup lookup);
    void _askServer();
    void _askWhenShown();
    void _openDialog();
    void _check(const QString& password, bool remember);
    // Hands the password (none when empty) to the database thread.
    void _finish(QString password);
    QString _key() const;

    shareddb::ServerSettings _server;
    std::shared_ptr<ServerKeyring> _keyring;
    QPromise<QString> _promise;
    State _state = State::ReadingKeyring;
    bool _keyringExists = false;
    std::function<void()> _againDone;
    QPointer<ServerPasswordDialog> _dialog;
};

} // namespace vantel
