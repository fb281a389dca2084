/*
 * Supplies the current time from a replaceable source, falling back to the system clock while none
 * is set, and formats dates and times.
 */
#include "app/clock.h"

namespace {
Clock &current()
{
    static Clock clock;
    return clock;
}
}

QDateTime now()
{
    return current() ? current()() : QDateTime::currentDateTime();
}

void setClock(Clock clock)
{
    current() = std::move(clock);
}

QString checkDateText(const QDateTime &when)
{
    return when.toString(QStringLiteral("MM-dd-yyyy"));
}

QString checkTimeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("HH:mm:ss"));
}
