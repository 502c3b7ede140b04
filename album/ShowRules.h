#pragma once
#include <cstdint>

#include "AlbumFormat.h"
#include "Random.h"
#include "ShowSection.h"

// The rules of an album's slide show, the same for every part that plays one (the
// player's browser, its slide-show thread and transition engine, the video timeline):
// which photo and which transition come next, how long a photo stays, how a
// transition's frames are paced. Pure: no globals, no state but what the caller passes
// in; the random orders draw from the caller's generator.

// The slide-show thread counts a photo's time in ticks of this many ms.
constexpr int32_t SlideShowTickMs = 100;
// A transition draws a frame at most every this many ms ...
constexpr int32_t TransitionFrameMs = 40;
// ... and each frame moves its progress (0..100) on by this many points: 25 frames.
constexpr int32_t ProgressStep = 4;

// The photo a step of the slide show brings after `current` of `count`: in forward
// order the next one, the first after the last; in backward order the one before, the
// last before the first; in random order one draw of rng, which may be this photo
// again (a step all the same). -1 where the show stands still, drawing nothing: no
// photos, a single photo in forward or backward order, an order of no known kind.
int32_t NextPhoto(uint8_t order, int32_t current, int32_t count, TRandom& rng);
// NextPhoto in the orders that draw nothing; -1 for random order too.
int32_t NextPhotoInOrder(uint8_t order, int32_t current, int32_t count);

// Which way a photo order steps through the album: +1 forward, -1 backward, 0 for
// random order and for an order of no known kind.
int32_t OrderDirection(uint8_t order);

// How many ticks a photo stays after its transition: the interval rounded up to whole
// ticks, at least one.
int32_t HoldTicks(int32_t intervalMs);
// The same time in ms.
int64_t HoldTime(int32_t intervalMs);
// The hold of photo `index`: its own hold time in the show section when it has one,
// else the album's interval; rounded up to whole ticks like HoldTicks. Every drawer of
// a show (the player's slide-show thread, the video's timeline) asks this one rule.
int32_t PhotoHoldTicks(const TShowSection* show, int32_t intervalMs, int32_t index);
int64_t PhotoHoldTime(const TShowSection* show, int32_t intervalMs, int32_t index);

// How long a transition runs at most: a frame at Progress 0 and one per ProgressStep.
constexpr int64_t TransitionTimeMs = (100 / ProgressStep + 1) * int64_t(TransitionFrameMs);
// How long photo `index` is on the screen, the span its motion plays over: from the
// start of the transition that brings it through its hold to the end of the one that
// takes it away. A rule, not a measurement, so every drawer moves the photo alike.
int64_t PhotoShownTime(const TShowSection* show, int32_t intervalMs, int32_t index);

// The engine opens a transition with a frame at Progress 0 only where it stands at
// another progress: from its second transition on (its first starts from 0 already).
constexpr bool DrawsProgress0(int32_t progressBefore) { return progressBefore != 0; }

// Picks each step's transition from the album's effect list in the effect order:
// forward and backward go round the list, random draws a position from rng. Its
// position is its own, -1 before the first pick; one picker serves one show.
class TEffectPicker {
public:
    // The transition id of the next step; 0 (no transition) for an empty list or an
    // order of no known kind before any pick.
    uint8_t Next(const TAlbumHeader& header, TRandom& rng);
    // The position in the list of the transition picked last.
    int32_t Position() const { return m_position; }

private:
    int32_t m_position = -1;
};
