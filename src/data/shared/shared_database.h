#pragma once
// What the window tells apart in the shared database's answers.
#include "data/db/db_result.h"
#include "data/shared/server_settings.h"
#include "data/shared/shared_store.h"

#include <QFuture>

namespace vantel {

namespace shareddb {

// The user's sentence when the server wants a password it was not given, or refused the one given.
QString passwordRefusedSentence();

} // namespace shareddb

} // namespace vantel
