#include "WorkerThread.h"

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

namespace {

// Whether a thread of ours may leave SCHED_IDLE again: only with CAP_SYS_NICE or a
// nice limit that allows nice 0 (an ordinary user usually has neither).
bool MayRaisePriority()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 20))
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_SYS_NICE)) != 0;
}

} // namespace

void TWorkerThread::Terminate()
{
    // Whoever asks a thread to stop is about to wait for it: it must get the processor
    // to get there, however busy the machine is.
    if (m_lowered.exchange(false) && m_thread.joinable()) {
        sched_param param{};
        param.sched_priority = 0;
        pthread_setschedparam(m_thread.native_handle(), SCHED_OTHER, &param);
    }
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
    // SCHED_IDLE runs the thread only when nothing else wants the processor, but there
    // is no way back from it without privileges; SCHED_BATCH at least never preempts
    // the user interface, and ordinary users may leave it. Failing to get either is
    // harmless, the thread just competes normally.
    sched_param param{};
    param.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), MayRaisePriority() ? SCHED_IDLE : SCHED_BATCH, &param) == 0)
        m_lowered.store(true);
    // Asked to stop meanwhile: back to normal at once.
    if (Terminated() && m_lowered.exchange(false))
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}
