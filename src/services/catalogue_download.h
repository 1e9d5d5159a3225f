#pragma once
// The price service's full-catalogue download; what the body becomes is the update's business
// (data/update/catalogue_sync.h).
#include "services/price_service.h"
#include "util/body_stream.h"

#include <QFuture>
#include <memory>

namespace vantel {

namespace cataloguesync {

// The full-catalogue request (POST instant_sync.php, fetch_all_drugs=1, no limit on its length), sent and
// answered on a worker thread of its own: the answer's megabytes are received and copied there, so
// the UI thread never spends its time on them (touching a fresh 20 MB buffer alone can take
// hundreds of milliseconds). Cancelling the future abandons the transfer.
QFuture<ServiceAnswer> fetchCatalogue();
// The same request with the body handed to `body` piece by piece as it arrives (an answer of
// status 200 only; the answer's own body stays empty). `body` ends when the transfer does: whole,
// or failed when it was cut off, refused or abandoned. A transfer that receives nothing for
// `stallLimitMs` (0 or less: no limit) is given up (ServiceAnswer::Failure::Stalled); a slow one
// that keeps receiving is not.
QFuture<ServiceAnswer> fetchCatalogue(std::shared_ptr<BodyStream> body,
                                      int stallLimitMs = priceservice::catalogueStallLimitMs);

} // namespace cataloguesync

} // namespace vantel
