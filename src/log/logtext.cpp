#include "log/logtext.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

const QString crlf = QStringLiteral("\r\n");
constexpr qint64 readPiece = 1 << 20;

// Valid UTF-8 throughout, or a file of the old platform.
LocalCodec codecOf(QFile &file, qint64 size, bool *failed)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString buffer(readPiece, Qt::Uninitialized);
    for (qint64 done = 0; done < size && !utf8.hasError();) {
        const QByteArray piece = file.read(std::min(readPiece, size - done));
        if (piece.isEmpty()) {
            *failed = true;
            break;
        }
        utf8.appendToBuffer(buffer.data(), piece);
        done += piece.size();
    }
    file.seek(0);
    return utf8.hasError() ? LocalCodec::Windows1252 : LocalCodec::Utf8;
}

// Every line end (CR LF, LF or CR) as one LF, in place; the text between the CRs is
// moved in pieces.
void toLineFeeds(QString &text)
{
    qsizetype cr = text.indexOf(u'\r');
    if (cr < 0)
        return;
    QChar *const data = text.data();
    const qsizetype size = text.size();
    qsizetype out = cr;
    while (cr >= 0) {
        data[out++] = u'\n';
        qsizetype from = cr + 1;
        if (from < size && data[from] == u'\n')
            ++from;
        cr = text.indexOf(u'\r', from);
        const qsizetype to = cr < 0 ? size : cr;
        std::memmove(data + out, data + from, (to - from) * sizeof(QChar));
        out += to - from;
    }
    text.truncate(out);
}

} // namespace

LogTextReader::LogTextReader(const QString &path)
    : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_failed = true;
        return;
    }
    m_size = m_file.size();
    m_codec = codecOf(m_file, m_size, &m_failed);
}

bool LogTextReader::atEnd() const
{
    return m_failed || (m_read >= m_size && m_bytes.isEmpty());
}

void LogTextReader::readLines(qint64 bytes, QString *text)
{
    text->resize(0);
    if (atEnd())
        return;
    // After the start of a line whose end is not read yet, kept from the last call.
    const qsizetype kept = m_bytes.size();
    const qint64 wanted = std::min(bytes, m_size - m_read);
    m_bytes.resize(kept + wanted);
    const qint64 got = m_file.read(m_bytes.data() + kept, wanted);
    if (got < 0) {
        m_failed = true;
        return;
    }
    m_bytes.resize(kept + got);
    // A log emptied meanwhile ("&Create New logfile") leaves the lines read so far; the
    // one it cut short goes with the rest.
    if (got == 0) {
        m_size = m_read;
        m_bytes.clear();
        return;
    }
    m_read += got;
    const qsizetype from = m_skipLf && m_bytes.startsWith('\n') ? 1 : 0;
    m_skipLf = false;
    qsizetype end = m_bytes.size();
    if (m_read < m_size) {
        // Lines end with CR LF, LF or CR: a cut after a line end never splits a line, nor
        // a character of UTF-8.
        end = std::max(m_bytes.lastIndexOf('\n'), m_bytes.lastIndexOf('\r')) + 1;
        m_skipLf = end > 0 && m_bytes.at(end - 1) == '\r';
    }
    const QByteArrayView lines = QByteArrayView(m_bytes).sliced(from, end - from);
    if (m_codec == LocalCodec::Utf8) {
        // Into the room the text kept from the last call: a fresh one for every slice
        // of a long log costs more than the decoding.
        text->resize(lines.size());
        text->truncate(m_utf8.appendToBuffer(text->data(), lines) - text->data());
    } else {
        *text = decodeLocalText(lines.toByteArray(), m_codec);
    }
    m_bytes.remove(0, end);
    toLineFeeds(*text);
    // At the end of the file the last line may have no line end of its own.
    if (m_read >= m_size && !text->isEmpty() && !text->endsWith(u'\n'))
        text->append(u'\n');
}

QString readLogText(const QString &path)
{
    LogTextReader reader(path);
    QString text;
    QString piece;
    while (!reader.atEnd()) {
        reader.readLines(readPiece, &piece);
        text += piece;
    }
    return reader.failed() ? QString() : text.replace(u'\n', crlf);
}

bool saveLogText(const QString &path, const QString &text, QString *error)
{
    bool given = false;
    return saveLogText(
        path,
        [&](QString *piece) {
            if (given)
                return false;
            *piece = text;
            given = true;
            return true;
        },
        error);
}

bool saveLogText(const QString &path, const std::function<bool(QString *piece)> &nextPiece, QString *error)
{
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    QString piece;
    while (written && nextPiece(&piece)) {
        const QByteArray bytes = encodeLocalText(piece);
        written = file.write(bytes) == bytes.size();
    }
    const QByteArray end = encodeLocalText(crlf);
    if (written && file.write(end) == end.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

QString withLogLineEnds(const QString &boxText)
{
    QString text = boxText;
    text.replace(crlf, QStringLiteral("\n"));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), crlf);
    return text;
}

bool deleteLogFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool emptyLogFile(const QString &path, QString *error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
