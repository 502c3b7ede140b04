#include "MotionDriver.h"

#include <utility>

void TMotionDriver::TShown::DrawAt(double nowMs, TBitmap& screen) const
{
    if (!Photo.Empty())
        Photo.DrawAt(nowMs - StartMs, screen);
    else if (Still)
        screen = *Still;
    else
        screen = Kept;
}

void TMotionDriver::PhotoChanged(TMotionPhoto photo, const TBitmap* still, double nowMs, const TBitmap& screen)
{
    m_previous = std::move(m_current);
    // An outgoing photo that stood still is what the screen holds (its frame may go
    // with the browser's next photo), needed only when the new photo moves.
    if (!m_previous.Moves()) {
        m_previous.Photo = TMotionPhoto();
        m_previous.Still = nullptr;
        m_previous.Kept = !photo.Empty() && photo.Plan().Moves ? screen : TBitmap();
    }
    m_current = TShown();
    m_current.Photo = std::move(photo);
    m_current.Still = still;
    m_current.StartMs = nowMs;
    TransitionEnded();
}

void TMotionDriver::TransitionStarted(uint8_t id, int32_t firstProgress, uint32_t seed)
{
    if (id < 1 || id > 35) {
        // A transition that draws nothing leaves the photo before on the screen.
        std::swap(m_current, m_previous);
        m_previous = TShown();
        TransitionEnded();
        return;
    }
    m_transition = true;
    // The map is the screen's size, known once the first instant is drawn.
    m_map.reset();
    m_id = id;
    m_firstProgress = firstProgress;
    m_seed = seed;
}

void TMotionDriver::TransitionEnded()
{
    m_transition = false;
    m_map.reset();
    m_incoming = TBitmap();
}

bool TMotionDriver::Moving(double nowMs) const
{
    if (m_transition && (m_current.Moves() || m_previous.Moves()))
        return true;
    return m_current.Moves() && nowMs - m_current.StartMs <= double(m_current.Photo.Plan().SpanMs);
}

void TMotionDriver::DrawAt(double nowMs, int32_t progress, TBitmap& screen)
{
    if (!m_current.Moves() && !(m_transition && m_previous.Moves()))
        return;
    if (!m_transition) {
        m_current.DrawAt(nowMs, screen);
        return;
    }
    m_previous.DrawAt(nowMs, screen);
    m_current.DrawAt(nowMs, m_incoming);
    if (!m_map || m_mapWidth != screen.Width || m_mapHeight != screen.Height) {
        m_map.emplace(m_id, screen.Width, screen.Height, m_firstProgress, m_seed);
        m_mapWidth = screen.Width;
        m_mapHeight = screen.Height;
    }
    m_map->AdvanceTo(progress);
    m_map->Compose(screen, m_incoming);
}
