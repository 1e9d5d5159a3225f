#pragma once
// Maintenance desk: backup, emptying tables, wiping everything, importing the shipped catalogue,
// and the medicines whose price needs correcting.
#include "data/backup/backup_files.h"
#include "pages/settings/unreadable_prices_section.h"
#include "ui/dialogs/file_chooser.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QFutureWatcherBase;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace vantel {

class BackupSection;

class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    // An action runs (the card shows nothing but its progress).
    bool isBusy() const { return _stage == Stage::Running; }
    // An action waits for the user (the folder chooser or the wipe question is open): the other
    // actions are off until it is answered.
    bool isAsking() const { return _stage == Stage::Asking; }
    QString statusText() const { return _status; }

    // What asks for folders and files here, the backup section's too (the system's file dialog
    // unless set).
    void setFileChooser(std::shared_ptr<ui::FileChooser> chooser);

    // What opens a listed medicine with an unreadable price for correcting (none: the list only
    // shows them).
    void setMedicineEditor(UnreadablePricesSection::MedicineEditor editor);
    UnreadablePricesSection* unreadablePrices() const { return _unreadablePrices; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Starts the work and calls `done` with its failure (an empty sentence when it worked).
    using Operation = std::function<void(std::function<void(const DbFailure& failure)> done)>;

    void _executeAction(const QString& progressText, const Operation& operation, const QString& successText);
    void _runAction(quint64 run, const QString& progressText, const Operation& operation, const QString& successText);
    void _importCsv();
    void _runBackupWorkspace();
    void _confirmWipe();
    void _offerUndo(const QString& table, const QString& backupPath);
    void _confirmRestore(const QString& path, const backups::Inspection& inspection);
    QPushButton* _buildTableControlBtn(const char* accent, const QString& label, std::function<void()> action);

    // One action at a time, from its first question to its result. `_run` numbers the actions, so
    // an answer belongs to the action that asked for it and the status line to the one that runs.
    enum class Stage { Idle, Asking, Running };
    quint64 _begin(Stage stage);
    bool _isCurrent(quint64 run) const { return run == _run && _stage != Stage::Idle; }
    void _setStage(Stage stage);
    void setStatus(const QString& text);
    void layoutTableButtons();

    Stage _stage = Stage::Idle;
    quint64 _run = 0;
    QList<QPushButton*> _actionButtons;
    QString _status;
    QStackedWidget* _card = nullptr;
    QLabel* _statusLabel = nullptr;
    BackupSection* _backupSection = nullptr;
    UnreadablePricesSection* _unreadablePrices = nullptr;
    QGridLayout* _tableButtons = nullptr;
    QList<QPushButton*> _tableButtonList;
    int _tableColumns = 0;
    std::shared_ptr<ui::FileChooser> _chooser = ui::FileChooser::system();
};

} // namespace vantel
