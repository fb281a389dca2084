/*
 * Builds the texts of a partner notification from arguments alone, with CR LF as the line break.
 * The full body is notificationBody followed by bodyExtension, and lfLineBreaks then turns the
 * joined text into what a text box holds.
 */
#include "mail/notification.h"

#include "base/clock.h"
#include "base/makersite.h"

namespace {
const QString lineBreak = QStringLiteral("\r\n");
const QString downloadPage = QString::fromLatin1(downloadPageAddress);
}

QString notificationBody(const QString &header, const QString &code, const QString &footer, bool withCode)
{
    QString body = header + lineBreak + lineBreak + lineBreak;
    if (withCode)
        body += code + lineBreak + lineBreak;
    return body + footer;
}

QString messageIdentifier(const QDateTime &when)
{
    const QDate date = when.date();
    // Milliseconds are cut off, so 14:05:09.900 gives 50709, and two messages made within the same
    // second get the same identifier.
    const int seconds = when.time().msecsSinceStartOfDay() / 1000;
    return QStringLiteral("%1%2%3%4_Quillox").arg(date.year()).arg(date.month()).arg(date.day()).arg(seconds);
}

QString notifiedStamp(const QDateTime &when)
{
    return checkDateText(when) + QStringLiteral("; ") + checkTimeText(when);
}

QString taglineText()
{
    return lineBreak + QStringLiteral("This link was checked by Quillox. Get your FREE copy at") + lineBreak
        + QLatin1Char(' ') + downloadPage;
}

QString bodyExtension(bool mailMenuUsed)
{
    return mailMenuUsed ? lineBreak : taglineText();
}

QString lfLineBreaks(const QString &text)
{
    QString out = text;
    return out.replace(lineBreak, QStringLiteral("\n"));
}
