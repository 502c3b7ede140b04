// Frame metrics, fold band, the piece plans and the region builders.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FrameMetrics.h"
#include "FramePlan.h"
#include "Random.h"
#include "TransitionRegions.h"

namespace {

// A generator that returns scripted values and records what it was asked for, so a
// test can see the exact order and ranges of a builder's draws.
std::vector<int32_t> g_script;
std::vector<int32_t> g_asked;
size_t g_next = 0;
int32_t Scripted(int32_t n)
{
    g_asked.push_back(n);
    const int32_t v = g_next < g_script.size() ? g_script[g_next] : 0;
    ++g_next;
    return v;
}
void Script(std::vector<int32_t> values)
{
    g_script = std::move(values);
    g_asked.clear();
    g_next = 0;
}
int32_t Zero(int32_t) { return 0; }

FrameMetrics At(int32_t W, int32_t H, int32_t p) { return FrameMetrics::Compute(W, H, p, 4); }

// Checks every pixel of the screen against a predicate.
void ExpectRegion(const TRegion& r, int32_t W, int32_t H, const std::function<bool(int32_t, int32_t)>& in,
                  const char* what)
{
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (r.Contains(x, y) != in(x, y)) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " should be "
                              << (in(x, y) ? "in" : "out");
                return;
            }
    EXPECT_TRUE(r.Empty() || (r.Bounds().Left >= 0 && r.Bounds().Top >= 0 && r.Bounds().Right <= W &&
                              r.Bounds().Bottom <= H))
        << what;
}

} // namespace

TEST(FrameMetrics, ReachAndBandFollowTheLongerSide)
{
    struct Case {
        int32_t W, H, p, pw, ph, band;
    };
    const Case cases[] = {
        {1024, 768, 50, 512, 384, 46}, {1024, 768, 0, 0, 0, 46},   {1024, 768, 100, 1024, 768, 46},
        {1024, 768, 8, 82, 62, 46},    // 61.5 rounds away from zero
        {768, 1024, 50, 384, 512, 46}, // portrait: the height leads
        {1920, 1080, 4, 77, 43, 85},   {3840, 2160, 96, 3686, 2073, 171},
    };
    for (const Case& c : cases) {
        const FrameMetrics m = At(c.W, c.H, c.p);
        EXPECT_EQ(m.pw, c.pw) << c.W << "x" << c.H << " p=" << c.p;
        EXPECT_EQ(m.ph, c.ph) << c.W << "x" << c.H << " p=" << c.p;
        EXPECT_EQ(m.band, c.band) << c.W << "x" << c.H << " p=" << c.p;
    }
}

TEST(FoldBand, GrowsHoldsAndShrinks)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},     {1, 0},     {203, 101}, {204, 102},
                                                 {512, 102}, {820, 102}, {821, 101}, {1024, 0}};
    for (const auto& [x, fold] : cases)
        EXPECT_EQ(FoldBand(x, 1024), fold) << "x=" << x;
}

TEST(FramePlan, PiecePlansOnA1024x768Screen)
{
    using P = TEarlyPiece;
    const auto copy = [](TRect r) { return CopyPiece{r, r}; };
    struct Case {
        uint8_t id;
        int32_t p;
        std::vector<P> early;
        CopyPiece final;
    };
    const Case cases[] = {
        {1, 50, {}, copy(Rect(256, 0, 768, 768))},
        {8, 50, {}, copy(Rect(256, 192, 768, 576))},
        {3, 50, {MirrorPiece{Rect(512, 0, 614, 768), Rect(614, 0, 716, 768), TFlip::LeftToRight}},
         copy(Rect(0, 0, 512, 768))},
        {4, 50, {MirrorPiece{Rect(410, 0, 512, 768), Rect(308, 0, 410, 768), TFlip::LeftToRight}},
         copy(Rect(512, 0, 1024, 768))},
        {6, 10, {MirrorPiece{Rect(0, 77, 1024, 115), Rect(0, 115, 1024, 153), TFlip::TopToBottom}},
         copy(Rect(0, 0, 1024, 77))},
        {7, 100, {MirrorPiece{Rect(0, 0, 1024, 0), Rect(0, 0, 1024, 0), TFlip::TopToBottom}},
         copy(Rect(0, 0, 1024, 768))},
        // At p = 0 the early pieces are one pixel wide and the final piece is empty.
        {2, 0, {copy(Rect(0, 0, 1, 768))}, copy(Rect(1023, 0, 1024, 768))},
        {10, 0, {copy(Rect(0, 0, 1, 1)), copy(Rect(0, 767, 1, 768)), copy(Rect(1023, 767, 1024, 768))},
         copy(Rect(1023, 0, 1024, 1))},
        {9, 50, {copy(Rect(0, 0, 1024, 192)), copy(Rect(0, 576, 1024, 768)), copy(Rect(0, 0, 256, 768))},
         copy(Rect(768, 0, 1024, 768))},
        // The quadrants slide in from off the screen.
        {11, 0,
         {CopyPiece{Rect(-512, 0, 1, 385), Rect(0, 0, 513, 385)},
          CopyPiece{Rect(511, -384, 1024, 1), Rect(511, 0, 1024, 385)},
          CopyPiece{Rect(1024, 383, 1536, 768), Rect(513, 383, 1024, 768)}},
         CopyPiece{Rect(0, 768, 513, 1152), Rect(0, 385, 513, 768)}},
        {11, 50,
         {CopyPiece{Rect(-256, 0, 257, 385), Rect(0, 0, 513, 385)},
          CopyPiece{Rect(511, -192, 1024, 193), Rect(511, 0, 1024, 385)},
          CopyPiece{Rect(768, 383, 1280, 768), Rect(513, 383, 1024, 768)}},
         CopyPiece{Rect(0, 576, 513, 960), Rect(0, 385, 513, 768)}},
    };
    for (const Case& c : cases) {
        const FramePlan plan = BuildFramePlan(c.id, At(1024, 768, c.p), Zero);
        EXPECT_EQ(plan.Early, c.early) << "id " << int(c.id) << " p=" << c.p;
        ASSERT_TRUE(std::holds_alternative<CopyPiece>(plan.Final)) << "id " << int(c.id);
        EXPECT_EQ(std::get<CopyPiece>(plan.Final), c.final) << "id " << int(c.id) << " p=" << c.p;
    }
    for (int id : {0, 36, 51, 255}) {
        const FramePlan plan = BuildFramePlan(uint8_t(id), At(1024, 768, 50), Zero);
        EXPECT_TRUE(plan.Early.empty()) << id;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(plan.Final)) << id;
    }
    for (int id = 12; id <= 35; ++id) {
        const FramePlan plan = BuildFramePlan(uint8_t(id), At(1024, 768, 50), Zero);
        EXPECT_TRUE(plan.Early.empty()) << id;
        EXPECT_TRUE(std::holds_alternative<TRegion>(plan.Final)) << id;
    }
}

TEST(RegionTransitions, CombAndWeaveStrips)
{
    const int32_t W = 1024, H = 768;
    // Id 12: rows 0..4, 10..14, ... from the right, the rows between from the left.
    {
        const FrameMetrics m = At(W, H, 30); // pw = 307
        ExpectRegion(TransitionRegion(12, m, Zero), W, H,
                     [&](int32_t x, int32_t y) { return y % 10 < 5 ? x >= W - 307 : x < 307; }, "id 12");
        ExpectRegion(TransitionRegion(15, m, Zero), W, H,
                     [&](int32_t x, int32_t y) { return x % 10 < 5 ? y >= H - 230 : y < 230; }, "id 15");
    }
    // Id 18: first pass from the right and the bottom ...
    ExpectRegion(TransitionRegion(18, At(W, H, 44), Zero), W, H,
                 [](int32_t x, int32_t y) { return (y % 10 < 5 && x >= 122) || (x % 10 < 5 && y >= 92); },
                 "id 18 p=44");
    // ... snapped to full length within the band, the strips between not begun ...
    ExpectRegion(TransitionRegion(18, At(W, H, 48), Zero), W, H,
                 [](int32_t x, int32_t y) { return y % 10 < 5 || x % 10 < 5; }, "id 18 p=48");
    // ... then the second pass: the strips between grow from the right, 40 pixels long.
    ExpectRegion(TransitionRegion(18, At(W, H, 52), Zero), W, H,
                 [](int32_t x, int32_t y) { return y % 10 < 5 || x % 10 < 5 || x >= 984 || y >= 738; },
                 "id 18 p=52");
    // Id 21: rows first from the left then the right, columns first from the bottom then
    // the top (p = 60: pw = 614, ph = 461, a = 1228, b = 922).
    ExpectRegion(TransitionRegion(21, At(W, H, 60), Zero), W, H,
                 [](int32_t x, int32_t y) { return y % 10 < 5 || x % 10 < 5 || x >= 2048 - 1228 || y < 922 - 768; },
                 "id 21 p=60");
    ExpectRegion(TransitionRegion(22, At(W, H, 20), Zero), W, H,
                 [](int32_t x, int32_t y) { return (y % 10 < 5 && x >= 1024 - 410) || (x % 10 < 5 && y >= 768 - 308); },
                 "id 22 p=20");
    // Id 23 near the end: its rows alone never fill the rows between; its interleaved
    // columns do, so the whole screen is uncovered.
    ExpectRegion(CombRegion(At(W, H, 100).pw, 0, W, H, 46, TCombMode::RightRight, TCombMode::None), W, H,
                 [](int32_t, int32_t y) { return y % 10 < 5; }, "id 23 rows at p=100");
    ExpectRegion(TransitionRegion(23, At(W, H, 96), Zero), W, H, [](int32_t, int32_t) { return true; },
                 "id 23 p=96");
    // Id 26: only the crossings of id 18's right-hand rows with id 20's top columns, and
    // of id 20's left-hand rows with id 18's bottom columns (p = 8: a = 164, b = 124).
    const FrameMetrics m8 = At(W, H, 8);
    const TRegion weave = TransitionRegion(26, m8, Zero);
    EXPECT_TRUE(weave == TRegion::Intersection(TransitionRegion(18, m8, Zero), TransitionRegion(20, m8, Zero)));
    ExpectRegion(weave, W, H,
                 [](int32_t x, int32_t y) {
                     return x % 10 < 5 && y % 10 < 5 && ((x >= 860 && y < 124) || (x < 164 && y >= 644));
                 },
                 "id 26 p=8");
}

TEST(RegionTransitions, RaggedDrawsFourNumbersPerStripAndIsExactAtFullReach)
{
    // 20 x 12 screen: rows every 5 pixels, 5 + 12 mod 5 = 7 tall; r = 20 div 7 = 2.
    Script({1, 0, 0, 1, /* second row */ 0, 1, 1, 1, /* third */ 0, 0, 0, 0});
    const TRegion open = RaggedRegion(10, 0, 20, 12, TRaggedMode::Open, TRaggedMode::None, Scripted);
    EXPECT_EQ(g_asked, std::vector<int32_t>(12, 2));
    // Row y: left end h(20 - 10 + R1 - R2), right end h(20 + 10 + R3 - R4); rows overlap.
    ExpectRegion(open, 20, 12,
                 [](int32_t x, int32_t y) {
                     const bool row0 = y < 7 && x >= 5 && x < 14;
                     const bool row1 = y >= 5 && y < 12 && x >= 4 && x < 15;
                     const bool row2 = y >= 10 && x >= 5 && x < 15;
                     return row0 || row1 || row2;
                 },
                 "ragged open");
    // Columns of a closing pattern: bottom end H - h(b + R1 - R2), top end h(b + R3 - R4);
    // 21 pixels wide: columns 5 + 1 wide at x = 0, 5, 10, 15, 20; r = 12 div 7 = 1.
    Script({});
    const TRegion close = RaggedRegion(0, 6, 21, 12, TRaggedMode::None, TRaggedMode::Close, Scripted);
    EXPECT_EQ(g_asked, std::vector<int32_t>(20, 1));
    ExpectRegion(close, 21, 12, [](int32_t, int32_t y) { return y < 3 || y >= 9; }, "ragged close");
    // Once the reach is full the jitter range is 0 (still drawn), and the outline exact.
    Script({});
    const TRegion full = RaggedRegion(20, 12, 20, 12, TRaggedMode::Close, TRaggedMode::Open, Scripted);
    EXPECT_EQ(g_asked, std::vector<int32_t>(4 * 3 + 4 * 4, 0));
    ExpectRegion(full, 20, 12, [](int32_t, int32_t) { return true; }, "ragged full");
    // From a seeded generator, the same seed repeats a frame, another differs.
    const FrameMetrics m = At(1024, 768, 50);
    for (uint8_t id : {13, 14, 16, 17, 27, 28, 31, 32, 33, 34, 35}) {
        TRandom seven(7), again(7), eight(8);
        const TRegion a = TransitionRegion(id, m, seven);
        const TRegion b = TransitionRegion(id, m, again);
        const TRegion c = TransitionRegion(id, m, eight);
        EXPECT_TRUE(a == b) << int(id);
        EXPECT_FALSE(a == c) << int(id);
        // Full reach: an exact outline whatever the generator says.
        TRandom nine(9);
        const TRegion end = TransitionRegion(id, At(1024, 768, 100), nine);
        if (id != 35)
            ExpectRegion(end, 1024, 768, [](int32_t, int32_t) { return true; }, "full reach");
    }
}

TEST(RegionTransitions, ScatterFringeBlocks)
{
    // 100 x 6 screen, from the right at a = 40: z = 10, s = 2, n = 5, t = 3; rows every
    // pixel, each 2 tall. Blocks k = 5..1 with a draw each: k <= 3 needs R <= 1, else R = 0.
    Script({0, 1, 1, 2, 0, /* row 1 */ 1, 0, 2, 1, 1});
    const TRegion r = ScatterEdgeRegion(40, 0, 100, 6, TScatterMode::FromFar, TScatterMode::None, Scripted);
    ASSERT_GE(g_asked.size(), 10u);
    EXPECT_EQ(std::vector<int32_t>(g_asked.begin(), g_asked.begin() + 10),
              (std::vector<int32_t>{5, 4, 3, 2, 1, 5, 4, 3, 2, 1}));
    EXPECT_EQ(g_asked.size(), 6u * 5u);
    // Row 0 (pixels 0..1), solid from 60, block k at 60 - 2k: k=5 R=0 in, k=4 R=1 out
    // (beyond the near limit), k=3 R=1 in, k=2 R=2 out, k=1 R=0 in.
    // Row 1 (pixels 1..2): k=5 R=1 out, k=4 R=0 in, k=3 R=2 out, k=2 R=1 in, k=1 R=1 in.
    // Rows 2.. draw 0: every block.
    ExpectRegion(r, 100, 6,
                 [&](int32_t x, int32_t y) {
                     if (x >= 60)
                         return true;
                     const int k = (60 - x + 1) / 2;
                     if (k > 5)
                         return false;
                     const bool inRow0 = y <= 1 && (k == 5 || k == 3 || k == 1);
                     const bool inRow1 = (y == 1 || y == 2) && (k == 4 || k == 2 || k == 1);
                     const bool rest = y >= 2;
                     return inRow0 || inRow1 || rest;
                 },
                 "scatter from the right");
    // From the top: solid (x, 0, x + s, b), blocks below it at b + (k - 1) s.
    Script({});
    const TRegion top = ScatterEdgeRegion(0, 2, 4, 20, TScatterMode::None, TScatterMode::FromNear, Scripted);
    // z = 2, s = 2, n = 1: one block under the solid part, always there.
    ExpectRegion(top, 4, 20, [](int32_t, int32_t y) { return y < 4; }, "scatter from the top");
}

TEST(RegionTransitions, DissolveBlockSizeAndDraws)
{
    struct Case {
        int32_t W, H, p, draws;
    };
    const Case cases[] = {
        {40, 30, 5, 40 * 30},  // s = 1 below p = 10 on a small screen
        {40, 30, 25, 20 * 15}, // s = 2
        {40, 30, 99, 5 * 4},   // s = 9
        {1024, 768, 5, 69 * 52}, // s = 15
        {1024, 768, 95, 43 * 32}, // s = 24
    };
    for (const Case& c : cases) {
        Script({});
        const TRegion r = DissolveRegion(c.W, c.H, c.p, Scripted);
        EXPECT_EQ(int32_t(g_asked.size()), c.draws) << c.W << "x" << c.H << " p=" << c.p;
        ExpectRegion(r, c.W, c.H, [](int32_t, int32_t) { return true; }, "dissolve all drawn");
    }
    // A draw of p or more leaves the point out: only the point (1, 0) of a 4 x 2 screen
    // (s = 1 at p = 5) passes; its square reaches from (0, -1) to (2, 1).
    Script({99, 5, 4, 99, 99, 99, 99, 99});
    ExpectRegion(DissolveRegion(4, 2, 5, Scripted), 4, 2, [](int32_t x, int32_t y) { return x <= 1 && y == 0; },
                 "dissolve one point");
}

TEST(RegionTransitions, FanAndTriangleGrid)
{
    const int32_t W = 40, H = 30;
    // Fan at p = 100 covers the screen; at p = 0 nothing.
    ExpectRegion(TransitionRegion(29, At(W, H, 100), Zero), W, H, [](int32_t, int32_t) { return true; }, "fan 100");
    EXPECT_TRUE(TransitionRegion(29, At(W, H, 0), Zero).Empty());
    // At p = 50 (pw 20, ph 15): the top triangle (0,0)-(20,0)-(20,15) holds (1,0) but
    // not (19,14)'s neighbour beyond the slant; the right one grows down from (40,0).
    const TRegion fan = TransitionRegion(29, At(W, H, 50), Zero);
    EXPECT_TRUE(fan.Contains(1, 0));
    EXPECT_TRUE(fan.Contains(18, 13));
    EXPECT_FALSE(fan.Contains(21, 1));
    EXPECT_TRUE(fan.Contains(39, 1));
    EXPECT_TRUE(fan.Contains(0, 28));
    EXPECT_FALSE(fan.Contains(0, 10));
    // Triangle grid at p = 100 on 100 x 50: q = 20, r = 10, legs twice a cell.
    const TRegion grid = TransitionRegion(30, At(100, 50, 100), Zero);
    ExpectRegion(grid, 100, 50,
                 [](int32_t x, int32_t y) {
                     // In the triangle of some cell corner (cx, cy): centre inside the legs.
                     for (int cy = 0; cy < 50; cy += 5)
                         for (int cx = 0; cx < 100; cx += 10) {
                             const double u = (x + 0.5 - cx) / 20.0, v = (y + 0.5 - cy) / 10.0;
                             if (u >= 0 && v >= 0 && u + v < 1)
                                 return true;
                         }
                     return false;
                 },
                 "triangle grid");
}
