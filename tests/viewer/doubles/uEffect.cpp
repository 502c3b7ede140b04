#include "uEffect.h"

#include <string>

#include "TestLog.h"

TCustomEffect* TCustomEffect::Instance = nullptr;

TCustomEffect::TCustomEffect(TCanvas& canvas, int32_t, int32_t) : m_canvas(canvas)
{
    Instance = this;
    Log("effect created");
}

TCustomEffect::~TCustomEffect()
{
    Log(Running() ? "effect released while running" : "effect released");
    if (Instance == this)
        Instance = nullptr;
}

void TCustomEffect::SetPicture(const TBitmap* bitmap)
{
    // SetPicture keeps its own copy, so the caller's bitmap may go away; UsePicture instead
    // borrows the pointer.
    if (!bitmap || bitmap->Empty())
        m_ownPicture.reset();
    else
        m_ownPicture = std::make_unique<TBitmap>(*bitmap);
    m_picture = m_ownPicture.get();
    Log("effect picture");
}

void TCustomEffect::UsePicture(const TBitmap* bitmap)
{
    m_ownPicture.reset();
    m_picture = bitmap && !bitmap->Empty() ? bitmap : nullptr;
    Log("effect picture");
}

void TCustomEffect::Start()
{
    // Starting twice, or with no picture, is logged as ignored and leaves the state unchanged.
    if (Running() || !m_picture) {
        Log("effect start ignored");
        return;
    }
    Log("effect start " + std::to_string(EffectType));
    m_progress.store(0);
    m_running.store(true);
}

void TCustomEffect::Stop()
{
    Log("effect stop");
    if (Running())
        Finish();
}

void TCustomEffect::Finish()
{
    if (m_picture) {
        TCanvasLock lock(m_canvas);
        // The canvas is written under its lock, and Changed is called only after the lock is
        // released.
        m_canvas.Image() = *m_picture;
    }
    m_progress.store(100);
    m_running.store(false);
    m_canvas.Changed();
}
