#pragma once

#include "base/textfile.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <functional>

// The check log as the viewer and the "&Reports" commands handle it, without windows.

// The log read line by line, each line followed by CR LF (so the text of a log that ends
// with a line end is the file itself). Empty when the file is missing or unreadable.
QString readLogText(const QString &path);

// The log read a slice at a time, so that a window showing a log of many megabytes
// goes on answering meanwhile. The lines are those readLogText() makes, up to the size
// the file had when the reader opened it: entries written meanwhile are not read.
class LogTextReader
{
public:
    explicit LogTextReader(const QString &path);
    LogTextReader(const LogTextReader &) = delete;
    LogTextReader &operator=(const LogTextReader &) = delete;

    // True once every line has been read, at once for a missing or unreadable file.
    bool atEnd() const;
    // The file could not be read (it may have been read part of the way).
    bool failed() const { return m_failed; }
    qint64 size() const { return m_size; }
    // Puts into text the next lines in about `bytes` bytes of the file, each followed
    // by one LF, whatever its line end in the file. A line longer than that comes whole
    // with a later call; until then no line comes.
    void readLines(qint64 bytes, QString *text);

private:
    QFile m_file;
    qint64 m_size = 0;
    qint64 m_read = 0;
    LocalCodec m_codec = LocalCodec::Utf8;
    QByteArray m_bytes; // read, not yet handed over: the start of a line
    QStringDecoder m_utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    bool m_skipLf = false; // the slice before ended with the CR of a CR LF
    bool m_failed = false;
};

// Replaces `path` by `text` followed by one CR LF. The old file stays untouched when
// the new one cannot be written completely. On failure returns false and sets `error`.
bool saveLogText(const QString &path, const QString &text, QString *error);
// The same for a text handed over in pieces: nextPiece() gives one piece after another
// and false once there is none.
bool saveLogText(const QString &path, const std::function<bool(QString *piece)> &nextPiece, QString *error);

// Converts the line breaks a text box holds (LF, paragraph and line separators, or CR LF
// still in place) to the log's CR LF.
QString withLogLineEnds(const QString &boxText);

// Deletes the log; a missing log is left alone and counts as success.
bool deleteLogFile(const QString &path, QString *error);

// Replaces the log by an empty file, creating it when missing.
bool emptyLogFile(const QString &path, QString *error);
