/*
 * Runs an effect's frames on its own thread, stepping each frame through SendSync and sleeping out
 * the rest of TransitionFrameMs. It stops when terminated, when the effect is stopping or at
 * progress 100, then calls Finish. s_alive counts live threads.
 */
#include "AnimateThread.h"

#include "Clock.h"
#include "Inbox.h"
#include "ShowRules.h"
#include "uEffect.h"

std::atomic<int> TAnimateThread::s_alive{0};

TAnimateThread::TAnimateThread(TCustomEffect& effect) : m_effect(effect) { ++s_alive; }

TAnimateThread::~TAnimateThread()
{
    // Execute uses this object: stop and join before the members go.
    Terminate();
    WaitFor();
    --s_alive;
}

int TAnimateThread::Alive() { return s_alive.load(); }

void TAnimateThread::Execute()
{
    while (!Terminated() && !m_effect.Stopping()) {
        const uint32_t t0 = Clock().GetTickCount();
        SendSync([this] { m_effect.StepFrame(); });
        // Unsigned subtraction keeps elapsed right across a tick counter wrap.
        const uint32_t elapsed = Clock().GetTickCount() - t0;
        if (m_effect.Progress() >= 100)
            Terminate();
        else if (elapsed < uint32_t(TransitionFrameMs))
            Clock().Sleep(TransitionFrameMs - elapsed);
    }
    SendSync([this] { m_effect.Finish(); });
}
