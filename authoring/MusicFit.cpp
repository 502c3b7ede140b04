/*
 * Sets every photo's hold so that one pass of the show ends with the music, then marks the show as
 * fitted to the music.
 */
#include "MusicFit.h"

#include <vector>

#include "AlbumWriter.h"
#include "AuthoringError.h"
#include "FitToMusic.h"
#include "ShowRules.h"

void FitPlanToMusic(TAlbumPlan& plan, int64_t musicMs)
{
    if (plan.MusicPath.empty())
        throw EAuthoringError("fitting the show to the music needs music");
    // A plan without a show section gets one with a default entry per photo, so the fitted holds
    // have somewhere to be written.
    if (!plan.Show) {
        plan.Show.emplace();
        plan.Show->Photos.resize(plan.Photos.size());
    }
    TShowSection& show = *plan.Show;
    show.FitToMusic = true;
    const auto count = int32_t(plan.Photos.size());
    std::vector<int64_t> own;
    // Each photo's own hold, as PhotoHoldTime gives it from the show or the interval, is the
    // weight whose ratios the fit keeps.
    for (int32_t i = 0; i < count; ++i)
        own.push_back(PhotoHoldTime(&show, plan.Interval, i));
    const TAlbumHeader header = MakeHeader(plan.Interval, plan.Effects, plan.PhotoOrder, plan.EffectOrder);
    try {
        // The transitions of count photos are passed alongside the holds, since one pass of the
        // show includes them. The returned holds are one per photo, in photo order.
        const std::vector<uint32_t> holds = FitHoldsToMusic(own, TransitionsTime(header, count), musicMs);
        for (int32_t i = 0; i < count; ++i)
            show.Photos[size_t(i)].HoldMs = holds[size_t(i)];
    } catch (const EFitToMusicError& e) {
        throw EAuthoringError(std::string("cannot fit the show to the music: ") + e.what());
    }
}
