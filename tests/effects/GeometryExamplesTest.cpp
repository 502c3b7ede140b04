// The transition geometry against properties and hand-worked values that do not come
// from the code under test.
#include <gtest/gtest.h>

#include <cstdlib>

#include "FrameMetrics.h"
#include "FramePlan.h"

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
