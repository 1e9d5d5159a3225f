#pragma once
// Across the top of the window while the shared database's server cannot be reached: what is
// wrong in Arabic and "إعادة المحاولة". Checks at start, every half minute while a server is
// chosen, and on a retry (which asks the password again when the server wants one, see
// ServerLogin::askAgain); when the server answers again the window reads its data anew.
#include <QFrame>

class QLabel;
class QPushButton;
class QTimer;

namespace vantel {

class SharedStoreBanner : public QFrame
{
    Q_OBJECT
public:
    explicit SharedStoreBanner(QWidget* parent = nullptr);
    // Asks the server now (nothing while the desktop file is in use).
    void check();
    QPushButton* retryButton() const { return _retry; }

private:
    // `askPassword` ("إعادة المحاولة"): a server that refuses the password asks for it again.
    void _check(bool askPassword);

    QLabel* _text = nullptr;
    QPushButton* _retry = nullptr;
    QTimer* _timer = nullptr;
    bool _checking = false;
};

} // namespace vantel
