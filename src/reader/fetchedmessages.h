#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <mutex>

// What the reader knows of the messages on the server, by their unique identifier
// (UIDL): fetched (and under which local name), too large to fetch, or to be deleted
// on the server. Kept in mail/.uidl as a journal of one line per change, so that a
// kill loses at most the last line (and then a message is fetched a second time,
// never lost); loading replays it and compact() rewrites it whole. Identifiers are
// data: they are written percent-encoded and never name a file.
//
// The fetching thread and the window use it at the same time.
class FetchedMessages
{
public:
    enum class State { Fetched, TooLarge, DeleteOnServer };
    struct Entry
    {
        State state = State::Fetched;
        QString file; // the local message's Maildir name; empty when none
        qint64 size = -1;
    };

    explicit FetchedMessages(const QString &path);

    void load();
    bool contains(const QByteArray &uidl) const;
    Entry entry(const QByteArray &uidl) const;
    QByteArray uidlOfFile(const QString &file) const;
    // The messages left on the server as too large, by identifier.
    QHash<QByteArray, qint64> tooLarge() const;

    bool recordFetched(const QByteArray &uidl, const QString &file);
    bool recordTooLarge(const QByteArray &uidl, qint64 size);
    bool requestServerDelete(const QByteArray &uidl);
    // Forgets every identifier the server no longer lists.
    void keepOnly(const QSet<QByteArray> &listed);
    // Rewrites the journal as the current state, atomically.
    bool compact();

private:
    bool append(const QByteArray &line);
    void apply(const QByteArray &line);

    QString m_path;
    mutable std::mutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
};
