// The shared database's password asked at start against the real test server (it has a password):
// an address without one and nothing in the keyring opens the question over the window; a wrong
// password is asked again with the reason, the right one opens the server and the catalogue comes
// from it; "إلغاء" leaves the refusal in the banner and no desktop file. A password kept in the
// keyring, or a server that is away, asks nothing. The password shows in no log line and not in
// the preferences.
#include "app/login/server_login.h"
#include "app/login/server_password_dialog.h"
#include "app/login/shared_store_banner.h"
#include "app/main_dashboard.h"
#include "app/startup.h"
#include "data/database_helper.h"
#include "data/shared/pg/pg_connection.h"
#include "data/shared/shared_database.h"
#include "kit/core/test_profile.h"
#include "kit/core/test_server.h"
#include "kit/fake_service/fake_http_server.h"
#include "kit/gui/app_window.h"
#include "services/app_settings.h"
#include "services/server_keyring.h"
#include "util/debug_log.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using namespace vantel;

using serverpassword::Lookup;
using shareddb::PgConnection;
using shareddb::ServerSettings;

Q_DECLARE_METATYPE(serverpassword::Lookup)

namespace {

// A keyring that answers as told: none at all, empty, or holding one password; it keeps what it
// is given unless there is none.
class FakeKeyring : public ServerKeyring
{
public:
    explicit FakeKeyring(Lookup kind, QString password = {})
        : kind(kind)
        , password(std::move(password))
    {
    }
    void read(const QString& key, QObject* context, std::function<void(const QString&, Lookup)> done) override
    {
        readKeys << key;
        QTimer::singleShot(
            0, context, [this, done = std::move(done)] { done(kind == Lookup::Found ? password : QString(), kind); });
    }
    void save(const QString& key, const QString& given, QObject* context, std::function<void(bool)> done) override
    {
        if (kind != Lookup::NoKeyring)
            saved.insert(key, given);
        QTimer::singleShot(0, context, [this, done = std::move(done)] { done(kind != Lookup::NoKeyring); });
    }

    Lookup kind;
    QString password;
    QStringList readKeys;
    QMap<QString, QString> saved;
};

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestServerPasswordPrompt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VANTEL_TEST_SERVER_ADMIN(_admin);
        QCoreApplication::setOrganizationName(QStringLiteral("Vantel"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantel Desktop"));
        // Only what the counter is given: not this machine's ~/.pgpass or a password in the
        // environment, which libpq would use by itself.
        qunsetenv("VANTEL_DATABASE_URL");
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", QByteArrayLiteral("/nonexistent/pgpass"));
        // The window asks the price service for its message: a closed port on this machine
        // answers at once, where the built-in host name would go to the resolver and, still in
        // flight at exit, leave the resolver's buffer to the leak checker.
        const quint16 port = closedLocalPort();
        QVERIFY(port != 0);
        qputenv("VANTEL_PRICE_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
    }

    void init()
    {
        _profile.emplace();
        QVERIFY(_profile->isValid());
        _database.emplace(_admin, QStringLiteral("vantel_prompt_%1").arg(++_databases));
        QVERIFY2(_database->isValid(), qPrintable(_database->error()));
        _server = _database->settings();
        QVERIFY(!_server.password.isEmpty());
        debuglog::startCapture();
    }

    void cleanup()
    {
        delete _login.data();
        _app.reset();
        DatabaseHelper::instance().useSharedDatabase(std::nullopt);
        _profile.reset();
        _database.reset();
        debuglog::take();
    }

    void asksUntilTheServerTakesThePassword_data()
    {
        QTest::addColumn<Lookup>("keyring");
        QTest::addColumn<bool>("remember");
        QTest::newRow("no keyring") << Lookup::NoKeyring << false;
        QTest::newRow("nothing kept, remembered") << Lookup::NoEntry << true;
        QTest::newRow("nothing kept, not remembered") << Lookup::NoEntry << false;
    }

    void asksUntilTheServerTakesThePassword()
    {
        QFETCH(Lookup, keyring);
        QFETCH(bool, remember);
        auto fake = std::make_shared<FakeKeyring>(keyring);
        ServerPasswordDialog* dialog = start(_server, fake);
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), _app->window());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        const QString text = dialog->findChild<QLabel*>(QStringLiteral("serverPasswordText"))->text();
        QVERIFY2(text.contains(_server.user) && text.contains(_server.host) && text.contains(_server.database),
                 qPrintable(text));
        QCOMPARE(dialog->passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(QApplication::focusWidget(), dialog->passwordField());
        // A screen reader names the field and knows not to read it out.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dialog->passwordField());
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("كلمة المرور"));
        QVERIFY(field->state().passwordEdit);
        QCOMPARE(dialog->rememberBox()->isVisible(), keyring != Lookup::NoKeyring);
        // The catalogue reads wait for the connection meanwhile; the window does not.
        const QFuture<DbResult<qint64>> count = DatabaseHelper::instance().getTotalMedicinesCount();
        QVERIFY(!count.isFinished());

        submit(dialog, QStringLiteral("not-the-password"));
        QTRY_VERIFY2(dialog->message().contains(ServerLogin::refusedSentence()), qPrintable(dialog->message()));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->passwordField()->text().isEmpty());
        QVERIFY(dialog->connectButton()->isEnabled());
        QVERIFY(!count.isFinished());

        if (remember)
            dialog->rememberBox()->setChecked(true);
        submit(dialog, _server.password);
        QTRY_COMPARE(_login->state(), ServerLogin::State::Done);
        QTRY_VERIFY(!_login->dialog());
        // The first start on the empty server fills its catalogue; the window reads it there.
        QTRY_VERIFY_WITH_TIMEOUT(serverCount("druglist") > 1000, 30000);
        QCOMPARE(DatabaseHelper::instance().getTotalMedicinesCount().result().value, serverCount("druglist"));
        QVERIFY(!banner()->isVisible());
        QVERIFY(!QFileInfo::exists(_profile->databasePath()));
        if (remember)
            QCOMPARE(fake->saved.values(), QStringList{_server.password});
        else
            QVERIFY(fake->saved.isEmpty());
        verifyPasswordNowhere();
    }

    // "إلغاء" leaves the server refusing, with no file instead; the banner's retry asks again.
    void cancelLeavesTheRefusalInTheBanner()
    {
        ServerPasswordDialog* dialog = start(_server, std::make_shared<FakeKeyring>(Lookup::NoKeyring));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(_login->state(), ServerLogin::State::Done);
        QTRY_VERIFY(banner()->isVisible());
        const QString problem = banner()->findChild<QLabel*>(QStringLiteral("sharedStoreProblem"))->text();
        QVERIFY2(problem.contains(shareddb::passwordRefusedSentence()), qPrintable(problem));
        QVERIFY(banner()->retryButton()->isVisible());
        QVERIFY(DatabaseHelper::instance().usesSharedDatabase());
        // The reads say why they have nothing, and of a kind the banner's button asks again for.
        const DbResult<qint64> refused = DatabaseHelper::instance().getTotalMedicinesCount().result();
        QCOMPARE(refused.sentence(), shareddb::passwordRefusedSentence());
        QCOMPARE(refused.failure.kind, DbFailureKind::PasswordRefused);
        QVERIFY(!QFileInfo::exists(_profile->databasePath()));

        QTest::mouseClick(banner()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(_login->dialog() && _login->dialog()->isVisible());
        submit(_login->dialog(), _server.password);
        QTRY_VERIFY(!banner()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(serverCount("druglist") > 1000, 30000);
        QCOMPARE(DatabaseHelper::instance().getTotalMedicinesCount().result().value, serverCount("druglist"));
        QVERIFY(!QFileInfo::exists(_profile->databasePath()));
        verifyPasswordNowhere();
    }

    // A kept password the server no longer takes: used at start without a question, refused in
    // the banner; the retry asks, offers to remember, and keeps the new one.
    void aStaleKeptPasswordIsAskedOnRetry()
    {
        auto fake = std::make_shared<FakeKeyring>(Lookup::Found, QStringLiteral("the-old-password"));
        saveAddress(_server);
        _login = startup::chooseDatabase(fake);
        QVERIFY(_login);
        _app.emplace();
        QVERIFY(_app->show());
        QTRY_VERIFY(banner()->isVisible());
        QVERIFY(!_login->dialog());
        const QString problem = banner()->findChild<QLabel*>(QStringLiteral("sharedStoreProblem"))->text();
        QVERIFY2(problem.contains(shareddb::passwordRefusedSentence()), qPrintable(problem));

        QTest::mouseClick(banner()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(_login->dialog() && _login->dialog()->isVisible());
        QVERIFY(_login->dialog()->rememberBox()->isVisible());
        _login->dialog()->rememberBox()->setChecked(true);
        submit(_login->dialog(), _server.password);
        QTRY_VERIFY(!banner()->isVisible());
        QTRY_COMPARE(fake->saved.values(), QStringList{_server.password});
        QTRY_VERIFY_WITH_TIMEOUT(serverCount("druglist") > 1000, 30000);
        verifyPasswordNowhere();
    }

    // Nothing to ask: the keyring keeps the password, or the server is not there to want one.
    void asksNothing_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("away");
        QTest::newRow("kept in the keyring") << true << false;
        QTest::newRow("server away") << false << true;
    }

    void asksNothing()
    {
        QFETCH(bool, kept);
        QFETCH(bool, away);
        ServerSettings server = _server;
        if (away)
            server.port = closedPort();
        auto fake = std::make_shared<FakeKeyring>(kept ? Lookup::Found : Lookup::NoEntry, kept ? _server.password : "");
        saveAddress(server);
        _login = startup::chooseDatabase(fake);
        QVERIFY(_login);
        QSignalSpy states(_login.data(), &ServerLogin::stateChanged);
        _app.emplace();
        QVERIFY(_app->show());
        QTRY_COMPARE(_login->state(), ServerLogin::State::Done);
        QCOMPARE(fake->readKeys,
                 QStringList{serverpassword::keyFor(server.user, server.host, server.port, server.database)});
        for (const QList<QVariant>& state : states)
            QVERIFY(state.at(0).value<ServerLogin::State>() != ServerLogin::State::Asking);
        if (away) {
            QTRY_VERIFY(banner()->isVisible());
            const QString problem = banner()->findChild<QLabel*>(QStringLiteral("sharedStoreProblem"))->text();
            QVERIFY2(problem.contains(shareddb::unreachableSentence()), qPrintable(problem));
            // Its retry asks the server, not for a password it has not asked for.
            QTest::mouseClick(banner()->retryButton(), Qt::LeftButton);
            QVERIFY(!banner()->retryButton()->isEnabled());
            QTRY_VERIFY(banner()->retryButton()->isEnabled());
            QVERIFY(!_login->dialog());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(serverCount("druglist") > 1000, 30000);
            QVERIFY(!banner()->isVisible());
        }
        QVERIFY(!QFileInfo::exists(_profile->databasePath()));
        verifyPasswordNowhere();
    }

private:
    void saveAddress(const ServerSettings& server)
    {
        QVERIFY(appsettings::saveSharedDatabaseUrl(server.urlWithoutPassword()));
    }

    // The address in the preferences, the start-up as the program runs it, the window shown; the
    // question once it is open.
    ServerPasswordDialog* start(const ServerSettings& server, std::shared_ptr<FakeKeyring> keyring)
    {
        saveAddress(server);
        _login = startup::chooseDatabase(std::move(keyring));
        if (!_login)
            return nullptr;
        _app.emplace();
        if (!_app->show())
            return nullptr;
        if (!QTest::qWaitFor([this] { return _login->dialog() && _login->dialog()->isVisible(); }))
            return nullptr;
        return _login->dialog();
    }

    static void submit(ServerPasswordDialog* dialog, const QString& password)
    {
        dialog->passwordField()->setText(password);
        QTest::mouseClick(dialog->connectButton(), Qt::LeftButton);
    }

    SharedStoreBanner* banner() const { return _app->dashboard()->findChild<SharedStoreBanner*>(); }

    void verifyPasswordNowhere()
    {
        const QString logged = debuglog::take().join(QLatin1Char('\n'));
        QVERIFY(!logged.contains(_server.password));
        verifyPreferencesKeepNoPassword(_server);
        if (QTest::currentTestFailed())
            return;
    }

    qint64 serverCount(const char* table) const { return serverRowCount(_server, table); }

    ServerSettings _admin;
    ServerSettings _server;
    std::optional<TestServerDatabase> _database;
    int _databases = 0;
    std::optional<TestProfile> _profile;
    QPointer<ServerLogin> _login;
    std::optional<AppWindow> _app;
};

QTEST_MAIN(TestServerPasswordPrompt)
#include "tst_server_password_prompt.moc"
