#pragma once
// Date texts, always in Western digits whatever the UI locale.
#include <QDateTime>
#include <QString>
#include <optional>

namespace vantel {

namespace datetext {

// "YYYY-MM-DD HH:MM:SS.mmm" in local time, followed directly by three microsecond digits when
// they are not zero. `microsSinceEpoch` is the moment (UTC-based).
QString launchTime(qint64 microsSinceEpoch);
QString launchTimeNow();

// Whole seconds since 1970 (as text) → local "dd/MM/yyyy"; "" when absent, empty, not an
// integer or out of range.
QString dateFromEpochText(const std::optional<QString>& secondsText);

// "yyyy-MM-dd hh:mm AM" (US English, 12-hour clock, two-digit hour) of a local moment.
QString stamp12h(const QDateTime& local);

} // namespace datetext

} // namespace vantel
