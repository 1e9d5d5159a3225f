#pragma once
// The settings page's part for the automatic backups: when the last one was made (amber when it
// is old or failed), the folder they go into, and the list to restore one from (or any .db file).
// The restore itself runs through the page, which shows its progress and result.
#include "data/backup/backup_files.h"
#include "ui/dialogs/file_chooser.h"

#include <QDateTime>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;

namespace vantel {

class BackupListModel;

class BackupSection : public QWidget
{
    Q_OBJECT
public:
    explicit BackupSection(QWidget* parent = nullptr);

    // "آخر نسخة احتياطية: …" for the last run as of `now`, and whether it calls for a warning.
    static QString lastBackupText(const backups::LastRun& run, const QDateTime& now, bool* warn);

    void refresh(); // reads the last run and the folder again, and the list when it is shown
    QString lastBackupLine() const;
    bool isWarning() const;
    QTableView* list() const { return _list; }

    // What asks for the backup folder and for a file to restore (the system's file dialog unless set).
    void setFileChooser(std::shared_ptr<ui::FileChooser> chooser);

signals:
    // The user picked a file to restore and it passed the checks: what it holds.
    void restoreChosen(const QString& path, const backups::Inspection& inspection);
    // The file picked cannot be restored, or the list of backups could not be read: why (Arabic).
    void failed(const QString& sentence);

private:
    void _toggleList();
    void _fillList();
    void _restoreSelected();
    void _openOtherFile();
    void _chooseFolder();
    void _offer(const QString& path);

    QLabel* _lastBackup = nullptr;
    QLabel* _folder = nullptr;
    QPushButton* _restoreButton = nullptr;
    QWidget* _listPane = nullptr;
    QTableView* _list = nullptr;
    BackupListModel* _model = nullptr;
    QPushButton* _restoreSelectedButton = nullptr;
    bool _warning = false;
    std::shared_ptr<ui::FileChooser> _chooser = ui::FileChooser::system();
};

} // namespace vantel
