#include "log/logtext.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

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

// Every line end (CR LF, LF or CR) as one LF, in place.
void toLineFeeds(QString &text)
{
    QChar *out = text.data();
    const QChar *in = out;
    const QChar *end = in + text.size();
    while (in < end) {
        if (*in == u'\r') {
            *out++ = u'\n';
            if (++in < end && *in == u'\n')
                ++in;
        } else {
            *out++ = *in++;
        }
    }
    text.truncate(out - text.data());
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
    return m_failed || (m_read >= m_size && m_rest.isEmpty());
}

QString LogTextReader::readLines(qint64 bytes)
{
    if (atEnd())
        return {};
    const QByteArray piece = m_file.read(std::min(bytes, m_size - m_read));
    if (m_file.error() != QFileDevice::NoError) {
        m_failed = true;
        return {};
    }
    // A log emptied meanwhile ("&Create New logfile") leaves the lines read so far; the
    // one it cut short goes with the rest.
    if (piece.isEmpty()) {
        m_size = m_read;
        m_rest.clear();
    }
    m_read += piece.size();
    QByteArray slice = m_rest + piece;
    m_rest.clear();
    if (m_skipLf && slice.startsWith('\n'))
        slice.remove(0, 1);
    m_skipLf = false;
    if (m_read < m_size) {
        // Lines end with CR LF, LF or CR: a cut after a line end never splits a line, nor
        // a character of UTF-8.
        const qsizetype cut = std::max(slice.lastIndexOf('\n'), slice.lastIndexOf('\r'));
        m_rest = slice.mid(cut + 1);
        slice.truncate(cut + 1);
        m_skipLf = !slice.isEmpty() && slice.endsWith('\r');
    }
    QString text = decodeLocalText(slice, m_codec);
    toLineFeeds(text);
    // At the end of the file the last line may have no line end of its own.
    if (m_read >= m_size && !text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    return text;
}

QString readLogText(const QString &path)
{
    LogTextReader reader(path);
    QString text;
    while (!reader.atEnd())
        text += reader.readLines(readPiece);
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
