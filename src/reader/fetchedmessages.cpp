/*
 * Keeps a hash of server messages and a text journal in step. A change is built as a line by
 * lineFor, put into the hash by apply and written by append; load replays the file through the
 * same apply, so both ways lead to the same state. The constructor reads nothing, so load comes
 * first. The public methods take m_mutex, while apply and append expect it held: calling one
 * public method from inside another would deadlock.
 */
#include "reader/fetchedmessages.h"

#include <QSaveFile>

namespace {

// Escapes spaces, line ends and the percent sign, so that split(' ') in apply gets the same words
// back.
QByteArray encoded(const QByteArray &uidl)
{
    return uidl.toPercentEncoding();
}

// Example: "big", "a b" and "5000" give "big a%20b 5000" and a line end.
QByteArray lineFor(const QByteArray &verb, const QByteArray &uidl, const QByteArray &argument = {})
{
    QByteArray line = verb + ' ' + encoded(uidl);
    if (!argument.isEmpty())
        line += ' ' + argument;
    return line + '\n';
}

QByteArray linesOf(const QByteArray &uidl, const FetchedMessages::Entry &entry)
{
    using State = FetchedMessages::State;
    QByteArray lines;
    if (entry.state == State::TooLarge)
        return lineFor("big", uidl, QByteArray::number(entry.size));
    // A fetched message without a local name still needs its line, or the identifier would be
    // lost. A DeleteOnServer entry with a name takes two lines, as "delete" carries no name.
    if (!entry.file.isEmpty() || entry.state == State::Fetched)
        lines += lineFor("got", uidl, entry.file.toUtf8().toPercentEncoding());
    if (entry.state == State::DeleteOnServer)
        lines += lineFor("delete", uidl);
    return lines;
}

}

FetchedMessages::FetchedMessages(const QString &path)
    : m_path(path)
{ }

void FetchedMessages::load()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // A line without its end was cut short by a kill: it never happened.
        if (line.endsWith('\n'))
            apply(line.chopped(1));
    }
}

void FetchedMessages::apply(const QByteArray &line)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() < 2 || words.at(1).isEmpty())
        return;
    const QByteArray uidl = QByteArray::fromPercentEncoding(words.at(1));
    const QByteArray verb = words.at(0);
    const QByteArray argument = words.value(2);
    if (verb == "got") {
        Entry &entry = m_entries[uidl];
        entry.file = QString::fromUtf8(QByteArray::fromPercentEncoding(argument));
        // Lifts the too-large mark but leaves a pending server deletion in place.
        if (entry.state == State::TooLarge)
            entry.state = State::Fetched;
    } else if (verb == "big") {
        // Replaces the whole entry, dropping a file name or a deletion request.
        m_entries[uidl] = {State::TooLarge, {}, argument.toLongLong()};
    } else if (verb == "delete") {
        m_entries[uidl].state = State::DeleteOnServer;
    } else if (verb == "forget") {
        m_entries.remove(uidl);
    }
}

bool FetchedMessages::append(const QByteArray &line)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool written = file.write(line) == line.size() && file.flush();
    return written;
}

bool FetchedMessages::contains(const QByteArray &uidl) const
{
    std::lock_guard lock(m_mutex);
    return m_entries.contains(uidl);
}

FetchedMessages::Entry FetchedMessages::entry(const QByteArray &uidl) const
{
    std::lock_guard lock(m_mutex);
    // An unknown identifier gives a default entry, which reads as Fetched; contains tells the two
    // apart.
    return m_entries.value(uidl);
}

QByteArray FetchedMessages::uidlOfFile(const QString &file) const
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->file == file)
            return it.key();
    }
    return {};
}

QHash<QByteArray, qint64> FetchedMessages::tooLarge() const
{
    std::lock_guard lock(m_mutex);
    QHash<QByteArray, qint64> out;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->state == State::TooLarge)
            out.insert(it.key(), it->size);
    }
    return out;
}

bool FetchedMessages::recordFetched(const QByteArray &uidl, const QString &file)
{
    std::lock_guard lock(m_mutex);
    const QByteArray line = lineFor("got", uidl, file.toUtf8().toPercentEncoding());
    // The hash changes first, so on false the entry is known for this run but may be missing from
    // the journal.
    apply(line.chopped(1));
    return append(line);
}

bool FetchedMessages::recordTooLarge(const QByteArray &uidl, qint64 size)
{
    std::lock_guard lock(m_mutex);
    const QByteArray line = lineFor("big", uidl, QByteArray::number(size));
    apply(line.chopped(1));
    return append(line);
}

bool FetchedMessages::requestServerDelete(const QByteArray &uidl)
{
    std::lock_guard lock(m_mutex);
    const QByteArray line = lineFor("delete", uidl);
    apply(line.chopped(1));
    return append(line);
}

// An empty set forgets everything, so call this with a complete listing.
void FetchedMessages::keepOnly(const QSet<QByteArray> &listed)
{
    std::lock_guard lock(m_mutex);
    QByteArray lines;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        lines += lineFor("forget", it.key());
        it = m_entries.erase(it);
    }
    if (!lines.isEmpty())
        append(lines);
}

bool FetchedMessages::compact()
{
    std::lock_guard lock(m_mutex);
    // commit replaces the journal once the writes have succeeded; on failure the old one stays.
    // Holding the lock throughout keeps an append from being lost in the replacement.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        file.write(linesOf(it.key(), *it));
    return file.commit();
}
