/*
 * Builds the rows of the message list from the files of the folder and from the record of messages
 * too large to fetch. Each file is first read only as far as its header goes, and the whole file
 * is read a second time just when that head suggests a bounce. Rows for messages left on the
 * server come after those of the folder; they carry an identifier and a size, but no entry and no
 * header.
 */
#include "reader/mailbox.h"

#include "reader/bounce.h"
#include "reader/fetchedmessages.h"
#include "reader/maildir.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 headChunk = 8192;
constexpr qint64 longestHead = 1024 * 1024;

}

QByteArray readMessageHead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray head;
    while (head.size() < longestHead) {
        const QByteArray chunk = file.read(headChunk);
        if (chunk.isEmpty())
            break;
        // An end mark can lie across two chunks, so the search begins three bytes before the new
        // one: with 8192 bytes held it starts at 8189.
        const qsizetype searchFrom = std::max<qsizetype>(0, head.size() - 3);
        head += chunk;
        for (const char *end : {"\r\n\r\n", "\n\n"}) {
            const qsizetype at = head.indexOf(end, searchFrom);
            if (at >= 0)
                return head.left(at + qsizetype(qstrlen(end)));
        }
    }
    // No empty line was found, so this is the whole file or, for a longer one, about its first 1
    // MiB.
    return head;
}

QByteArray readMessageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(largestFetchedMessage);
}

MailboxEntry readMailboxEntry(const Maildir &maildir, const QString &entry, const PartnerAddresses &partners)
{
    MailboxEntry row;
    row.entry = entry;
    row.seen = Maildir::isSeen(entry);
    const QString path = maildir.path(entry);
    row.size = QFileInfo(path).size();
    const QByteArray head = readMessageHead(path);
    row.header = readMailHeader(head);
    BounceReport bounce;
    if (mayBeBounce(head))
        bounce = recogniseBounce(readMessageFile(path));
    row.mark = markFor(row.header, bounce, partners);
    return row;
}

QList<MailboxEntry> readMailbox(const Maildir &maildir, const FetchedMessages &fetched,
                                const PartnerAddresses &partners)
{
    QList<MailboxEntry> rows;
    for (const QString &entry : maildir.messages())
        rows.append(readMailboxEntry(maildir, entry, partners));
    // A QHash has no fixed order, so these rows can change places from one rebuild to the next.
    const QHash<QByteArray, qint64> left = fetched.tooLarge();
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
        MailboxEntry row;
        row.tooLarge = true;
        row.uidl = it.key();
        row.size = it.value();
        rows.append(row);
    }
    return rows;
}
