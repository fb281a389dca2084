#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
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
// The copy is made once no commit has come for a moment (a run is over, the user reads
// its end), and in the middle of a run only when the log has grown large: copying while
// a run commits costs that run, and the more the larger the file (a long check history
// spreads a run's pages over it).
//
// The log starts over from its beginning only once every page in it has been copied,
// which a copy running beside the commits never quite reaches. So once the thread has
// copied the bulk in the middle of a run, the next commit copies the few pages written
// meanwhile itself.
class WalCheckpointer
{
public:
    // The log size, in pages, at which the copy is made even while commits come: 16
    // times SQLite's own 1000 (a log file of 64 MB). A run keeping the check history
    // writes three pages a partner, so a run over up to 5,000 partners makes no copy of
    // its own. A copy beside the commits costs them, the more the larger the file: a run
    // over 2,000 partners with a history of 1,000,000 rows kept 81.9 % of the speed of
    // the same run over an empty history with a copy in each, 90.7 % with none; and the
    // commit that lets the log start over makes two flushes to the disk.
    static constexpr int checkpointPages = 16000;
    // A log of this many pages or more is copied once the file has had no commit for
    // quietFor, so that the log stays small between runs and closing the file has little
    // left to copy.
    static constexpr int quietCopyPages = 1000;
    static constexpr std::chrono::milliseconds quietFor{1000};

    // Takes the checkpoints of the connection handle over. uri names the file as the
    // connection opened it (with its mode).
    WalCheckpointer(sqlite3 *handle, QByteArray uri);
    // Waits for a copy under way and gives the checkpoints back to SQLite.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

private:
    enum class Copy {
        Idle,
        Watching, // for a moment without commits
        Quiet,    // a copy while no commit comes, which copies all
        Running,  // a copy beside the commits, which the next commit finishes
        Done,
    };

    static int logGrew(void *checkpointer, sqlite3 *handle, const char *database, int pages);
    void afterCommit(int pages);
    void wakeThread(Copy copy);
    void work();
    void copyOnThread();

    sqlite3 *m_handle;
    QByteArray m_uri;
    sqlite3 *m_own = nullptr; // the thread's connection, open while it runs
    std::atomic<std::chrono::steady_clock::rep> m_lastCommit{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Copy m_copy = Copy::Idle;
    bool m_stopping = false;
    std::thread m_thread; // started by the first copy asked for
};
