#pragma once

#include <QByteArray>

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies the write-ahead log of a database file back into the file mostly on a thread
// and a connection of its own. SQLite would do it inside the commit that fills the log,
// and that commit then writes the log's megabytes out to the disk and copies its pages:
// a stall of several milliseconds in the middle of a run, every few hundred partners.
// The commits themselves stay where they are (the window's thread, or for a run the
// commit thread), so a mark is in the log, and safe from a crash of the program, as
// soon as its commit returns.
//
// The log starts over from its beginning only once every page in it has been copied,
// which a copy running beside the commits never quite reaches. So once the thread has
// copied the bulk, the next commit copies the few pages written meanwhile itself.
class WalCheckpointer
{
public:
    // The log size, in pages, at which the copy starts: four times SQLite's own 1000
    // (a log file of 16 MB). Every start over costs the commit that makes it two
    // flushes to the disk, a few milliseconds, and a run keeping the check history
    // writes three pages a partner: at 1000 its commits waited on nine of them in
    // 4,000 partners, at 4000 on two.
    static constexpr int checkpointPages = 4000;

    // Takes the checkpoints of the connection handle over. uri names the file as the
    // connection opened it (with its mode).
    WalCheckpointer(sqlite3 *handle, QByteArray uri);
    // Waits for a copy under way and gives the checkpoints back to SQLite.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

private:
    enum class Copy { Idle, Running, Done };

    static int logGrew(void *checkpointer, sqlite3 *handle, const char *database, int pages);
    void afterCommit(int pages);
    void work();
    void copyOnThread();

    sqlite3 *m_handle;
    QByteArray m_uri;
    sqlite3 *m_own = nullptr; // the thread's connection, open while it runs
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Copy m_copy = Copy::Idle;
    bool m_stopping = false;
    std::thread m_thread; // started by the first copy asked for
};
