#pragma once

#include <QByteArray>
#include <QString>

// Text files (settings, log, import) are written as UTF-8 without a byte-order mark.
// A file that is not valid UTF-8 was written on the old platform and is read as
// Windows-1252.
QString decodeLocalText(const QByteArray &bytes);
QByteArray encodeLocalText(const QString &text);

// A file read in pieces is read all one way, chosen for the whole file.
enum class LocalCodec { Utf8, Windows1252 };
QString decodeLocalText(const QByteArray &bytes, LocalCodec codec);
