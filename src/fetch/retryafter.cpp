/*
 * Reads the first Retry-After value as plain digits, else as an HTTP date, and caps either wait
 * before narrowing it to int.
 */
#include "fetch/retryafter.h"

#include <QLocale>

#include <algorithm>

std::optional<int> retryAfterSeconds(const FetchDetails &details, const QDateTime &now, int maxSeconds)
{
    if (details.httpStatus != 429 && details.httpStatus != 503)
        return std::nullopt;
    const QByteArrayList values = details.header("Retry-After");
    if (values.isEmpty())
        return std::nullopt;
    const QByteArray value = values.first().trimmed();
    if (!value.isEmpty()
        && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // More digits than any wait worth keeping are simply the longest wait.
        bool ok = false;
        // Twelve digits fit a qlonglong, so a longer number cannot overflow: 9999999999999 is cut
        // to 999999999999, then capped to maxSeconds.
        const qlonglong seconds = value.left(12).toLongLong(&ok);
        return int(std::min<qlonglong>(ok ? seconds : maxSeconds, maxSeconds));
    }
    // HTTP dates are in the form "Wed, 14 Mar 2001 10:22:25 GMT".
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(value),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // The quoted 'GMT' matches as plain text and sets no zone; this relabels the parsed clock time
    // as UTC without shifting it.
    when.setTimeSpec(Qt::UTC);
    if (!when.isValid())
        return std::nullopt;
    return int(std::clamp<qint64>(now.secsTo(when), 0, maxSeconds));
}
