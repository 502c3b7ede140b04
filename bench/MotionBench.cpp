// One 1920 x 1080 frame of a moving photo (auto pan and zoom, the photo prescaled once)
// beside FitPhoto's frame of the same decoded photo, the still photo's whole cost, in
// one run: the motion frame is what the player and the video draw for every frame
// while a photo moves. Then a late frame of a transition over two moving photos (both
// drawn, the frames so far drawn again), what they draw while a transition runs.
// Prints the medians. Usage: motion_bench [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "BenchStats.h"
#include "CameraPicture.h"
#include "FitPhoto.h"
#include "MotionPhoto.h"
#include "ShowRules.h"
#include "TransitionFrame.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    const int32_t sw = 1920, sh = 1080;
    const TBitmap camera = CameraLike(4000, 3000);
    const TBitmapPicture photo(camera);
    TRandom rng(12345);
    const int64_t span = PhotoShownTime(nullptr, 4000, 0);
    const TMotionPlan plan =
        BuildMotionPlan({TMotionKind::Auto, {}, {}, TEasing::Linear}, 4000, 3000, sw, sh, span, 0, rng);

    const double p0 = Now();
    const TMotionPhoto moving(photo, plan, sw, sh);
    const double prescaleMs = Now() - p0;

    TBitmap frame, fitted;
    fitted.Width = sw;
    fitted.Height = sh;
    FitPhoto(photo, fitted); // warm up
    moving.DrawAt(0, frame);
    std::vector<double> fitWall, fitCpu, motionWall, motionCpu;
    for (int r = 0; r < rounds; ++r) {
        double t0 = Now(), c0 = CpuNow();
        FitPhoto(photo, fitted);
        fitWall.push_back(Now() - t0);
        fitCpu.push_back(CpuNow() - c0);
        // Frames spread over the whole motion, as a show draws them.
        const double at = double(span) * r / rounds;
        t0 = Now(), c0 = CpuNow();
        moving.DrawAt(at, frame);
        motionWall.push_back(Now() - t0);
        motionCpu.push_back(CpuNow() - c0);
    }
    // Transitions late in their run (progress 96: 24 or 25 frames drawn again).
    const TBitmap otherCamera = CameraLike(3000, 2000);
    TRandom otherRng(99);
    const TMotionPhoto incoming(TBitmapPicture(otherCamera),
                                BuildMotionPlan({TMotionKind::Auto, {}, {}, TEasing::Linear}, 3000, 2000, sw, sh,
                                                span, 1, otherRng),
                                sw, sh);
    const uint8_t ids[] = {1, 13, 22, 30};
    std::vector<double> transitionCpu[std::size(ids)];
    TBitmap picture;
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < std::size(ids); ++i) {
            const double c0 = CpuNow();
            moving.DrawAt(3000, frame);
            incoming.DrawAt(500, picture);
            TRandom frames(7);
            PaintTransitionUpTo(frame, picture, ids[i], sw, sh, 0, 96, frames);
            transitionCpu[i].push_back(CpuNow() - c0);
        }

    std::printf("4000 x 3000 photo (decoded) on 1920 x 1080, %d rounds, %d stretch threads\n", rounds,
                StretchThreads());
    std::printf("prescale once per photo (FitPhoto to %.0f%%):   %7.2f ms\n",
                100 * std::max(plan.From.W, plan.To.W) / std::min(plan.From.W, plan.To.W), prescaleMs);
    std::printf("median FitPhoto frame:                       %7.2f ms (CPU %7.2f ms)\n", Median(fitWall),
                Median(fitCpu));
    std::printf("median motion frame (bilinear, sub-pixel):   %7.2f ms (CPU %7.2f ms)\n", Median(motionWall),
                Median(motionCpu));
    std::printf("median transition frame over two moving photos, CPU:");
    for (size_t i = 0; i < std::size(ids); ++i)
        std::printf("  id %d %6.2f ms", int(ids[i]), Median(transitionCpu[i]));
    std::printf("\n");
    return 0;
}
