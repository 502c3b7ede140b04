// The player's screen while photos move, at instants the test picks: a transition over
// two moving photos is the engine's own screen drawn over both as they are at that
// instant, a transition that draws nothing leaves the photo before, and the motion
// stops asking for frames once every photo has come to rest.
#include <gtest/gtest.h>

#include <cmath>

#include "Canvas.h"
#include "MotionDriver.h"
#include "PatternBitmap.h"
#include "ShowRules.h"
#include "uEffect.h"

namespace {

constexpr int32_t W = 120, H = 80;

// A photo panning across, shown for a span of 3 s.
TMotionPhoto Moving(const TBitmap& photo, uint32_t toX)
{
    TRandom rng(1);
    const TPhotoMotion pan{TMotionKind::Custom, {0, 0, 150, 100}, {toX, 20, 150, 100}, TEasing::Linear};
    return TMotionPhoto(TBitmapPicture(photo), BuildMotionPlan(pan, photo.Width, photo.Height, W, H, 3000, 0, rng), W,
                        H);
}

TEST(MotionDriver, ATransitionOverMovingPhotosIsTheEnginesScreenOverBothAsTheyAreThen)
{
    const TBitmap a = PatternBitmap(300, 200, 0x00), b = PatternBitmap(300, 200, 0xA5);
    const TMotionPhoto outgoing = Moving(a, 100), incoming = Moving(b, 140);
    struct Case {
        uint8_t id;
        int32_t first, progress;
    } cases[] = {
        {13, 4, 0},   // started, no frame drawn yet: the outgoing photo alone
        {13, 4, 4},   // the random dissolve's first frame
        {13, 4, 48},  // half way
        {5, 0, 0},    // from the second transition on: a frame at progress 0
        {5, 0, 52},
        {22, 4, 100}, // the last frame: the incoming photo whole
    };
    for (const Case& c : cases) {
        TMotionDriver driver;
        TBitmap screen;
        screen.SetSize(W, H);
        driver.PhotoChanged(Moving(a, 100), nullptr, 1000, screen);
        driver.PhotoChanged(Moving(b, 140), nullptr, 2500, screen);
        driver.TransitionStarted(c.id, c.first, 777);
        const double now = 2500 + 37.5 + (c.progress / ProgressStep) * TransitionFrameMs;
        driver.DrawAt(now, c.progress, screen);

        // The engine, drawing every frame so far over the pictures of that instant.
        TCanvas canvas(W, H);
        outgoing.DrawAt(now - 1000, canvas.Image());
        TBitmap picture;
        incoming.DrawAt(now - 2500, picture);
        TEffect engine(canvas, W, H);
        engine.SetPicture(&picture);
        engine.EffectType = c.id;
        engine.Generator().SetSeed(777);
        for (int32_t p = c.first; p <= c.progress; p += ProgressStep)
            engine.RenderFrameAt(p);
        EXPECT_EQ(screen.Pixels, canvas.Image().Pixels) << "id " << int(c.id) << " at " << c.progress;
        if (c.progress == 100) {
            EXPECT_EQ(screen.Pixels, picture.Pixels) << "id " << int(c.id);
        }
    }
}

TEST(MotionDriver, TheIncomingPhotoAloneOnceTheTransitionEndsAndNothingWhereATransitionDrawsNothing)
{
    const TBitmap a = PatternBitmap(300, 200, 0x00), b = PatternBitmap(300, 200, 0xA5);
    TBitmap screen, expected;
    screen.SetSize(W, H);

    TMotionDriver ended;
    ended.PhotoChanged(Moving(a, 100), nullptr, 0, screen);
    ended.PhotoChanged(Moving(b, 140), nullptr, 500, screen);
    ended.TransitionStarted(13, 4, 9);
    ended.TransitionEnded();
    ended.DrawAt(1800, 40, screen);
    Moving(b, 140).DrawAt(1300, expected);
    EXPECT_EQ(screen.Pixels, expected.Pixels);

    // Ids past the catalogue draw nothing: the photo before stays, moving on.
    TMotionDriver nothing;
    nothing.PhotoChanged(Moving(a, 100), nullptr, 0, screen);
    nothing.PhotoChanged(Moving(b, 140), nullptr, 500, screen);
    nothing.TransitionStarted(40, 4, 9);
    nothing.DrawAt(1800, 100, screen);
    Moving(a, 100).DrawAt(1800, expected);
    EXPECT_EQ(screen.Pixels, expected.Pixels);
}

TEST(MotionDriver, AsksForFramesOnlyWhileSomethingMoves)
{
    const TBitmap a = PatternBitmap(300, 200, 0x00);
    TBitmap still, screen;
    still.SetSize(W, H);
    screen.SetSize(W, H);
    TMotionDriver driver;
    // A photo that stands still: nothing to draw, the screen left alone.
    driver.PhotoChanged(TMotionPhoto(), &still, 0, screen);
    EXPECT_FALSE(driver.Moving(0));
    screen.Pixels[0] = 0x12345678;
    driver.DrawAt(10, 100, screen);
    EXPECT_EQ(screen.Pixels[0], 0x12345678u);

    // A moving photo asks until its span of 3 s has passed.
    driver.PhotoChanged(Moving(a, 100), nullptr, 1000, screen);
    EXPECT_TRUE(driver.Moving(1000));
    EXPECT_TRUE(driver.Moving(4000));
    EXPECT_FALSE(driver.Moving(4001));

    // A still photo coming in over it: only while the transition runs.
    driver.PhotoChanged(TMotionPhoto(), &still, 5000, screen);
    driver.TransitionStarted(13, 4, 3);
    EXPECT_TRUE(driver.Moving(5000));
    driver.TransitionEnded();
    EXPECT_FALSE(driver.Moving(5040));
}

} // namespace
