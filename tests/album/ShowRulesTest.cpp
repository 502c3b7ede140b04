// The show's rules against hand-worked steps: the next photo in every order with the
// cases where the show stands still, the effect picker's own position, the hold.
#include <gtest/gtest.h>

#include <vector>

#include "AlbumWriter.h"
#include "ShowRules.h"

namespace {

TEST(ShowRules, NextPhotoInEveryOrderAndWhereTheShowStandsStill)
{
    struct Case {
        uint8_t order;
        int32_t current, count, expected;
    } cases[] = {
        {poForward, 1, 3, 2},   {poForward, 2, 3, 0},    // round to the first
        {poBackward, 1, 3, 0},  {poBackward, 0, 3, 2},   // round to the last
        {poForward, 0, 1, -1},  {poBackward, 0, 1, -1},  // a single photo
        {poForward, 0, 0, -1},  {poBackward, 0, 0, -1},  {poRandom, 0, 0, -1}, // none
        {7, 1, 3, -1},                                   // an order of no known kind
    };
    for (const Case& c : cases) {
        TRandom rng(5);
        EXPECT_EQ(NextPhoto(c.order, c.current, c.count, rng), c.expected)
            << "order " << int(c.order) << ", " << c.current << " of " << c.count;
        EXPECT_EQ(rng.Seed(), 5u) << "drew in order " << int(c.order); // only random order draws
        if (c.order != poRandom) {
            EXPECT_EQ(NextPhotoInOrder(c.order, c.current, c.count), c.expected);
        }
    }

    // Random order: one draw a step. Seed 1 gives 134775814, whose high word of * 5 is 0;
    // then 3698175007 * 5 >> 32 is 4. A single photo comes again: a step all the same.
    TRandom rng(0);
    EXPECT_EQ(NextPhoto(poRandom, 3, 5, rng), 0);
    EXPECT_EQ(rng.Seed(), 1u);
    rng.SetSeed(1);
    EXPECT_EQ(NextPhoto(poRandom, 3, 5, rng), 0);
    EXPECT_EQ(NextPhoto(poRandom, 0, 5, rng), 4);
    EXPECT_EQ(NextPhoto(poRandom, 0, 1, rng), 0);
    EXPECT_EQ(NextPhotoInOrder(poRandom, 0, 5), -1);
}

TEST(ShowRules, EachEffectPickerKeepsItsOwnPosition)
{
    const TAlbumHeader forward = MakeHeader(100, {4, 5, 6}, poForward, poForward);
    TRandom rng(1);
    TEffectPicker a, b;
    EXPECT_EQ(a.Position(), -1);
    EXPECT_EQ(a.Next(forward, rng), 4);
    EXPECT_EQ(a.Next(forward, rng), 5);
    EXPECT_EQ(b.Next(forward, rng), 4); // another show starts from the start
    EXPECT_EQ(a.Position(), 1);
    EXPECT_EQ(b.Position(), 0);
    EXPECT_EQ(rng.Seed(), 1u); // forward order draws nothing

    // No list, or an order of no known kind before any pick: no transition, no position.
    TEffectPicker none;
    EXPECT_EQ(none.Next(MakeHeader(100, {}, poForward, poRandom), rng), 0);
    EXPECT_EQ(none.Next(MakeHeader(100, {4, 5}, poForward, 9), rng), 0);
    EXPECT_EQ(none.Position(), -1);
    EXPECT_EQ(rng.Seed(), 1u);

    // Random order draws the position: seed 1 -> 134775814, (134775814 * 3) >> 32 = 0.
    TEffectPicker random;
    EXPECT_EQ(random.Next(MakeHeader(100, {4, 5, 6}, poForward, poRandom), rng), 4);
    EXPECT_EQ(rng.Seed(), 134775814u);
}

TEST(ShowRules, HoldIsTheIntervalInWholeTicksAtLeastOne)
{
    const struct {
        int32_t interval;
        int32_t ticks;
    } cases[] = {{0, 1}, {1, 1}, {100, 1}, {101, 2}, {2000, 20}, {2050, 21}, {65535, 656}};
    for (const auto& c : cases) {
        EXPECT_EQ(HoldTicks(c.interval), c.ticks) << c.interval;
        EXPECT_EQ(HoldTime(c.interval), c.ticks * 100) << c.interval;
    }
}

// A photo's own hold time wins over the interval, rounded up to ticks the same way;
// a photo without one, one past the section's end and an album without the section
// keep the interval.
TEST(ShowRules, APhotosOwnHoldOrTheInterval)
{
    TShowSection show;
    show.Photos.resize(5);
    show.Photos[0].HoldMs = 100;
    show.Photos[1].HoldMs = 250;
    show.Photos[3].HoldMs = 3600000;
    show.Photos[4].HoldMs = 65536; // longer than any interval can be
    const struct {
        const TShowSection* show;
        int32_t interval;
        int32_t index;
        int32_t ticks;
    } cases[] = {
        {&show, 2000, 0, 1},  {&show, 2000, 1, 3},     {&show, 2000, 2, 20}, {&show, 0, 2, 1},
        {&show, 2000, 3, 36000}, {&show, 0, 4, 656}, {&show, 2050, 5, 21}, {&show, 2050, -1, 21},
        {nullptr, 2050, 0, 21},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhotoHoldTicks(c.show, c.interval, c.index), c.ticks) << c.index << " " << c.interval;
        EXPECT_EQ(PhotoHoldTime(c.show, c.interval, c.index), int64_t(c.ticks) * 100) << c.index;
    }
}

} // namespace
