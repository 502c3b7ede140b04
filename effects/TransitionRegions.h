#pragma once
#include <cstdint>

#include "FrameMetrics.h"
#include "RandomFn.h"
#include "Region.h"

// The region builders of the region transitions (ids 12..35). Each returns the pixels of
// the screen (0, 0, W, H) to uncover in one frame; an empty region means "draw nothing".
// a is the extent reached along the rows, b along the columns. Random builders draw from
// rng in a fixed order, so a seeded generator replays a frame exactly.

// Which edges the strips grow from: the first pass's edge, then the second pass's.
// For columns read bottom for right and top for left.
enum class TCombMode { None, RightRight, LeftLeft, LeftRight, RightLeft, Interleaved };
constexpr TCombMode BottomBottom = TCombMode::RightRight;
constexpr TCombMode TopTop = TCombMode::LeftLeft;
constexpr TCombMode BottomTop = TCombMode::RightLeft;

enum class TRaggedMode { None, Open, Close };
// From the right (rows) or from the bottom (columns); from the left or from the top.
enum class TScatterMode { None, FromFar, FromNear };

TRegion CombRegion(int32_t a, int32_t b, int32_t W, int32_t H, int32_t snap, TCombMode rowMode,
                   TCombMode columnMode);
TRegion RaggedRegion(int32_t a, int32_t b, int32_t W, int32_t H, TRaggedMode rowMode, TRaggedMode columnMode,
                     TRandomFn rng);
TRegion ScatterEdgeRegion(int32_t a, int32_t b, int32_t W, int32_t H, TScatterMode rowMode,
                          TScatterMode columnMode, TRandomFn rng);
TRegion DissolveRegion(int32_t W, int32_t H, int32_t p, TRandomFn rng);
TRegion TriangleRegion(TPoint p0, TPoint p1, TPoint p2);

// The region of transition id (12..35) for one frame; empty for any other id.
TRegion TransitionRegion(uint8_t id, const FrameMetrics& m, TRandomFn rng);
