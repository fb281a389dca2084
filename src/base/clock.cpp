#include "base/clock.h"

#include <cstdlib>
#include <initializer_list>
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

struct Digits
{
    int value; // 0 or more
    int width; // at least so many digits, zero-padded
};

// The numbers written digit by digit and joined by separator: a run stamps every page it
// checks two or three times, and QString::asprintf or QDateTime::toString cost more
// than the rest of the mark.
QString joinedDigits(std::initializer_list<Digits> fields, char16_t separator)
{
    QString text;
    text.reserve(qsizetype(fields.size()) * 5);
    for (const Digits &field : fields) {
        if (!text.isEmpty())
            text += QChar(separator);
        char16_t digits[10];
        int count = 0;
        int value = field.value;
        do {
            digits[count++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int i = count; i < field.width; ++i)
            text += u'0';
        while (count > 0)
            text += QChar(digits[--count]);
    }
    return text;
}

}

QString checkDateText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    if (date.year() < 0)
        return QString::asprintf("%02d-%02d-%04d", date.month(), date.day(), date.year());
    return joinedDigits({{date.month(), 2}, {date.day(), 2}, {date.year(), 4}}, u'-');
}

QString checkTimeText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QTime time = when.time();
    return joinedDigits({{time.hour(), 2}, {time.minute(), 2}, {time.second(), 2}}, u':');
}

QString isoLocalText(const QDateTime &when)
{
    if (!when.isValid())
        return {};
    const QDate date = when.date();
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString day = date.year() < 0
        ? when.toString(QStringLiteral("yyyy-MM-dd"))
        : joinedDigits({{date.year(), 4}, {date.month(), 2}, {date.day(), 2}}, u'-');
    return day + u'T' + checkTimeText(when) + (offset < 0 ? u'-' : u'+')
        + joinedDigits({{minutes / 60, 2}, {minutes % 60, 2}}, u':');
}
