#include "WorkerThread.h"

#include "ErrorBox.h"
#include "Inbox.h"

TWorkerThread::~TWorkerThread()
{
    // A derived class must have stopped its thread already (its Execute would run on
    // a half-destroyed object otherwise); this is the last safety net.
    Terminate();
    WaitFor();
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
    if (!m_thread.joinable())
        return;
    if (IsUiThread())
        ServeUntil([this] { return m_finished.load(); });
    m_thread.join();
}
