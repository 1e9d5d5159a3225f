#pragma once
// What the window asks of the shared database beyond DatabaseHelper's operations.
#include "data/db/db_result.h"
#include "data/shared/server_settings.h"
#include "data/shared/shared_store.h"

#include <QFuture>

namespace shareddb {

// "نقل البيانات إلى الخادم": the desktop file's catalogue, own medicines, stock, price history and
// invoices sent to a shared database (SharedStore::adopt says what a server with data gets). The
// caller switches to the server when the answer says it moved.
QFuture<DbResult<MoveReport>> moveDesktopData(const ServerSettings& server, bool mergeInvoices);
// Whether the chosen server answers (on the database thread, with the connection it uses); done
// at once with the desktop file.
QFuture<DbStatus> checkServer();
// The user's sentence when the server wants a password it was not given, or refused the one given.
QString passwordRefusedSentence();

} // namespace shareddb
