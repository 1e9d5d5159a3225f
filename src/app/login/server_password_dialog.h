#pragma once
// Over the window at start when the shared database's server wants a password that neither the
// keyring nor ~/.pgpass gave: "كلمة مرور قاعدة البيانات المشتركة" for one user at one server,
// the password typed masked, "تذكر كلمة المرور" where a keyring can keep it, "اتصال" and "إلغاء".
// Opened with open(); it only collects: ServerLogin checks the password and answers.
#include "data/shared/server_settings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantel {

class ServerPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    // `offerRemember`: a keyring answered, so the password can be kept there.
    ServerPasswordDialog(const shareddb::ServerSettings& server, bool offerRemember, QWidget* parent);

    // While the server is asked: the buttons and the field wait, the sentence says so.
    void setChecking(bool checking);
    // The typed password did not open the server: the field is emptied for another try and
    // `sentence` says why.
    void refuse(const QString& sentence);

    QLineEdit* passwordField() const { return _password; }
    QCheckBox* rememberBox() const { return _remember; }
    QPushButton* connectButton() const { return _connect; }
    QPushButton* cancelButton() const { return _cancel; }
    QString message() const;

signals:
    // "اتصال" with a password typed. The receiver should not keep `password` longer than it needs.
    void submitted(const QString& password, bool remember);

private:
    void _submit();
    void _say(const QString& text, const char* tone);

    QLineEdit* _password = nullptr;
    QCheckBox* _remember = nullptr;
    QLabel* _message = nullptr;
    QPushButton* _connect = nullptr;
    QPushButton* _cancel = nullptr;
};

} // namespace vantel
