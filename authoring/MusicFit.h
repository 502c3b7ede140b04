#pragma once
#include <cstdint>

#include "AlbumCreator.h"

// Fits a plan's show to its music: every photo's hold set, keeping the ratios of the
// holds the plan gives (the interval where it gives none), so that one pass of the show
// (every photo once, transitions included) ends with the music. The one step `create
// --fit-to-music` and the maker's save both take; measuring the music (musicMs, one pass)
// is the caller's, as only some programs can decode it. Throws EAuthoringError when the
// plan has no music or the music cannot hold the show.
void FitPlanToMusic(TAlbumPlan& plan, int64_t musicMs);
