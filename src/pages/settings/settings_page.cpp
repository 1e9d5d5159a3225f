/*
 * Builds the settings page and runs its database work one action at a time: backup, restore,
 * emptying tables, CSV import and full wipe. An action starts only from Stage::Idle, takes a run
 * number from _begin, may wait in Stage::Asking for a dialog, and works in Stage::Running while
 * the card shows a spinner. Database calls answer later through vantel::onReady, and their
 * callbacks check the run number with _isCurrent before they return the page to Idle and write the
 * status line. _setStage ties the visible pane and the action buttons to the stage.
 */
#include "pages/settings/settings_page.h"

#include "data/catalogue/data_events.h"
#include "data/database_helper.h"
#include "pages/settings/backup_section.h"
#include "pages/settings/pharmacy_details_section.h"
#include "pages/settings/shared_database_section.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/file_chooser.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/parts/spinner.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/async.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantel {

namespace {

// How long "تراجع" is offered after a table was emptied.
constexpr int kUndoMs = 10000;

QLabel* sectionHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(theme::font(12, true));
    label->setContentsMargins(0, 12, 0, 4);
    return label;
}

} // namespace

// _status starts as a fixed sentence, shown until something replaces it. The order below matters:
// the status label must exist before setStatus is called, and the table buttons before
// layoutTableButtons.
SettingsPage::SettingsPage(QWidget* parent)
    : QWidget(parent)
    , _status(QStringLiteral("قاعدة البيانات مستقرة وبحالة جيدة"))
{
    setObjectName(QStringLiteral("settingsPage"));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("settingsBody"));
    // The content area's background shows through (a scroll area's widget fills its background).
    ui::setTransparent(scroll);
    ui::setTransparent(body);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("الإعدادات وصيانة قواعد البيانات"), body);
    title->setObjectName(QStringLiteral("settingsTitle"));
    title->setFont(theme::font(18, true));
    column->addWidget(title);

    _card = new QStackedWidget(body);
    _card->setObjectName(QStringLiteral("settingsCard"));
    _card->setProperty("panel", QStringLiteral("card"));
    column->addWidget(_card);
    column->addStretch(1);

    // Busy: nothing but a progress indicator, so no second action can start.
    auto* busyPane = new QWidget;
    auto* busyLayout = new QVBoxLayout(busyPane);
    auto* progress = new Spinner(busyPane, 48);
    progress->setColor(theme::green);
    progress->setObjectName(QStringLiteral("settingsProgress"));
    busyLayout->addStretch(1);
    busyLayout->addWidget(progress, 0, Qt::AlignCenter);
    busyLayout->addStretch(1);
    busyPane->setMinimumHeight(200);

    auto* idlePane = new QWidget;
    idlePane->setObjectName(QStringLiteral("settingsIdle"));
    auto* idle = new QVBoxLayout(idlePane);
    idle->setContentsMargins(24, 20, 24, 24);
    idle->setSpacing(8);

    _statusLabel = new QLabel(idlePane);
    _statusLabel->setObjectName(QStringLiteral("statusLine"));
    _statusLabel->setWordWrap(true);
    _statusLabel->setFont(theme::font(12, true));
    ui::setTone(_statusLabel, "success");
    idle->addWidget(_statusLabel);

    _unreadablePrices = new UnreadablePricesSection(idlePane);
    idle->addWidget(_unreadablePrices);

    idle->addWidget(sectionHeading(QStringLiteral("أدوات الحماية والأمان (Backup) :"), idlePane));
    auto* backupBox = new QFrame(idlePane);
    backupBox->setObjectName(QStringLiteral("backupBox"));
    auto* backupLayout = new QVBoxLayout(backupBox);
    backupLayout->setContentsMargins(16, 12, 16, 12);
    auto* backupHeading = new QLabel(QStringLiteral("حماية البيانات من الفقدان والضرر"), backupBox);
    backupHeading->setFont(theme::font(11, true));
    auto* advice = new QLabel(
        QStringLiteral(
            "ينصح بشدة بعمل نسخة احتياطية دورية وحفظها على فلاشة خارجية أو هارد ديسك آخر لحماية أسعار الأدوية وفواتيرك ومخزونك الحالي."),
        backupBox);
    advice->setWordWrap(true);
    auto* backupButton = new QPushButton(icons::icon(QStringLiteral("backup"), Qt::white, 20),
                                         QStringLiteral("عمل نسخة احتياطية الآن"), backupBox);
    backupButton->setObjectName(QStringLiteral("backupButton"));
    backupButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(backupButton, "action", "blue");
    connect(backupButton, &QPushButton::clicked, this, &SettingsPage::_runBackupWorkspace);
    // _setStage disables the buttons in this list whenever the stage is not Idle. The idle pane
    // stays visible while a question waits, so the spinner alone would not keep a second click
    // out.
    _actionButtons << backupButton;
    backupLayout->addWidget(backupHeading);
    backupLayout->addWidget(advice);
    backupLayout->addWidget(backupButton, 0, Qt::AlignLeading);
    idle->addWidget(backupBox);
    _backupSection = new BackupSection(idlePane);
    // The section's own buttons are not in _actionButtons, so its signals can arrive while another
    // action waits for an answer. _confirmRestore and the handler below therefore look at the
    // stage themselves.
    connect(_backupSection, &BackupSection::restoreChosen, this, &SettingsPage::_confirmRestore);
    connect(_backupSection, &BackupSection::failed, this, [this](const QString& sentence) {
        // Outside Idle the sentence is dropped, so it does not overwrite the progress text of a
        // running action.
        if (_stage == Stage::Idle)
            setStatus(sentence);
    });
    idle->addWidget(_backupSection);

    idle->addWidget(sectionHeading(QStringLiteral("بيانات الصيدلية للطباعة"), idlePane));
    idle->addWidget(new PharmacyDetailsSection(idlePane));

    idle->addWidget(sectionHeading(QStringLiteral("قاعدة بيانات مشتركة"), idlePane));
    idle->addWidget(new SharedDatabaseSection(idlePane));

    idle->addWidget(sectionHeading(QStringLiteral("إدارة الجداول المنفردة (تصفير جدول محدد) :"), idlePane));
    _tableButtons = new QGridLayout;
    _tableButtons->setSpacing(10);
    idle->addLayout(_tableButtons);

    // One entry per button. table goes unchanged to clearSpecificTableWithBackup and, for the
    // undo, to restoreTableFromBackup, so it has to be the name the database uses; progress and
    // success are the status texts during and after the work.
    struct TableAction
    {
        const char* accent;
        QString label, table, progress, success, objectName;
    };
    const QList<TableAction> tableActions{
        {"amber", QStringLiteral("تصفير الأدوية الأساسية "), QStringLiteral("druglist"),
         QStringLiteral("جاري حذف جدول الأدوية الأساسية..."),
         QStringLiteral("تم تفريغ وإعادة بناء جدول الأدوية الأساسية بنجاح!"), QStringLiteral("clearDruglistButton")},
        {"purple", QStringLiteral("تصفير الأدوية المضافة "), QStringLiteral("custom_druglist"),
         QStringLiteral("جاري حذف جدول الأدوية المخصصة..."),
         QStringLiteral("تم تفريغ وإعادة بناء جدول الأصناف المخصصة بنجاح!"), QStringLiteral("clearCustomButton")},
        {"blue", QStringLiteral("تصفير سجل الفواتير "), QStringLiteral("receipts"),
         QStringLiteral("جاري تصفير جدول الفواتير..."), QStringLiteral("تم تفريغ وحذف سجل الفواتير بالكامل بنجاح!"),
         QStringLiteral("clearReceiptsButton")},
        {"blueGrey", QStringLiteral("تصفير جدول المخزون "), QStringLiteral("stock"),
         QStringLiteral("جاري تصفير جدول المخزون..."), QStringLiteral("تم تفريغ وإعادة بناء جدول المخزون بنجاح!"),
         QStringLiteral("clearStockButton")},
    };
    for (const TableAction& a : tableActions) {
        // a is captured by value because the list is local to the constructor, while the click
        // comes after the constructor has returned.
        QPushButton* button = _buildTableControlBtn(a.accent, a.label, [this, a] {
            _executeAction(
                a.progress,
                [this, table = a.table](std::function<void(const DbFailure&)> done) {
                    vantel::onReady(DatabaseHelper::instance().clearSpecificTableWithBackup(table), this,
                                    [this, done, table](const DbResult<QString>& r) {
                                        // done comes first: it puts the page back to Idle and
                                        // writes the result. The undo is offered only after a
                                        // successful emptying, where r.value is the path of the
                                        // copy made before it.
                                        done(r.failure);
                                        if (r.ok())
                                            _offerUndo(table, r.value);
                                    });
                },
                a.success);
        });
        button->setObjectName(a.objectName);
    }

    idle->addWidget(sectionHeading(QStringLiteral("أدوات التحكم العام والتهيئة :"), idlePane));
    auto* importButton = new QPushButton(icons::icon(QStringLiteral("file_download"), Qt::white, 20),
                                         QStringLiteral("استيراد الأدوية الأولي (CSV)"), idlePane);
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(importButton, "action", "green");
    connect(importButton, &QPushButton::clicked, this, &SettingsPage::_importCsv);
    auto* wipeButton = new QPushButton(icons::icon(QStringLiteral("delete"), Qt::white, 20),
                                       QStringLiteral("حذف وإعادة إنشاء جميع الجداول فارغة"), idlePane);
    wipeButton->setObjectName(QStringLiteral("wipeButton"));
    wipeButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(wipeButton, "action", "red");
    connect(wipeButton, &QPushButton::clicked, this, &SettingsPage::_confirmWipe);
    _actionButtons << importButton << wipeButton;
    idle->addWidget(importButton);
    idle->addWidget(wipeButton);

    // The order fixes the indexes used by _setStage: 0 is the idle pane, 1 the busy pane.
    _card->addWidget(idlePane);
    _card->addWidget(busyPane);
    setStatus(_status);
    layoutTableButtons();
    // A restore elsewhere (another page's undo) brings other medicines.
    connect(&DataEvents::instance(), &DataEvents::databaseReplaced, _unreadablePrices,
            &UnreadablePricesSection::refresh);
    // _setStage refreshes this section only after an action has run, so the first reading is asked
    // for here.
    _unreadablePrices->refresh();
}

void SettingsPage::setMedicineEditor(UnreadablePricesSection::MedicineEditor editor)
{
    _unreadablePrices->setEditor(std::move(editor));
}

void SettingsPage::setFileChooser(std::shared_ptr<ui::FileChooser> chooser)
{
    // The page and its backup section share one chooser. The copy has to be taken before the move,
    // which leaves the parameter empty.
    _chooser = chooser;
    _backupSection->setFileChooser(std::move(chooser));
}

// Makes one table button and registers it twice: in _tableButtonList, whose order gives the place
// in the grid, and in _actionButtons for disabling. The button has no parent until
// layoutTableButtons puts it in the grid.
QPushButton* SettingsPage::_buildTableControlBtn(const char* accent, const QString& label, std::function<void()> action)
{
    auto* button = new QPushButton(icons::icon(QStringLiteral("delete"), Qt::white, 18), label);
    button->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(button, "action", accent);
    // With the grid spacing of 10 this makes the 210 that layoutTableButtons counts per button;
    // change the three together.
    button->setMinimumWidth(200);
    connect(button, &QPushButton::clicked, this, std::move(action));
    _tableButtonList << button;
    _actionButtons << button;
    return button;
}

// Entry for actions that need no question first. A click outside Idle does nothing and takes no
// run number, so the action under way keeps its own.
void SettingsPage::_executeAction(const QString& progressText, const Operation& operation, const QString& successText)
{
    if (_stage != Stage::Idle)
        return;
    _runAction(_begin(Stage::Running), progressText, operation, successText);
}

// Runs an operation under a run number the caller already holds. The operation gets a callback and
// has to call it when the work ends, on failure too; otherwise the page stays in Running with the
// spinner shown and its action buttons disabled.
void SettingsPage::_runAction(quint64 run, const QString& progressText, const Operation& operation,
                              const QString& successText)
{
    // _executeAction arrives here already in Running, so this changes nothing for it; _confirmWipe
    // arrives in Asking and switches to the spinner here.
    _setStage(Stage::Running);
    setStatus(progressText);
    operation([this, run, successText](const DbFailure& failure) {
        // A result whose run is no longer current changes neither stage nor status, since both may
        // belong to a newer action.
        if (!_isCurrent(run))
            return;
        _setStage(Stage::Idle);
        // Success is told by an empty failure sentence, so an operation reports a failure by
        // filling it.
        setStatus(failure.sentence.isEmpty() ? successText : QStringLiteral("حدث خطأ: ") + failure.sentence);
    });
}

// The success text is not fixed as it is in _executeAction: the import returns the sentence to
// show in imported.value.
void SettingsPage::_importCsv()
{
    if (_stage != Stage::Idle)
        return;
    const quint64 run = _begin(Stage::Running);
    setStatus(QStringLiteral("جاري قراءة وتفريغ ملف الـ CSV..."));
    vantel::onReady(DatabaseHelper::instance().importCsvData(), this, [this, run](const DbResult<QString>& imported) {
        if (!_isCurrent(run))
            return;
        _setStage(Stage::Idle);
        setStatus(imported.ok() ? imported.value : imported.sentence());
    });
}

void SettingsPage::_confirmWipe()
{
    if (_stage != Stage::Idle)
        return;
    const quint64 run = _begin(Stage::Asking);
    ConfirmDialog::ask(
        this, QStringLiteral("تأكيد الحذف الشامل للمنظومة؟"),
        QStringLiteral(
            "تنبيه: هذا الإجراء سيقوم بحذف كافة الجداول (الأدوية، الأصناف المخصصة، الفواتير) وإعادتها فارغة تماماً. هل أنت متأكد؟"),
        QStringLiteral("نعم، احذف الكل"), [self = QPointer<SettingsPage>(this), run](ConfirmDialog::Answer answer) {
            // The page may be destroyed while the dialog is open; the QPointer is then null, so it
            // is tested before it is used.
            if (!self || !self->_isCurrent(run))
                return;
            // An answer other than Yes returns to Idle, which enables the buttons again. Coming
            // from Asking, this does not count as a run, so the unreadable prices are not read
            // again and the status line keeps its text.
            if (answer != ConfirmDialog::Answer::Yes) {
                self->_setStage(Stage::Idle);
                return;
            }
            self->_runAction(
                run, QStringLiteral("جاري حذف وتدمير كافة جداول قاعدة البيانات..."),
                [page = self.data()](std::function<void(const DbFailure&)> done) {
                    vantel::onReady(DatabaseHelper::instance().clearAllTablesCompletely(), page,
                                    [done](const DbResult<bool>& r) { done(r.failure); });
                },
                QStringLiteral("تم مسح كافة الجداول بنجاح وإعادة بناء داتا فارغة بالكامل! 💥"));
        });
}

void SettingsPage::_runBackupWorkspace()
{
    if (_stage != Stage::Idle)
        return;
    // The chooser does not block the window: until it answers, no other action may start.
    const quint64 run = _begin(Stage::Asking);
    NotificationBar::show(this, QStringLiteral("يرجى اختيار المجلد المراد حفظ النسخة الاحتياطية بداخله من المستعرض..."),
                          {theme::blueGrey, false, 3000});
    ui::FileChooser::Request request;
    request.kind = ui::FileChooser::Kind::Folder;
    request.title = QStringLiteral("...");
    _chooser->choose(this, request, [self = QPointer<SettingsPage>(this), run](const ui::FileChooser::Answer& result) {
        // Only the first answer of the chooser of the action that still waits for it counts.
        if (!self || !self->_isCurrent(run) || self->_stage != Stage::Asking)
            return;
        // Three outcomes, tested in this order: an error, no path, which means the user cancelled,
        // and a path. Only after the second test may result.path be dereferenced, as happens for
        // backupDatabase below.
        if (!result.error.isEmpty()) {
            self->_setStage(Stage::Idle);
            self->setStatus(QStringLiteral("خطأ أثناء محاولة استخدام مستعرض الملفات: ") + result.error);
            return;
        }
        if (!result.path) {
            self->_setStage(Stage::Idle);
            self->setStatus(QStringLiteral("تم إلغاء عملية النسخ الاحتياطي من قبل المستخدم."));
            return;
        }
        self->_setStage(Stage::Running);
        self->setStatus(QStringLiteral("جاري إنشاء وتصدير ملف النسخة الاحتياطية..."));
        vantel::onReady(DatabaseHelper::instance().backupDatabase(*result.path), self.data(),
                        [page = self.data(), run](const DbResult<QString>& made) {
                            if (!page->_isCurrent(run))
                                return;
                            page->_setStage(Stage::Idle);
                            page->setStatus(made.ok() ? made.value : made.sentence());
                        });
    });
}

void SettingsPage::_offerUndo(const QString& table, const QString& backupPath)
{
    // Emptying the table made a new backup, so the section has to read its state again.
    _backupSection->refresh();
    // The table comes back from the copy made just before it was emptied.
    NotificationBar::Action undo;
    undo.text = QStringLiteral("تراجع");
    undo.run = [self = QPointer<SettingsPage>(this), table, backupPath] {
        QFuture<DbResult<qint64>> undone = DatabaseHelper::instance().restoreTableFromBackup(table, backupPath);
        if (!self || self->_stage != Stage::Idle)
            return;
        self->_runAction(
            self->_begin(Stage::Running), QStringLiteral("جاري التراجع وإرجاع الجدول..."),
            [page = self.data(), undone](std::function<void(const DbFailure&)> done) {
                vantel::onReady(undone, page, [done](const DbResult<qint64>& r) { done(r.failure); });
            },
            QStringLiteral("تم التراجع: أُعيد الجدول كما كان قبل التصفير."));
    };
    NotificationBar::show(this, QStringLiteral("تم تصفير الجدول، وحُفظت نسخة منه قبل ذلك."),
                          {theme::snackbarBg, false, kUndoMs}, undo);
}

void SettingsPage::_confirmRestore(const QString& path, const backups::Inspection& inspection)
{
    if (_stage != Stage::Idle)
        return;
    const quint64 run = _begin(Stage::Asking);
    const QString text =
        QStringLiteral("ستُستبدل كل البيانات الحالية (الأدوية والأصناف المضافة والفواتير) ببيانات النسخة «%1» التي "
                       "تحوي %2 صنف و %3 فاتورة. تُحفظ نسخة من البيانات الحالية قبل الاستبدال. هل تريد المتابعة؟")
            .arg(QFileInfo(path).fileName())
            .arg(inspection.medicines)
            .arg(inspection.invoices);
    ConfirmDialog::ask(
        this, QStringLiteral("استعادة نسخة احتياطية؟"), text, QStringLiteral("نعم، استعد النسخة"),
        [self = QPointer<SettingsPage>(this), run, path](ConfirmDialog::Answer answer) {
            if (!self || !self->_isCurrent(run))
                return;
            if (answer != ConfirmDialog::Answer::Yes) {
                self->_setStage(Stage::Idle);
                return;
            }
            self->_setStage(Stage::Running);
            self->setStatus(QStringLiteral("جاري استعادة النسخة الاحتياطية..."));
            vantel::onReady(DatabaseHelper::instance().restoreDatabase(path), self.data(),
                            [page = self.data(), run](const DbResult<backups::Inspection>& r) {
                                // Sent before the run check because the data has changed whether
                                // or not this page still waits for the result; listeners such as
                                // the unreadable prices have to replace what they read from the
                                // old database.
                                if (r.ok())
                                    emit DataEvents::instance().databaseReplaced();
                                if (!page->_isCurrent(run))
                                    return;
                                page->_setStage(Stage::Idle);
                                // Done after success and failure alike, since the copy of the
                                // current data that the question announces may exist in both
                                // cases.
                                page->_backupSection->refresh();
                                page->setStatus(r.ok()
                                                    ? QStringLiteral("تمت استعادة النسخة الاحتياطية بنجاح: %1 صنف و %2 "
                                                                     "فاتورة.")
                                                          .arg(r.value.medicines)
                                                          .arg(r.value.invoices)
                                                    : r.sentence());
                            });
        });
}

// Opens a new action and returns its number. With _run at 4 it becomes 5, and the callbacks of
// that action carry 5 to _isCurrent. Callers test for Idle first, since this method does not.
quint64 SettingsPage::_begin(Stage stage)
{
    ++_run;
    _setStage(stage);
    return _run;
}

void SettingsPage::_setStage(Stage stage)
{
    // Every action that ran may have emptied, filled or replaced the catalogue.
    const bool ran = _stage == Stage::Running && stage == Stage::Idle;
    // ran has to be worked out before this assignment, while _stage still holds the old stage.
    // Running to Idle gives true, also after a failure; Asking to Idle, a cancelled question,
    // gives false.
    _stage = stage;
    if (ran)
        _unreadablePrices->refresh();
    // Asking keeps the idle pane in view, with its action buttons disabled; the spinner appears
    // only for Running.
    _card->setCurrentIndex(stage == Stage::Running ? 1 : 0);
    for (QPushButton* button : std::as_const(_actionButtons))
        button->setEnabled(stage == Stage::Idle);
}

void SettingsPage::setStatus(const QString& text)
{
    _status = text;
    _statusLabel->setText(QStringLiteral("حالة النظام الحالية: ") + text);
}

void SettingsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTableButtons();
}

void SettingsPage::layoutTableButtons()
{
    // Four buttons side by side when they fit, else two, else one per line.
    const int available = width() - 2 * 32 - 2 * 24;
    // available is the page width less the margins of the body (32 a side) and of the idle pane
    // (24 a side), 112 in all. A page 1000 wide has 888, enough for 4 x 210 = 840, and gets four
    // columns; one 600 wide has 488 and gets two; below 532 there is one.
    const int perButton = 210;
    const int columns = available >= 4 * perButton ? 4 : available >= 2 * perButton ? 2 : 1;
    // Each resize comes through here, but the grid is rebuilt only when the number of columns
    // changes.
    if (columns == _tableColumns)
        return;
    _tableColumns = columns;
    // A button has to leave its old cell before it gets a new one; removeWidget only takes it out
    // of the layout, and the button keeps its parent.
    for (QPushButton* b : _tableButtonList)
        _tableButtons->removeWidget(b);
    // Fills the grid row by row: with 2 columns, the button at index 3 goes to row 1, column 1.
    for (int i = 0; i < _tableButtonList.size(); ++i)
        _tableButtons->addWidget(_tableButtonList[i], i / columns, i % columns);
}

} // namespace vantel
