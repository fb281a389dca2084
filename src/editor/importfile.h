#pragma once

#include <QString>

// A partner import file read line by line: a line ends at a carriage return followed by
// a line feed, at a carriage return alone or at a line feed alone, so files written on
// Windows, on Linux and on old Macs read alike. Lines are taken whole (no trimming, no
// skipping).
class ImportFileReader
{
public:
    // Reads the whole file; the file itself is closed again before this returns.
    explicit ImportFileReader(const QString &path);

    bool isOpen() const { return m_open; }
    // True when nothing is left to read, right after the last line end or at the end
    // of a last line that has none.
    bool atEnd() const { return m_position >= m_text.size(); }
    // Where the next line starts in the file's text, and the text's length.
    qsizetype position() const { return m_position; }
    qsizetype size() const { return m_text.size(); }
    // The next line; false when reading past the end of the file.
    bool readLine(QString &line);

private:
    bool m_open = false;
    QString m_text;
    qsizetype m_position = 0;
};
