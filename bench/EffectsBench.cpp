// Median time of one transition frame (RenderFrame: building the plan or region and
// drawing it) per id over the 25 frames of a transition, at 1920 x 1080 and 3840 x 2160.
//   effects_bench [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Blit.h"
#include "FramePlan.h"
#include "Random.h"
#include "ShowRules.h"
#include "uEffect.h"

namespace {

// Fills a bitmap with opaque pixels whose 24 colour bits come from a linear congruential step. The
// two seeds used below keep the canvas and the picture different.
TBitmap Noise(int32_t w, int32_t h, uint32_t seed)
{
    TBitmap b;
    b.SetSize(w, h);
    for (uint32_t& v : b.Pixels) {
        seed = seed * 1664525u + 1013904223u;
        v = 0xFF000000u | (seed >> 8);
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    // At least one repeat: an argument that is not a number gives 0 from atoi, and so 1.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::pair<int32_t, int32_t> sizes[] = {{1920, 1080}, {3840, 2160}};
    // Per-frame goals in ms: 3 for 1920 x 1080 and 12 for 3840 x 2160. A median above its goal is
    // marked in the output.
    const double goals[] = {3.0, 12.0};
    TRandom rng;
    for (int s = 0; s < 2; ++s) {
        const auto [w, h] = sizes[s];
        TCanvas canvas(w, h);
        canvas.Image() = Noise(w, h, 1);
        TEffect effect(canvas, w, h);
        const TBitmap picture = Noise(w, h, 2);
        effect.SetPicture(&picture);
        effect.UseGenerator(rng);
        // Seeding after the generator is attached makes every run draw the same random
        // transitions.
        rng.SetSeed(12345);
        // The floor: one plain copy of the whole picture, as the last frame draws it.
        {
            std::vector<double> copies;
            for (int r = 0; r < 25 * repeats; ++r) {
                const auto t0 = std::chrono::steady_clock::now();
                Draw(canvas.Image(), 0, 0, picture);
                const auto t1 = std::chrono::steady_clock::now();
                copies.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
            // The element at size / 2 of the sorted times is the median, the upper one when the
            // count is even.
            std::sort(copies.begin(), copies.end());
            std::printf("%dx%d  full-frame copy (the floor): median %.3f ms\n", w, h, copies[copies.size() / 2]);
        }
        std::vector<std::pair<double, int>> medians;
        std::printf("%dx%d  median ms per frame over 25 frames x %d (goal <= %.0f ms)\n", w, h, repeats, goals[s]);
        for (int id = 1; id <= 35; ++id) {
            effect.EffectType = uint8_t(id);
            std::vector<double> times;
            for (int r = 0; r < repeats; ++r)
                for (int p = ProgressStep; p <= 100; p += ProgressStep) {
                    const auto t0 = std::chrono::steady_clock::now();
                    // Renders one frame at progress p; each step from ProgressStep to 100 is timed
                    // on its own.
                    effect.RenderFrameAt(p);
                    const auto t1 = std::chrono::steady_clock::now();
                    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            medians.push_back({median, id});
            std::printf("  id %2d  %7.3f ms  (max %7.3f)%s\n", id, median, times.back(),
                        median > goals[s] ? "  over goal" : "");
        }
        // The reverse sort puts the largest medians first, with ties broken by the higher id. The
        // three entries printed exist because 35 ids are measured.
        std::sort(medians.rbegin(), medians.rend());
        std::printf("  slowest: id %d %.3f ms, id %d %.3f ms, id %d %.3f ms\n\n", medians[0].second,
                    medians[0].first, medians[1].second, medians[1].first, medians[2].second, medians[2].first);
    }
    // Building the regions alone (no drawing), at 4K where they hold the most pieces:
    // the many-rectangle ids must stay well under a millisecond.
    std::printf("3840x2160  region building alone, median ms over 25 frames x %d\n", repeats);
    for (int id = 12; id <= 35; ++id) {
        std::vector<double> times;
        for (int r = 0; r < repeats; ++r)
            for (int p = ProgressStep; p <= 100; p += ProgressStep) {
                // The metrics are computed outside the timed span, so only TransitionRegion is
                // measured. rng carries on from the state the drawing loops left, so the regions
                // repeat from run to run.
                const FrameMetrics m = FrameMetrics::Compute(3840, 2160, p, ProgressStep);
                const auto t0 = std::chrono::steady_clock::now();
                const TRegion region = TransitionRegion(uint8_t(id), m, rng);
                const auto t1 = std::chrono::steady_clock::now();
                times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        std::sort(times.begin(), times.end());
        std::printf("  id %2d  %7.3f ms\n", id, times[times.size() / 2]);
    }
    return 0;
}
