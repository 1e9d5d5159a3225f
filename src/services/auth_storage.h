#pragma once
// The application's observable state: last price-update date, operator name and account.
// Persisted in QSettings under "last_update_date".
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace vantel {

class AuthStorage
{
public:
    // The state the program reads: the AuthStorage made last that still lives (the program's
    // start-up makes one for its run; a test makes its own to start from the state before
    // init()), otherwise one made on first use.
    static AuthStorage& instance();

    AuthStorage();
    ~AuthStorage();
    AuthStorage(const AuthStorage&) = delete;
    AuthStorage& operator=(const AuthStorage&) = delete;

    // Loads the stored values, then notifies every listener once. If the preferences store
    // cannot be read, the defaults stand and one debug line says so.
    void init();
    // Sets the in-memory value, writes it, then notifies listeners. Returns false (and does not
    // notify) when the write failed; the in-memory value keeps the new text.
    bool saveLastUpdateDate(const QString& text);

    QString lastUpdateDate() const { return _lastUpdateDate; } // default "لم يتم التحديث بعد"
    std::optional<QString> displayName() const { return _displayName; }
    QString currentUserName() const;                        // displayName or "مستعرض عام"
    qint64 accountNumber() const { return _accountNumber; } // 0 when none

    using Listener = std::function<void()>;
    int addListener(Listener listener); // returns a handle for removeListener
    void removeListener(int handle);

private:
    void notify();
    QString _lastUpdateDate = QStringLiteral("لم يتم التحديث بعد");
    std::optional<QString> _displayName;
    qint64 _accountNumber = 0;
    std::map<int, Listener> _listeners; // ordered by handle = registration order
    int _nextHandle = 1;
};

} // namespace vantel
