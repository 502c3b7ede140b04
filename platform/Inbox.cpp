#include "Inbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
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

const QEvent::Type WakeEventType = QEvent::Type(QEvent::User + 77);

std::mutex g_mutex;
std::condition_variable g_cv;
std::deque<TCall*> g_queue;
std::thread::id g_uiThread;
bool g_initialised = false;

class TInboxReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        // The wake-up event was made on the sending thread; taking the inbox lock
        // before touching it orders that with this thread (Qt's own locks are
        // invisible to ThreadSanitizer).
        { std::lock_guard lock(g_mutex); }
        if (e->type() == WakeEventType) {
            ServePending();
            return true;
        }
        return QObject::event(e);
    }
};

TInboxReceiver* g_receiver = nullptr;

// Pops one call under the lock; runs it outside; marks it done under the lock.
bool RunOne(std::unique_lock<std::mutex>& lock)
{
    if (g_queue.empty())
        return false;
    TCall* call = g_queue.front();
    g_queue.pop_front();
    lock.unlock();
    Guarded(*call->fn);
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
    if (!g_receiver && QCoreApplication::instance())
        g_receiver = new TInboxReceiver;
}

void ShutdownInbox()
{
    std::lock_guard lock(g_mutex);
    delete g_receiver;
    g_receiver = nullptr;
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
    // The wake-up event exists before the call is published (see platform notes).
    QEvent* wake = g_receiver ? new QEvent(WakeEventType) : nullptr;
    std::unique_lock lock(g_mutex);
    g_queue.push_back(&call);
    g_cv.notify_all();
    if (wake)
        QCoreApplication::postEvent(g_receiver, wake);
    g_cv.wait(lock, [&] { return call.done; });
}

void ServeUntil(const std::function<bool()>& done)
{
    std::unique_lock lock(g_mutex);
    for (;;) {
        if (RunOne(lock))
            continue;
        if (done())
            return;
        g_cv.wait(lock);
    }
}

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
