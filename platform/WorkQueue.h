#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// One worker thread (std::thread) that does the jobs posted to it one at a time, the
// first in the queue first. The queue owns its thread: Stop drops the jobs not yet
// begun and lets the one under way finish; the destructor stops and joins. So `handle`
// must never wait for the thread that destroys the queue (it hands results over by
// posting, as TMailbox does) and must not throw; an owner whose members `handle` uses
// declares the queue after them, and the queue is never a static.
template <class TJob>
class TWorkQueue {
public:
    // `start` runs on the worker before its first job (to set its priority, say).
    explicit TWorkQueue(std::function<void(TJob)> handle, std::function<void()> start = {})
        : m_handle(std::move(handle)), m_start(std::move(start)), m_thread([this] { Run(); })
    {
    }
    ~TWorkQueue()
    {
        Stop();
        m_thread.join();
    }
    TWorkQueue(const TWorkQueue&) = delete;
    TWorkQueue& operator=(const TWorkQueue&) = delete;

    void Post(TJob job)
    {
        Edit([&](std::deque<TJob>& jobs) { jobs.push_back(std::move(job)); });
    }

    // Changes the jobs not yet begun, under the queue's lock: to put one first, to
    // replace one, to post several at once.
    template <class TEdit>
    void Edit(TEdit&& edit)
    {
        {
            std::lock_guard lock(m_mutex);
            edit(m_jobs);
        }
        m_wake.notify_one();
    }

    // No job begins from now on; the one under way finishes. Returns at once.
    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
    }

private:
    void Run()
    {
        if (m_start)
            m_start();
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                return;
            TJob job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            m_handle(std::move(job));
            lock.lock();
        }
    }

    std::function<void(TJob)> m_handle;
    std::function<void()> m_start;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<TJob> m_jobs;
    bool m_stop = false;
    std::thread m_thread; // last: started once everything above exists
};
