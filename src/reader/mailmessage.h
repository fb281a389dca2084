#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class MimeDocument;

// A received message as the reader shows it: its header, the text to read and its
// parts. Built from the message's bytes with GMime; a message GMime cannot read is
// shown as its raw text, and no input makes it fail.
struct MailPart
{
    QString name;    // the part's file name as the message gives it; may be empty
    QString type;    // "image/png"
    qint64 size = 0; // decoded bytes
};

struct MailMessage
{
    QString fromName;
    QString fromAddress; // as written, letter case kept
    QString subject;
    QDateTime date; // invalid when the message has none that reads
    QString messageId;
    QString returnPath; // "<>" for a notification about a failed delivery
    QString header;     // From, To, Cc, Date and Subject lines, decoded
    QString text;       // the text shown: plain text, or HTML as text
    QList<MailPart> parts;
    bool malformed = false;
};

MailMessage readMailMessage(const QByteArray &raw);
// Only what the list of messages needs, from the header fields alone.
MailMessage readMailHeader(const QByteArray &head);
MailMessage mailHeaderOf(const MimeDocument &document);
// The decoded content of part index (0-based, in the order of parts); empty when
// there is no such part.
QByteArray mailPartContent(const QByteArray &raw, int index);
// The name a part is offered under when saved: the name after its last "/" or "\",
// without control characters or leading dots, at most 200 bytes of UTF-8, and
// "part-N" (N counted from 1) when nothing is left.
QString offeredPartName(const QString &name, int index);
// Text from outside made safe to show: line ends as "\n", no control characters but
// tabs and line ends.
QString displayableText(const QString &text);
