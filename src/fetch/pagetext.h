#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of a downloaded page into text the way a browser would: a byte-order
// mark (UTF-8, UTF-16LE, UTF-16BE) wins over everything; then the charset of the
// Content-Type header; then the one a <meta> tag near the top declares, where a UTF-16
// label means UTF-8 (the tag could not have been read otherwise); else UTF-8 when the
// bytes are valid UTF-8 and Windows-1252 when not. ISO-8859-1 is read as Windows-1252,
// as browsers do, and a label browsers do not know (utf-7, utf-32, ...) counts as no
// declaration. NUL bytes stay in the text.
QString decodePageText(const QByteArray &bytes, const QByteArray &contentType);

// The charset named by a Content-Type value ("text/html; charset=utf-8"), lower case,
// or empty.
QByteArray charsetOfContentType(const QByteArray &contentType);

// The charset declared by <meta charset=...> or <meta http-equiv=... content="...;
// charset=..."> within the first bytes of the page, lower case, or empty.
QByteArray charsetOfMeta(const QByteArray &bytes);
