#include "Inbox.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <sys/eventfd.h>
#include <unistd.h>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ErrorBox.h"

namespace {

struct TCall {
    const std::function<void()>* fn;
    bool done = false;
};

// Never destroyed: a worker may still wait in SendSync when the program ends through
// exit() (a library ending the process, the display going away), and destroying a
// condition variable waits for its waiters, which would hang the exit for ever.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_cv = *new std::condition_variable;
std::deque<TCall*>& g_queue = *new std::deque<TCall*>;
std::thread::id g_uiThread;
bool g_initialised = false;
// UI thread only: calls being run and waits under way in ServeUntil, nested.
int g_running = 0;
int g_waiting = 0;

// The wake-up of the event loop: an eventfd that a sender writes and a socket notifier
// on the UI thread reads. Unlike a posted Qt event it shares no memory with Qt across
// threads (Qt's own locks are invisible to ThreadSanitizer, which then reports Qt's
// event list as raced).
int g_wakeFd = -1;
QSocketNotifier* g_notifier = nullptr;

void OnWake()
{
    uint64_t count;
    // Read first, then serve: a call queued after the read writes the fd again.
    [[maybe_unused]] const ssize_t got = read(g_wakeFd, &count, sizeof count);
    ServePending();
}

// Pops one call under the lock; runs it outside; marks it done under the lock.
bool RunOne(std::unique_lock<std::mutex>& lock)
{
    if (g_queue.empty())
        return false;
    TCall* call = g_queue.front();
    g_queue.pop_front();
    lock.unlock();
    ++g_running;
    Guarded(*call->fn);
    --g_running;
    lock.lock();
    call->done = true;
    g_cv.notify_all();
    return true;
}

} // namespace

void InitInbox()
{
    std::lock_guard lock(g_mutex);
    g_uiThread = std::this_thread::get_id();
    g_initialised = true;
    if (!g_notifier && QCoreApplication::instance()) {
        g_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (g_wakeFd >= 0) {
            g_notifier = new QSocketNotifier(g_wakeFd, QSocketNotifier::Read);
            QObject::connect(g_notifier, &QSocketNotifier::activated, [] { OnWake(); });
        }
    }
}

void ShutdownInbox()
{
    std::lock_guard lock(g_mutex);
    delete g_notifier;
    g_notifier = nullptr;
    if (g_wakeFd >= 0)
        close(g_wakeFd);
    g_wakeFd = -1;
    g_initialised = false;
}

bool IsUiThread()
{
    std::lock_guard lock(g_mutex);
    return !g_initialised || std::this_thread::get_id() == g_uiThread;
}

void SendSync(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        Guarded(fn);
        return;
    }
    TCall call{&fn};
    std::unique_lock lock(g_mutex);
    g_queue.push_back(&call);
    g_cv.notify_all(); // a UI thread waiting in ServeUntil
    if (g_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(g_wakeFd, &one, sizeof one); // the event loop
    }
    g_cv.wait(lock, [&] { return call.done; });
}

void ServeUntil(const std::function<bool()>& done)
{
    ++g_waiting;
    std::unique_lock lock(g_mutex);
    for (;;) {
        if (RunOne(lock))
            continue;
        if (done())
            break;
        g_cv.wait(lock);
    }
    --g_waiting;
}

bool InboxBusy() { return g_running > 0 || g_waiting > 0; }

void WakeInbox()
{
    std::lock_guard lock(g_mutex);
    g_cv.notify_all();
}

void ServePending()
{
    std::unique_lock lock(g_mutex);
    while (RunOne(lock)) {
    }
}

void WaitForPendingCalls(size_t n)
{
    std::unique_lock lock(g_mutex);
    g_cv.wait(lock, [&] { return g_queue.size() >= n; });
}
