#pragma once

#include "reader/popaccount.h"

#include <QObject>
#include <QString>

#include <mutex>
#include <thread>

class FetchedMessages;
class Pop3Session;

// "Get mail" and the deletions on the server, on a thread of their own: one POP3
// session that lists the mailbox, deletes what the user asked to delete there,
// fetches every message not fetched before into the local folder and, unless a copy
// is left on the server, deletes each one there once it is safely in new/. Reports
// reach the window's thread as signals.
class MailFetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailFetch)

public:
    struct Request
    {
        PopAccount account;
        QString mailFolder;
        bool fetchNew = true; // false: only the deletions asked for
        bool leaveCopyOnServer = true;
    };

    MailFetch(FetchedMessages *fetched, QObject *parent = nullptr);
    // Stops a session under way and waits for its thread.
    ~MailFetch() override;

    // False when a session is under way already.
    bool start(const Request &request);
    // Ends the session at once; it deletes nothing on the server then.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void progress(int done, int total);
    void delivered(const QString &entry);
    // ok false: message says why. fetched counts the messages now in the folder.
    void finished(bool ok, const QString &message, int fetched, int tooLarge);

private:
    struct Summary;
    void work(Request request);
    void runSession(const Request &request, Pop3Session &session, Summary *summary);
    void report(std::function<void()> call);

    FetchedMessages *m_fetched;
    std::thread m_thread;
    bool m_running = false;
    std::mutex m_mutex;
    Pop3Session *m_session = nullptr; // guarded by m_mutex
    bool m_stopRequested = false;     // guarded by m_mutex
};
