/*
 * Works out the MIME labels of an attached file. attachmentRule() goes by the path and the chosen
 * encoding and never opens the file; textPartEncoding() goes by the bytes alone, which the caller
 * has to supply. The two do not call each other, so the "7bit" that a ".txt" rule carries comes
 * from the name and not from a look at the contents.
 */
#include "mail/attachmentrule.h"

#include <QFileInfo>

namespace {

constexpr qsizetype maxLineLength = 998;

bool isSevenBitText(const QByteArray &bytes)
{
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes.at(i));
        if (c == 0 || c >= 0x80)
            return false;
        // A CR as the very last byte has no LF after it and counts as bare too.
        if (c == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n'))
            return false;
        if (c == '\n') {
            // The CR of a CR LF is not part of the length: 998 characters and CR LF put the LF at
            // i = 999, and 999 - 0 - 1 = 998 still passes.
            if (i - lineStart - (i > 0 && bytes.at(i - 1) == '\r' ? 1 : 0) > maxLineLength)
                return false;
            lineStart = i + 1;
        }
    }
    // The last line may lack a line end and is measured here. Empty input gives 0 and passes.
    return bytes.size() - lineStart <= maxLineLength;
}

}

QString attachmentExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Searching from the front makes "photo.JPG" yield ".jpg" but "backup.tar.zip" yield
    // ".tar.zip", which matches no special case in attachmentRule() and goes out as
    // application/octet-stream.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

AttachmentRule attachmentRule(const QString &path, const QString &chosenEncoding)
{
    const QString name = QFileInfo(path).fileName();
    const QString extension = attachmentExtension(path);
    AttachmentRule rule;
    // The composer's choice stands for every kind except ".txt", which overwrites it below.
    rule.transferEncoding = chosenEncoding;
    if (extension == QLatin1String(".zip")) {
        rule.contentType = QStringLiteral("application");
        rule.contentSubtype = QStringLiteral("x-zip-compressed");
        rule.contentParameters = {{QStringLiteral("name"), path}};
        rule.dispositionType = QStringLiteral("attachment");
        rule.dispositionParameters = {{QStringLiteral("filename"), name}};
    } else if (extension == QLatin1String(".txt")) {
        rule.contentType = QStringLiteral("text");
        rule.contentSubtype = QStringLiteral("plain");
        rule.contentParameters = {{QStringLiteral("charset"), QStringLiteral("us-ascii")}};
        rule.transferEncoding = QStringLiteral("7bit");
        rule.dispositionType = QStringLiteral("inline");
        rule.dispositionParameters = {{QStringLiteral("filename"), path}};
        rule.bodyFromFile = true;
    } else if (extension == QLatin1String(".gif") || extension == QLatin1String(".bmp")
               || extension == QLatin1String(".jpg")) {
        rule.contentType = QStringLiteral("image");
        rule.contentSubtype = extension.mid(1);
        rule.dispositionType = QStringLiteral("inline");
        rule.dispositionParameters = {{QStringLiteral("filename"), name}};
    } else {
        rule.contentType = QStringLiteral("application");
        rule.contentSubtype = QStringLiteral("octet-stream");
        rule.dispositionType = QStringLiteral("attachment");
        rule.dispositionParameters = {{QStringLiteral("filename"), name}};
    }
    return rule;
}

QString textPartEncoding(const QByteArray &bytes)
{
    return isSevenBitText(bytes) ? QStringLiteral("7bit") : QString::fromLatin1(encodingQuotedPrintable);
}
