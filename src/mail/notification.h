#pragma once

#include <QDateTime>
#include <QString>

// The texts of a partner notification that need no window.

// Template header, three line breaks, optionally the partner's code and two line
// breaks, then the template footer (CR LF line breaks).
QString notificationBody(const QString &header, const QString &code, const QString &footer, bool withCode);

// Year, month, day and seconds since midnight without leading zeros, then "_Quillox":
// 10:00:00 on 20 January 1999 gives 199912036000_Quillox.
QString messageIdentifier(const QDateTime &when);

// The datechecked text of a notified partner: "01-20-1999; 14:05:09".
QString notifiedStamp(const QDateTime &when);

// The two lines added below the body while "&Send mail" has not been used.
QString taglineText();

// What Send adds below the body: the tagline, or one line break once "&Send mail" has
// been used in the process.
QString bodyExtension(bool mailMenuUsed);

// The text with its CR LF line breaks as LF, as a text box holds it (the message goes
// out with CR LF again).
QString lfLineBreaks(const QString &text);
