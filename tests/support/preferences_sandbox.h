#pragma once
// A private preferences store for one test: the application's names are set, QSettings points
// into a temporary folder and USERPROFILE with it, so nothing touches the real user's files.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class PreferencesSandbox {
public:
    PreferencesSandbox();
    ~PreferencesSandbox();
    PreferencesSandbox(const PreferencesSandbox&) = delete;
    PreferencesSandbox& operator=(const PreferencesSandbox&) = delete;

    bool isValid() const { return _dir.isValid(); }
    QString path() const { return _dir.path(); }
    // The file the application's QSettings uses while this sandbox lives.
    static QString settingsFile();

private:
    QTemporaryDir _dir;
    QByteArray _previousUserProfile;
    bool _hadUserProfile = false;
};
