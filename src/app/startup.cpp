#include "app/startup.h"

#include "app/login/server_login.h"
#include "app/main_dashboard.h"
#include "app/vantel_app.h"
#include "data/database_helper.h"
#include "data/shared/server_settings.h"
#include "services/app_settings.h"
#include "services/auth_storage.h"
#include "services/custom_ga4.h"
#include "services/server_keyring.h"
#include "ui/input/wheel_guard.h"
#include "ui/theme/theme.h"
#include "util/debug_log.h"
#include "util/text/date_text.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

namespace vantel {

namespace startup {

namespace {

constexpr int kDailyBackupDelayMs = 3000;

// Qt's Arabic catalogue minus the network module: its error texts only reach the debug log,
// whose lines stay in English.
class ControlsTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        if (context && isNetworkContext(QLatin1String(context)))
            return {};
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }

private:
    static bool isNetworkContext(QLatin1String context)
    {
        static const QLatin1String prefixes[] = {
            QLatin1String("QAbstractSocket"),
            QLatin1String("QDnsLookup"),
            QLatin1String("QDtls"),
            QLatin1String("QHostInfo"),
            QLatin1String("QHttp"),
            QLatin1String("QLocalS"),
            QLatin1String("QNativeSocket"),
            QLatin1String("QNetwork"),
            QLatin1String("QOcsp"),
            QLatin1String("QSctp"),
            QLatin1String("QSocks5"),
            QLatin1String("QSsl"),
            QLatin1String("QTcp"),
            QLatin1String("QUdp"),
        };
        for (const QLatin1String& prefix : prefixes)
            if (context.startsWith(prefix))
                return true;
        return false;
    }
};

// Qt's own Arabic texts for its built-in controls (standard buttons, dialogs, context menus).
void installQtTranslations(QApplication& app)
{
    static QPointer<QTranslator> installed;
    if (installed)
        return;
    auto* translator = new ControlsTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        debuglog::write(QStringLiteral("Qt's Arabic translations were not found in ") + folder);
        delete translator;
        return;
    }
    app.installTranslator(translator);
    installed = translator;
}

// The mark drawn in assets/icons, at each size the build rendered it to.
QIcon applicationIcon()
{
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString& name : folder.entryList(QDir::Files))
        icon.addFile(folder.filePath(name));
    return icon;
}

} // namespace

QStringList loadFonts(const QString& folder)
{
    const QDir dir(folder);
    QStringList families;
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        if (id < 0)
            debuglog::write(QStringLiteral("The font could not be loaded: ") + dir.filePath(name));
        else
            families += QFontDatabase::applicationFontFamilies(id);
    }
    return families;
}

void configureApplication(QApplication& app)
{
    // The preferences store is found by these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Vantel"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantel Desktop"));
    QCoreApplication::setApplicationVersion(appsettings::appVersion());
    // The desktop matches the window with its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTEL_APP_ID));
    QApplication::setWindowIcon(applicationIcon());

    installQtTranslations(app);
    // The Windows program folder carries the icon font and Arabic fonts; loaded before the theme
    // picks its fonts. A system-wide Linux install has no such folder.
    static bool fontsLoaded = false;
    if (!fontsLoaded) {
        loadFonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
        fontsLoaded = true;
    }
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates));
    // Right to left whatever the system language is.
    app.setLayoutDirection(Qt::RightToLeft);
    theme::apply(app);
    if (!app.findChild<ui::WheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        app.installEventFilter(new ui::WheelGuard(&app));
}

void startUp()
{
    chooseDatabase();
    AuthStorage::instance().init();
    analytics().sendEvent(QStringLiteral("app_launch"), {{QStringLiteral("platform"), QStringLiteral("Windows")},
                                                         {QStringLiteral("time"), datetext::launchTimeNow()}});
}

ServerLogin* chooseDatabase(std::shared_ptr<ServerKeyring> keyring)
{
    // A second start-up in one process (the tests) replaces the first one's question.
    delete ServerLogin::current();
    const QString url = appsettings::sharedDatabaseUrl();
    if (url.isEmpty())
        return nullptr;
    QString error;
    std::optional<shareddb::ServerSettings> server = shareddb::fromUrl(url, &error);
    if (!server) {
        // Never the desktop file instead of the server the pharmacy chose: an address that is
        // no address makes every operation say so.
        debuglog::write(QStringLiteral("shared database address refused: ") + error);
        server = shareddb::ServerSettings{};
    }
    if (!server->password.isEmpty() || !server->complete()) {
        DatabaseHelper::instance().useSharedDatabase(server);
        return nullptr;
    }
    // The password from the keyring or asked at the counter; the first opening waits for it.
    auto* login = new ServerLogin(*server, keyring ? std::move(keyring) : ServerKeyring::system(), qApp);
    DatabaseHelper::instance().useSharedDatabase(server, login->password());
    login->start();
    return login;
}

int runApplication(int argc, char** argv, const WindowShown& onShown)
{
    debuglog::install();
    QApplication app(argc, argv);
    configureApplication(app);
    // The application's state for this run: what AuthStorage::instance() answers while it lives.
    AuthStorage state;
    startUp();

    VantelApp window([] { return new MainDashboard; });
    window.show();
    // The day's first copy of the database, once the first screen and its reads are served.
    QTimer::singleShot(kDailyBackupDelayMs, &window, [] { DatabaseHelper::instance().makeDailyBackupIfDue(); });
    if (onShown)
        onShown(window);
    return app.exec();
}

} // namespace startup

} // namespace vantel
