// The fit against properties and values worked out by hand from the rules of the fit
// (never from the code under test). Only the public behaviour is used: the frames
// FitPhoto leaves and the mapping tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "FitPhoto.h"
#include "MappingTable.h"
#include "TestJpeg.h"

// Read off the frame alone: a uniform photo fills one rectangle that spans the frame in
// one direction, and the two bars across the other direction differ by at most one
// pixel, the wider one right or below.
TEST(FitPhoto, BarsAreEvenWithinOnePixelTheOddOneRightOrBelow)
{
    const uint32_t white = 0xFFFFFFFFu;
    struct Case {
        int32_t sw, sh, tw, th;
    } cases[] = {{3, 1, 4, 4},      {1, 3, 4, 3},       {1000, 333, 1024, 768}, {1600, 1200, 1280, 800},
                 {640, 480, 1366, 768}, {7, 5, 20, 20}, {5, 7, 20, 20},         {200, 100, 41, 31}};
    for (const auto& c : cases) {
        TBitmap frame;
        frame.SetSize(c.tw, c.th);
        FitPhoto(TBitmapPicture(testjpeg::Solid(c.sw, c.sh, white)), frame);
        int32_t left = c.tw, right = 0, top = c.th, bottom = 0;
        for (int32_t y = 0; y < c.th; ++y)
            for (int32_t x = 0; x < c.tw; ++x)
                if (frame.Pixel(x, y) != 0) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
        const std::string what = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " in " +
                                 std::to_string(c.tw) + "x" + std::to_string(c.th);
        ASSERT_LT(left, right) << what;
        for (int32_t y = 0; y < c.th; ++y)
            for (int32_t x = 0; x < c.tw; ++x) {
                const bool inside = x >= left && x < right && y >= top && y < bottom;
                ASSERT_EQ(frame.Pixel(x, y), inside ? white : 0u) << what << " at " << x << "," << y;
            }
        EXPECT_TRUE((left == 0 && right == c.tw) || (top == 0 && bottom == c.th)) << what;
        const int32_t rightBar = c.tw - right, bottomBar = c.th - bottom;
        EXPECT_TRUE(rightBar == left || rightBar == left + 1) << what << ": bars " << left << " and " << rightBar;
        EXPECT_TRUE(bottomBar == top || bottomBar == top + 1) << what << ": bars " << top << " and " << bottomBar;
    }
}

// The frame's memory is used again from photo to photo: whatever a target held before,
// the bars come out black and only the photo shows. Worked by hand: a white 3 x 1 photo
// in 4 x 4 fills row 1 only, a white 1 x 3 photo in 4 x 3 fills column 1 only.
TEST(FitPhoto, TheBarsAreBlackWhateverTheFrameHeldBefore)
{
    const uint32_t white = 0xFFFFFFFFu, junk = 0xFF5A5A5Au;
    struct Case {
        int32_t sw, sh, tw, th;
        bool (*photo)(int32_t x, int32_t y);
    } cases[] = {
        {3, 1, 4, 4, [](int32_t, int32_t y) { return y == 1; }},
        {1, 3, 4, 3, [](int32_t x, int32_t) { return x == 1; }},
    };
    for (const auto& c : cases)
        for (int round = 0; round < 3; ++round) {
            TBitmap target = testjpeg::Solid(c.tw, c.th, junk);
            FitPhoto(TBitmapPicture(testjpeg::Solid(c.sw, c.sh, white)), target);
            for (int32_t y = 0; y < c.th; ++y)
                for (int32_t x = 0; x < c.tw; ++x)
                    ASSERT_EQ(target.Pixel(x, y), c.photo(x, y) ? white : 0u)
                        << c.sw << "x" << c.sh << " round " << round << " at " << x << "," << y;
        }
}

// Moving the source span moves every source index by the same amount and changes no
// weight (small spans, where single precision holds every position to far better than
// a weight step); a clip range gives exactly those clusters of the whole span.
TEST(MappingTable, ASpanMovedOrClippedGivesTheSameClustersMoved)
{
    struct Case {
        int32_t src, dst;
    } cases[] = {{7, 3}, {3, 7}, {9, 4}, {4, 9}, {1600, 1024}, {640, 1024}};
    for (const auto& c : cases) {
        const TMappingTable whole = MakeMappingTable(0, c.dst, 0, c.dst, 0, c.src);
        ASSERT_EQ(whole.size(), size_t(c.dst));
        const int32_t lo = c.dst / 3, hi = c.dst - c.dst / 4;
        EXPECT_EQ(MakeMappingTable(0, c.dst, lo, hi, 0, c.src), TMappingTable(whole.begin() + lo, whole.begin() + hi))
            << c.src << " -> " << c.dst << " clipped";
        if (c.src > 100)
            continue;
        TMappingTable moved = whole;
        for (TCluster& cluster : moved)
            for (TClusterEntry& e : cluster)
                e.Pos += 10;
        EXPECT_EQ(MakeMappingTable(0, c.dst, 0, c.dst, 10, 10 + c.src), moved) << c.src << " -> " << c.dst;
    }
}
