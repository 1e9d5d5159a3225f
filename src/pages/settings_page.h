#pragma once
// Maintenance desk: backup, emptying tables, wiping everything, importing the shipped catalogue.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QFutureWatcherBase;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    // What the folder chooser answered: a folder, a cancel (nullopt folder), or an error text.
    struct ChooserResult
    {
        std::optional<QString> folder;
        QString error;
    };
    using FolderChooser = std::function<void(QWidget* parent, std::function<void(const ChooserResult&)> done)>;

    explicit SettingsPage(QWidget* parent = nullptr);

    bool isBusy() const { return _busy; }
    QString statusText() const { return _status; }

    // Tests replace the system's folder chooser; nullptr restores it.
    static void setFolderChooserForTests(FolderChooser chooser);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    using Operation = std::function<void(std::function<void(const QString& error)> done)>;

    void _executeAction(const QString& progressText, const Operation& operation, const QString& successText);
    void _importCsv();
    void _runBackupWorkspace();
    void _confirmWipe();
    QPushButton* _buildTableControlBtn(const char* accent, const QString& label, std::function<void()> action);

    void setBusy(bool busy);
    void setStatus(const QString& text);
    void layoutTableButtons();

    bool _busy = false;
    QString _status;
    QStackedWidget* _card = nullptr;
    QLabel* _statusLabel = nullptr;
    QGridLayout* _tableButtons = nullptr;
    QList<QPushButton*> _tableButtonList;
    int _tableColumns = 0;
};
