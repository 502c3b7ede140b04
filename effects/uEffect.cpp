// Placeholder until the transition engine lands: shows the picture at once.
#include "uEffect.h"

TCustomEffect::TCustomEffect(TCanvas& canvas, int32_t width, int32_t height)
    : m_canvas(canvas), m_width(width), m_height(height), m_picture(std::make_unique<TBitmap>())
{
}

TCustomEffect::~TCustomEffect() = default;

void TCustomEffect::SetPicture(const TBitmap* bitmap)
{
    if (!bitmap || bitmap->Empty())
        m_picture.reset();
    else
        m_picture = std::make_unique<TBitmap>(*bitmap);
}

void TCustomEffect::Start()
{
    if (m_running || !m_picture)
        return;
    {
        TCanvasLock lock(m_canvas);
        m_canvas.Image() = *m_picture;
    }
    m_canvas.Changed();
}

void TCustomEffect::Stop() {}
