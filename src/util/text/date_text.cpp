#include "util/text/date_text.h"

#include "util/text/number_text.h"

#include <QLocale>
#include <QTimeZone>

#include <chrono>
#include <limits>

namespace vantel {

namespace datetext {

namespace {

// Floor division, so moments before 1970 keep a non-negative sub-second part.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

QString launchTime(qint64 microsSinceEpoch)
{
    const qint64 millis = floorDiv(microsSinceEpoch, 1000);
    const int micros = int(microsSinceEpoch - millis * 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    // The C locale keeps Western digits whatever the UI locale is.
    QString text = QLocale::c().toString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

QString launchTimeNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return launchTime(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

QString dateFromEpochText(const std::optional<QString>& secondsText)
{
    if (!secondsText)
        return {};
    const auto seconds = numtext::parseInteger(*secondsText);
    if (!seconds)
        return {};
    // Beyond this the millisecond count no longer fits QDateTime's 64-bit range.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
    if (*seconds > limit || *seconds < -limit)
        return {};
    const QDateTime local = QDateTime::fromSecsSinceEpoch(*seconds, Qt::LocalTime);
    if (!local.isValid())
        return {};
    return QLocale::c().toString(local, QStringLiteral("dd/MM/yyyy"));
}

QString stamp12h(const QDateTime& local)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(local, QStringLiteral("yyyy-MM-dd hh:mm AP"));
}

} // namespace datetext

} // namespace vantel
