#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

// A worker thread with a stop flag, in the manner of the framework's thread class:
// derive, implement Execute (poll Terminated() at the top of each pass), then Start().
// WaitFor() on the UI thread keeps serving the inbox while it waits, so a worker that
// is inside SendSync can finish its call and see its stop flag. The destructor asks
// the thread to stop and waits for it.
class TWorkerThread {
public:
    TWorkerThread() = default;
    virtual ~TWorkerThread();
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    void Start();
    // Asks the thread to stop; a Pause under way ends at once.
    void Terminate();
    bool Terminated() const { return m_terminated.load(); }
    bool Finished() const { return m_finished.load(); }
    // Waits for Execute to return (serving the inbox on the UI thread) and joins.
    // Called on the thread itself it returns at once instead of deadlocking.
    void WaitFor();

protected:
    virtual void Execute() = 0;
    // From inside Execute: run this thread at the lowest priority it can be brought
    // back from. Terminate brings it back, so nobody waits for an idle thread.
    void SetLowestPriority();
    // From inside Execute: sleeps ms on the program's clock, or less when the thread
    // is asked to stop. Returns whether the thread may go on.
    bool Pause(uint32_t ms);

private:
    std::thread m_thread;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_lowered{false};
};
