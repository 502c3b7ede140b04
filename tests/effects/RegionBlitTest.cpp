// The region type and the pixel copies, checked pixel by pixel against plain masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Blit.h"
#include "Region.h"

namespace {

// A small deterministic generator of test shapes (independent of the program's Random).
struct TLcg {
    uint32_t state;
    int32_t Next(int32_t lo, int32_t hi) // lo..hi inclusive
    {
        state = state * 1664525u + 1013904223u;
        return lo + int32_t((uint64_t(state >> 8) * uint64_t(hi - lo + 1)) >> 24);
    }
};

struct TMask {
    int32_t W, H;
    std::vector<uint8_t> Bits;
    TMask(int32_t w, int32_t h) : W(w), H(h), Bits(size_t(w * h), 0) {}
    void Fill(const TRect& r)
    {
        for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, H); ++y)
            for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, W); ++x)
                Bits[size_t(y * W + x)] = 1;
    }
    bool At(int32_t x, int32_t y) const { return Bits[size_t(y * W + x)] != 0; }
};

// Every pixel of a frame around the mask (so nothing outside may be set either).
void ExpectSame(const TRegion& region, const TMask& mask, const char* what, int round)
{
    for (int32_t y = -3; y < mask.H + 3; ++y)
        for (int32_t x = -3; x < mask.W + 3; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < mask.W && y < mask.H && mask.At(x, y);
            ASSERT_EQ(region.Contains(x, y), inside) << what << " round " << round << " at " << x << "," << y;
        }
}

} // namespace

TEST(Region, BuildUnionAndIntersectionMatchPixelMasks)
{
    TLcg lcg{12345};
    const int32_t W = 40, H = 30;
    for (int round = 0; round < 300; ++round) {
        TRegionBuilder a(Rect(0, 0, W, H)), b(Rect(0, 0, W, H));
        TMask ma(W, H), mb(W, H), mu(W, H), mi(W, H);
        const int na = lcg.Next(0, 30), nb = lcg.Next(0, 30);
        for (int k = 0; k < na + nb; ++k) {
            // Rectangles reach off the clip, and some are empty or inverted.
            TRect r = Rect(lcg.Next(-10, W + 5), lcg.Next(-10, H + 5), 0, 0);
            r.Right = r.Left + lcg.Next(-3, 20);
            r.Bottom = r.Top + lcg.Next(-3, 12);
            (k < na ? a : b).AddRect(r);
            (k < na ? ma : mb).Fill(r);
        }
        for (size_t i = 0; i < mu.Bits.size(); ++i) {
            mu.Bits[i] = ma.Bits[i] | mb.Bits[i];
            mi.Bits[i] = ma.Bits[i] & mb.Bits[i];
        }
        const TRegion ra = a.Build(), rb = b.Build();
        ExpectSame(ra, ma, "build", round);
        ExpectSame(TRegion::Union(ra, rb), mu, "union", round);
        ExpectSame(TRegion::Intersection(ra, rb), mi, "intersection", round);
        // Equal pixel sets are equal regions however they were put together.
        TRegionBuilder both(Rect(0, 0, W, H));
        for (const TRegion* r : {&ra, &rb})
            for (const auto& band : r->Bands())
                for (const TSpan& s : r->Spans(band))
                    both.AddRect(Rect(s.X0, band.Top, s.X1, band.Bottom));
        EXPECT_TRUE(both.Build() == TRegion::Union(ra, rb)) << round;
    }
}

TEST(Region, EmptyInvertedAndClippedAwayRectanglesGiveNoRegion)
{
    TRegionBuilder builder(Rect(0, 0, 10, 10));
    builder.AddRect(Rect(5, 5, 5, 9));    // no width
    builder.AddRect(Rect(7, 2, 3, 8));    // inverted by jitter
    builder.AddRect(Rect(-8, 0, 0, 10));  // wholly left of the screen
    builder.AddRect(Rect(0, 10, 10, 20)); // wholly below it
    EXPECT_TRUE(builder.Build().Empty());
    EXPECT_TRUE(TRegion::Intersection(builder.Build(), TRegion{}).Empty());
}

TEST(Region, TrianglesCoverPixelCentresAndTilesDoNotOverlap)
{
    // The four triangles from the centre to the corners tile the screen exactly: every
    // pixel is in exactly one of them (shared edges count once, no gaps).
    for (const auto& [W, H] : {std::pair{40, 30}, {37, 23}, {7, 7}}) {
        const TPoint c{W / 2, H / 2};
        const TPoint tl{0, 0}, tr{W, 0}, bl{0, H}, br{W, H};
        TRegionBuilder parts[4];
        parts[0].AddTriangle(c, bl, tl);
        parts[1].AddTriangle(tl, tr, c);
        parts[2].AddTriangle(bl, c, br);
        parts[3].AddTriangle(c, tr, br);
        std::vector<int> count(size_t(W * H), 0);
        for (auto& part : parts) {
            const TRegion r = part.Build();
            EXPECT_TRUE(TRegion::Intersection(r, TRegion::Union(r, r)) == r);
            for (int32_t y = -2; y < H + 2; ++y)
                for (int32_t x = -2; x < W + 2; ++x)
                    if (r.Contains(x, y)) {
                        ASSERT_TRUE(x >= 0 && y >= 0 && x < W && y < H) << x << "," << y;
                        ++count[size_t(y * W + x)];
                    }
        }
        for (int32_t i = 0; i < W * H; ++i)
            ASSERT_EQ(count[size_t(i)], 1) << W << "x" << H << " pixel " << i % W << "," << i / W;
    }
    // A right triangle with legs 4: row y holds the centres x + 0.5 < 4 - (y + 0.5); the
    // centre of (0, 3) lies on the slanted edge, a right edge, and is left out.
    TRegionBuilder t;
    t.AddTriangle({0, 0}, {4, 0}, {0, 4});
    const TRegion r = t.Build();
    ASSERT_EQ(r.Bands().size(), 3u);
    EXPECT_EQ(r.Row(0)[0], (TSpan{0, 3}));
    EXPECT_EQ(r.Row(1)[0], (TSpan{0, 2}));
    EXPECT_EQ(r.Row(2)[0], (TSpan{0, 1}));
    EXPECT_TRUE(r.Row(3).empty());
    // A triangle with no area has no pixels.
    TRegionBuilder flat;
    flat.AddTriangle({0, 0}, {0, 0}, {5, 5});
    EXPECT_TRUE(flat.Build().Empty());
}

namespace {

// Pixel value naming its own position, so a copied pixel tells where it came from.
uint32_t Tag(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }
const uint32_t Bg = 0x00ABCDEFu;

TBitmap Source(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.Scanline(y)[x] = Tag(x, y);
    return b;
}

TBitmap Screen(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    std::fill(b.Pixels.begin(), b.Pixels.end(), Bg);
    return b;
}

// expected[y] lists the source pixel (as "x,y" via Tag) or -1 for "untouched", per
// destination pixel.
struct TSrc {
    int32_t x, y;
};

void ExpectRows(const TBitmap& dst, const std::vector<std::vector<TSrc>>& expected, const char* what)
{
    ASSERT_EQ(int32_t(expected.size()), dst.Height) << what;
    for (int32_t y = 0; y < dst.Height; ++y) {
        ASSERT_EQ(int32_t(expected[size_t(y)].size()), dst.Width) << what;
        for (int32_t x = 0; x < dst.Width; ++x) {
            const TSrc s = expected[size_t(y)][size_t(x)];
            const uint32_t want = s.x < 0 ? Bg : Tag(s.x, s.y);
            EXPECT_EQ(dst.Pixel(x, y), want) << what << " at " << x << "," << y;
        }
    }
}

const TSrc _{-1, -1};

} // namespace

TEST(Blit, CopiesClipStretchAndTurnOver)
{
    const TBitmap src = Source(4, 3);
    {
        // Plain copy reaching off the top-left corner of the screen.
        TBitmap dst = Screen(4, 3);
        StretchCopy(dst, Rect(-1, -1, 3, 2), src, Rect(0, 0, 4, 3));
        ExpectRows(dst, {{{1, 1}, {2, 1}, {3, 1}, _}, {{1, 2}, {2, 2}, {3, 2}, _}, {_, _, _, _}}, "plain");
    }
    {
        // Stretched twice as wide, and two source columns squeezed into one... then 3 to 2.
        TBitmap dst = Screen(5, 2);
        StretchCopy(dst, Rect(0, 0, 4, 1), src, Rect(1, 0, 3, 1));
        StretchCopy(dst, Rect(1, 1, 3, 2), src, Rect(0, 2, 3, 3));
        ExpectRows(dst, {{{1, 0}, {1, 0}, {2, 0}, {2, 0}, _}, {_, {0, 2}, {2, 2}, _, _}}, "stretch");
    }
    {
        // Turned over left to right, and top to bottom.
        TBitmap dst = Screen(4, 3);
        StretchCopy(dst, Rect(0, 0, 4, 1), src, Rect(0, 0, 4, 1), TFlip::LeftToRight);
        StretchCopy(dst, Rect(0, 1, 2, 3), src, Rect(3, 0, 5, 2), TFlip::TopToBottom);
        // Source column 4 is outside the picture: those pixels are left alone.
        ExpectRows(dst, {{{3, 0}, {2, 0}, {1, 0}, {0, 0}}, {{3, 1}, _, _, _}, {{3, 0}, _, _, _}}, "mirror");
    }
    {
        // Through a region; empty and inverted rectangles copy nothing.
        TBitmap dst = Screen(4, 3);
        TRegionBuilder b;
        b.AddRect(Rect(1, 0, 3, 1));
        b.AddRect(Rect(0, 2, 1, 9));
        b.AddRect(Rect(3, 2, 4, 3));
        const TRegion clip = b.Build();
        Draw(dst, 0, 0, src, &clip);
        StretchCopy(dst, Rect(2, 1, 2, 3), src, Rect(0, 0, 4, 3));
        StretchCopy(dst, Rect(3, 1, 1, 3), src, Rect(0, 0, 4, 3));
        StretchCopy(dst, Rect(0, 1, 4, 3), src, Rect(2, 0, 1, 3));
        // Wholly right of the screen, stretched: nothing to draw.
        StretchCopy(dst, Rect(6, 0, 9, 3), src, Rect(0, 0, 4, 3));
        ExpectRows(dst, {{_, {1, 0}, {2, 0}, _}, {_, _, _, _}, {{0, 2}, _, _, {3, 2}}}, "region");
    }
}
