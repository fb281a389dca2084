/*
 * Loads and decodes a whole file in the constructor, after which readLine cuts lines out of that
 * text by moving one position forward.
 */
#include "editor/importfile.h"

#include "base/textfile.h"

#include <QFile>

#include <algorithm>

ImportFileReader::ImportFileReader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_text = decodeLocalText(file.readAll());
    // A read error part way leaves the reader not open, so readLine gives out none of the partial
    // text.
    m_open = file.error() == QFileDevice::NoError;
}

bool ImportFileReader::readLine(QString &line)
{
    if (!m_open || atEnd())
        return false;
    const auto isLineEnd = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    const auto from = m_text.cbegin() + m_position;
    const qsizetype end = std::find_if(from, m_text.cend(), isLineEnd) - m_text.cbegin();
    line = m_text.mid(m_position, end - m_position);
    m_position = end;
    if (end < m_text.size()) {
        // CR LF is one line end; a lone CR and a lone LF are one each.
        const bool crlf = m_text.at(end) == QLatin1Char('\r') && end + 1 < m_text.size()
            && m_text.at(end + 1) == QLatin1Char('\n');
        // For "a\r\nb" end is 1 and the next line starts at 3.
        m_position = end + (crlf ? 2 : 1);
    }
    return true;
}
