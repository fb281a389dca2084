/*
 * Decodes bytes as UTF-8 and, if that meets an error, decodes all of them again as Windows-1252.
 */
#include "base/textfile.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString decodeLocalText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return decodeLocalText(bytes, LocalCodec::Windows1252);
}

QString decodeLocalText(const QByteArray &bytes, LocalCodec codec)
{
    if (codec == LocalCodec::Utf8)
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)(bytes);
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(bytes);
    // Latin-1 stands in where Qt has no Windows-1252 converter; bytes 0x80 to 0x9F then become
    // control characters instead of curly quotes and the like.
    return QString::fromLatin1(bytes);
}

QByteArray encodeLocalText(const QString &text)
{
    return text.toUtf8();
}
