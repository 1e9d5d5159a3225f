/*
 * Lets the user point this counter at a shared PostgreSQL server or back at the desktop database
 * file, and copy the desktop data to the server. The constructor builds the form and ends in
 * _load, which fills the fields from the saved address and has _showMode set the sentence and
 * buttons for the store in use. Actions that need the server take a checked copy of the fields,
 * switch the buttons off, wait for the answer through onReady and report it with _say. Connecting
 * and a finished move both end in _switchTo, which saves the address before DatabaseHelper changes
 * store and then tells the rest of the program. _switchToFile is the way back and needs no server
 * settings.
 */
#include "pages/settings/shared_database_section.h"

#include "data/catalogue/data_events.h"
#include "data/database_helper.h"
#include "data/shared/shared_database.h"
#include "data/shared/shared_store.h"
#include "services/app_settings.h"
#include "services/server_password.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "util/async.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace vantel {

namespace {

// The field is created without a parent; the section owns it once the form layout holding it is
// added to the column. Passing false for leftToRight leaves the field in the window's own
// direction.
QLineEdit* textField(const QString& objectName, const QString& accessibleName, bool leftToRight = true)
{
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    // Addresses, names of databases and users are Latin text read left to right.
    if (leftToRight)
        field->setLayoutDirection(Qt::LeftToRight);
    ui::setFramed(field);
    return field;
}

QPushButton* button(const QString& objectName, const QString& icon, const QString& text, const char* accent)
{
    auto* pushButton = new QPushButton(icons::icon(icon, Qt::white, 20), text);
    pushButton->setObjectName(objectName);
    pushButton->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(pushButton, "action", accent);
    return pushButton;
}

// User, host, port and database together name the keyring entry, so a password belongs to one
// login on one database. The encryption mode is not part of the key: going from prefer to require
// keeps the same entry.
QString passwordKey(const shareddb::ServerSettings& server)
{
    return serverpassword::keyFor(server.user, server.host, server.port, server.database);
}

} // namespace

// Widgets made here without a parent are adopted by the section through its layouts, so none needs
// deleting by hand.
SharedDatabaseSection::SharedDatabaseSection(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("sharedDatabaseSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* advice = new QLabel(QStringLiteral(
        "لأكثر من نقطة بيع: قاعدة بيانات واحدة على خادم PostgreSQL في شبكة الصيدلية، بكتالوج واحد ودفتر فواتير واحد. "
        "نقطة البيع الواحدة لا تحتاج إليها."));
    advice->setWordWrap(true);
    ui::setTone(advice, "muted");
    column->addWidget(advice);
    _mode = new QLabel;
    _mode->setObjectName(QStringLiteral("sharedDatabaseMode"));
    _mode->setWordWrap(true);
    column->addWidget(_mode);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    _host = textField(QStringLiteral("serverHostField"), QStringLiteral("الخادم"));
    _port = new QSpinBox;
    _port->setObjectName(QStringLiteral("serverPortField"));
    _port->setAccessibleName(QStringLiteral("المنفذ"));
    // Port 0 is no port to connect to, and 65535 is the highest TCP port. 5432 is PostgreSQL's
    // usual port and stays in the field when _load finds no saved address.
    _port->setRange(1, 65535);
    _port->setValue(5432);
    _port->setLayoutDirection(Qt::LeftToRight);
    _database = textField(QStringLiteral("serverDatabaseField"), QStringLiteral("قاعدة البيانات"));
    _user = textField(QStringLiteral("serverUserField"), QStringLiteral("المستخدم"));
    _password = textField(QStringLiteral("serverPasswordField"), QStringLiteral("كلمة المرور"));
    _password->setEchoMode(QLineEdit::Password);
    _sslMode = new QComboBox;
    _sslMode->setObjectName(QStringLiteral("serverSslBox"));
    _sslMode->setAccessibleName(QStringLiteral("التشفير"));
    // Each entry pairs the caption shown with the mode's own word as item data. settings() and
    // _load use only the data, so a caption can be reworded without changing what is saved, but
    // the data must stay one of PostgreSQL's sslmode words.
    _sslMode->addItem(QStringLiteral("عند توفره (prefer)"), QStringLiteral("prefer"));
    _sslMode->addItem(QStringLiteral("مطلوب (require)"), QStringLiteral("require"));
    _sslMode->addItem(QStringLiteral("مطلوب مع التحقق من الشهادة (verify-full)"), QStringLiteral("verify-full"));
    _sslMode->addItem(QStringLiteral("بدون تشفير (disable)"), QStringLiteral("disable"));
    form->addRow(QStringLiteral("الخادم"), _host);
    form->addRow(QStringLiteral("المنفذ"), _port);
    form->addRow(QStringLiteral("قاعدة البيانات"), _database);
    form->addRow(QStringLiteral("المستخدم"), _user);
    form->addRow(QStringLiteral("كلمة المرور"), _password);
    form->addRow(QStringLiteral("التشفير"), _sslMode);
    column->addLayout(form);

    _result = new QLabel;
    _result->setObjectName(QStringLiteral("sharedDatabaseResult"));
    _result->setWordWrap(true);
    // Takes no room until the first _say shows it.
    _result->hide();
    column->addWidget(_result);

    auto* buttons = new QHBoxLayout;
    _test = button(QStringLiteral("testConnectionButton"), QStringLiteral("sync"), QStringLiteral("اختبار الاتصال"),
                   "blueGrey");
    _useServer = button(QStringLiteral("useServerButton"), QStringLiteral("storage"),
                        QStringLiteral("حفظ واستخدام الخادم"), "green");
    _move = button(QStringLiteral("moveToServerButton"), QStringLiteral("backup"),
                   QStringLiteral("نقل البيانات إلى الخادم"), "blue");
    _useFile = button(QStringLiteral("useFileButton"), QStringLiteral("install_desktop"),
                      QStringLiteral("العودة إلى ملف سطح المكتب"), "amber");
    for (QPushButton* each : {_test, _useServer, _move, _useFile})
        buttons->addWidget(each);
    buttons->addStretch();
    column->addLayout(buttons);

    connect(_test, &QPushButton::clicked, this, &SharedDatabaseSection::_testConnection);
    connect(_useServer, &QPushButton::clicked, this, &SharedDatabaseSection::_useServerNow);
    // The button always starts without merging; the merging run is reached only through the
    // question asked in _moveData.
    connect(_move, &QPushButton::clicked, this, [this] { _moveData(false); });
    connect(_useFile, &QPushButton::clicked, this, &SharedDatabaseSection::_switchToFile);
    // Must come last: through _showMode it touches the mode label and all four buttons, which have
    // to exist by then.
    _load();
}

// Without a readable saved address the fields keep what the constructor gave them. The password
// field is left empty in either case, because _switchTo saves the address without its password.
void SharedDatabaseSection::_load()
{
    if (const std::optional<shareddb::ServerSettings> saved = shareddb::fromUrl(appsettings::sharedDatabaseUrl())) {
        _host->setText(saved->host);
        _port->setValue(saved->port);
        _database->setText(saved->database);
        _user->setText(saved->user);
        const int mode = _sslMode->findData(saved->sslMode);
        // findData gives -1 for a mode the box does not list; the first entry, prefer, is chosen
        // then instead of leaving the box with no selection.
        _sslMode->setCurrentIndex(mode >= 0 ? mode : 0);
    }
    _showMode();
}

// Called at the start and after each change of store. On the server only the way back to the file
// is offered, on the file only the move to the server; testing and connecting stay visible in
// both.
void SharedDatabaseSection::_showMode()
{
    const bool shared = DatabaseHelper::instance().usesSharedDatabase();
    _mode->setText(shared ? QStringLiteral("تعمل نقطة البيع الآن على قاعدة البيانات المشتركة في الخادم.")
                          : QStringLiteral("تعمل نقطة البيع الآن على ملف قاعدة البيانات على سطح المكتب."));
    _useFile->setVisible(shared);
    _move->setVisible(!shared);
    // Comes after the normal sentence so that it replaces it: when shared storage is unavailable,
    // the reason is shown and no action can be started.
    if (!shareddb::SharedStore::available()) {
        _mode->setText(shareddb::SharedStore::unavailableSentence() + QLatin1Char('.'));
        for (QPushButton* each : {_test, _useServer, _move, _useFile})
            each->setEnabled(false);
    }
}

// Spaces around the host, database and user are dropped, as they easily come along with pasted
// text. The password is taken exactly as typed, since a space can be part of it.
shareddb::ServerSettings SharedDatabaseSection::settings() const
{
    shareddb::ServerSettings server;
    server.host = _host->text().trimmed();
    server.port = _port->value();
    server.database = _database->text().trimmed();
    server.user = _user->text().trimmed();
    server.password = _password->text();
    server.sslMode = _sslMode->currentData().toString();
    return server;
}

// Callers check this before _setBusy, so incomplete fields leave the buttons as they were and
// start no work.
std::optional<shareddb::ServerSettings> SharedDatabaseSection::_checkedSettings()
{
    const shareddb::ServerSettings server = settings();
    if (!server.complete()) {
        _say(QStringLiteral("❌ اكتب اسم الخادم واسم قاعدة البيانات أولاً."), "error");
        return std::nullopt;
    }
    return server;
}

void SharedDatabaseSection::_say(const QString& text, const char* tone)
{
    _result->setText(text);
    ui::setTone(_result, tone);
    _result->show();
}

// All four buttons go off together, so a second action cannot start from here while one is
// waiting. The fields stay editable meanwhile, which is why the waiting callbacks carry their own
// copy of the settings.
void SharedDatabaseSection::_setBusy(bool busy)
{
    for (QPushButton* each : {_test, _useServer, _move, _useFile})
        each->setEnabled(!busy);
}

// Only reports whether the server answers: nothing is saved and the store in use does not change.
void SharedDatabaseSection::_testConnection()
{
    const std::optional<shareddb::ServerSettings> server = _checkedSettings();
    if (!server)
        return;
    _setBusy(true);
    _say(QStringLiteral("جارٍ الاتصال بالخادم..."), "muted");
    // Its own connection on a worker thread: the database thread may be busy, the window must not wait.
    vantel::onReady(QtConcurrent::run([server = *server] { return shareddb::testConnection(server); }), this,
                    [this](const DbResult<QString>& answer) {
                        _setBusy(false);
                        if (answer.ok())
                            _say(QStringLiteral("✅ تم الاتصال بالخادم (PostgreSQL %1).").arg(answer.value), "success");
                        else
                            _say(QStringLiteral("❌ ") + answer.sentence(), "error");
                    });
}

// Connects once as a trial before anything is saved, so a server that cannot be reached leaves
// both the saved address and the current store alone.
void SharedDatabaseSection::_useServerNow()
{
    const std::optional<shareddb::ServerSettings> server = _checkedSettings();
    if (!server)
        return;
    _setBusy(true);
    vantel::onReady(QtConcurrent::run([server = *server] { return shareddb::testConnection(server); }), this,
                    [this, server = *server](const DbResult<QString>& answer) {
                        _setBusy(false);
                        if (!answer.ok()) {
                            _say(QStringLiteral("❌ ") + answer.sentence(), "error");
                            return;
                        }
                        // Switches to the settings that were just tried, not to what the fields
                        // may say by now.
                        _switchTo(server, QStringLiteral("✅ تعمل نقطة البيع الآن على الخادم."));
                    });
}

// The order matters. The address is saved first, and a failure there returns with the old store
// still in use; only then does DatabaseHelper change over, and listeners are told last so that
// they read from the new store.
void SharedDatabaseSection::_switchTo(const shareddb::ServerSettings& server, const QString& done)
{
    if (!appsettings::saveSharedDatabaseUrl(server.urlWithoutPassword())) {
        _say(QStringLiteral("❌ تعذر حفظ الإعدادات، حاول مرة أخرى."), "error");
        return;
    }
    DatabaseHelper::instance().useSharedDatabase(server);
    _showMode();
    _say(done, "success");
    if (!server.password.isEmpty()) {
        // The keyring answers later, through the callback, so the success sentence is already on
        // screen. If the password was not stored, the same sentence is shown again with the
        // warning added; the switch itself stands. An empty password field skips the keyring
        // altogether.
        serverpassword::save(passwordKey(server), server.password, this, [this, done](bool stored) {
            if (!stored)
                _say(done + QStringLiteral(" لم تُحفظ كلمة المرور لعدم وجود خزنة كلمات مرور في النظام، وستُطلب عند "
                                           "التشغيل القادم."),
                     "warning");
        });
    }
    DataEvents::instance().databaseReplaced();
    emit storeChanged();
}

// Runs once or twice. The first run passes false; if the report says nothing was moved, the user
// is asked, and a yes calls this again with true, which reads the fields afresh. A failure or a
// refusal ends without _switchTo, so the counter stays on its present store.
void SharedDatabaseSection::_moveData(bool mergeInvoices)
{
    const std::optional<shareddb::ServerSettings> server = _checkedSettings();
    if (!server)
        return;
    _setBusy(true);
    _say(QStringLiteral("جارٍ نقل البيانات إلى الخادم..."), "muted");
    vantel::onReady(
        DatabaseHelper::instance().moveDesktopDataToServer(*server, mergeInvoices), this,
        [this, server = *server](const DbResult<shareddb::MoveReport>& moved) {
            _setBusy(false);
            if (!moved.ok()) {
                _say(QStringLiteral("❌ ") + moved.sentence(), "error");
                return;
            }
            if (!moved.value.moved) {
                // The server holds data already: only the invoices can join it, renumbered.
                ConfirmDialog::ask(
                    this, QStringLiteral("الخادم يحوي بيانات بالفعل"),
                    QStringLiteral("قاعدة البيانات على الخادم تحوي %1 صنف و%2 فاتورة. هل تريد إضافة فواتير هذا الجهاز "
                                   "إليها بأرقام جديدة (يحفظ الرقم القديم مع كل فاتورة)؟ يبقى كتالوج الخادم كما هو.")
                        .arg(moved.value.serverMedicines)
                        .arg(moved.value.serverInvoices),
                    QStringLiteral("إضافة الفواتير"), [this](ConfirmDialog::Answer answer) {
                        if (answer == ConfirmDialog::Answer::Yes)
                            _moveData(true);
                        else
                            _say(QStringLiteral("لم يُنقل شيء."), "muted");
                    });
                return;
            }
            // The counter changes over only after the move has succeeded, to the same server that
            // received the data. The counts in the sentence are those the move reported.
            _switchTo(server,
                      QStringLiteral("✅ نُقلت البيانات إلى الخادم: %1 صنف و%2 فاتورة، وتعمل نقطة البيع الآن عليه.")
                          .arg(moved.value.medicines)
                          .arg(moved.value.invoices));
        });
}

// Passing no server makes DatabaseHelper use the desktop file. This method copies nothing between
// the two stores; as in _switchTo, listeners are told after the change.
void SharedDatabaseSection::_switchToFile()
{
    appsettings::saveSharedDatabaseUrl(QString());
    DatabaseHelper::instance().useSharedDatabase(std::nullopt);
    _showMode();
    _say(QStringLiteral("✅ تعمل نقطة البيع الآن على ملف سطح المكتب."), "success");
    DataEvents::instance().databaseReplaced();
    emit storeChanged();
}

} // namespace vantel
