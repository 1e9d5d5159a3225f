#pragma once
// The settings' "قاعدة بيانات مشتركة": the PostgreSQL server that several counters share (host,
// port, database, user, password, encryption), "اختبار الاتصال", switching to the server or back
// to the desktop file, and "نقل البيانات إلى الخادم". The password goes to the system keyring,
// never to the preferences.
#include "data/shared/server_settings.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vantel {

class SharedDatabaseSection : public QFrame
{
    Q_OBJECT
public:
    explicit SharedDatabaseSection(QWidget* parent = nullptr);

    // What the fields hold now.
    shareddb::ServerSettings settings() const;
    QPushButton* testButton() const { return _test; }
    QPushButton* useServerButton() const { return _useServer; }
    QPushButton* moveButton() const { return _move; }
    QPushButton* useFileButton() const { return _useFile; }

signals:
    // The window now works on another store (the server, or the desktop file again).
    void storeChanged();

private:
    void _load();
    void _showMode();
    // The fields' settings, or nothing with the reason shown.
    std::optional<shareddb::ServerSettings> _checkedSettings();
    void _testConnection();
    void _useServerNow();
    // Saves the address, switches, keeps the password in the keyring; `done` is the result shown.
    void _switchTo(const shareddb::ServerSettings& server, const QString& done);
    void _moveData(bool mergeInvoices);
    void _switchToFile();
    void _setBusy(bool busy);
    void _say(const QString& text, const char* tone);

    QLineEdit* _host = nullptr;
    QSpinBox* _port = nullptr;
    QLineEdit* _database = nullptr;
    QLineEdit* _user = nullptr;
    QLineEdit* _password = nullptr;
    QComboBox* _sslMode = nullptr;
    QLabel* _mode = nullptr;
    QLabel* _result = nullptr;
    QPushButton* _test = nullptr;
    QPushButton* _useServer = nullptr;
    QPushButton* _move = nullptr;
    QPushButton* _useFile = nullptr;
};

} // namespace vantel
