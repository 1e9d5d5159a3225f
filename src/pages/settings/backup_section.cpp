/*
 * Shows how old the last backup is and which folder the automatic copies go to, and lets the user
 * pick a copy to restore. refresh() rewrites both lines and reloads the list if it is on screen. A
 * copy picked in the list or through the file chooser goes through _offer(), which has it
 * inspected and then emits restoreChosen or failed; the restore itself is left to the listener.
 * Listing and inspecting answer later through callbacks, so the table appears first and its counts
 * fill in copy by copy.
 */
#include "pages/settings/backup_section.h"

#include "data/database_helper.h"
#include "pages/settings/backup_list_model.h"
#include "ui/dialogs/file_chooser.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/async.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace vantel {

namespace {

// The age must exceed this to warn: a copy made 7 days ago is still fine, one made 8 days ago is
// not.
constexpr int kOldAfterDays = 7;

} // namespace

BackupSection::BackupSection(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("backupSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    _lastBackup = new QLabel(this);
    _lastBackup->setObjectName(QStringLiteral("lastBackupLine"));
    _lastBackup->setWordWrap(true);
    _lastBackup->setFont(theme::font(11, true));
    column->addWidget(_lastBackup);

    auto* folderRow = new QHBoxLayout;
    _folder = new QLabel(this);
    _folder->setObjectName(QStringLiteral("backupFolderLine"));
    _folder->setWordWrap(true);
    // Lets the user select the path with the mouse and copy it.
    _folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::setTone(_folder, "muted");
    auto* change = new QPushButton(QStringLiteral("تغيير المجلد"), this);
    change->setObjectName(QStringLiteral("backupFolderButton"));
    change->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(change, "outline");
    connect(change, &QPushButton::clicked, this, &BackupSection::_chooseFolder);
    folderRow->addWidget(_folder, 1);
    folderRow->addWidget(change);
    column->addLayout(folderRow);

    _restoreButton = new QPushButton(icons::icon(QStringLiteral("restore"), Qt::white, 20),
                                     QStringLiteral("استعادة نسخة احتياطية"), this);
    _restoreButton->setObjectName(QStringLiteral("restoreButton"));
    _restoreButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(_restoreButton, "action", "blueGrey");
    connect(_restoreButton, &QPushButton::clicked, this, &BackupSection::_toggleList);
    column->addWidget(_restoreButton, 0, Qt::AlignLeading);

    _listPane = new QWidget(this);
    _listPane->setObjectName(QStringLiteral("restorePane"));
    auto* pane = new QVBoxLayout(_listPane);
    pane->setContentsMargins(0, 0, 0, 0);
    _model = new BackupListModel(this);
    _list = new QTableView(_listPane);
    _list->setObjectName(QStringLiteral("restoreList"));
    _list->setModel(_model);
    _list->verticalHeader()->hide();
    _list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _list->setSelectionBehavior(QAbstractItemView::SelectRows);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setMinimumHeight(220);
    pane->addWidget(_list);
    auto* buttons = new QHBoxLayout;
    _restoreSelectedButton = new QPushButton(QStringLiteral("استعادة النسخة المحددة"), _listPane);
    _restoreSelectedButton->setObjectName(QStringLiteral("restoreSelectedButton"));
    ui::setButtonLook(_restoreSelectedButton, "action", "blue");
    // Matches the empty selection at the start; from here on the selectionChanged handler below
    // switches it.
    _restoreSelectedButton->setEnabled(false);
    auto* other = new QPushButton(QStringLiteral("فتح ملف نسخة آخر..."), _listPane);
    other->setObjectName(QStringLiteral("restoreFileButton"));
    ui::setButtonLook(other, "outline");
    connect(_restoreSelectedButton, &QPushButton::clicked, this, &BackupSection::_restoreSelected);
    connect(other, &QPushButton::clicked, this, &BackupSection::_openOtherFile);
    // Connected after setModel(), because the view gets a new selection model with each model it
    // is given; a connection made earlier would listen to the wrong one. Emptying the rows on a
    // reload also drops the selection, which disables the button again.
    connect(_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { _restoreSelectedButton->setEnabled(_list->selectionModel()->hasSelection()); });
    // The first click of the double click has already selected the row, so the slot can read the
    // selection and needs no index.
    connect(_list, &QAbstractItemView::doubleClicked, this, &BackupSection::_restoreSelected);
    buttons->addWidget(_restoreSelectedButton);
    buttons->addWidget(other);
    buttons->addStretch(1);
    pane->addLayout(buttons);
    // Hidden explicitly, so that _toggleList() finds it hidden on the first click and opens it.
    _listPane->hide();
    column->addWidget(_listPane);

    refresh();
}

void BackupSection::setFileChooser(std::shared_ptr<ui::FileChooser> chooser) { _chooser = std::move(chooser); }

// Builds the line from its arguments alone, with the current time handed in, so the same input
// gives the same text. `warn` is written on every call and must not be null.
QString BackupSection::lastBackupText(const backups::LastRun& run, const QDateTime& now, bool* warn)
{
    QString text;
    // Stays -1 when no copy was ever made; the age test at the end is then false, and only an
    // error can raise the warning.
    qint64 days = -1;
    if (!run.at.isValid()) {
        text = QStringLiteral("آخر نسخة احتياطية: لم تُعمل أي نسخة بعد");
    } else {
        // Counts calendar days, not spans of 24 hours: a copy made at 23:50 is one day old at
        // 00:10. A copy dated after today, as when the clock was set back, counts as made today.
        days = std::max<qint64>(0, run.at.date().daysTo(now.date()));
        text = days == 0 ? QStringLiteral("آخر نسخة احتياطية: اليوم")
                         : QStringLiteral("آخر نسخة احتياطية: منذ %1 يوم").arg(days);
    }
    // The failure goes on a second line below the age, since an older copy may exist although the
    // last attempt failed. It warns however recent that copy is.
    if (!run.error.isEmpty())
        text += QStringLiteral("\nفشلت آخر محاولة نسخ تلقائي: ") + run.error;
    *warn = !run.error.isEmpty() || days > kOldAfterDays;
    return text;
}

void BackupSection::refresh()
{
    // Also sets _warning, which the tone on the next line and isWarning() read, so this call has
    // to come first.
    _lastBackup->setText(lastBackupText(backups::lastRun(), QDateTime::currentDateTime(), &_warning));
    ui::setTone(_lastBackup, _warning ? "warning" : "success");
    // The path reads left to right inside the Arabic line (isolated), so its slashes stay in place.
    _folder->setText(QStringLiteral("مجلد النسخ التلقائية: ") + QChar(0x2066) +
                     QDir::toNativeSeparators(backups::rootFolder()) + QChar(0x2069));
    // isVisible() is also false while the page around the pane is not on screen, so an open pane
    // is not reloaded then.
    if (_listPane->isVisible())
        _fillList();
}

QString BackupSection::lastBackupLine() const { return _lastBackup->text(); }
bool BackupSection::isWarning() const { return _warning; }

void BackupSection::_toggleList()
{
    // isHidden() looks at the pane's own state and not at whether its parents are shown, so the
    // toggle depends on nothing but the last click.
    const bool show = _listPane->isHidden();
    _listPane->setVisible(show);
    // Read anew at each opening, so copies made since the last one appear; closing reads nothing.
    if (show)
        _fillList();
}

void BackupSection::_fillList()
{
    using Listed = DbResult<QList<backups::Entry>>;
    vantel::onReady(DatabaseHelper::instance().listBackups(), this, [this](const Listed& listed) {
        // Done before the failure is reported, so the rows of an earlier listing do not stay
        // beside the error.
        _model->setEntries(listed.value);
        if (!listed.ok())
            emit failed(listed.sentence());
        for (const backups::Entry& entry : listed.value) {
            // The counts read each copy with a connection of its own, beside the database thread
            // (a long list of large copies must not hold up the searches); the full check comes
            // when one is chosen.
            vantel::onReady(
                QtConcurrent::run([path = entry.path] { return backups::inspect(path, backups::Depth::Counts); }),
                _model, [this, path = entry.path](const DbResult<backups::Inspection>& inspection) {
                    // The path was copied into the callback, because `entry` is gone once the loop
                    // ends. If the list was filled again meanwhile, the counts land on the row
                    // with the same path or nowhere.
                    _model->setCounts(path, inspection);
                });
        }
    });
}

void BackupSection::_restoreSelected()
{
    // Holds one index per cell, so a selected row gives five; they share the row, and the first is
    // enough.
    const QModelIndexList selected = _list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    _offer(_model->pathAt(selected.first().row()));
}

void BackupSection::_openOtherFile()
{
    ui::FileChooser::Request request;
    request.kind = ui::FileChooser::Kind::ExistingFile;
    request.title = QStringLiteral("اختر ملف نسخة احتياطية");
    request.filter = QStringLiteral("قواعد البيانات (*.db)");
    // Opened without blocking the window.
    _chooser->choose(this, request, [self = QPointer<BackupSection>(this)](const ui::FileChooser::Answer& answer) {
        // The section may be destroyed while the chooser is open; the guarded pointer is then null
        // and the answer is dropped. An answer without a path leaves everything as it was.
        if (self && answer.path)
            self->_offer(*answer.path);
    });
}

void BackupSection::_offer(const QString& path)
{
    // The path travels with the callback, so a selection changed during the inspection does not
    // change which copy is offered.
    vantel::onReady(DatabaseHelper::instance().inspectBackup(path), this,
                    [this, path](const DbResult<backups::Inspection>& inspection) {
                        if (inspection.ok())
                            emit restoreChosen(path, inspection.value);
                        else
                            emit failed(inspection.sentence());
                    });
}

void BackupSection::_chooseFolder()
{
    ui::FileChooser::Request request;
    request.kind = ui::FileChooser::Kind::Folder;
    request.title = QStringLiteral("مجلد النسخ الاحتياطية التلقائية");
    _chooser->choose(this, request, [self = QPointer<BackupSection>(this)](const ui::FileChooser::Answer& answer) {
        if (!self || !answer.path)
            return;
        // Stored before refresh(), which reads the folder back for its line and, with the list
        // showing, asks for the backups again.
        backups::setRootFolder(*answer.path);
        self->refresh();
    });
}

} // namespace vantel
