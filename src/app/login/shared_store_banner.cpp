/*
 * Keeps a warning strip in step with whether the shared database's server answers. The timer,
 * check() and the retry button all lead to the private _check, which lets one question run at a
 * time. A failure shows the strip with its sentence; a success hides it and, if it was showing,
 * announces replaced data so that listeners read again.
 */
#include "app/login/shared_store_banner.h"

#include "app/login/server_login.h"
#include "data/catalogue/data_events.h"
#include "data/database_helper.h"
#include "data/shared/shared_database.h"
#include "ui/parts/page_parts.h"
#include "ui/theme/icons.h"
#include "util/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace vantel {

namespace {

constexpr int kCheckEveryMs = 30000;

} // namespace

SharedStoreBanner::SharedStoreBanner(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("sharedStoreBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("sharedStoreProblem"));
    _text->setWordWrap(true);
    ui::setTone(_text, "warning");
    row->addWidget(_text, 1);
    _retry =
        new QPushButton(icons::icon(QStringLiteral("refresh"), Qt::white, 20), QStringLiteral("إعادة المحاولة"), this);
    _retry->setObjectName(QStringLiteral("retrySharedStoreButton"));
    _retry->setCursor(Qt::PointingHandCursor);
    ui::setButtonLook(_retry, "action", "amber");
    row->addWidget(_retry);
    hide();
    connect(_retry, &QPushButton::clicked, this, [this] { _check(true); });
    _timer = new QTimer(this);
    _timer->setInterval(kCheckEveryMs);
    connect(_timer, &QTimer::timeout, this, &SharedStoreBanner::check);
    // Runs with the desktop file in use as well: each tick then only hides the strip, and a server
    // chosen later is picked up.
    _timer->start();
}

void SharedStoreBanner::check() { _check(false); }

void SharedStoreBanner::_check(bool askPassword)
{
    if (!DatabaseHelper::instance().usesSharedDatabase()) {
        hide();
        return;
    }
    // The flag is cleared only by the answer below, so a tick during a slow check is dropped, not
    // queued.
    if (_checking)
        return;
    _checking = true;
    _retry->setEnabled(false);
    vantel::onReady(DatabaseHelper::instance().checkServer(), this, [this, askPassword](const DbStatus& reached) {
        _checking = false;
        _retry->setEnabled(true);
        // Read before hide() changes it. A server that keeps answering therefore causes no reload
        // every half minute.
        const bool wasShown = isVisible();
        if (reached.ok()) {
            hide();
            // Back: the counts and lists were read while it was away.
            if (wasShown)
                DataEvents::instance().databaseReplaced();
            return;
        }
        _text->setText(QStringLiteral("⚠ ") + reached.sentence() +
                       QStringLiteral(" لا تُقرأ البيانات ولا يُحفظ شيء حتى يعود الاتصال."));
        show();
        // The password nobody gave at start (or a kept one the server no longer takes): asked
        // on the button only, never on the half-minute check.
        if (askPassword && reached.failure.kind == DbFailureKind::PasswordRefused) {
            if (ServerLogin* login = ServerLogin::current())
                login->askAgain([self = QPointer<SharedStoreBanner>(this)] {
                    // The password dialog may outlast this strip. If the password opened the
                    // server, this check hides the strip and starts the reload.
                    if (self)
                        self->check();
                });
        }
    });
}

} // namespace vantel
