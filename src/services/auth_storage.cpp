#include "services/auth_storage.h"

#include "util/debug_log.h"

#include <QSettings>

#include <vector>

namespace vantel {

namespace {

const QString lastUpdateKey = QStringLiteral("last_update_date");
const QString noUpdateYet = QStringLiteral("لم يتم التحديث بعد");
const QString generalBrowser = QStringLiteral("مستعرض عام");

QString statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError:
        return QStringLiteral("no error");
    case QSettings::AccessError:
        return QStringLiteral("access error");
    case QSettings::FormatError:
        return QStringLiteral("format error");
    }
    return QStringLiteral("unknown error");
}

// The instances alive, oldest first: the newest is the one read.
std::vector<AuthStorage*>& alive()
{
    static std::vector<AuthStorage*> instances;
    return instances;
}

} // namespace

AuthStorage::AuthStorage() { alive().push_back(this); }

AuthStorage::~AuthStorage() { std::erase(alive(), this); }

AuthStorage& AuthStorage::instance()
{
    if (alive().empty()) {
        static AuthStorage program;
        (void)program;
    }
    return *alive().back();
}

void AuthStorage::init()
{
    // QSettings finds its store from the application's organisation and name.
    QSettings settings;
    if (settings.status() != QSettings::NoError) {
        // The program is still usable without its preferences: start with the defaults.
        debuglog::write(QStringLiteral("Preferences could not be read (%1) from %2; using defaults")
                            .arg(statusText(settings.status()), settings.fileName()));
        _lastUpdateDate = noUpdateYet;
    } else {
        const QVariant stored = settings.value(lastUpdateKey);
        _lastUpdateDate = stored.isValid() ? stored.toString() : noUpdateYet;
    }
    // No operator identity source exists on the desktop: the name stays absent, the account 0.
    _displayName.reset();
    _accountNumber = 0;
    notify();
}

bool AuthStorage::saveLastUpdateDate(const QString& text)
{
    QSettings settings;
    _lastUpdateDate = text;
    settings.setValue(lastUpdateKey, text);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        debuglog::write(QStringLiteral("Preferences could not be written (%1) to %2")
                            .arg(statusText(settings.status()), settings.fileName()));
        return false;
    }
    notify();
    return true;
}

QString AuthStorage::currentUserName() const { return _displayName.value_or(generalBrowser); }

int AuthStorage::addListener(Listener listener)
{
    const int handle = _nextHandle++;
    _listeners.emplace(handle, std::move(listener));
    return handle;
}

void AuthStorage::removeListener(int handle) { _listeners.erase(handle); }

void AuthStorage::notify()
{
    // A listener may add or remove listeners while being called: walk a snapshot of the handles
    // and skip the ones removed in the meantime.
    std::vector<int> handles;
    handles.reserve(_listeners.size());
    for (const auto& entry : _listeners)
        handles.push_back(entry.first);
    for (int handle : handles) {
        const auto it = _listeners.find(handle);
        if (it == _listeners.end())
            continue;
        const Listener listener = it->second; // a copy: the listener may remove itself
        listener();
    }
}

} // namespace vantel
