#pragma once

#include <QByteArray>
#include <QString>

// Turns the bytes of a downloaded page into text the way a browser would: the charset
// of the Content-Type header, else the one a <meta> tag near the top declares, else
// UTF-8 when the bytes are valid UTF-8 and Windows-1252 when not. ISO-8859-1 is read
// as Windows-1252, as browsers do, and an unknown charset falls back like an
// undeclared one. NUL bytes stay in the text.
QString decodePageText(const QByteArray &bytes, const QByteArray &contentType);

// The charset named by a Content-Type value ("text/html; charset=utf-8"), lower case,
// or empty.
QByteArray charsetOfContentType(const QByteArray &contentType);

// The charset declared by <meta charset=...> or <meta http-equiv=... content="...;
// charset=..."> within the first bytes of the page, lower case, or empty.
QByteArray charsetOfMeta(const QByteArray &bytes);
