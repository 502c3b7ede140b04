// A transition kept as a map of where each screen pixel comes from gives, laid over two
// pictures that change from one instant to the next, the screen that drawing all its
// frames so far again over those pictures gives: for every transition, from either first
// frame, at progresses reached by steps of any size, and when a transition runs again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PatternBitmap.h"
#include "ShowRules.h"
#include "TransitionFrame.h"
#include "TransitionMap.h"

namespace {

// The screen as the frames drawn again give it: every frame from `first` to `progress`
// over the outgoing picture, from the incoming one, the generator seeded anew.
TBitmap Replayed(const TBitmap& outgoing, const TBitmap& incoming, uint8_t id, int32_t first, int32_t progress,
                 uint32_t seed)
{
    TBitmap screen = outgoing;
    TRandom rng(seed);
    PaintTransitionUpTo(screen, incoming, id, screen.Width, screen.Height, first, progress, rng);
    return screen;
}

} // namespace

TEST(TransitionMap, LaidOverMovingPicturesIsEveryFrameDrawnAgain)
{
    // Progresses as a player's ticks reach them: one frame, several at once, none new.
    const std::vector<int32_t> ticks = {0, 4, 8, 8, 28, 32, 60, 96, 100};
    struct Size {
        int32_t w, h;
    } sizes[] = {{61, 37}, {40, 64}};
    for (const Size& size : sizes)
        for (int32_t id = 1; id <= 35; ++id)
            for (int32_t first : {0, ProgressStep}) {
                TTransitionMap map(uint8_t(id), size.w, size.h, first, 4242);
                for (size_t t = 0; t < ticks.size(); ++t) {
                    // Both pictures differ at every instant, as moving photos do.
                    const TBitmap outgoing = PatternBitmap(size.w, size.h, uint32_t(0x11 * t));
                    const TBitmap incoming = PatternBitmap(size.w, size.h, uint32_t(0x80 + 0x13 * t));
                    map.AdvanceTo(ticks[t]);
                    TBitmap screen = outgoing;
                    map.Compose(screen, incoming);
                    ASSERT_EQ(screen.Pixels, Replayed(outgoing, incoming, uint8_t(id), first, ticks[t], 4242).Pixels)
                        << "id " << id << " from " << first << " at " << ticks[t] << ", " << size.w << " x "
                        << size.h;
                }
                EXPECT_EQ(map.Progress(), 100);
            }
}

// Asked for a progress behind the frames drawn, the map starts over from the first
// frame with the generator as it was then; before any frame the outgoing picture shows.
TEST(TransitionMap, StartsOverForAProgressBehindItAndShowsTheOutgoingPictureBeforeAnyFrame)
{
    const int32_t w = 50, h = 30;
    const TBitmap outgoing = PatternBitmap(w, h, 0x21), incoming = PatternBitmap(w, h, 0xC3);
    for (uint8_t id : {uint8_t(13), uint8_t(30), uint8_t(5)}) {
        TTransitionMap map(id, w, h, ProgressStep, 99);
        TBitmap screen = outgoing;
        map.AdvanceTo(0); // the engine has not drawn its first frame yet
        map.Compose(screen, incoming);
        EXPECT_EQ(screen.Pixels, outgoing.Pixels) << int(id);
        map.AdvanceTo(72);
        map.AdvanceTo(20);
        screen = outgoing;
        map.Compose(screen, incoming);
        EXPECT_EQ(screen.Pixels, Replayed(outgoing, incoming, id, ProgressStep, 20, 99).Pixels) << int(id);
        EXPECT_EQ(map.Progress(), 20);
    }
}
