// A moving photo as the screen shows it: a still photo is FitPhoto's frame pixel for
// pixel; a pan moves the picture by the same fraction of a pixel every frame (measured
// on a textured photo by a gradient estimate of the shift, independent of the
// sampler); auto motion never leaves black where the fitted photo covers the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FitPhoto.h"
#include "MotionPhoto.h"

namespace {

// Smooth texture in every direction: a few waves 60 to 190 photo pixels long, each
// channel its own phases, so a shift is measurable everywhere and nothing repeats
// within a frame.
TBitmap Textured(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    struct Wave {
        double kx, ky, phase;
    } waves[] = {{2 * M_PI / 97, 2 * M_PI / 131, 0.3}, {-2 * M_PI / 173, 2 * M_PI / 61, 1.9}, {2 * M_PI / 67, 0, 4.1},
                 {0, 2 * M_PI / 83, 2.2}};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t px = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                double v = 128;
                for (const Wave& wv : waves)
                    v += 30 * std::sin(wv.kx * x + wv.ky * y + wv.phase * (c + 1));
                px |= uint32_t(std::lround(std::clamp(v, 0.0, 255.0))) << (8 * c);
            }
            b.Pixels[size_t(x) + size_t(y) * size_t(w)] = px;
        }
    return b;
}

double Green(const TBitmap& b, int32_t x, int32_t y) { return double((b.Pixel(x, y) >> 8) & 0xFF); }

// The shift of the picture from a to b, in screen pixels, by the gradient method
// (symmetric: the gradients of both frames averaged), over the inner pixels.
void MeasureShift(const TBitmap& a, const TBitmap& b, double& dx, double& dy)
{
    double sxx = 0, sxy = 0, syy = 0, sxt = 0, syt = 0;
    for (int32_t y = 2; y < a.Height - 2; ++y)
        for (int32_t x = 2; x < a.Width - 2; ++x) {
            const double ix = (Green(a, x + 1, y) - Green(a, x - 1, y) + Green(b, x + 1, y) - Green(b, x - 1, y)) / 4;
            const double iy = (Green(a, x, y + 1) - Green(a, x, y - 1) + Green(b, x, y + 1) - Green(b, x, y - 1)) / 4;
            const double it = Green(b, x, y) - Green(a, x, y);
            sxx += ix * ix, sxy += ix * iy, syy += iy * iy, sxt += ix * it, syt += iy * it;
        }
    const double det = sxx * syy - sxy * sxy;
    dx = -(syy * sxt - sxy * syt) / det;
    dy = -(sxx * syt - sxy * sxt) / det;
}

TEST(MotionPhoto, APanMovesThePictureByTheSameFractionOfAPixelEveryFrame)
{
    const TBitmap texture = Textured(1600, 1200);
    const TBitmapPicture photo(texture);
    const int32_t sw = 320, sh = 240;
    struct Case {
        uint32_t toX, toY;
        double fps;
    } cases[] = {
        {300, 0, 60},   // across, 0.44 screen pixels a frame
        {0, 225, 60},   // down, 0.33
        {300, 225, 25}, // both, 1.07 and 0.8 at 25 frames a second
        {75, 0, 60},    // slow: 0.11 a frame
    };
    for (const Case& c : cases) {
        TRandom rng(1);
        const TPhotoMotion pan{TMotionKind::Custom, {0, 0, 1200, 900}, {c.toX, c.toY, 1200, 900}, TEasing::Linear};
        const TMotionPlan plan = BuildMotionPlan(pan, 1600, 1200, sw, sh, 3000, 0, rng);
        const TMotionPhoto moving(photo, plan, sw, sh);
        // The picture moves against the view: 320 / 1200 screen pixels per photo pixel.
        const double frames = 3 * c.fps;
        const double wantX = -double(c.toX) * sw / 1200 / frames, wantY = -double(c.toY) * sh / 900 / frames;
        const std::string what = "pan to " + std::to_string(c.toX) + "," + std::to_string(c.toY) + " at " +
                                 std::to_string(int(c.fps)) + " fps";
        TBitmap before, after;
        moving.DrawAt(0, before);
        for (int k = 1; k <= int(frames); ++k) {
            moving.DrawAt(k * 1000.0 / c.fps, after);
            ASSERT_NE(before.Pixels, after.Pixels) << what << ": frame " << k << " repeats the one before";
            double dx = 0, dy = 0;
            MeasureShift(before, after, dx, dy);
            EXPECT_NEAR(dx, wantX, 0.05) << what << ", frame " << k;
            EXPECT_NEAR(dy, wantY, 0.05) << what << ", frame " << k;
            std::swap(before, after);
        }
    }
}

TEST(MotionPhoto, AStillPhotoIsFitPhotosFrame)
{
    const TBitmap texture = Textured(640, 400);
    const TBitmapPicture photo(texture);
    TRandom rng(1);
    for (auto [sw, sh] : {std::pair{320, 240}, {333, 111}, {1024, 768}}) {
        const TMotionPlan still = BuildMotionPlan({}, 640, 400, sw, sh, 6000, 0, rng);
        const TMotionPhoto shown(photo, still, sw, sh);
        const TBitmap fitted = FitPhoto(photo, sw, sh);
        for (double t : {0.0, 2500.0, 6000.0}) {
            TBitmap screen;
            shown.DrawAt(t, screen);
            EXPECT_EQ(screen.Width, sw);
            EXPECT_EQ(screen.Height, sh);
            EXPECT_EQ(screen.Pixels, fitted.Pixels) << sw << "x" << sh << " at " << t;
        }
    }
}

TEST(MotionPhoto, AutoNeverLeavesBlackWhereTheFittedPhotoCoversTheScreen)
{
    struct Case {
        int32_t pw, ph, sw, sh;
    } cases[] = {
        {800, 600, 320, 180},  // bars left and right
        {600, 800, 320, 180},  // portrait
        {640, 360, 320, 180},  // the screen's proportions
        {1200, 200, 300, 240}, // bars above and below
        {201, 157, 320, 180},  // smaller than the screen, odd sizes
    };
    for (const Case& c : cases) {
        const TBitmap texture = Textured(c.pw, c.ph);
        const TBitmapPicture photo(texture);
        const TBitmap fitted = FitPhoto(photo, c.sw, c.sh);
        for (uint32_t seed : {2u, 99u}) {
            for (int32_t place : {0, 1}) {
                TRandom rng(seed);
                const TMotionPlan plan = BuildMotionPlan({TMotionKind::Auto, {}, {}, TEasing::Linear}, c.pw, c.ph,
                                                         c.sw, c.sh, 6080, place, rng);
                const TMotionPhoto moving(photo, plan, c.sw, c.sh);
                TBitmap screen;
                for (double t = 0; t <= 6080; t += 380) {
                    moving.DrawAt(t, screen);
                    int32_t black = 0;
                    for (size_t i = 0; i < fitted.Pixels.size(); ++i)
                        if ((fitted.Pixels[i] >> 24) == 0xFF && (screen.Pixels[i] >> 24) != 0xFF)
                            ++black;
                    EXPECT_EQ(black, 0) << c.pw << "x" << c.ph << " on " << c.sw << "x" << c.sh << ", seed " << seed
                                        << ", place " << place << ", at " << t;
                }
            }
        }
    }
}

TEST(MotionPhoto, EveryProcessorPathGivesTheSamePixels)
{
    const TBitmap texture = Textured(900, 700);
    const TBitmapPicture photo(texture);
    TRandom rng(5);
    // A zoom (columns and rows weighted differently each) that leaves the photo's
    // edges in view, and an odd screen width (the vector loops' tails).
    const TPhotoMotion zoom{TMotionKind::Custom, {0, 0, 900, 700}, {101, 37, 500, 380}, TEasing::EaseInOut};
    const TMotionPhoto moving(photo, BuildMotionPlan(zoom, 900, 700, 333, 250, 1000, 0, rng), 333, 250);
    const TStretchKernel before = FastestStretchKernel();
    for (double t : {0.0, 123.0, 500.0, 1000.0}) {
        TBitmap fast, plain;
        SetFastestStretchKernel(TStretchKernel::Avx2Runs);
        moving.DrawAt(t, fast);
        SetFastestStretchKernel(TStretchKernel::Plain16);
        moving.DrawAt(t, plain);
        EXPECT_EQ(fast.Pixels, plain.Pixels) << "at " << t;
    }
    SetFastestStretchKernel(before);
}

} // namespace

// A photo is prescaled before its plan is drawn, so the size may not depend on the
// draws: every auto plan of a photo, whatever its depth, place and span, asks for the
// size its motion gives ahead, and at 115 % that size shows the photo 1:1 (a 4000 x
// 3000 photo fills the 1080 rows at 100 %: 1080 x 1.15 = 1242 rows). A custom plan asks
// for the size of its own closest view where that is nearer.
TEST(MotionPhoto, ThePrescaledSizeIsKnownBeforeThePlanIsDrawn)
{
    struct Case {
        int32_t pw, ph, sw, sh;
        TPrescaleSize expected; // for auto
    } cases[] = {
        {4000, 3000, 1920, 1080, {1656, 1242}},
        {3000, 4000, 1920, 1080, {932, 1243}},  // portrait: 1242 rows, 931.5 columns; rows follow the rounded width
        {6000, 2000, 1920, 1080, {2208, 736}},  // a panorama fills the width: 1920 x 1.15
        {800, 450, 1920, 1080, {1920, 1080}},   // smaller than the screen: up to its fitted size
    };
    const TPhotoMotion autoMotion{TMotionKind::Auto, {}, {}, TEasing::Linear};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pw) + " x " + std::to_string(c.ph));
        EXPECT_EQ(PrescaleSizeFor(autoMotion, c.pw, c.ph, c.sw, c.sh), c.expected);
        for (uint32_t seed : {1u, 77u, 4000000000u})
            for (int32_t place : {0, 1})
                for (int64_t span : {300, 4000, 60000}) {
                    TRandom rng(seed);
                    const TMotionPlan plan = BuildMotionPlan(autoMotion, c.pw, c.ph, c.sw, c.sh, span, place, rng);
                    EXPECT_EQ(PrescaleSize(c.pw, c.ph, plan, c.sw, c.sh), c.expected)
                        << "seed " << seed << " place " << place << " span " << span;
                }
        EXPECT_EQ(PrescaleSizeFor({}, c.pw, c.ph, c.sw, c.sh), TPrescaleSize{}); // stands still
    }
    // A custom view of 1000 x 562.5 photo pixels on 1920 columns: 1.92 screen pixels each.
    const TPhotoMotion close{TMotionKind::Custom, {0, 0, 4000, 3000}, {1000, 1000, 1000, 500}, TEasing::Linear};
    EXPECT_EQ(PrescaleSizeFor(close, 4000, 3000, 1920, 1080), (TPrescaleSize{4000, 3000})); // never past its own
    const TPhotoMotion near{TMotionKind::Custom, {0, 0, 4000, 3000}, {0, 0, 3000, 1687}, TEasing::Linear};
    EXPECT_EQ(PrescaleSizeFor(near, 4000, 3000, 1920, 1080), (TPrescaleSize{2560, 1920}));
}
