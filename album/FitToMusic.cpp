/*
 * Works out the timing for fitting a show to its music: how long one pass's transitions take,
 * replayed step by step through TEffectPicker, and hold times that share what the music leaves
 * among the photos. FitHoldsToMusic refuses music that is too short or too long before it shares
 * anything, so the sharing loop always has at least one tick for each photo and no more than the
 * longest hold for each.
 */
#include "FitToMusic.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "ShowRules.h"

namespace {

std::string Seconds(int64_t ms)
{
    // Cuts the last digit off the count of tenths: 12345 ms gives "123", shown as "12.3 s"; under
    // a second the single digit gets "0." before it, so 950 ms gives "0.9 s".
    const std::string tenths = std::to_string(ms / 100);
    return (tenths.size() > 1 ? tenths.substr(0, tenths.size() - 1) : "0") + "." + tenths.back() + " s";
}

} // namespace

int64_t TransitionsTime(const TAlbumHeader& header, int32_t photoCount)
{
    const int64_t first = (100 / ProgressStep) * TransitionFrameMs, later = first + TransitionFrameMs;
    int64_t total = 0;
    bool drawn = false;
    TEffectPicker picker;
    TRandom unused(0);
    const bool random = header.EffectOrder == poRandom;
    const bool anyDrawn = std::any_of(header.Effects, header.Effects + header.EffectCount, [](uint8_t e) { return e != 0; });
    for (int32_t step = 1; step < photoCount; ++step) {
        const uint8_t effect = random ? (anyDrawn ? 1 : 0) : picker.Next(header, unused);
        if (effect == 0)
            continue;
        // Only the first drawn transition takes the shorter time; steps with effect 0 before it
        // leave that unchanged.
        total += drawn ? later : first;
        drawn = true;
    }
    return total;
}

std::vector<uint32_t> FitHoldsToMusic(const std::vector<int64_t>& ownHolds, int64_t transitionsMs, int64_t musicMs)
{
    const auto count = int64_t(ownHolds.size());
    const int64_t maxTicks = MaxHoldMs / SlideShowTickMs;
    // Integer division drops the part below a tick, which is why the holds may end up to one tick
    // short of the music.
    const int64_t ticks = (musicMs - transitionsMs) / SlideShowTickMs;
    const std::string photos = std::to_string(count) + " photo" + (count == 1 ? "" : "s");
    if (count == 0)
        throw EFitToMusicError("an album without photos cannot be fitted to its music");
    if (musicMs - transitionsMs < count * SlideShowTickMs)
        throw EFitToMusicError("the music (" + Seconds(musicMs) + ") is shorter than the show of " + photos +
                               " at 100 ms each with its transitions (" +
                               Seconds(transitionsMs + count * SlideShowTickMs) + ")");
    if (ticks > count * maxTicks)
        throw EFitToMusicError("the music (" + Seconds(musicMs) + ") is longer than " + photos +
                               " can be held, an hour each");

    // Photos whose share falls below a tick or above the longest hold are held there;
    // the others share what is left, again, until every share is within bounds.
    std::vector<int64_t> held(ownHolds.size(), 0); // 0: sharing
    for (;;) {
        int64_t left = ticks, weight = 0;
        for (size_t i = 0; i < held.size(); ++i)
            held[i] ? left -= held[i] : weight += std::max<int64_t>(ownHolds[i], 1);
        bool changed = false;
        for (size_t i = 0; i < held.size() && weight > 0; ++i) {
            if (held[i])
                continue;
            const int64_t w = std::max<int64_t>(ownHolds[i], 1);
            // Cross-multiplied to stay in integers: a share of left*w/weight below one tick pins
            // this photo to a tick, and one above maxTicks pins it there.
            if (left * w < weight) {
                held[i] = 1;
                changed = true;
            } else if (left * w > maxTicks * weight) {
                held[i] = maxTicks;
                changed = true;
            }
        }
        // Pinning changes what is left for the other photos, so every share is worked out again.
        if (changed)
            continue;
        // Whole ticks by the largest remainders (the earlier photo first on a tie).
        std::vector<size_t> sharing;
        int64_t given = 0;
        for (size_t i = 0; i < held.size(); ++i)
            if (!held[i]) {
                held[i] = left * std::max<int64_t>(ownHolds[i], 1) / weight;
                given += held[i];
                sharing.push_back(i);
            }
        std::stable_sort(sharing.begin(), sharing.end(), [&](size_t a, size_t b) {
            return left * std::max<int64_t>(ownHolds[a], 1) % weight > left * std::max<int64_t>(ownHolds[b], 1) % weight;
        });
        // For example, holds {1000, 3000} over 10 ticks give 2 and 7, each with remainder 2000; on
        // that tie the earlier photo gets the spare tick, giving {3, 7}.
        for (size_t k = 0; given < left && k < sharing.size(); ++k, ++given)
            ++held[sharing[k]];
        break;
    }
    std::vector<uint32_t> out;
    for (int64_t t : held)
        out.push_back(uint32_t(t * SlideShowTickMs));
    return out;
}
