#pragma once

#include "reader/mailmessage.h"
#include "reader/partnermarks.h"

#include <QByteArray>
#include <QList>
#include <QString>

class FetchedMessages;
class Maildir;

// One row of the reader's message list: a message of the local folder, or one left
// on the server because it is too large.
struct MailboxEntry
{
    QString entry;      // "new/NAME" or "cur/NAME:2,S"; empty for a message not fetched
    MailMessage header; // from, subject, date
    qint64 size = 0;
    bool seen = false;
    bool tooLarge = false;
    QByteArray uidl; // of a message not fetched: its identifier on the server
    PartnerMark mark;
};

// The largest message the reader fetches; a larger one stays on the server.
inline constexpr qint64 largestFetchedMessage = 32 * 1024 * 1024;

// The header fields of a message file: the bytes up to the first empty line.
QByteArray readMessageHead(const QString &path);
// The whole file, at most largestFetchedMessage bytes.
QByteArray readMessageFile(const QString &path);

// A message file as a row: its header, and its mark (a message that may be a
// bounce is read whole for that).
MailboxEntry readMailboxEntry(const Maildir &maildir, const QString &entry, const PartnerAddresses &partners);
// Every row, rebuilt from the folder and the messages left on the server.
QList<MailboxEntry> readMailbox(const Maildir &maildir, const FetchedMessages &fetched,
                                const PartnerAddresses &partners);
