// One 1920 x 1080 frame of a moving photo (auto pan and zoom, the photo prescaled once)
// beside FitPhoto's frame of the same decoded photo, the still photo's whole cost, in
// one run: the motion frame is what the player and the video draw for every frame
// while a photo moves. Then a late frame of a transition over two moving photos, side by
// side: with the frames so far drawn again (as the video draws any instant from
// nothing), and as the player draws a tick, from the transition's map of where each
// pixel comes from with only the frame new since the tick before. Both include drawing
// the two moving photos. Prints the medians. Usage: motion_bench [ROUNDS]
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
#include "TransitionMap.h"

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
    std::vector<double> transitionCpu[std::size(ids)], mapCpu[std::size(ids)];
    TBitmap picture;
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < std::size(ids); ++i) {
            double c0 = CpuNow();
            moving.DrawAt(3000, frame);
            incoming.DrawAt(500, picture);
            TRandom frames(7);
            PaintTransitionUpTo(frame, picture, ids[i], sw, sh, 0, 96, frames);
            transitionCpu[i].push_back(CpuNow() - c0);

            TTransitionMap map(ids[i], sw, sh, 0, 7);
            map.AdvanceTo(92); // the ticks before this one
            c0 = CpuNow();
            moving.DrawAt(3000, frame);
            incoming.DrawAt(500, picture);
            map.AdvanceTo(96);
            map.Compose(frame, picture);
            mapCpu[i].push_back(CpuNow() - c0);
        }

    std::printf("4000 x 3000 photo (decoded) on 1920 x 1080, %d rounds, %d stretch threads\n", rounds,
                StretchThreads());
    const TPrescaleSize prescaled = PrescaleSize(4000, 3000, plan, sw, sh);
    std::printf("prescale once per photo (FitPhoto to %d x %d): %7.2f ms (on the photo preparer's worker)\n",
                prescaled.Width, prescaled.Height, prescaleMs);
    std::printf("median FitPhoto frame:                       %7.2f ms (CPU %7.2f ms)\n", Median(fitWall),
                Median(fitCpu));
    std::printf("median motion frame (bilinear, sub-pixel):   %7.2f ms (CPU %7.2f ms)\n", Median(motionWall),
                Median(motionCpu));
    std::printf("median transition frame at progress 96 over two moving photos, CPU:\n");
    std::printf("  %-34s %-34s\n", "frames 0..96 drawn again", "map: frame 96 only, then laid over");
    for (size_t i = 0; i < std::size(ids); ++i)
        std::printf("  id %2d %27.2f ms %27.2f ms\n", int(ids[i]), Median(transitionCpu[i]), Median(mapCpu[i]));
    return 0;
}
