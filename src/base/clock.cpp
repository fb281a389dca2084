#include "base/clock.h"

#include <limits>

namespace {

Clock &current()
{
    static Clock clock;
    return clock;
}

// The system's local time. The C library looks the time zone up again for every local
// time it works out (a check of the zone file each time); the offset from UTC is taken
// once a minute instead, since zones change their offset on whole minutes.
QDateTime systemNow()
{
    thread_local qint64 minute = std::numeric_limits<qint64>::min();
    thread_local int offsetSeconds = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 60000 != minute) {
        minute = ms / 60000;
        offsetSeconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetSeconds);
}

} // namespace

QDateTime now()
{
    return current() ? current()() : systemNow();
}

void setClock(Clock clock)
{
    current() = std::move(clock);
}

// Written digit by digit: a run stamps every page it checks twice or more, and Qt's
// date formats go through the locale and the calendar each time.
QString checkDateText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    return QString::asprintf("%02d-%02d-%04d", date.month(), date.day(), date.year());
}

QString checkTimeText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QTime time = when.time();
    return QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second());
}
