// A photo's motion plan against what a viewer must see: auto motion keeps the photo's
// proportions, stays in the photo, zooms between 100 % and 115 % in and out in turn,
// never passes its speed limit (measured from the views, frame by frame) and replays
// from a seed; custom motions against hand-worked views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "MotionPlan.h"

namespace {

TPhotoMotion Auto() { return {TMotionKind::Auto, {}, {}, TEasing::Linear}; }

TPhotoMotion Custom(TShowRect from, TShowRect to, TEasing easing)
{
    return {TMotionKind::Custom, from, to, easing};
}

void ExpectView(const TViewRect& v, double x, double y, double w, double h, const char* what)
{
    EXPECT_NEAR(v.X, x, 1e-6) << what;
    EXPECT_NEAR(v.Y, y, 1e-6) << what;
    EXPECT_NEAR(v.W, w, 1e-6) << what;
    EXPECT_NEAR(v.H, h, 1e-6) << what;
}

// The fastest the picture crosses the screen, from the views 1 ms apart: content at
// either edge of the screen at one instant, followed to where it is the next.
double MeasuredSpeed(const TMotionPlan& plan, int32_t sw, int32_t sh)
{
    double fastest = 0;
    for (int64_t t = 0; t < plan.SpanMs; ++t) {
        const TViewRect a = RectAt(plan, t), b = RectAt(plan, t + 1);
        for (double u : {a.X, a.X + a.W})
            fastest = std::max(fastest, std::abs((u - b.X) * sw / b.W - (u - a.X) * sw / a.W) * 1000);
        for (double v : {a.Y, a.Y + a.H})
            fastest = std::max(fastest, std::abs((v - b.Y) * sh / b.H - (v - a.Y) * sh / a.H) * 1000);
    }
    return fastest;
}

TEST(MotionPlan, AutoKeepsProportionsStaysInThePhotoZoomsInTurnAndKeepsItsSpeed)
{
    struct Case {
        int32_t pw, ph, sw, sh;
        int64_t spanMs;
    } cases[] = {
        {4000, 3000, 1920, 1080, 6080},  // wider than tall, screen wider still: bars left and right
        {3000, 4000, 1920, 1080, 6080},  // portrait on a wide screen
        {1920, 1080, 1920, 1080, 6080},  // the screen's proportions: fills both ways
        {6000, 1000, 1280, 1024, 6080},  // a panorama: bars above and below
        {640, 480, 1920, 1080, 6080},    // smaller than the screen
        {4000, 3000, 1920, 1080, 2180},  // the shortest hold: the speed limit cuts the zoom
    };
    for (const Case& c : cases) {
        const TViewRect fitted = FittedView(c.pw, c.ph, c.sw, c.sh);
        for (uint32_t seed : {1u, 77u, 123456u}) {
            for (int32_t place : {0, 1, 2, 7}) {
                TRandom rng(seed);
                const TMotionPlan plan = BuildMotionPlan(Auto(), c.pw, c.ph, c.sw, c.sh, c.spanMs, place, rng);
                const std::string where = std::to_string(c.pw) + "x" + std::to_string(c.ph) + " on " +
                                          std::to_string(c.sw) + "x" + std::to_string(c.sh) + ", span " +
                                          std::to_string(c.spanMs) + ", seed " + std::to_string(seed) +
                                          ", place " + std::to_string(place);
                ASSERT_TRUE(plan.Moves) << where;
                // In on even places (from the fitted photo), out on odd ones (back to it).
                const bool in = place % 2 == 0;
                EXPECT_EQ(in ? plan.From : plan.To, fitted) << where;
                EXPECT_LT((in ? plan.To : plan.From).W, fitted.W) << where;
                for (int64_t t = 0; t <= c.spanMs; t += 20) {
                    const TViewRect v = RectAt(plan, t);
                    EXPECT_NEAR(v.W / v.H, double(c.sw) / c.sh, 1e-9) << where << " at " << t;
                    const double zoom = fitted.W / v.W;
                    EXPECT_GE(zoom, 1 - 1e-9) << where << " at " << t;
                    EXPECT_LE(zoom, MaxAutoZoom + 1e-9) << where << " at " << t;
                    // Each way: inside the photo where the view is no larger, else the
                    // whole photo shown along it.
                    for (auto [at, size, extent] : {std::tuple{v.X, v.W, double(c.pw)}, {v.Y, v.H, double(c.ph)}}) {
                        if (size <= extent + 1e-6) {
                            EXPECT_GE(at, -1e-6) << where << " at " << t;
                            EXPECT_LE(at + size, extent + 1e-6) << where << " at " << t;
                        } else {
                            EXPECT_LE(at, 1e-6) << where << " at " << t;
                            EXPECT_GE(at + size, extent - 1e-6) << where << " at " << t;
                        }
                    }
                }
                EXPECT_LE(MeasuredSpeed(plan, c.sw, c.sh), MaxAutoSpeedShare * std::max(c.sw, c.sh) * 1.001)
                    << where;
            }
        }
    }
}

TEST(MotionPlan, AutoDrawsThreeNumbersWhateverThePhotoAndASeedReplaysIt)
{
    std::set<std::tuple<double, double, double>> zoomedViews;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        TRandom a(seed), b(seed);
        const TMotionPlan first = BuildMotionPlan(Auto(), 4000, 3000, 1920, 1080, 6080, 0, a);
        const TMotionPlan again = BuildMotionPlan(Auto(), 4000, 3000, 1920, 1080, 6080, 0, b);
        EXPECT_EQ(first, again) << "seed " << seed;
        zoomedViews.insert({first.To.X, first.To.Y, first.To.W});
        // A photo that cannot move still takes its draws, so the show's later draws
        // do not depend on it.
        TRandom empty(seed), counted(seed);
        EXPECT_FALSE(BuildMotionPlan(Auto(), 0, 0, 1920, 1080, 6080, 0, empty).Moves);
        for (int i = 0; i < 3; ++i)
            counted.Next(1);
        EXPECT_EQ(empty.Seed(), counted.Seed()) << "seed " << seed;
        EXPECT_EQ(a.Seed(), counted.Seed()) << "seed " << seed;
    }
    // The draws do vary the zoom and the point it drifts to.
    EXPECT_GE(zoomedViews.size(), 15u);

    // None and custom draw nothing.
    TRandom rng(9);
    BuildMotionPlan({}, 4000, 3000, 1920, 1080, 6080, 0, rng);
    BuildMotionPlan(Custom({0, 0, 10, 10}, {0, 0, 20, 20}, TEasing::Linear), 4000, 3000, 1920, 1080, 6080, 0, rng);
    EXPECT_EQ(rng.Seed(), 9u);
}

TEST(MotionPlan, CustomWorkedExamples)
{
    TRandom rng(1);
    // 4:3 photo on a 4:3 screen, a second long, from the whole photo to its centre half.
    const TShowRect whole{0, 0, 4000, 3000}, centre{1000, 750, 2000, 1500};
    const TMotionPlan linear =
        BuildMotionPlan(Custom(whole, centre, TEasing::Linear), 4000, 3000, 400, 300, 1000, 0, rng);
    ASSERT_TRUE(linear.Moves);
    ExpectView(RectAt(linear, 0), 0, 0, 4000, 3000, "linear at 0");
    ExpectView(RectAt(linear, 500), 500, 375, 3000, 2250, "linear half way");
    ExpectView(RectAt(linear, 250), 250, 187.5, 3500, 2625, "linear a quarter");
    ExpectView(RectAt(linear, 1000), 1000, 750, 2000, 1500, "linear at the end");
    ExpectView(RectAt(linear, 5000), 1000, 750, 2000, 1500, "linear after the end");
    ExpectView(RectAt(linear, -10), 0, 0, 4000, 3000, "linear before the start");

    // Ease-in-out: at a quarter 3/16 - 2/64 = 0.15625 of the way, half way at a half,
    // 0.84375 at three quarters.
    const TMotionPlan eased =
        BuildMotionPlan(Custom(whole, centre, TEasing::EaseInOut), 4000, 3000, 400, 300, 1000, 0, rng);
    ExpectView(RectAt(eased, 250), 156.25, 117.1875, 3687.5, 2765.625, "eased a quarter");
    ExpectView(RectAt(eased, 500), 500, 375, 3000, 2250, "eased half way");
    ExpectView(RectAt(eased, 750), 843.75, 632.8125, 2312.5, 1734.375, "eased three quarters");

    // Rectangles out of the screen's proportions or out of the photo.
    struct Case {
        TShowRect rect;
        double x, y, w, h;
        const char* what;
    } cases[] = {
        // A square widened to 4:3 around its centre (500, 500), then moved in from the left edge.
        {{0, 0, 1000, 1000}, 0, 0, 4000.0 / 3, 1000, "square in the corner"},
        // Clipped to 500 x 500 at (3500, 2500), widened, moved in from the right edge.
        {{3500, 2500, 1000, 1000}, 4000 - 2000.0 / 3, 2500, 2000.0 / 3, 500, "past the photo's corner"},
        // Missing the photo: the whole photo.
        {{5000, 5000, 10, 10}, 0, 0, 4000, 3000, "outside the photo"},
        // A strip as wide as the photo: widened to the photo's height, the whole photo.
        {{0, 1000, 4000, 100}, 0, 0, 4000, 3000, "a strip across"},
        // A strip as tall as the photo: widened to its width, the whole photo again.
        {{1900, 0, 200, 3000}, 0, 0, 4000, 3000, "a strip down"},
    };
    for (const Case& c : cases) {
        const TMotionPlan p = BuildMotionPlan(Custom(c.rect, c.rect, TEasing::Linear), 4000, 3000, 400, 300, 1000, 0, rng);
        ExpectView(RectAt(p, 500), c.x, c.y, c.w, c.h, c.what);
    }
    EXPECT_EQ(rng.Seed(), 1u);
}

TEST(MotionPlan, NoMotionIsTheFittedPhotoStandingStill)
{
    TRandom rng(3);
    // 3000 x 4000 on 400 x 300: 0.075 screen pixels per photo pixel, the height filled.
    const TMotionPlan still = BuildMotionPlan({}, 3000, 4000, 400, 300, 6000, 0, rng);
    EXPECT_FALSE(still.Moves);
    ExpectView(RectAt(still, 0), (3000 - 16000.0 / 3) / 2, 0, 16000.0 / 3, 4000, "still at 0");
    EXPECT_EQ(RectAt(still, 3000), RectAt(still, 0));
    EXPECT_EQ(PeakScreenSpeed(still, 400, 300), 0);
}

} // namespace
