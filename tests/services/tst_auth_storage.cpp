/*
 * Checks how AuthStorage keeps the last update date: in memory, in QSettings under
 * last_update_date, and announced to listeners. Every test starts with a fresh TestProfile and a
 * fresh AuthStorage; calling the storage's init() loads the stored text, and building a second
 * object stands for a restart of the program. Two tests put a folder in place of the preferences
 * file to make reading or writing fail, then look at the captured debug log. The last test covers
 * which object AuthStorage::instance() returns while several are alive.
 */
#include "kit/core/test_profile.h"
#include "services/auth_storage.h"
#include "util/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <memory>
#include <optional>

using namespace vantel;

namespace {
// The text reported until a date has been loaded or saved. The tests compare it literally, so it
// has to change together with the default in AuthStorage.
const QString noUpdateYet = QStringLiteral("لم يتم التحديث بعد");
const QString generalBrowser = QStringLiteral("مستعرض عام");

// Puts a folder where the preferences file belongs, so the store can neither be read nor written.
// Windows keeps the preferences in the registry: there is no file to break.
bool settingsInAFile() { return !QSettings().fileName().startsWith(QLatin1Char('\\')); }

void breakSettingsFile()
{
    const QString file = QSettings().fileName();
    // The file has to go first, because mkpath cannot create a folder where a file of that name
    // exists.
    QFile::remove(file);
    // A failing QVERIFY marks the test as failed but returns only from this helper, so the calling
    // test runs on.
    QVERIFY(QDir().mkpath(file));
}
} // namespace

class TestAuthStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultsBeforeAndAfterInit();
    void initNotifiesOnce();
    void savedDateSurvivesRestart_data();
    void savedDateSurvivesRestart();
    void listenersRunInRegistrationOrder();
    void removedListenerIsNotCalled();
    void listenerMayRemoveListenersWhileNotified();
    void failedWriteKeepsTextAndDoesNotNotify();
    void unreadableStoreStartsWithDefaults();
    void theNewestLivingStateIsTheOneRead();

private:
    // Valid only while _storage holds an object, that is from init() to cleanup(), and no longer
    // once a test has reset it.
    AuthStorage& storage() { return *_storage; }
    std::optional<TestProfile> _profile;
    // Optional so that a test can replace the object: emplace destroys the old one and builds a
    // new one with nothing loaded, while the profile and its preferences stay.
    std::optional<AuthStorage> _storage;
};

void TestAuthStorage::initTestCase()
{
    // The preferences store is found by these names, as in the application.
    QCoreApplication::setOrganizationName(u"Vantel"_qs);
    QCoreApplication::setApplicationName(u"Vantel Desktop"_qs);
}

void TestAuthStorage::init()
{
    // The profile comes first, so the storage is built and used with the test's own preferences.
    _profile.emplace();
    QVERIFY(_profile->isValid());
    _storage.emplace();
    debuglog::startCapture();
}

void TestAuthStorage::cleanup()
{
    // Reverse order of init(): the storage goes while its profile still exists.
    _storage.reset();
    _profile.reset();
}

// The getters must already give usable values before init(), and loading an empty store must not
// change them.
void TestAuthStorage::defaultsBeforeAndAfterInit()
{
    QCOMPARE(storage().lastUpdateDate(), noUpdateYet);
    QCOMPARE(storage().currentUserName(), generalBrowser);
    QCOMPARE(storage().displayName(), std::nullopt);
    QCOMPARE(storage().accountNumber(), qint64(0));

    storage().init();
    QCOMPARE(storage().lastUpdateDate(), noUpdateYet);
    QCOMPARE(storage().currentUserName(), generalBrowser);
    QCOMPARE(storage().displayName(), std::nullopt);
    QCOMPARE(storage().accountNumber(), qint64(0));
    // A first run writes nothing: a missing key is not an error.
    QVERIFY(!QSettings().contains(u"last_update_date"_qs));
    QCOMPARE(debuglog::take(), QStringList());
}

void TestAuthStorage::initNotifiesOnce()
{
    QStringList seen;
    // The listener reads the date inside the call, so this also checks that the value is in place
    // before listeners are told. They are told once even though nothing was stored.
    storage().addListener([&] { seen << storage().lastUpdateDate(); });
    storage().init();
    QCOMPARE(seen, QStringList{noUpdateYet});
}

void TestAuthStorage::savedDateSurvivesRestart_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("update stamp") << "2024-06-10 02:05 PM";
    QTest::newRow("Arabic text kept as is") << QStringLiteral("تحديث ١٠ يونيو");
    QTest::newRow("blanks kept") << "  2024-06-10 09:30 AM ";
    // These characters have a meaning in ini files as separators, comments, quotes, escapes or
    // section marks, so unescaped text would come back changed or cut.
    QTest::newRow("characters special to ini files") << "a=b; c#d \"q\" \\ [x]";
    QTest::newRow("empty text") << "";
}

void TestAuthStorage::savedDateSurvivesRestart()
{
    QFETCH(QString, text);
    // Loading comes before the listener is added; otherwise the notification from init() would be
    // counted with that of the save.
    storage().init();
    int notified = 0;
    storage().addListener([&] { ++notified; });

    QVERIFY(storage().saveLastUpdateDate(text));
    QCOMPARE(storage().lastUpdateDate(), text);
    QCOMPARE(notified, 1);
    // Read through a separate QSettings object, which shows that the text reached the store and
    // not just the memory of AuthStorage.
    QCOMPARE(QSettings().value(u"last_update_date"_qs).toString(), text);

    // A new run: the in-memory state is gone and is read again from the store.
    _storage.emplace();
    QCOMPARE(storage().lastUpdateDate(), noUpdateYet);
    storage().init();
    QCOMPARE(storage().lastUpdateDate(), text);
}

void TestAuthStorage::listenersRunInRegistrationOrder()
{
    QList<int> calls;
    // The id is captured by value, as each listener needs its own number after the loop has moved
    // on.
    for (int id = 1; id <= 3; ++id)
        storage().addListener([&calls, id] { calls << id; });

    storage().init();
    QCOMPARE(calls, (QList<int>{1, 2, 3}));
    QVERIFY(storage().saveLastUpdateDate(u"2024-06-10 02:05 PM"_qs));
    QCOMPARE(calls, (QList<int>{1, 2, 3, 1, 2, 3}));
}

void TestAuthStorage::removedListenerIsNotCalled()
{
    QList<int> calls;
    storage().addListener([&] { calls << 1; });
    // The number returned by addListener is the only way to name a listener later; taking out the
    // middle one shows that its neighbours keep their order.
    const int second = storage().addListener([&] { calls << 2; });
    storage().addListener([&] { calls << 3; });
    storage().removeListener(second);
    storage().removeListener(9999); // unknown handles are ignored

    storage().init();
    QCOMPARE(calls, (QList<int>{1, 3}));
}

void TestAuthStorage::listenerMayRemoveListenersWhileNotified()
{
    QList<int> calls;
    // Both handles are captured by reference because they get their values only after the lambda
    // is written. They must be set before init() calls the first listener.
    int first = 0;
    int third = 0;
    first = storage().addListener([&] {
        calls << 1;
        storage().removeListener(first); // itself
        // This line still uses the lambda's captures after the lambda has been removed, so
        // AuthStorage must keep a callback alive until it returns.
        storage().removeListener(third); // one not yet called
    });
    storage().addListener([&] { calls << 2; });
    third = storage().addListener([&] { calls << 3; });

    storage().init();
    QCOMPARE(calls, (QList<int>{1, 2}));
    QVERIFY(storage().saveLastUpdateDate(u"x"_qs));
    // The first round gives 1 and 2, the second only 2: both removals last beyond the round in
    // which they were made.
    QCOMPARE(calls, (QList<int>{1, 2, 2}));
}

void TestAuthStorage::failedWriteKeepsTextAndDoesNotNotify()
{
    if (!settingsInAFile())
        QSKIP("the preferences are not kept in a file on this platform");
    storage().init();
    int notified = 0;
    storage().addListener([&] { ++notified; });
    // Broken only after init(), so the load succeeds and the one log line expected below can come
    // only from the write.
    breakSettingsFile();

    QVERIFY(!storage().saveLastUpdateDate(u"2024-06-10 02:05 PM"_qs));
    QCOMPARE(notified, 0);
    // The run goes on with the new text even though it could not be kept.
    QCOMPARE(storage().lastUpdateDate(), u"2024-06-10 02:05 PM"_qs);
    const QStringList lines = debuglog::take();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"Preferences could not be written"_qs), qPrintable(lines.first()));
}

void TestAuthStorage::unreadableStoreStartsWithDefaults()
{
    if (!settingsInAFile())
        QSKIP("the preferences are not kept in a file on this platform");
    {
        // The inner block ends the life of this QSettings, which writes its pending value out,
        // before the file is replaced by a folder.
        QSettings settings;
        settings.setValue(u"last_update_date"_qs, u"2024-01-01 10:00 AM"_qs);
    }
    breakSettingsFile();
    int notified = 0;
    storage().addListener([&] { ++notified; });

    storage().init();
    QCOMPARE(storage().lastUpdateDate(), noUpdateYet);
    QCOMPARE(storage().currentUserName(), generalBrowser);
    // Listeners are told even when reading fails, so whoever waits for the end of loading is not
    // left waiting.
    QCOMPARE(notified, 1);
    const QStringList lines = debuglog::take();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"Preferences could not be read"_qs), qPrintable(lines.first()));
}

// instance() follows the newest object still alive. The steps destroy objects out of order to show
// that losing an older one changes nothing, while losing the newest hands the role back to the one
// before it.
void TestAuthStorage::theNewestLivingStateIsTheOneRead()
{
    QCOMPARE(&AuthStorage::instance(), &storage());
    QVERIFY(storage().saveLastUpdateDate(u"first"_qs));
    {
        AuthStorage second;
        QCOMPARE(&AuthStorage::instance(), &second);
        QCOMPARE(AuthStorage::instance().lastUpdateDate(), noUpdateYet); // nothing loaded yet
        // Held by a pointer so that it can be destroyed in the middle of the block, before the
        // object built earlier.
        auto third = std::make_unique<AuthStorage>();
        QCOMPARE(&AuthStorage::instance(), third.get());
        // One made earlier going first leaves the newest in place.
        _storage.reset();
        QCOMPARE(&AuthStorage::instance(), third.get());
        third.reset();
        QCOMPARE(&AuthStorage::instance(), &second);
    }
    // None of its own left: the program's, which still has to be loaded.
    QCOMPARE(AuthStorage::instance().lastUpdateDate(), noUpdateYet);
    AuthStorage::instance().init();
    // The text saved at the start is found again through a different object, since the profile and
    // its store are still in place.
    QCOMPARE(AuthStorage::instance().lastUpdateDate(), u"first"_qs);
}

// Nothing here draws, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestAuthStorage)
#include "tst_auth_storage.moc"
