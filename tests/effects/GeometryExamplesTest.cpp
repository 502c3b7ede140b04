// The transition geometry against properties and hand-worked values that do not come
// from the code under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "FrameMetrics.h"
#include "FramePlan.h"
#include "TransitionRegions.h"

TEST(FoldBand, NeverWiderThanATenthATenthThroughTheMiddleAndInsideThePicture)
{
    for (const int32_t L : {1024, 768, 1366, 1080, 40, 7}) {
        EXPECT_EQ(FoldBand(0, L), 0) << L;
        EXPECT_EQ(FoldBand(L, L), 0) << L;
        for (int32_t x = 0; x <= L; ++x) {
            const int32_t fold = FoldBand(x, L);
            ASSERT_GE(fold, 0) << "L=" << L << " x=" << x;
            ASSERT_LE(fold, L / 10) << "L=" << L << " x=" << x;
            // The mirrored strip beyond the band lies inside the picture, and the band
            // is never wider than half of what is uncovered.
            ASSERT_LE(x + 2 * fold, L) << "L=" << L << " x=" << x;
            ASSERT_LE(2 * fold, x) << "L=" << L << " x=" << x;
            // A tenth of the screen while x is between a fifth and four fifths of it.
            if (x >= L / 5 && L - x >= L / 5) {
                ASSERT_EQ(fold, L / 10) << "L=" << L << " x=" << x;
            }
            if (x < L) {
                ASSERT_LE(std::abs(FoldBand(x + 1, L) - fold), 1) << "L=" << L << " x=" << x;
            }
        }
    }
}

namespace {

// Records the range of every draw and always answers 1.
std::vector<int32_t> g_ranges;
int32_t RecordOne(int32_t n)
{
    g_ranges.push_back(n);
    return 1;
}

} // namespace

// The worked numbers for a screen 1024 wide: fringe depth z = 102, blocks s = 5, n = 20
// blocks drawn from k = 20 down to 1, near limit t = 15, rows every h(s) = 2 pixels.
// A draw of 1 keeps a block up to the near limit and none beyond it, so each row runs
// solid from W - a and with blocks 1..15 ahead of it: from 512 - 15 * 5 = 437 on.
TEST(RegionTransitions, ScatterFringeOnA1024WideScreen)
{
    g_ranges.clear();
    const TRegion r = ScatterEdgeRegion(512, 0, 1024, 10, TScatterMode::FromFar, TScatterMode::None, RecordOne);
    std::vector<int32_t> expected;
    for (int row = 0; row < 5; ++row) // y = 0, 2, 4, 6, 8
        for (int32_t k = 20; k >= 1; --k)
            expected.push_back(k);
    EXPECT_EQ(g_ranges, expected);
    for (int32_t y = 0; y < 10; ++y) {
        ASSERT_EQ(r.Row(y).size(), 1u) << y;
        EXPECT_EQ(r.Row(y)[0], (TSpan{437, 1024})) << y;
    }
}
