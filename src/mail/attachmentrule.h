#pragma once

#include "mail/mimeparameter.h"

#include <QByteArray>
#include <QString>

// How one attached file goes into the message: chosen from the file's extension
// (everything from the first "." of its name, letter case ignored) and from the
// encoding selected in the composer when the file was attached.
struct AttachmentRule
{
    QString contentType;
    QString contentSubtype;
    MimeParameters contentParameters;
    QString transferEncoding;
    QString dispositionType; // "attachment" or "inline"
    MimeParameters dispositionParameters;
    bool bodyFromFile = false; // ".txt": the file's bytes are the part's text
};

// The Content-Transfer-Encoding names of the composer's encoding options.
inline constexpr const char *encodingBase64 = "base64";
inline constexpr const char *encodingQuotedPrintable = "quoted-printable";
inline constexpr const char *encodingBinHex = "mac-binhex40";
inline constexpr const char *encodingUu = "x-uuencode";

// The extension of a path: the file name from its first "." on, in lower case;
// empty when the name has no ".".
QString attachmentExtension(const QString &path);

AttachmentRule attachmentRule(const QString &path, const QString &chosenEncoding);

// A text file goes out as 7bit only when that label is true: ASCII without NUL or a
// bare CR, no line over 998 characters. Anything else is sent quoted-printable,
// which carries every byte unchanged.
QString textPartEncoding(const QByteArray &bytes);
