/*
 * Checks what start-up leaves behind: the application's identity and icon, the Arabic locale and
 * layout, the root window and its size, the loaded state with the launch event, and the fonts
 * beside the program. main sets an English environment before the QApplication exists;
 * initTestCase then points analytics at a local collector and configures the application once.
 * init gives each test, and each data row, its own profile and AuthStorage. The collector serves
 * the whole run, so its requests are counted from a starting value and not from zero.
 */
#include "app/startup.h"
#include "app/vantel_app.h"
#include "kit/core/test_profile.h"
#include "kit/fake_service/fake_http_server.h"
#include "services/app_settings.h"
#include "services/auth_storage.h"
#include "services/custom_ga4.h"
#include "services/price_service.h"
#include "ui/parts/page_stack.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vantel;

namespace {
// A button's text may hold an "&" before its mnemonic letter, so it is dropped before comparing.
// The text is taken by value because remove changes it in place.
QString withoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void applicationIdentity();
    void windowIconAtEveryRenderedSize_data();
    void windowIconAtEveryRenderedSize();
    void arabicLocaleAndRightToLeftOnANonArabicSystem();
    void standardButtonsSpeakArabic();
    void networkErrorsStayEnglish();
    void rootWindow();
    void rootPageFromFactory();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void startUpLoadsStateThenReportsLaunchWithoutWaiting();
    void fontsBesideTheProgram_data();
    void fontsBesideTheProgram();

private:
    std::optional<AuthStorage> _auth; // a fresh application state for each test
    std::optional<TestProfile> _profile;
    std::unique_ptr<FakeHttpServer> _collector;
};

void TestStartup::initTestCase()
{
    // Analytics goes to a local collector instead of the real service.
    _collector = std::make_unique<FakeHttpServer>();
    // start returns the port it listens on, with 0 for failure. It has to run before the options
    // below, which take their endpoint from baseUrl.
    QVERIFY(_collector->start() != 0);
    _collector->setAnswer(u"/mp/collect"_qs, {204, {}, {}});
    analytics().setOptions(
        {.endpoint = _collector->baseUrl(), .measurementId = u"G-TEST000000"_qs, .apiSecret = u"testsecret"_qs});

    startup::configureApplication(*qApp);
}

void TestStartup::init()
{
    // The profile comes first, so that the AuthStorage is made while the test's own profile is in
    // place.
    _profile.emplace();
    QVERIFY(_profile->isValid());
    _auth.emplace();
}

void TestStartup::cleanup()
{
    // The reverse of init: the AuthStorage goes while the profile it was made under still exists.
    _auth.reset();
    _profile.reset();
}

void TestStartup::applicationIdentity()
{
    // A QSettings made without arguments finds its place by these two names, so changing either
    // would lose sight of preferences saved before.
    QCOMPARE(QCoreApplication::organizationName(), u"Vantel"_qs);
    QCOMPARE(QCoreApplication::applicationName(), u"Vantel Desktop"_qs);
    QCOMPARE(QCoreApplication::applicationVersion(), appsettings::appVersion());
    QVERIFY(!appsettings::appVersion().isEmpty());
}

void TestStartup::windowIconAtEveryRenderedSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {48, 64, 128, 256})
        QTest::addRow("%dpx", size) << size;
}

void TestStartup::windowIconAtEveryRenderedSize()
{
    QFETCH(int, size);
    // The menu entry and the installed icons carry the same name.
    QCOMPARE(QGuiApplication::desktopFileName(), u"app.vantel.Vantel"_qs);

    VantelApp window;
    const QIcon icon = window.windowIcon();
    // The icon must offer this exact size; a picture merely scaled from another one would not be
    // listed here.
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage picture = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(picture.size(), QSize(size, size));
    // The green tile with the white cross in its middle, on a transparent ground.
    QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
    // The sample points scale with the picture: at 64 pixels the white is read at (32, 16), on the
    // middle column above the centre, and the green at (8, 32), near the left edge.
    QCOMPARE(picture.pixelColor(size / 2, size / 4), QColor(Qt::white));
    const QColor tile = picture.pixelColor(size / 8, size / 2);
    // Ranges instead of one exact colour: green above 128, red below 32 and blue below 128.
    QVERIFY2(tile.green() > 0x80 && tile.red() < 0x20 && tile.blue() < 0x80, qPrintable(tile.name()));
}

void TestStartup::arabicLocaleAndRightToLeftOnANonArabicSystem()
{
    // main() below starts the process with an English system locale.
    QCOMPARE(QLocale::system().language(), QLocale::English);

    // QLocale() is the application's default locale and separate from QLocale::system(), which the
    // check above has just shown to be English. Both can hold at once only because the default was
    // set explicitly.
    QCOMPARE(QLocale().name(), u"ar_AE"_qs);
    QCOMPARE(QLocale().language(), QLocale::Arabic);
    QCOMPARE(QLocale().territory(), QLocale::UnitedArabEmirates);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);

    VantelApp window;
    QVERIFY(window.isRightToLeft());
    QVERIFY(window.pageStack()->isRightToLeft());
    // The direction is checked down to the page inside the stack, since a widget with a direction
    // of its own would not follow its window.
    QVERIFY(window.pageStack()->topPage()->isRightToLeft());
}

void TestStartup::standardButtonsSpeakArabic()
{
    // Qt's own Arabic texts for its built-in controls, as shipped in qtbase_ar.qm.
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    QCOMPARE(withoutMnemonic(box.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("ألغِ"));
    QCOMPARE(withoutMnemonic(box.button(QDialogButtonBox::Yes)->text()), QStringLiteral("نعم"));
    QCOMPARE(withoutMnemonic(box.button(QDialogButtonBox::No)->text()), QStringLiteral("لا"));
    // Configuring again does not stack a second translator.
    startup::configureApplication(*qApp);
    // The box was built before the second call, so this also shows that configuring again leaves
    // existing controls in Arabic.
    QCOMPARE(withoutMnemonic(box.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("ألغِ"));
}

void TestStartup::networkErrorsStayEnglish()
{
    // They only reach the debug log, which is written in English.
    const quint16 port = closedLocalPort();
    QVERIFY(port != 0);
    // Nothing listens on this port, so the request fails at once on this machine. The variable is
    // removed again after the answer, so that later tests do not inherit the dead address.
    qputenv("VANTEL_PRICE_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
    QObject context;
    std::optional<ServiceAnswer> answer;
    priceservice::getMessage(&context, [&](const ServiceAnswer& a) { answer = a; });
    // The answer comes through the event loop, which this macro keeps running; the empty optional
    // means that none has arrived yet.
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
    qunsetenv("VANTEL_PRICE_SERVICE_URL");
    QCOMPARE(answer->error, u"Connection refused"_qs);
}

void TestStartup::rootWindow()
{
    VantelApp window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), u"Vantel Desktop"_qs);
    QCOMPARE(window.centralWidget(), window.pageStack());
    // The root page does not count as pushed, so the depth is 0 although a page is showing.
    QCOMPARE(window.pageStack()->depth(), 0);
    // Until the dashboard exists a placeholder is the root page.
    QVERIFY(qobject_cast<QLabel*>(window.pageStack()->topPage()));
    QVERIFY(window.pageStack()->topPage()->isVisible());
}

void TestStartup::rootPageFromFactory()
{
    QPointer<QWidget> root;
    // The factory is called inside the constructor: root is already set when the next statement
    // checks it. The window must use the very widget returned, and PageStack::of must find the
    // stack from it.
    VantelApp window([&] {
        root = new QWidget;
        root->setObjectName(u"dashboard"_qs);
        return root.data();
    });
    QVERIFY(root);
    QCOMPARE(window.pageStack()->topPage(), root.data());
    QCOMPARE(PageStack::of(root), window.pageStack());
}

void TestStartup::windowFitsTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");

    // The expected sizes fit one rule: 1280x720, cut to the available area less 20 in width and 40
    // in height. Here the width 1366 - 20 = 1346 leaves 1280 alone, while the height becomes 728 -
    // 40 = 688.
    QTest::newRow("1366x768 with taskbar") << QSize(1366, 728) << QSize(1280, 688) << QSize(1024, 640);
    QTest::newRow("1920x1080 with taskbar") << QSize(1920, 1040) << QSize(1280, 720) << QSize(1024, 640);
    QTest::newRow("1280x800") << QSize(1280, 760) << QSize(1260, 720) << QSize(1024, 640);
    // 1024x600 leaves 1004x560, which is below the usual minimum of 1024x640, so the minimum
    // shrinks with it; otherwise the window could not be made to fit.
    QTest::newRow("smaller than the minimum") << QSize(1024, 600) << QSize(1004, 560) << QSize(1004, 560);
}

void TestStartup::windowFitsTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    QCOMPARE(VantelApp::initialSize(available), size);
    QCOMPARE(VantelApp::minimumSizeFor(available), minimum);
}

void TestStartup::startUpLoadsStateThenReportsLaunchWithoutWaiting()
{
    // Written before startUp runs, as a value left by an earlier session, so that loading it can
    // be seen.
    QSettings().setValue(u"last_update_date"_qs, u"2024-06-10 02:05 PM"_qs);
    int notified = 0;
    AuthStorage::instance().addListener([&] { ++notified; });
    QSignalSpy sent(&analytics(), &CustomGA4::finished);
    // Earlier tests may have left requests in the shared collector, so only the difference counts.
    const qsizetype before = _collector->requests().size();

    startup::startUp();
    // The state is there as soon as start-up returns; the launch event is still on its way.
    QCOMPARE(AuthStorage::instance().lastUpdateDate(), u"2024-06-10 02:05 PM"_qs);
    QCOMPARE(notified, 1);
    // No event loop has run since startUp, so the reply cannot have been handled yet; sent.wait
    // below runs one for up to ten seconds.
    QCOMPARE(sent.count(), 0);

    QVERIFY(sent.wait(10000));
    QCOMPARE(_collector->requests().size(), before + 1);
    const QString body = QString::fromUtf8(_collector->requests().last().body);
    // Anchored at both ends, so an added, missing or reordered field fails the test. The time may
    // have three or six decimals.
    static const QRegularExpression form(
        uR"(^\{"client_id":"ctlggpr_bmmmimk_bgzo_smfymd_or_261","events":\[\{"name":"app_launch","params":)"
        uR"(\{"platform":"Windows","time":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?"\}\}\]\}$)"_qs);
    QVERIFY2(form.match(body).hasMatch(), qPrintable(body));
}

// The Windows program folder carries its fonts in fonts/ beside vantel.exe: what is a font there is
// loaded, whatever else is there is left alone.
void TestStartup::fontsBesideTheProgram_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("realFont");
    QTest::addColumn<QStringList>("families");

    const QStringList arabic{QStringLiteral("Noto Sans Arabic")};
    // The first two rows copy the same real font, so the family name has to come from the file's
    // content and not from its name.
    QTest::newRow("TrueType") << QStringLiteral("NotoSansArabic-Regular.ttf") << true << arabic;
    QTest::newRow("OpenType name") << QStringLiteral("arabic.otf") << true << arabic;
    // This row and the next separate the two conditions: a font's file name with other content,
    // and a real font under another extension. Neither may load. An empty file name in the last
    // row means that the folder is not even created.
    QTest::newRow("not a font") << QStringLiteral("broken.ttf") << false << QStringList();
    QTest::newRow("another kind of file") << QStringLiteral("arabic.txt") << true << QStringList();
    QTest::newRow("no folder") << QString() << false << QStringList();
}

void TestStartup::fontsBesideTheProgram()
{
    QFETCH(QString, fileName);
    QFETCH(bool, realFont);
    QFETCH(QStringList, families);

    const QString font = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
    // Only rows that copy the font depend on the installed package; the others run without it, and
    // the skip ends just the current row.
    if (realFont && !QFile::exists(font))
        QSKIP("Noto Sans Arabic (fonts-noto-core) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("fonts"));
    if (!fileName.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        const QString target = QDir(folder).filePath(fileName);
        if (realFont) {
            QVERIFY(QFile::copy(font, target));
        } else {
            // The file object ends with this block, which closes it and writes its bytes out
            // before loadFonts reads the folder.
            QFile junk(target);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a font");
        }
    }
    QCOMPARE(startup::loadFonts(folder), families);
}

// A main of its own instead of QTEST_MAIN, because the locale variables must be set before
// QApplication is constructed. The test object is created after the application and so destroyed
// before it, which lets the collector close while the application still exists.
int main(int argc, char** argv)
{
    // A system whose own language is not Arabic: the window must still be right to left.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US");
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
