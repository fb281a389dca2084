#include "store/committhread.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>

namespace {

constexpr std::chrono::microseconds spinBeforeSleeping{500};
// A job that used the store itself would otherwise wait for its own end.
thread_local bool onCommitThread = false;
// A run commits a mark every few hundred microseconds: the thread stays awake that
// long for the next one, as waking it would cost the window more than the wait.
constexpr std::chrono::microseconds awakeForNextJob{300};

// Lets time pass on a thread that waits awake for a little while, until ready() holds.
template<typename Ready> bool waitAwake(std::chrono::microseconds limit, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}

CommitThread &CommitThread::shared()
{
    static CommitThread thread;
    return thread;
}

namespace {

bool usedOnEveryMachine = false;

}

void CommitThread::setUsedOnEveryMachine(bool on)
{
    usedOnEveryMachine = on;
}

bool CommitThread::pays()
{
    static const bool enoughCores = [] {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        return sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) >= 4;
    }();
    return enoughCores || usedOnEveryMachine;
}

CommitThread::~CommitThread()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void CommitThread::post(std::function<void()> job)
{
    bool asleep = false;
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_unfinished.fetch_add(1, std::memory_order_release);
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { work(); });
            pthread_setname_np(m_thread.native_handle(), "quillox-commit");
        }
        asleep = m_asleep;
    }
    if (asleep)
        m_wake.notify_one();
}

void CommitThread::wait()
{
    if (onCommitThread)
        return;
    // The common case, asked before every use of the connection: nothing is queued.
    // A commit under way ends within a fraction of a millisecond: it is waited for
    // awake first, as being woken again would take the window longer than the commit.
    if (waitAwake(spinBeforeSleeping, [this] { return m_unfinished.load(std::memory_order_acquire) == 0; }))
        return;
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_unfinished.load(std::memory_order_relaxed) == 0; });
}

void CommitThread::work()
{
    onCommitThread = true;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_jobs.empty() && !m_stopping) {
            lock.unlock();
            waitAwake(awakeForNextJob, [this] { return m_unfinished.load(std::memory_order_acquire) != 0; });
            lock.lock();
        }
        m_asleep = true;
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        m_asleep = false;
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
        if (m_unfinished.fetch_sub(1, std::memory_order_release) == 1)
            m_done.notify_all();
    }
}
