#include "base/clock.h"

#include <cstdlib>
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

namespace {

// value (0 or more) with at least width digits, zero-padded.
void appendDigits(QString &text, int value, int width)
{
    char16_t digits[10];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i)
        text += u'0';
    while (count > 0)
        text += QChar(digits[--count]);
}

}

// Written digit by digit: a run stamps every page it checks twice or more, and
// QString::asprintf costs more than the rest of the mark.
QString checkDateText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    if (date.year() < 0)
        return QString::asprintf("%02d-%02d-%04d", date.month(), date.day(), date.year());
    QString text;
    text.reserve(10);
    appendDigits(text, date.month(), 2);
    text += u'-';
    appendDigits(text, date.day(), 2);
    text += u'-';
    appendDigits(text, date.year(), 4);
    return text;
}

QString checkTimeText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QTime time = when.time();
    QString text;
    text.reserve(8);
    appendDigits(text, time.hour(), 2);
    text += u':';
    appendDigits(text, time.minute(), 2);
    text += u':';
    appendDigits(text, time.second(), 2);
    return text;
}

QString isoLocalText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    const QTime time = when.time();
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    QString text;
    text.reserve(25);
    if (date.year() < 0)
        text += when.toString(QStringLiteral("yyyy-MM-dd"));
    else {
        appendDigits(text, date.year(), 4);
        text += u'-';
        appendDigits(text, date.month(), 2);
        text += u'-';
        appendDigits(text, date.day(), 2);
    }
    text += u'T';
    text += checkTimeText(when);
    text += offset < 0 ? u'-' : u'+';
    appendDigits(text, minutes / 60, 2);
    text += u':';
    appendDigits(text, minutes % 60, 2);
    return text;
}
