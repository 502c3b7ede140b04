// The engine's run of a transition: frames, pacing, Start/Stop, destruction. The
// animation thread runs for real; time is a virtual clock that advances by itself.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "AnimateThread.h"
#include "Clock.h"
#include "Inbox.h"
#include "QtTestMain.h"
#include "uEffect.h"

namespace {

TBitmap Solid(int32_t w, int32_t h, uint32_t colour)
{
    TBitmap b;
    b.SetSize(w, h);
    std::fill(b.Pixels.begin(), b.Pixels.end(), colour);
    return b;
}

const uint32_t ColourA = 0xFF0000AA, ColourB = 0xFF00BB00, ColourC = 0xFFCC0000;

struct TEngineFixture : ::testing::Test {
    TVirtualClock clock{/*automatic=*/true};
    TCanvas canvas{40, 30};
    std::unique_ptr<TEffect> effect;
    std::vector<int> frames; // Progress of every frame drawn, in order
    std::function<void(int)> onFrame;

    void SetUp() override
    {
        SetClock(&clock);
        canvas.Image() = Solid(40, 30, ColourA);
        effect = std::make_unique<TEffect>(canvas, 40, 30);
        canvas.OnChanged = [this] {
            ASSERT_TRUE(IsUiThread());
            frames.push_back(effect->Progress());
            if (onFrame)
                onFrame(effect->Progress());
        };
    }
    void TearDown() override
    {
        effect.reset();
        EXPECT_EQ(TAnimateThread::Alive(), 0);
        SetClock(nullptr);
    }
    void Give(uint32_t colour)
    {
        const TBitmap b = Solid(40, 30, colour);
        effect->SetPicture(&b);
    }
    void ServeUntilIdle()
    {
        ServeUntil([this] { return !effect->Running(); });
    }
    void ServeUntilFrames(size_t n)
    {
        while (frames.size() < n) {
            ServePending();
            std::this_thread::yield();
        }
    }
    bool CanvasIs(uint32_t colour) const
    {
        for (uint32_t v : canvas.Image().Pixels)
            if (v != colour)
                return false;
        return true;
    }
    static std::vector<int> Progresses(int from)
    {
        std::vector<int> v;
        for (int p = from; p <= 100; p += 4)
            v.push_back(p);
        return v;
    }
};

} // namespace

TEST_F(TEngineFixture, FirstRunDraws25FramesLaterRunsStartWithAFrameAtZero)
{
    effect->EffectType = 8;
    Give(ColourB);
    effect->Start();
    EXPECT_TRUE(effect->Running());
    ServeUntilIdle();
    EXPECT_EQ(frames, Progresses(4));
    EXPECT_TRUE(CanvasIs(ColourB));
    // 24 pauses of a whole frame period: the frames took no time, and none after the last.
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(24, 40));

    frames.clear();
    clock.ClearSleeps();
    effect->EffectType = 29;
    Give(ColourC);
    effect->Start();
    ServeUntilIdle();
    EXPECT_EQ(frames, Progresses(0));
    EXPECT_TRUE(CanvasIs(ColourC));

    // An id outside the catalogue runs its frames and timing but draws nothing.
    frames.clear();
    clock.ClearSleeps();
    effect->EffectType = 36;
    Give(ColourA);
    effect->Start();
    ServeUntilIdle();
    EXPECT_EQ(frames, Progresses(0));
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(24, 40));
    EXPECT_TRUE(CanvasIs(ColourC));
    EXPECT_EQ(effect->AnimationThread(), nullptr);
}

TEST_F(TEngineFixture, ASlowFrameIsFollowedAtOnce)
{
    effect->EffectType = 1;
    Give(ColourB);
    // Frames at 12, 20 and 28 take 45, 40 and 39 ms of (virtual) time.
    onFrame = [this](int p) {
        if (p == 12)
            clock.Advance(45);
        if (p == 20)
            clock.Advance(40);
        if (p == 28)
            clock.Advance(39);
    };
    effect->Start();
    ServeUntilIdle();
    std::vector<uint32_t> expected;
    for (int p = 4; p < 100; p += 4)
        if (p == 28)
            expected.push_back(1);
        else if (p != 12 && p != 20)
            expected.push_back(40);
    EXPECT_EQ(clock.Sleeps(), expected);
    EXPECT_EQ(frames, Progresses(4));
}

TEST_F(TEngineFixture, StartWhileRunningIsIgnoredButTheNewIdAndPictureTakeEffect)
{
    effect->EffectType = 1; // a band down the middle, widening
    Give(ColourB);
    std::vector<uint32_t> at16;
    onFrame = [&](int p) {
        if (p == 16)
            at16 = canvas.Image().Pixels;
    };
    effect->Start();
    ServeUntilFrames(3); // Progress 12: columns 17..21 show B
    effect->EffectType = 5; // a band across the middle, growing up and down
    Give(ColourC);
    effect->Start();
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(effect->Progress(), 12);
    ServeUntilIdle();
    EXPECT_EQ(frames, Progresses(4));
    EXPECT_TRUE(CanvasIs(ColourC));
    // At 16 (pw 6, ph 5) the new id drew rows 12..16 of the new picture.
    ASSERT_EQ(at16.size(), 40u * 30u);
    EXPECT_EQ(at16[0 + 14 * 40], ColourC);
    EXPECT_EQ(at16[19 + 0 * 40], ColourB);
    EXPECT_EQ(at16[0 + 0 * 40], ColourA);
    EXPECT_EQ(at16[0 + 17 * 40], ColourA);
}

TEST_F(TEngineFixture, StopIdleDoesNothingStopRunningEndsTheThreadFirst)
{
    effect->Stop();
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(effect->Running());

    // No picture: Start does nothing.
    effect->SetPicture(nullptr);
    effect->Start();
    EXPECT_FALSE(effect->Running());
    EXPECT_EQ(TAnimateThread::Alive(), 0);

    effect->EffectType = 2;
    Give(ColourB);
    effect->Start();
    ServeUntilFrames(5);
    const std::vector<uint32_t> shown = canvas.Image().Pixels;
    effect->Stop();
    EXPECT_FALSE(effect->Running());
    EXPECT_FALSE(effect->Stopping());
    EXPECT_EQ(effect->AnimationThread(), nullptr);
    EXPECT_EQ(TAnimateThread::Alive(), 0);
    // No frame after Stop: the screen keeps the partly uncovered state.
    EXPECT_EQ(frames, (std::vector<int>{4, 8, 12, 16, 20}));
    EXPECT_EQ(canvas.Image().Pixels, shown);
    ServePending();
    EXPECT_EQ(frames.size(), 5u);

    // The engine is usable again; this run starts with a frame at 0.
    effect->Start();
    ServeUntilIdle();
    EXPECT_EQ(frames.size(), 5u + 26u);
    EXPECT_TRUE(CanvasIs(ColourB));
}

TEST_F(TEngineFixture, DestroyingDuringARunLeavesNoThread)
{
    for (int round = 0; round < 20; ++round) {
        effect->EffectType = uint8_t(12 + round);
        Give(round % 2 ? ColourB : ColourC);
        effect->Start();
        ServeUntilFrames(frames.size() + 1 + size_t(round % 4));
        EXPECT_EQ(TAnimateThread::Alive(), 1);
        effect.reset();
        EXPECT_EQ(TAnimateThread::Alive(), 0);
        effect = std::make_unique<TEffect>(canvas, 40, 30);
    }
}

// A call served while Stop waits, after the thread's Finish, asks for a new transition
// (the slide show's next step does): nothing starts during the stop, and the thread Stop
// waits for stays alive until the wait is over.
TEST_F(TEngineFixture, StartServedInsideStopsWaitStartsNothing)
{
    clock.SetAutomatic(false);
    effect->EffectType = 3;
    Give(ColourB);
    effect->Start();
    ServeUntilFrames(1);
    clock.WaitForSleepers(1); // the animation thread paces on the held clock
    std::thread starter;
    // The first call Stop serves lets the animation thread hand over its Finish, then
    // queues a Start behind it, so the two are served one after the other.
    std::thread holder([&] {
        SendSync([&] {
            clock.Advance(1000);
            WaitForPendingCalls(1); // Finish
            starter = std::thread([&] { SendSync([&] { effect->Start(); }); });
            WaitForPendingCalls(2);
        });
    });
    WaitForPendingCalls(1);
    effect->Stop();
    holder.join();
    starter.join();
    EXPECT_FALSE(effect->Running());
    EXPECT_EQ(effect->AnimationThread(), nullptr);
    EXPECT_EQ(TAnimateThread::Alive(), 0);
    EXPECT_EQ(frames, (std::vector<int>{4}));
    clock.SetAutomatic(true);
}

QUILLANE_QT_TEST_MAIN

// A picture given to be used rather than copied is drawn as it stands at each frame (the
// owner changes it only after Stop); an empty one starts nothing, and a copy given later
// takes over.
TEST_F(TEngineFixture, AUsedPictureIsDrawnItselfNotACopy)
{
    effect->EffectType = 1;
    TBitmap shown = Solid(40, 30, ColourB);
    effect->UsePicture(&shown);
    EXPECT_EQ(effect->Picture(), &shown);
    effect->Start();
    ServeUntilFrames(3);
    effect->Stop();
    std::fill(shown.Pixels.begin(), shown.Pixels.end(), ColourC); // the owner's next photo
    effect->Start();
    ServeUntilIdle();
    EXPECT_TRUE(CanvasIs(ColourC));

    const TBitmap empty;
    effect->UsePicture(&empty);
    EXPECT_EQ(effect->Picture(), nullptr);
    effect->Start();
    EXPECT_FALSE(effect->Running());

    Give(ColourA);
    ASSERT_NE(effect->Picture(), nullptr);
    EXPECT_NE(effect->Picture(), &shown);
    effect->Start();
    ServeUntilIdle();
    EXPECT_TRUE(CanvasIs(ColourA));
}
