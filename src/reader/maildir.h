#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// The local message folder: a Maildir ("mail" in the application folder, with tmp,
// new and cur). A message is written into tmp and renamed into new once it is wholly
// on disk, so a crash or a kill never leaves half a message among the messages.
// Messages are named by the folder, never by anything a server sent.
class Maildir
{
public:
    explicit Maildir(const QString &folder);

    QString folder() const { return m_folder; }
    // Makes the folder and its three subfolders; false when they cannot be made.
    bool create();

    // One message on its way in.
    class Delivery
    {
    public:
        ~Delivery();
        bool write(const char *data, qsizetype size);
        // Flushes the message to disk and renames it into new; its name, or empty on
        // failure (the partial file is removed).
        QString commit();
        // Removes what was written.
        void abort();

    private:
        friend class Maildir;
        Delivery(const QString &folder, const QString &name);
        QString m_folder;
        QString m_name;
        QFile m_file;
        bool m_failed = false;
        bool m_done = false;
    };
    std::unique_ptr<Delivery> deliver();

    // Every message, as "new/NAME" or "cur/NAME:2,FLAGS", oldest name first.
    QStringList messages() const;
    QString path(const QString &entry) const;
    // A message's name without its folder and flags: what the events table keeps.
    static QString baseName(const QString &entry);
    static bool isSeen(const QString &entry);
    // Moves a message from new to cur with the seen flag; the new entry (unchanged when
    // already seen or when the rename fails).
    QString markSeen(const QString &entry);
    bool remove(const QString &entry);
    // The files that deliveries left in tmp (a kill, a crash) more than 36 hours ago.
    void removeStaleTemporaries();

    // A name no other delivery of this machine takes: time, process, counter, host.
    static QString uniqueName();

private:
    QString m_folder;
};
