#pragma once
#include <cstdint>

#include "Bitmap.h"
#include "Random.h"

// One frame of a transition, the drawing and nothing else: no canvas lock, no pacing,
// no thread. The player's engine, the command-line tool and the web page draw every
// frame through this, so they give the same pixels.
//
// Draws frame `progress` (0..100) of transition `id` onto `screen` (width x height,
// holding what the screen shows), revealing `picture` (the same size). Ids 1..35 draw;
// any other id leaves the screen as it is. The random transitions draw from `rng`: at
// every progress, 0 and 100 included, so a show's draws do not depend on which frames
// were shown.
void PaintTransitionFrame(TBitmap& screen, const TBitmap& picture, uint8_t id, int32_t width, int32_t height,
                          int32_t progress, TRandom& rng);

// The screen a transition has made by frame `progress` when both pictures move: the
// screen holds the outgoing picture as it is at this moment, and every frame from
// `firstProgress` on (0 or ProgressStep, as the engine began) is drawn again over it
// from `picture`, the incoming one at this moment, in ProgressStep steps. rng holds the
// seed the transition's first frame drew from; it ends where the frame at `progress`
// leaves it. With pictures that stand still this is the engine's screen exactly.
void PaintTransitionUpTo(TBitmap& screen, const TBitmap& picture, uint8_t id, int32_t width, int32_t height,
                         int32_t firstProgress, int32_t progress, TRandom& rng);
