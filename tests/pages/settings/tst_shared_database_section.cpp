// The settings' shared-database section against the real test server: the connection test,
// moving the desktop data to the server and switching, a server that holds data (merge asked
// first), and the way back to the desktop file. The password never reaches the preferences.
#include "app/login/shared_store_banner.h"
#include "app/main_dashboard.h"
#include "data/database_helper.h"
#include "data/shared/pg/pg_connection.h"
#include "data/shared/shared_database.h"
#include "kit/core/await.h"
#include "kit/core/test_profile.h"
#include "kit/core/test_server.h"
#include "kit/fake_service/fake_http_server.h"
#include "kit/gui/app_window.h"
#include "kit/gui/confirm_answer.h"
#include "pages/settings/shared_database_section.h"
#include "ui/dialogs/confirm_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QtTest>

using namespace vantel;

using shareddb::PgConnection;
using shareddb::ServerSettings;

namespace {

QVariantMap invoice(double cost)
{
    return {
        {"items", "[]"}, {"cost", cost}, {"customer", "زبون"}, {"user", "مستعرض عام"}, {"date", "2026-12-15 10:00 AM"}};
}

} // namespace

class TestSharedDatabaseSection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VANTEL_TEST_SERVER_ADMIN(_admin);
        // As the program names itself, so the preferences are written where it keeps them.
        QCoreApplication::setOrganizationName(QStringLiteral("Vantel"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantel Desktop"));
        // The dashboard asks the price service for its message: a closed port on this machine
        // answers at once, where the built-in host would go to the resolver and out to the network.
        const quint16 port = closedLocalPort();
        QVERIFY(port != 0);
        qputenv("VANTEL_PRICE_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
    }

    void init()
    {
        _profile.emplace();
        _database.emplace(_admin, QStringLiteral("vantel_section_%1").arg(++_databases));
        QVERIFY2(_database->isValid(), qPrintable(_database->error()));
        _server = _database->settings();
        _section = std::make_unique<SharedDatabaseSection>();
        _section->show();
    }

    void cleanup()
    {
        _section.reset();
        _profile.reset();
        _database.reset();
    }

    void testsTheConnection_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right") << ""
                               << ""
                               << "✅ تم الاتصال بالخادم (PostgreSQL ";
        QTest::newRow("wrong password") << ""
                                        << "wrong"
                                        << "❌ " + shareddb::passwordRefusedSentence();
        QTest::newRow("no host") << "-"
                                 << ""
                                 << "❌ اكتب اسم الخادم واسم قاعدة البيانات أولاً.";
    }

    void testsTheConnection()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        ServerSettings server = _server;
        if (!host.isEmpty())
            server.host = QString();
        if (!password.isEmpty())
            server.password = password;
        fill(server);
        QTest::mouseClick(_section->testButton(), Qt::LeftButton);
        QTRY_VERIFY2(result().startsWith(expected), qPrintable(result()));
    }

    // The desktop file's data goes to the empty server, the counter switches, and the address is
    // kept without its password.
    void movesTheDesktopDataAndSwitches()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        QVERIFY(await(db.importCsvData()).value.startsWith(QStringLiteral("تم استيراد")));
        QVERIFY(await(db.insertReceipt(invoice(10))).ok());
        QVERIFY(await(db.insertReceipt(invoice(20))).ok());
        const qint64 medicines = await(db.getTotalMedicinesCount()).value;
        const QList<MedicineModel> before = await(db.searchMedicines(QStringLiteral("amox"))).value;

        fill(_server);
        QTest::mouseClick(_section->moveButton(), Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(result().startsWith(QStringLiteral("✅ نُقلت البيانات")), qPrintable(result()), 30000);
        QVERIFY(db.usesSharedDatabase());
        QCOMPARE(serverCount("druglist"), medicines);
        QCOMPARE(serverCount("receipts"), qint64(2));
        QCOMPARE(await(db.getTotalMedicinesCount()).value, medicines);
        QCOMPARE(await(db.searchMedicines(QStringLiteral("amox"))).value.size(), before.size());
        // The server numbers the next invoice after the ones moved.
        QCOMPARE(await(db.insertReceipt(invoice(30))).value, qint64(3));

        verifyPreferencesKeepNoPassword(_server);
        if (QTest::currentTestFailed())
            return;

        // And back to the desktop file, which still holds what it held.
        QTest::mouseClick(_section->useFileButton(), Qt::LeftButton);
        QVERIFY(!db.usesSharedDatabase());
        QCOMPARE(await(db.getAllReceipts()).value.size(), 2);
    }

    // A server that holds data: nothing is sent until the merge of invoices is confirmed; then
    // they are added with new numbers, the old one kept.
    void asksBeforeMergingIntoAServerWithData()
    {
        DatabaseHelper& db = DatabaseHelper::instance();
        db.useSharedDatabase(_server);
        QVERIFY(await(db.importCsvData()).value.startsWith(QStringLiteral("تم استيراد")));
        QVERIFY(await(db.insertReceipt(invoice(1))).ok());
        db.close();
        _profile.reset();
        _profile.emplace();
        QVERIFY(await(db.insertReceipt(invoice(5))).ok());
        QVERIFY(await(db.insertReceipt(invoice(6))).ok());

        fill(_server);
        QTest::mouseClick(_section->moveButton(), Qt::LeftButton);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::No, 30000));
        QTRY_COMPARE(result(), QStringLiteral("لم يُنقل شيء."));
        QCOMPARE(serverCount("receipts"), qint64(1));
        QVERIFY(!db.usesSharedDatabase());

        QTest::mouseClick(_section->moveButton(), Qt::LeftButton);
        QVERIFY(answerConfirmDialog(ConfirmDialog::Answer::Yes, 30000));
        QTRY_VERIFY2_WITH_TIMEOUT(result().startsWith(QStringLiteral("✅ نُقلت البيانات")), qPrintable(result()), 30000);
        QCOMPARE(serverCount("receipts"), qint64(3));
        PgConnection check(_server);
        const shareddb::PgResult merged = check.exec(
            QStringLiteral("SELECT id, former_number FROM receipts WHERE former_number IS NOT NULL ORDER BY id"));
        QVERIFY(merged.ok());
        QCOMPARE(merged.rows(), 2);
        QCOMPARE(merged.integer(0, 0), qint64(2));
        QCOMPARE(merged.integer(0, 1), qint64(1));
        QCOMPARE(merged.integer(1, 1), qint64(2));
    }

    // The window on a server that is away: the banner says so and nothing is read from a file;
    // once the server answers, "إعادة المحاولة" hides it and the count is read from the server.
    void theWindowSaysWhenTheServerIsAway()
    {
        _section.reset();
        DatabaseHelper& db = DatabaseHelper::instance();
        ServerSettings away = _server;
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        away.port = probe.serverPort();
        probe.close();
        db.useSharedDatabase(away);
        AppWindow app;
        QVERIFY(app.show());
        auto* banner = app.dashboard()->findChild<SharedStoreBanner*>();
        QVERIFY(banner);
        QTRY_VERIFY(banner->isVisible());
        const QString problem = banner->findChild<QLabel*>(QStringLiteral("sharedStoreProblem"))->text();
        QVERIFY2(problem.contains(shareddb::unreachableSentence()), qPrintable(problem));
        QVERIFY(!QFileInfo::exists(_profile->databasePath()));

        db.useSharedDatabase(_server);
        QTest::mouseClick(banner->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!banner->isVisible());
        // The empty server was filled by the window's first-start import once it answered.
        QTRY_VERIFY_WITH_TIMEOUT(serverCount("druglist") > 1000, 30000);
    }

private:
    void fill(const ServerSettings& server)
    {
        _section->findChild<QLineEdit*>(QStringLiteral("serverHostField"))->setText(server.host);
        _section->findChild<QSpinBox*>(QStringLiteral("serverPortField"))->setValue(server.port);
        _section->findChild<QLineEdit*>(QStringLiteral("serverDatabaseField"))->setText(server.database);
        _section->findChild<QLineEdit*>(QStringLiteral("serverUserField"))->setText(server.user);
        _section->findChild<QLineEdit*>(QStringLiteral("serverPasswordField"))->setText(server.password);
        auto* ssl = _section->findChild<QComboBox*>(QStringLiteral("serverSslBox"));
        ssl->setCurrentIndex(ssl->findData(server.sslMode));
    }

    QString result() const { return _section->findChild<QLabel*>(QStringLiteral("sharedDatabaseResult"))->text(); }

    qint64 serverCount(const char* table) const { return serverRowCount(_server, table); }

    ServerSettings _admin;
    ServerSettings _server;
    std::optional<TestServerDatabase> _database;
    int _databases = 0;
    std::optional<TestProfile> _profile;
    std::unique_ptr<SharedDatabaseSection> _section;
};

QTEST_MAIN(TestSharedDatabaseSection)
#include "tst_shared_database_section.moc"
