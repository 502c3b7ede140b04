#pragma once
#include <cstdint>

#include "Bitmap.h"
#include "Random.h"

// A running transition's screen kept as where each screen pixel comes from: the
// outgoing picture, or one pixel of the incoming picture. A transition's frames only
// copy pixels of the incoming picture onto the screen (moved, stretched, turned,
// clipped; never blended), so the frames drawn once onto this map and the map then laid
// over two pictures give exactly PaintTransitionUpTo over those pictures. When both
// pictures move, each new instant costs one pass over the screen and each frame is drawn
// once, however late in the transition. Owns its maps; one thread at a time.
class TTransitionMap {
public:
    // Transition `id` on a width x height screen, its first frame at firstProgress (0 or
    // ProgressStep, as the engine began), drawing from a generator seeded with `seed`.
    TTransitionMap(uint8_t id, int32_t width, int32_t height, int32_t firstProgress, uint32_t seed);

    // Draws onto the map the frames up to `progress` it has not drawn yet; a progress
    // behind them starts again from the first frame.
    void AdvanceTo(int32_t progress);
    // The last frame drawn onto the map (below the first frame: none yet).
    int32_t Progress() const { return m_next - m_step; }

    // The screen after the frames drawn so far: `screen` holds the outgoing picture and
    // gets the incoming `picture`'s pixels where the frames put them. Both are the map's
    // size.
    void Compose(TBitmap& screen, const TBitmap& picture) const;

private:
    static constexpr uint32_t Outgoing = 0xFFFFFFFFu; // a pixel the frames have not reached

    uint8_t m_id;
    int32_t m_width, m_height;
    int32_t m_first;
    uint32_t m_seed;
    int32_t m_step;
    int32_t m_next;  // the next frame to draw
    TRandom m_rng;   // where the frames drawn so far left the generator
    TBitmap m_sources;  // per screen pixel: its index in the incoming picture, or Outgoing
    TBitmap m_indices;  // the "incoming picture" the frames copy from: each pixel its index
};
