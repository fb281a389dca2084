#pragma once

#include "mail/mimeparameter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The message under composition, as the mail component holds it: the message as a
// whole and, once files are attached, its parts. renderMessage() turns it into the
// bytes that go to the server.
struct MimeEntity
{
    QString contentType;
    QString contentSubtype;
    MimeParameters contentParameters;
    QString transferEncoding;
    QString dispositionType;
    MimeParameters dispositionParameters;
    QByteArray body; // text content: UTF-8, or raw bytes when bodyIsUtf8 is false
    bool bodyIsUtf8 = true;
    QString fileToAttach;
    QByteArray attached; // an attached file's bytes (BinHex text when so encoded)
    bool hasAttachment = false;
};

struct Mailbox
{
    QString name;
    QString address;
};

struct OutgoingMessage
{
    QString recipients; // To, Cc and Bcc: addresses separated by commas or semicolons
    QString copyRecipients;
    QString blindCopyRecipients;
    QString subject;
    Mailbox sender;
    Mailbox replyTo;
    QString messageIdentifier; // e.g. 199912036000_Quillox
    QStringList headerLines;   // extra "Name: value" lines
    QString boundary;
    QDateTime date;
    MimeEntity root;
    QList<MimeEntity> parts;
};

// Once per process, before the first message.
void initialiseMime();

// The addresses of a list as typed: "a@x.org; Bo <b@y.org>, c@z.org".
QList<Mailbox> parseAddressList(const QString &text);
// Every address the message is delivered to (To, Cc and Bcc), as "<address>".
QList<QByteArray> envelopeRecipients(const OutgoingMessage &message);
QByteArray envelopeSender(const OutgoingMessage &message);
// The serialised message with CR LF line ends. Bcc is never written.
QByteArray renderMessage(const OutgoingMessage &message);
