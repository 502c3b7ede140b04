#include "WorkerThread.h"

#include <pthread.h>
#include <sched.h>

#include "Clock.h"
#include "ErrorBox.h"
#include "Inbox.h"

TWorkerThread::~TWorkerThread()
{
    // A derived class must have stopped its thread already (its Execute would run on
    // a half-destroyed object otherwise); this is the last safety net.
    Terminate();
    WaitFor();
}

void TWorkerThread::Terminate()
{
    m_terminated.store(true);
    Clock().Wake();
}

bool TWorkerThread::Pause(uint32_t ms)
{
    Clock().SleepUnless(ms, [this] { return Terminated(); });
    return !Terminated();
}

void TWorkerThread::Start()
{
    m_thread = std::thread([this] {
        try {
            Execute();
        } catch (...) {
            // An error ends the thread's body; it is not reported from here.
        }
        m_finished.store(true);
        WakeInbox();
    });
}

void TWorkerThread::WaitFor()
{
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    if (IsUiThread())
        ServeUntil([this] { return m_finished.load(); });
    // A call served above may itself have waited for this thread and joined it.
    if (m_thread.joinable())
        m_thread.join();
}

void TWorkerThread::SetLowestPriority()
{
    // SCHED_IDLE runs the thread only when nothing else wants the processor; it needs
    // no privileges. Failing to get it is harmless, the thread just competes normally.
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}
