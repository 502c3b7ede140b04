// The timeline against hand-counted shows and against the player's own browser and
// engine replaying the same seed.
#include <gtest/gtest.h>

#include <filesystem>

#include "../album/AlbumTestUtil.h"
#include "AlbumWriter.h"
#include "FitToMusic.h"
#include "ShowRules.h"
#include "SlideTimeline.h"
#include "uBrowser.h"
#include "uEffect.h"

namespace {

std::vector<int32_t> Photos(const TTimeline& t)
{
    std::vector<int32_t> v;
    for (const TTimelineStep& s : t.Steps)
        v.push_back(s.Photo);
    return v;
}

std::vector<int32_t> Effects(const TTimeline& t)
{
    std::vector<int32_t> v;
    for (size_t i = 1; i < t.Steps.size(); ++i)
        v.push_back(t.Steps[i].Effect);
    return v;
}

TEST(Timeline, ForwardShowCountedByHand)
{
    // 3 photos, interval 2050 (21 ticks = 2100 ms), effects 5 then 9.
    const TAlbumHeader h = MakeHeader(2050, {5, 9});
    const TTimeline t = BuildTimeline(h, 3, 64, 48, 25, 1);
    EXPECT_EQ(Photos(t), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Effects(t), (std::vector<int32_t>{5, 9}));
    // Photo 0 held 2100; 25 frames (4..100) then the hold; 26 frames (0..100) then the hold.
    ASSERT_EQ(t.Steps.size(), 3u);
    EXPECT_FALSE(t.Steps[1].DrawsProgress0);
    EXPECT_TRUE(t.Steps[2].DrawsProgress0);
    EXPECT_EQ(t.Steps[1].StartMs, 2100);
    EXPECT_EQ(t.Steps[2].StartMs, 2100 + 1000 + 2100);
    EXPECT_EQ(t.DurationMs, 2100 + 1000 + 2100 + 1040 + 2100);
    EXPECT_EQ(t.FrameCount, 209); // 8340 ms at 40 ms a frame: 208.5, the last half shown
    ASSERT_EQ(t.Events.size(), 1u + 25u + 26u);
    EXPECT_EQ(t.Events[1], (TTimelineEvent{2100, 1, 4}));
    EXPECT_EQ(t.Events[25], (TTimelineEvent{2100 + 24 * 40, 1, 100}));
    EXPECT_EQ(t.Events[26], (TTimelineEvent{4200 + 1000, 2, 0}));
    EXPECT_EQ(t.Events.back(), (TTimelineEvent{5200 + 25 * 40, 2, 100}));

    // At 30 fps the same times are sampled: 8340 ms is 250.2 frames.
    EXPECT_EQ(BuildTimeline(h, 3, 64, 48, 30, 1).FrameCount, 251);
}

TEST(Timeline, EveryTransitionFrameIsOneVideoFrameAt25Fps)
{
    // A hold of one tick (100 ms) puts the transitions off the 40 ms grid by half a frame.
    const TTimeline t = BuildTimeline(MakeHeader(0, {1, 2, 3}), 4, 64, 48, 25, 1);
    std::vector<int> shownBy(t.Events.size(), -1);
    size_t next = 0;
    for (int64_t k = 0; k < t.FrameCount; ++k) {
        size_t first = next;
        while (next < t.Events.size() && t.Shows(k, t.Events[next].TimeMs))
            ++next;
        if (next > first) {
            EXPECT_EQ(next - first, 1u) << "frame " << k << " shows more than one change";
        }
    }
    EXPECT_EQ(next, t.Events.size());
}

TEST(Timeline, OrdersAndSpecialCases)
{
    // Backward photos and backward effects.
    TTimeline t = BuildTimeline(MakeHeader(100, {5, 6, 7}, poBackward, poBackward), 4, 64, 48, 25, 1);
    EXPECT_EQ(Photos(t), (std::vector<int32_t>{0, 3, 2, 1}));
    EXPECT_EQ(Effects(t), (std::vector<int32_t>{7, 6, 5}));

    // Id 0 paints at once: no frames, the photo is painted and held.
    t = BuildTimeline(MakeHeader(100, {0, 4}), 3, 64, 48, 25, 1);
    ASSERT_EQ(t.Events.size(), 1u + 1u + 25u);
    EXPECT_EQ(t.Events[1], (TTimelineEvent{100, 1, -1}));
    EXPECT_EQ(t.Steps[2].StartMs, 200);
    // The engine's first transition comes only now: no frame at Progress 0.
    EXPECT_FALSE(t.Steps[2].DrawsProgress0);
    EXPECT_EQ(t.DurationMs, 100 + 100 + 1000 + 100);

    // No effects at all: every photo painted at once.
    t = BuildTimeline(MakeHeader(1000, {}), 3, 64, 48, 25, 1);
    EXPECT_EQ(t.Events.size(), 3u);
    EXPECT_EQ(t.DurationMs, 3000);

    // An id above 35 runs its frames and draws nothing; it still counts as a
    // transition for the next one's frame at Progress 0.
    t = BuildTimeline(MakeHeader(100, {40, 4}), 3, 64, 48, 25, 1);
    EXPECT_EQ(t.Events.size(), 1u + 25u + 26u);

    // One photo, and an order that stands still: photo 0 and its hold only.
    for (uint8_t order : {uint8_t(poForward), uint8_t(poBackward), uint8_t(poRandom)}) {
        t = BuildTimeline(MakeHeader(500, {1}, order), 1, 64, 48, 25, 1);
        EXPECT_EQ(t.Steps.size(), 1u);
        EXPECT_EQ(t.FrameCount, 13); // 500 ms: 12.5 frames
    }
    t = BuildTimeline(MakeHeader(500, {1}, 7), 5, 64, 48, 25, 1);
    EXPECT_EQ(t.Steps.size(), 1u);
}

// Photos with their own hold times: each step is held for its photo's time, photos
// without one for the interval; in backward order the holds follow the photos shown.
TEST(Timeline, PerPhotoHoldsCountedByHand)
{
    TShowSection show;
    show.Photos.resize(3);
    show.Photos[0].HoldMs = 500;
    show.Photos[2].HoldMs = 1234; // 13 ticks
    // Forward: photo 0 500, effect 5 (25 frames, 1000 ms), photo 1 the interval 2000,
    // no transition (id 0), photo 2 1300.
    TTimeline t = BuildTimeline(MakeHeader(2000, {5, 0}), 3, 64, 48, 25, 1, &show);
    ASSERT_EQ(t.Steps.size(), 3u);
    EXPECT_EQ(t.Steps[1].StartMs, 500);
    EXPECT_EQ(t.Steps[2].StartMs, 500 + 1000 + 2000);
    EXPECT_EQ(t.DurationMs, 3500 + 1300);
    EXPECT_EQ(t.FrameCount, 120); // 4800 ms at 40 ms a frame
    // Backward: photo 0 500, then photo 2 1300, then photo 1 2000; no transitions.
    t = BuildTimeline(MakeHeader(2000, {}, poBackward), 3, 64, 48, 25, 1, &show);
    EXPECT_EQ(Photos(t), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(t.Steps[1].StartMs, 500);
    EXPECT_EQ(t.Steps[2].StartMs, 1800);
    EXPECT_EQ(t.DurationMs, 3800);
    EXPECT_EQ(t.FrameCount, 95);
    // A section that sets no hold plans what the album alone plans.
    TShowSection none;
    none.Photos.resize(3);
    const TTimeline plain = BuildTimeline(MakeHeader(2050, {5, 9}), 3, 64, 48, 25, 1);
    const TTimeline same = BuildTimeline(MakeHeader(2050, {5, 9}), 3, 64, 48, 25, 1, &none);
    EXPECT_EQ(same.Steps, plain.Steps);
    EXPECT_EQ(same.Events, plain.Events);
    EXPECT_EQ(same.DurationMs, plain.DurationMs);
}

// A show fitted to its music ends with it, at most a tick (100 ms) early, whatever the
// orders, effects and own holds; video frames reach the music's end too.
TEST(Timeline, FittedShowEndsWithTheMusic)
{
    struct Case {
        const char* what;
        TAlbumHeader header;
        std::vector<uint32_t> own; // 0: the interval
        int64_t music;
    } cases[] = {
        {"forward, drawn transitions", MakeHeader(3000, {5, 13}), {0, 8000, 0, 2500, 0}, 47'123},
        {"random orders", MakeHeader(5000, {1, 2, 3}, poRandom, poRandom), {0, 0, 0, 0, 0, 0, 0}, 30'000},
        {"0 among the effects", MakeHeader(4000, {0, 9}, poBackward), {1000, 0, 0, 0}, 12'345},
        {"no transitions", MakeHeader(2000, {}), {0, 0}, 600},
        {"long music", MakeHeader(2000, {7}), {0, 100}, 3'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto count = int32_t(c.own.size());
        TShowSection show;
        show.Photos.resize(c.own.size());
        std::vector<int64_t> own;
        for (int32_t i = 0; i < count; ++i) {
            show.Photos[size_t(i)].HoldMs = c.own[size_t(i)];
            own.push_back(PhotoHoldTime(&show, c.header.Interval, i));
        }
        const std::vector<uint32_t> holds = FitHoldsToMusic(own, TransitionsTime(c.header, count), c.music);
        for (int32_t i = 0; i < count; ++i)
            show.Photos[size_t(i)].HoldMs = holds[size_t(i)];
        for (uint32_t seed : {1u, 77u, 123456u}) {
            const TTimeline t = BuildTimeline(c.header, count, 64, 48, 25, seed, &show);
            ASSERT_EQ(int32_t(t.Steps.size()), count) << "every photo once";
            EXPECT_LE(t.DurationMs, c.music);
            EXPECT_GT(t.DurationMs, c.music - SlideShowTickMs);
        }
    }
}

// The player's browser and engine, driven as the slide show drives them in the
// player (prepare-ahead on, the engine drawing from the browser's generator), give
// the photos, the ids and the generator's state that the timeline plans.
TEST(Timeline, RandomShowMatchesThePlayersOwnSequence)
{
    TTempDir dir;
    TAlbumParts parts;
    parts.Program = FakeProgram();
    for (uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x00FFFFu})
        parts.Photos.push_back(SolidJpeg(c));
    // Random transitions (dissolve, scatter, ragged) among plain ones, random orders.
    parts.Header = MakeHeader(300, {13, 2, 31, 35, 16, 27}, poRandom, poRandom);
    const std::string path = dir / "album";
    WriteBytes(path, BuildAlbum(parts));

    const int32_t W = 80, H = 60;
    for (uint32_t seed : {1u, 777u, 4000000000u}) {
        const TTimeline t = BuildTimeline(parts.Header, 5, W, H, 25, seed);
        ASSERT_EQ(t.Steps.size(), 5u);

        TAlbumBrowser browser(path, W, H);
        TCanvas canvas(W, H);
        TEffect effect(canvas, W, H);
        effect.UseGenerator(browser.Generator());
        browser.Generator().SetSeed(seed);
        // As the main window does once photo 0 is on the screen: in random order the
        // next photo is drawn at once, and again as soon as each photo is shown.
        browser.PrepareAhead(true);
        bool first = true;
        for (size_t s = 1; s < t.Steps.size(); ++s) {
            browser.Advance();
            const uint8_t id = browser.NextEffect();
            EXPECT_EQ(browser.CurrentIndex(), t.Steps[s].Photo) << "seed " << seed << " step " << s;
            EXPECT_EQ(id, t.Steps[s].Effect) << "seed " << seed << " step " << s;
            EXPECT_EQ(browser.Generator().Seed(), t.Steps[s].FrameSeed) << "seed " << seed << " step " << s;
            TBitmap picture;
            browser.CopyCurrentTo(&picture);
            effect.SetPicture(&picture);
            effect.EffectType = id;
            for (int32_t p = first ? 4 : 0; p <= 100; p += 4)
                effect.RenderFrameAt(p);
            first = false;
        }
    }
}

} // namespace
