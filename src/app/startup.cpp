#include "app/startup.h"

#include "app/vantel_app.h"
#include "services/app_settings.h"
#include "services/auth_storage.h"
#include "services/custom_ga4.h"
#include "ui/theme.h"
#include "util/date_text.h"
#include "util/debug_log.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace startup {

namespace {

// Qt's own Arabic texts for its built-in controls (standard buttons, dialogs, context menus).
void installQtTranslations(QApplication& app)
{
    static QPointer<QTranslator> installed;
    if (installed)
        return;
    auto* translator = new QTranslator(&app);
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

} // namespace

void configureApplication(QApplication& app)
{
    // The preferences store is found by these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Vantel"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantel Desktop"));
    QCoreApplication::setApplicationVersion(appsettings::appVersion());

    installQtTranslations(app);
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates));
    // Right to left whatever the system language is.
    app.setLayoutDirection(Qt::RightToLeft);
    theme::apply(app);
}

void startUp()
{
    AuthStorage::instance().init();
    analytics().sendEvent(QStringLiteral("app_launch"),
                          {{QStringLiteral("platform"), QStringLiteral("Windows")},
                           {QStringLiteral("time"), datetext::launchTimeNow()}});
}

int runApplication(int argc, char** argv)
{
    debuglog::install();
    QApplication app(argc, argv);
    configureApplication(app);
    startUp();

    VantelApp window;
    window.show();
    return app.exec();
}

} // namespace startup
