#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "AlbumFormat.h"

// Fitting a show to its music: the photos' hold times stretched or shrunk, keeping their
// ratios, so that one pass of the show (every photo once, its transitions included) ends
// when the music does (a MIDI piece: one pass of it). Pure rules; the album tool stores
// the holds they give in the show section, and every drawer plays those.

class EFitToMusicError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The time the transitions of one pass take: each step after photo 0 brings one by the
// effect order, TransitionFrameMs a frame, the first 25 frames, every later one 26 (it
// draws progress 0 too). A step whose effect is 0 brings the photo at once. In random
// effect order a list holding 0 among others cannot be told before the show: every step
// counts as a transition there.
int64_t TransitionsTime(const TAlbumHeader& header, int32_t photoCount);

// The holds, in ms and whole slide-show ticks, for photos whose own holds are ownHolds
// (ms, each above 0), so that transitionsMs plus the holds is musicMs or at most one tick
// short of it. Each hold is at least a tick and at most MaxHoldMs; within those bounds
// they keep the ratios of ownHolds, rounded to ticks. Throws EFitToMusicError, with the
// times in the message, when the music is shorter than the transitions and a tick for
// every photo, or longer than every photo held MaxHoldMs.
std::vector<uint32_t> FitHoldsToMusic(const std::vector<int64_t>& ownHolds, int64_t transitionsMs, int64_t musicMs);
