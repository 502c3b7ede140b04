#include <gtest/gtest.h>

#include "MulDiv.h"
#include "Random.h"

TEST(MulDiv, RoundsHalvesAwayFromZeroAndGuardsOverflow)
{
    struct Case {
        int32_t a, b, c, expected;
    };
    const Case cases[] = {
        {10, 1, 4, 3},      // 2.5 -> 3
        {-10, 1, 4, -3},    // -2.5 -> -3
        {10, -1, 4, -3},
        {-10, -1, 4, 3},
        {7, 1, 4, 2},       // 1.75 -> 2
        {5, 1, 4, 1},       // 1.25 -> 1
        {600, 1024, 800, 768},
        {1024, 4, 90, 46},  // the band of a 1024-wide screen
        {1, 1, 0, -1},      // division by zero
        {0x7FFFFFFF, 4, 1, -1}, // does not fit in 32 bits
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
        {-0x7FFFFFFF - 1, 1, 1, -0x7FFFFFFF - 1}, // the lowest value still fits
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Random, FollowsTheLinearCongruentialSequence)
{
    TRandom rng(0);
    // seed 1: high word of 1 * 100 is 0.
    EXPECT_EQ(rng.Next(100), 0);
    EXPECT_EQ(rng.Seed(), 1u);
    // seed 134775814: (134775814 * 100) >> 32 = 3.
    EXPECT_EQ(rng.Next(100), 3);
    EXPECT_EQ(rng.Seed(), 134775814u);

    rng.SetSeed(0xFFFFFFFFu);
    const uint32_t next = 0xFFFFFFFFu * 134775813u + 1u;
    EXPECT_EQ(rng.Next(0), 0); // n = 0 still advances
    EXPECT_EQ(rng.Seed(), next);

    rng.SetSeed(12345);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = rng.Next(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
    }
}

TEST(Random, EachGeneratorIsAValueOfItsOwn)
{
    // A copy goes on with the same draws; drawing from one leaves the other as it was.
    TRandom a(134775814u);
    const TRandom b = a;
    EXPECT_EQ(a.Next(100), TRandom(b).Next(100));
    EXPECT_EQ(b.Seed(), 134775814u);
    EXPECT_EQ(TRandom().Seed(), 0u);
}
