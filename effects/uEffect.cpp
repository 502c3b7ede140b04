#include "uEffect.h"

#include <algorithm>

#include "AnimateThread.h"
#include "ShowRules.h"
#include "TransitionFrame.h"

TCustomEffect::TCustomEffect(TCanvas& canvas, int32_t width, int32_t height)
    : m_canvas(canvas), m_width(width), m_height(height), m_ownPicture(std::make_unique<TBitmap>())
{
    m_picture = m_ownPicture.get();
}

TCustomEffect::~TCustomEffect()
{
    if (m_thread) {
        // Nothing more is drawn; its Finish runs during the wait and hands the thread
        // over to be joined.
        m_stopping.store(true);
        TAnimateThread* thread = m_thread.get();
        thread->Terminate();
        thread->WaitFor();
    }
    m_thread.reset();
    m_endedThread.reset();
}

void TCustomEffect::SetPicture(const TBitmap* bitmap)
{
    if (!bitmap || bitmap->Empty())
        m_ownPicture.reset();
    else if (m_ownPicture)
        *m_ownPicture = *bitmap;
    else
        m_ownPicture = std::make_unique<TBitmap>(*bitmap);
    m_picture = m_ownPicture.get();
}

void TCustomEffect::UsePicture(const TBitmap* bitmap)
{
    m_ownPicture.reset(); // a copy no longer drawn is not kept
    m_picture = bitmap && !bitmap->Empty() ? bitmap : nullptr;
}

void TCustomEffect::Start()
{
    // While Stop or the destructor waits for the thread, a call served inside that wait
    // may ask for a new transition (the slide show's next step): starting one would reap
    // the very thread being waited for, and begin a transition during the close.
    if (m_running.load() || m_stopping.load() || !m_picture)
        return;
    m_running.store(true);
    try {
        const bool drawsProgress0 = DrawsProgress0(m_progress.load());
        m_progress.store(0);
        if (drawsProgress0)
            RenderFrame();
        ReapEndedThread();
        m_thread = std::make_unique<TAnimateThread>(*this);
        m_thread->Start();
    } catch (...) {
        m_thread.reset();
        m_running.store(false);
        throw;
    }
}

void TCustomEffect::Stop()
{
    if (!m_running.load() || m_stopping.load())
        return;
    m_stopping.store(true);
    try {
        if (TAnimateThread* thread = m_thread.get()) {
            thread->Terminate();
            thread->WaitFor();
        } else {
            Finish();
        }
        ReapEndedThread();
    } catch (...) {
        m_stopping.store(false);
        throw;
    }
    m_stopping.store(false);
}

void TCustomEffect::ReapEndedThread()
{
    // The thread has handed over Finish; joining it waits only for its last return.
    m_endedThread.reset();
}

void TCustomEffect::StepFrame()
{
    // A frame handed over while Stop waits is not drawn: after Stop nothing changes.
    if (m_stopping.load())
        return;
    SetProgress(std::min(100, int32_t(m_progress.load()) + ProgressStep));
}

void TCustomEffect::Finish()
{
    // Runs on the UI thread while the animation thread still exists (it is inside its
    // hand-off), so it must not be joined here; whoever waits next joins it.
    m_endedThread = std::move(m_thread);
    m_running.store(false);
}

void TCustomEffect::SetProgress(int32_t value)
{
    value = std::clamp(value, 0, 100);
    if (!m_running.load() || value == m_progress.load())
        return;
    m_progress.store(uint8_t(value));
    RenderFrame();
}

void TCustomEffect::RenderFrameAt(int32_t p)
{
    m_progress.store(uint8_t(std::clamp(p, 0, 100)));
    RenderFrame();
}

void TCustomEffect::RenderFrame()
{
    {
        TCanvasLock lock(m_canvas);
        if (m_picture)
            PaintTransitionFrame(m_canvas.Image(), *m_picture, EffectType, m_width, m_height, m_progress.load(),
                                 *m_random);
    }
    m_canvas.Changed();
}
