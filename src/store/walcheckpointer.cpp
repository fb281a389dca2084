#include "store/walcheckpointer.h"

#include <sqlite3.h>

namespace {

// The thread copies again while the commits wrote more than this meanwhile, and at most
// so many times, leaving the commit that restarts the log only a little to copy.
constexpr int leftForCommitPages = 64;
constexpr int threadCopies = 4;

// Copies what no reader still needs without waiting for anyone; the pages the log held.
int copyLog(sqlite3 *handle)
{
    int pages = 0;
    sqlite3_wal_checkpoint_v2(handle, "main", SQLITE_CHECKPOINT_PASSIVE, &pages, nullptr);
    return pages;
}

}

WalCheckpointer::WalCheckpointer(sqlite3 *handle, QByteArray uri)
    : m_handle(handle)
    , m_uri(std::move(uri))
{
    sqlite3_wal_hook(m_handle, &WalCheckpointer::logGrew, this);
}

WalCheckpointer::~WalCheckpointer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    sqlite3_wal_autocheckpoint(m_handle, checkpointPages);
}

// Called after every commit with the pages the log now holds.
int WalCheckpointer::logGrew(void *checkpointer, sqlite3 *, const char *, int pages)
{
    static_cast<WalCheckpointer *>(checkpointer)->afterCommit(pages);
    return SQLITE_OK;
}

// A copy that the thread could not make (it cannot open the file, say) is left to the
// commit, as SQLite would make it.
void WalCheckpointer::afterCommit(int pages)
{
    // A log only grows until it starts over: every commit after the first that reaches
    // quietCopyPages notes its time.
    if (pages < quietCopyPages)
        return;
    m_lastCommit.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                       std::memory_order_relaxed);
    {
        const std::lock_guard lock(m_mutex);
        switch (m_copy) {
        case Copy::Idle:
            wakeThread(pages < checkpointPages ? Copy::Watching : Copy::Running);
            return;
        case Copy::Watching:
            if (pages >= checkpointPages)
                wakeThread(Copy::Running);
            return;
        case Copy::Quiet:
        case Copy::Running:
            return;
        case Copy::Done:
            m_copy = Copy::Idle;
            break;
        }
    }
    copyLog(m_handle);
}

// With m_mutex held.
void WalCheckpointer::wakeThread(Copy copy)
{
    m_copy = copy;
    if (!m_thread.joinable())
        m_thread = std::thread(&WalCheckpointer::work, this);
    m_wake.notify_one();
}

// Commits while the thread watches only note their time: the thread looks again once
// the moment since the last one it saw is over.
void WalCheckpointer::work()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_copy == Copy::Watching) {
            const std::chrono::steady_clock::time_point lastCommit{
                std::chrono::steady_clock::duration(m_lastCommit.load(std::memory_order_relaxed))};
            const auto quietLeft = lastCommit + quietFor - std::chrono::steady_clock::now();
            if (quietLeft > std::chrono::steady_clock::duration::zero()) {
                m_wake.wait_for(lock, quietLeft);
                continue;
            }
            m_copy = Copy::Quiet;
        }
        if (m_copy != Copy::Quiet && m_copy != Copy::Running) {
            m_wake.wait(lock);
            continue;
        }
        const bool quiet = m_copy == Copy::Quiet;
        lock.unlock();
        copyOnThread();
        lock.lock();
        // Copied while no commit came, the log is all in the file and starts over at the
        // next commit; copied beside the commits, that commit copies the rest first.
        m_copy = quiet ? Copy::Idle : Copy::Done;
    }
    sqlite3_close(m_own);
    m_own = nullptr;
}

// The connection sees the log only once it has read from the file.
void WalCheckpointer::copyOnThread()
{
    if (!m_own
        && sqlite3_open_v2(m_uri.constData(), &m_own, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr)
            != SQLITE_OK) {
        sqlite3_close(m_own);
        m_own = nullptr;
        return;
    }
    if (sqlite3_exec(m_own, "pragma schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    int copied = 0;
    for (int copy = 0; copy < threadCopies; ++copy) {
        const int pages = copyLog(m_own);
        if (pages - copied <= leftForCommitPages)
            break;
        copied = pages;
    }
}
