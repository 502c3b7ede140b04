#pragma once
#include <cstdint>
#include <variant>
#include <vector>

#include "Blit.h"
#include "FrameMetrics.h"
#include "Rect.h"
#include "Region.h"
#include "TransitionRegions.h"

// Copy Source of the picture onto Dest of the screen (stretched if the sizes differ).
struct CopyPiece {
    TRect Dest;
    TRect Source;
    bool operator==(const CopyPiece&) const = default;
};

// Copy Source, clipped to the picture, onto Dest turned over; the turned copy reaches
// one pixel beyond Dest on both sides across the turn.
struct MirrorPiece {
    TRect Dest;
    TRect Source;
    TFlip Direction = TFlip::LeftToRight;
    bool operator==(const MirrorPiece&) const = default;
};

using TEarlyPiece = std::variant<CopyPiece, MirrorPiece>;

// What one frame draws: the early pieces at every progress, in order, and the final
// element (a piece or a region) only strictly between 0 and 100.
struct FramePlan {
    std::vector<TEarlyPiece> Early;
    std::variant<std::monostate, CopyPiece, TRegion> Final;
};


// Width of the mirrored fold that leads ids 3, 4, 6 and 7: x is the reached extent
// along an axis of length L.
int32_t FoldBand(int32_t x, int32_t L);

// The plan of transition id for one frame. Ids 1..11 are piece plans, 12..35 region
// plans; any other id gives an empty plan.
FramePlan BuildFramePlan(uint8_t id, const FrameMetrics& m, TRandomFn rng);
