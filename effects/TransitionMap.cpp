#include "TransitionMap.h"

#include <algorithm>
#include <cstring>

#include "ShowRules.h"
#include "TransitionFrame.h"

TTransitionMap::TTransitionMap(uint8_t id, int32_t width, int32_t height, int32_t firstProgress, uint32_t seed)
    : m_id(id), m_width(width), m_height(height), m_first(firstProgress), m_seed(seed), m_step(ProgressStep),
      m_next(firstProgress), m_rng(seed)
{
    // An index per pixel, with one value left over for Outgoing.
    if (m_width < 1 || m_height < 1 || uint64_t(m_width) * uint64_t(m_height) >= uint64_t(Outgoing))
        m_width = m_height = 0;
}

void TTransitionMap::AdvanceTo(int32_t progress)
{
    if (m_width == 0)
        return;
    if (progress < Progress()) {
        // Behind the frames drawn (a transition run again): from the first frame.
        m_next = m_first;
        m_rng.SetSeed(m_seed);
        m_sources = TBitmap();
    }
    if (m_sources.Empty()) {
        m_sources.SetSize(m_width, m_height);
        std::fill(m_sources.Pixels.begin(), m_sources.Pixels.end(), Outgoing);
        m_indices.SetSize(m_width, m_height);
        for (size_t i = 0; i < m_indices.Pixels.size(); ++i)
            m_indices.Pixels[i] = uint32_t(i);
    }
    for (; m_next <= progress; m_next += m_step)
        PaintTransitionFrame(m_sources, m_indices, m_id, m_width, m_height, m_next, m_rng);
}

void TTransitionMap::Compose(TBitmap& screen, const TBitmap& picture) const
{
    if (m_sources.Empty() || screen.Width != m_width || screen.Height != m_height || picture.Width != m_width ||
        picture.Height != m_height)
        return;
    const uint32_t* from = m_sources.Pixels.data();
    const uint32_t* in = picture.Pixels.data();
    uint32_t* out = screen.Pixels.data();
    const size_t count = m_sources.Pixels.size();
    for (size_t i = 0; i < count;) {
        // Runs: the incoming pixel under it (most of a late transition), the outgoing
        // picture left as it is, or anything else pixel by pixel.
        size_t end = i;
        if (from[i] == uint32_t(i)) {
            while (end < count && from[end] == uint32_t(end))
                ++end;
            std::memcpy(out + i, in + i, (end - i) * sizeof(uint32_t));
        } else if (from[i] == Outgoing) {
            while (end < count && from[end] == Outgoing)
                ++end;
        } else {
            while (end < count && from[end] != uint32_t(end) && from[end] != Outgoing) {
                out[end] = in[from[end]];
                ++end;
            }
        }
        i = end;
    }
}
