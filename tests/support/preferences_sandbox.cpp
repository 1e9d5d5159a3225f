/*
 * Redirects settings and USERPROFILE into a temporary folder. Construct it before the tested code
 * creates its QSettings, because setPath does not affect objects that already exist.
 */
#include "support/preferences_sandbox.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

PreferencesSandbox::PreferencesSandbox()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vantel"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantel Desktop"));
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = _dir.path() + QStringLiteral("/settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    // Kept apart from the value, since qgetenv returns an empty array for an unset variable and
    // the destructor must tell unset from empty.
    _hadUserProfile = qEnvironmentVariableIsSet("USERPROFILE");
    _previousUserProfile = qgetenv("USERPROFILE");
    qputenv("USERPROFILE", _dir.path().toLocal8Bit());
}

PreferencesSandbox::~PreferencesSandbox()
{
    if (_hadUserProfile)
        qputenv("USERPROFILE", _previousUserProfile);
    else
        qunsetenv("USERPROFILE");
}

QString PreferencesSandbox::settingsFile()
{
    return QSettings().fileName();
}
