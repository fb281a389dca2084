#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs the commits of a run's transactions on a thread of its own, one after the other
// in the order given, so that the window goes on with the next partner while SQLite
// writes the mark into the write-ahead log. Whoever uses the connection next waits for
// them first (LinkDatabase does), so no read or write ever overtakes a commit.
class CommitThread
{
public:
    static CommitThread &shared();
    // Whether handing commits over pays: with few processor cores the commit thread
    // would take its time from the window and the transfer, and commits stay where
    // they are made.
    static bool pays();
    // Tests: hands commits over on any machine, so that the path is tested everywhere.
    static void setUsedOnEveryMachine(bool on);

    CommitThread() = default;
    // Runs what is still queued, then ends the thread.
    ~CommitThread();
    CommitThread(const CommitThread &) = delete;
    CommitThread &operator=(const CommitThread &) = delete;

    void post(std::function<void()> job);
    // Returns once every job posted so far has run; at once when none waits.
    void wait();

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_jobs;
    std::atomic<int> m_unfinished{0}; // queued or running
    bool m_stopping = false;
    bool m_asleep = false; // waiting to be woken for the next job
    std::thread m_thread;  // started by the first job
};
