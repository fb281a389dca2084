#pragma once

#include <QDateTime>

#include <functional>

// Every stamp the program writes (datechecked, the check log, message identifiers)
// reads this clock, so tests can set the time.
using Clock = std::function<QDateTime()>;

QDateTime now();
void setClock(Clock clock); // an empty clock restores the system time

// Month first, whatever the regional settings: 03-14-2001.
QString checkDateText(const QDateTime &when);
// 24-hour clock: 10:22:05.
QString checkTimeText(const QDateTime &when);
// ISO 8601 local time with the zone's offset: "2001-03-14T10:22:05+01:00"; empty for an
// invalid time.
QString isoLocalText(const QDateTime &when);
