#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Independent readers of what the SMTP server received: Python's email package
// (tests/support/smtpcheck.py), uudecode and hexbin. None of them shares code with
// the program.
namespace SmtpCheck {

// The parsed message: "headers", "decoded_headers" ([name, value] pairs in order),
// "content_type", "params", "boundary", "boundary_count", "parts" (each with
// "headers", "content_type", "params", "cte", "disposition", "filename", "content",
// "raw"), "content", "defects".
QJsonObject parse(const QString &messageFile);

// Decoded bytes of a part ("content" and "raw" are base64 of bytes).
QByteArray content(const QJsonObject &part);
QByteArray raw(const QJsonObject &part);
// The value of the first header field of that name, as received (or decoded).
QString header(const QJsonObject &entity, const QString &name, bool decoded = false);
int headerCount(const QJsonObject &entity, const QString &name);

// The file that uudecode (sharutils) / hexbin -d (macutils) make of the encoded text;
// empty with ok false when the decoder rejects it.
QByteArray uudecode(const QByteArray &text, bool *ok);
QByteArray hexbin(const QByteArray &text, bool *ok);

}
