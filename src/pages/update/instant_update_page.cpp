#include "pages/update/instant_update_page.h"

#include "data/catalogue/data_events.h"
#include "data/database_helper.h"
#include "pages/update/update_summary_view.h"
#include "services/auth_storage.h"
#include "services/price_service.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/parts/notification_bar.h"
#include "ui/parts/page_parts.h"
#include "ui/parts/spinner.h"
#include "ui/theme/icons.h"
#include "ui/theme/theme.h"
#include "util/async.h"
#include "util/debug_log.h"
#include "util/text/date_text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vantel {

namespace {

const QString kReady = QStringLiteral("جاهز لبدء مزامنة وتحديث الأسعار...");
const QString kConnecting = QStringLiteral("جاري الاتصال بالسيرفر وجلب البيانات اللحظية...");
const QString kServerCode = QStringLiteral("حدث خطأ في استجابة الخادم: الكود ");
const QString kEmptyAnswer = QStringLiteral("فشل التحديث: السيرفر لم يرجع أي بيانات.");
const QString kReceivedBefore = QStringLiteral("تم استقبال البيانات بنجاح. جاري تهيئة القاعدة المحلية ونسخ الأصناف (");
const QString kReceivedAfter = QStringLiteral(" صنف)...");
const QString kSuccess = QStringLiteral("مبروك! تم تحديث جميع الأسعار بنجاح وإعادة بناء الجدول المحلي.");
const QString kSuccessBar = QStringLiteral("تم المزامنة الفورية لجميع الأسعار بنجاح!");
const QString kUnexpected = QStringLiteral("خطأ غير متوقع أثناء عملية المزامنة: ");
const QString kTitle = QStringLiteral("التحديث الفوري والمزامنة الكلية للأسعار");
const QString kExplanation = QStringLiteral(
    "يقوم هذا الخيار بجلب آخر تحديث لقائمة وبيانات الأدوية والأسعار مباشرة من السيرفر الرئيسي ومزامنتها محلياً.");
const QString kStart = QStringLiteral("ابدأ التحديث الآن");
const QString kUndoTitle = QStringLiteral("تراجع عن التحديث");
const QString kUndoQuestion = QStringLiteral(
    "سيعود دليل الأدوية كما كان قبل هذا التحديث، من النسخة الاحتياطية التي سبقته، وتُمحى تغييرات أسعاره من سجل "
    "الأسعار. أدويتك المضافة والفواتير تبقى كما هي. هل تريد المتابعة؟");
const QString kUndone = QStringLiteral("تم التراجع عن التحديث: عاد دليل الأدوية كما كان قبله (%1 صنف).");
const QString kUndoFailed = QStringLiteral("تعذر التراجع عن التحديث، وبقي الدليل المحدَّث كما هو: ");
const QString kCancel = QStringLiteral("إلغاء");
const QString kCancelled = QStringLiteral("تم إلغاء التحديث، ولم يتغير دليل الأدوية.");
const QString kStalled =
    QStringLiteral("لم يصل من خادم الأسعار أي بيانات منذ %1 ثانية، فتوقف التحديث ولم يتغير دليل الأدوية.");
const QString kAskTitle = QStringLiteral("تحديث يُفرغ دليل الأدوية؟");
const QString kAskText = QStringLiteral(
    "سيحذف هذا التحديث %1 دواء من دليل الأدوية (من أصل %2)، ويبقى فيه %3 دواء فقط. قد يكون رد الخادم ناقصاً. "
    "هل تريد المتابعة وكتابة هذا التحديث؟");
const QString kAskConfirm = QStringLiteral("نعم، حدّث الدليل");
const QString kAsking = QStringLiteral("رد الخادم يحذف جزءاً كبيراً من دليل الأدوية: في انتظار تأكيدك...");
const QString kKept = QStringLiteral("لم يُكتب التحديث، وبقي دليل الأدوية كما كان.");

constexpr int kPauseBeforeCallbackMs = 800;

} // namespace

InstantUpdatePage::InstantUpdatePage(std::function<void()> onCompleted, QWidget* parent)
    : QWidget(parent)
    , _onCompleted(std::move(onCompleted))
    , _stallLimitMs(priceservice::catalogueStallLimitMs)
    , _status(kReady)
    , _undo(appsettings::lastUpdateUndo())
{
    setObjectName(QStringLiteral("instantUpdatePage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::contentBg);
    setPalette(pal);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("syncCard"));
    card->setFixedWidth(550);
    // Its look (a border rather than a shadow effect: an effect re-renders the whole card on every
    // frame of the spinner) comes from the application style sheet.

    QLabel* icon = icons::label(QStringLiteral("cloud_download"), theme::blue, 96, card);
    icon->setObjectName(QStringLiteral("syncIcon"));
    icon->setAlignment(Qt::AlignCenter);

    auto* title = new QLabel(kTitle, card);
    title->setObjectName(QStringLiteral("syncTitle"));
    title->setFont(theme::font(15, true));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::WindowText, theme::darkBlue);
    title->setPalette(titlePal);

    auto* explanation = new QLabel(kExplanation, card);
    explanation->setObjectName(QStringLiteral("syncExplanation"));
    explanation->setFont(theme::font(10.5));
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    QPalette greyPal = explanation->palette();
    greyPal.setColor(QPalette::WindowText, theme::grey);
    explanation->setPalette(greyPal);

    auto* statusBox = new QFrame(card);
    statusBox->setObjectName(QStringLiteral("statusBox"));
    _spinner = new Spinner(statusBox, 40);
    _spinner->setObjectName(QStringLiteral("syncSpinner"));
    _statusLabel = new QLabel(statusBox);
    _statusLabel->setObjectName(QStringLiteral("syncStatus"));
    _statusLabel->setFont(theme::font(11, true));
    _statusLabel->setAlignment(Qt::AlignCenter);
    _statusLabel->setWordWrap(true);
    // Room for the spinner and two lines, so the card keeps its size from state to state.
    statusBox->setMinimumHeight(136);
    auto* statusLayout = new QVBoxLayout(statusBox);
    statusLayout->setContentsMargins(16, 16, 16, 16);
    statusLayout->setSpacing(12);
    statusLayout->addStretch(1);
    statusLayout->addWidget(_spinner, 0, Qt::AlignHCenter);
    statusLayout->addWidget(_statusLabel);
    statusLayout->addStretch(1);

    // The caption and icon are laid out by the button's own row: the style's icon-and-text layout
    // mirrors the text twice in a right-to-left window after the first state change.
    _startButton = new QPushButton(card);
    _startButton->setObjectName(QStringLiteral("startButton"));
    _startButton->setAccessibleName(kStart);
    _startButton->setCursor(Qt::PointingHandCursor);
    _startButton->setMinimumHeight(50);
    QLabel* syncIcon = icons::label(QStringLiteral("sync"), Qt::white, 22, _startButton);
    syncIcon->setObjectName(QStringLiteral("startIcon"));
    auto* caption = new QLabel(kStart, _startButton);
    caption->setObjectName(QStringLiteral("startCaption"));
    caption->setFont(theme::font(12, true));
    auto* buttonRow = new QHBoxLayout(_startButton);
    buttonRow->setContentsMargins(24, 10, 24, 10);
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    buttonRow->addWidget(syncIcon); // first: at the reading start, right of the caption
    buttonRow->addWidget(caption);
    buttonRow->addStretch(1);
    for (QLabel* part : {syncIcon, caption})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_startButton, &QPushButton::clicked, this, &InstantUpdatePage::_startInstantUpdate);

    // Stops a run until its write begins; from then on the write runs to its commit or rollback.
    _cancelButton = new QPushButton(kCancel, card);
    _cancelButton->setObjectName(QStringLiteral("cancelUpdateButton"));
    ui::setButtonLook(_cancelButton, "outline");
    _cancelButton->setCursor(Qt::PointingHandCursor);
    connect(_cancelButton, &QPushButton::clicked, this, &InstantUpdatePage::_cancel);

    // The last update stays undoable until the next one, whichever page was open in between.
    _undoButton = new QPushButton(icons::icon(QStringLiteral("undo"), theme::red, 20), kUndoTitle, card);
    _undoButton->setObjectName(QStringLiteral("undoLastUpdateButton"));
    ui::setButtonLook(_undoButton, "outline");
    _undoButton->setCursor(Qt::PointingHandCursor);
    connect(_undoButton, &QPushButton::clicked, this, &InstantUpdatePage::_askUndo);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(32, 32, 32, 32);
    cardLayout->setSpacing(16);
    cardLayout->addWidget(icon, 0, Qt::AlignHCenter);
    cardLayout->addWidget(title);
    cardLayout->addWidget(explanation);
    cardLayout->addSpacing(8);
    cardLayout->addWidget(statusBox);
    cardLayout->addSpacing(8);
    cardLayout->addWidget(_startButton);
    cardLayout->addWidget(_cancelButton);
    cardLayout->addWidget(_undoButton);

    _card = new QWidget(this);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* cardArea = new QVBoxLayout(_card);
    cardArea->setContentsMargins(0, 0, 0, 0);
    cardArea->addStretch(1);
    cardArea->addLayout(row);
    cardArea->addStretch(1);

    // Takes the card's place once an update has replaced the catalogue.
    _summary = new UpdateSummaryView(this);
    _summary->hide();
    connect(_summary, &UpdateSummaryView::undoRequested, this, &InstantUpdatePage::_askUndo);
    connect(_summary, &UpdateSummaryView::backRequested, this, [this] {
        if (_onCompleted)
            _onCompleted();
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addWidget(_card, 1);
    outer->addWidget(_summary, 1);

    _rebuild();
}

InstantUpdatePage::~InstantUpdatePage() { _download.cancel(); }

void InstantUpdatePage::_startInstantUpdate()
{
    if (_running)
        return;
    _running = true;
    _writing = false;
    const int run = ++_run;
    _status = kConnecting;
    _rebuild();
    // The full catalogue is received on a worker thread (see fetchCatalogue), parsed as it arrives
    // and counted against the catalogue as it is; nothing is written before the page has decided
    // (and, for an answer that would empty the shelf, the user has). Leaving the page or
    // cancelling before then abandons the update and nothing has changed; once the write is
    // queued, it runs to its commit (or rollback) on the database thread even if the page goes
    // away. A replaced catalogue always gets its update date and its undo, but only a page that is
    // still there shows anything or calls back.
    const cataloguesync::StreamedUpdate update = DatabaseHelper::instance().startCatalogueUpdate(_stallLimitMs);
    _download = update.download;
    _dateBeforeUpdate = AuthStorage::instance().lastUpdateDate();
    vantel::onReady(update.parsed, this, [this, run](qint64 rows) {
        if (run == _run)
            _onParsed(rows);
    });
    vantel::onReady(update.prepared, this, [this, run](const DbResult<cataloguesync::PreparedPtr>& prepared) {
        if (run == _run)
            _onPrepared(prepared);
    });
}

void InstantUpdatePage::_onParsed(qint64 rows)
{
    if (!_running || rows == 0)
        return;
    _status = kReceivedBefore + QString::number(rows) + kReceivedAfter;
    _rebuild();
}

void InstantUpdatePage::_onPrepared(const DbResult<cataloguesync::PreparedPtr>& prepared)
{
    // The request's own outcome first: a server error or a failed transfer explains a failed
    // parse. The request has finished by now (it ends before the body's reader learns the end).
    const ServiceAnswer answer =
        _download.isFinished() && _download.resultCount() > 0 ? _download.result() : ServiceAnswer{};
    _download = {};
    if (answer.status != 0 && answer.status != 200) {
        _finish(kServerCode + QString::number(answer.status));
        return;
    }
    if (!answer.error.isEmpty()) {
        debuglog::write(QStringLiteral("Error fetching data: ") + answer.error);
        if (answer.failure == ServiceAnswer::Failure::Stalled)
            _finish(kStalled.arg((_stallLimitMs + 999) / 1000));
        else
            _fail(priceservice::failureSentence(answer));
        return;
    }
    if (!prepared.ok()) {
        _fail(prepared.sentence());
        return;
    }
    if (prepared.value->rows == 0) {
        _finish(kEmptyAnswer);
        return;
    }
    if (prepared.value->asksFirst())
        _askBeforeWriting(prepared.value);
    else
        _write(prepared.value);
}

void InstantUpdatePage::_askBeforeWriting(const cataloguesync::PreparedPtr& prepared)
{
    _status = kAsking;
    _rebuild();
    const int run = _run;
    const QString text = kAskText.arg(prepared->removed).arg(prepared->before).arg(prepared->rows);
    // The dialog is the page's: leaving the page closes it unanswered, and nothing is written.
    ConfirmDialog::ask(this, kAskTitle, text, kAskConfirm, [this, run, prepared](ConfirmDialog::Answer answer) {
        if (run != _run)
            return;
        if (answer == ConfirmDialog::Answer::Yes)
            _write(prepared);
        else
            _finish(kKept);
    });
}

void InstantUpdatePage::_write(const cataloguesync::PreparedPtr& prepared)
{
    _writing = true;
    _status = kReceivedBefore + QString::number(prepared->rows) + kReceivedAfter;
    _rebuild();
    QPointer<InstantUpdatePage> page(this);
    const QString dateBefore = _dateBeforeUpdate;
    vantel::onReady(
        DatabaseHelper::instance().writePreparedCatalogue(prepared), QCoreApplication::instance(),
        [page, dateBefore](const DbResult<cataloguesync::SyncResult>& result) {
            if (result.ok() && result.value.outcome == cataloguesync::Outcome::Replaced) {
                AuthStorage::instance().saveLastUpdateDate(datetext::stamp12h(QDateTime::currentDateTime()));
                // This update is now the one an undo takes back; without its copy, none is.
                if (result.value.backupPath.isEmpty())
                    appsettings::forgetLastUpdateUndo();
                else
                    appsettings::saveLastUpdateUndo({result.value.backupPath, result.value.batch, dateBefore});
                emit DataEvents::instance().databaseReplaced();
            }
            if (page)
                page->_onWritten(result);
        });
}

void InstantUpdatePage::_cancel()
{
    if (!_running || _writing)
        return;
    // The transfer stops; an answer already received is dropped with the run's number.
    _download.cancel();
    _download = {};
    ++_run;
    _finish(kCancelled);
}

void InstantUpdatePage::_onWritten(const DbResult<cataloguesync::SyncResult>& result)
{
    _writing = false;
    if (!result.ok()) {
        _fail(result.sentence());
        return;
    }
    if (result.value.outcome == cataloguesync::Outcome::EmptyAnswer) {
        _finish(kEmptyAnswer);
        return;
    }
    _undo = result.value.backupPath.isEmpty() ? std::nullopt
                                              : std::optional<appsettings::UpdateUndo>(appsettings::UpdateUndo{
                                                    result.value.backupPath, result.value.batch, _dateBeforeUpdate});
    _finish(kSuccess);
    if (result.value.changes)
        _showSummary(result.value);
    if (!isVisible())
        return;
    NotificationBar::show(this, kSuccessBar, {theme::green, true, 2000});
    if (result.value.changes)
        return; // the summary stays until the user goes back to the search
    QTimer::singleShot(kPauseBeforeCallbackMs, this, [this] {
        if (isVisible() && _onCompleted)
            _onCompleted();
    });
}

void InstantUpdatePage::_showSummary(const cataloguesync::SyncResult& update)
{
    _summary->setSummary(update.changes);
    _summary->setHeadline(kSuccess, "success");
    _summary->setUndoState(_undo ? UpdateSummaryView::UndoState::Offered : UpdateSummaryView::UndoState::Done);
    _card->hide();
    _summary->show();
    _summary->searchField()->setFocus();
}

void InstantUpdatePage::_askUndo()
{
    if (!_undo || _running)
        return;
    ConfirmDialog::ask(this, kUndoTitle, kUndoQuestion, kUndoTitle, [this](ConfirmDialog::Answer answer) {
        if (answer != ConfirmDialog::Answer::Yes || !_undo || _running)
            return;
        _summary->setUndoState(UpdateSummaryView::UndoState::Running);
        _undoButton->setEnabled(false);
        _startButton->setEnabled(false);
        // Like the update itself, the undo runs to its end even when the page goes away; the date
        // of the last update goes back with the catalogue, and there is nothing left to undo.
        QPointer<InstantUpdatePage> page(this);
        const appsettings::UpdateUndo undo = *_undo;
        cataloguesync::SyncResult update;
        update.backupPath = undo.backupPath;
        update.batch = undo.batch;
        vantel::onReady(DatabaseHelper::instance().undoCatalogueUpdate(update), QCoreApplication::instance(),
                        [page, undo](const DbResult<qint64>& result) {
                            if (result.ok()) {
                                if (!undo.dateBefore.isEmpty())
                                    AuthStorage::instance().saveLastUpdateDate(undo.dateBefore);
                                appsettings::forgetLastUpdateUndo();
                                emit DataEvents::instance().databaseReplaced();
                            }
                            if (page)
                                page->_onUndone(result);
                        });
    });
}

void InstantUpdatePage::_onUndone(const DbResult<qint64>& result)
{
    if (!result.ok()) {
        _summary->setUndoState(UpdateSummaryView::UndoState::Offered);
        _rebuild();
        NotificationBar::show(this, kUndoFailed + result.sentence(), {theme::red, true, 6000});
        return;
    }
    _undo.reset();
    const QString text = kUndone.arg(result.value);
    _status = text;
    _rebuild();
    _summary->setHeadline(text, "heading");
    _summary->setUndoState(UpdateSummaryView::UndoState::Done);
    NotificationBar::show(this, text, {theme::green, true, 3000});
}

void InstantUpdatePage::_finish(const QString& status)
{
    _running = false;
    _status = status;
    _rebuild();
}

void InstantUpdatePage::_fail(const QString& sentence) { _finish(kUnexpected + sentence); }

void InstantUpdatePage::_rebuild()
{
    _statusLabel->setText(_status);
    QPalette p = _statusLabel->palette();
    p.setColor(QPalette::WindowText, _running ? theme::blue : theme::ink);
    _statusLabel->setPalette(p);
    _spinner->setVisible(_running);
    _startButton->setEnabled(!_running);
    _cancelButton->setVisible(_running && !_writing);
    _undoButton->setVisible(_undo.has_value() && !_running);
    _undoButton->setEnabled(true);
}

} // namespace vantel
