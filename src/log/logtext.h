#pragma once

#include <QString>

// The check log as the viewer and the "&Reports" commands handle it, without windows.

// The log read line by line, each line followed by CR LF (so the text of a log that ends
// with a line end is the file itself). Empty when the file is missing or unreadable.
QString readLogText(const QString &path);

// Replaces `path` by `text` followed by one CR LF. The old file stays untouched when
// the new one cannot be written completely. On failure returns false and sets `error`.
bool saveLogText(const QString &path, const QString &text, QString *error);

// Converts the line breaks a text box holds (LF, paragraph and line separators, or CR LF
// still in place) to the log's CR LF.
QString withLogLineEnds(const QString &boxText);

// Deletes the log; a missing log is left alone and counts as success.
bool deleteLogFile(const QString &path, QString *error);

// Replaces the log by an empty file, creating it when missing.
bool emptyLogFile(const QString &path, QString *error);
