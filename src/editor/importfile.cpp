#include "editor/importfile.h"

#include "base/textfile.h"

#include <QFile>

ImportFileReader::ImportFileReader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_text = decodeLocalText(file.readAll());
    m_open = file.error() == QFileDevice::NoError;
}

bool ImportFileReader::readLine(QString &line)
{
    if (!m_open || atEnd())
        return false;
    const qsizetype end = m_text.indexOf(QLatin1Char('\r'), m_position);
    if (end < 0) {
        line = m_text.mid(m_position);
        m_position = m_text.size();
        return true;
    }
    line = m_text.mid(m_position, end - m_position);
    m_position = end + 1;
    if (m_position < m_text.size() && m_text.at(m_position) == QLatin1Char('\n'))
        ++m_position;
    return true;
}
