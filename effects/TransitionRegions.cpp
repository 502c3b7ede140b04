/*
 * Builds, for each region transition, the set of screen pixels that one frame uncovers, from the
 * frame's metrics and, for some patterns, a random source. Each builder is made with the screen
 * rectangle, adds rectangles or triangles, and Build returns the result. The comb and scatter
 * builders share one row-oriented routine for both axes. For columns a lambda swaps the
 * coordinates back, so the same arithmetic serves rows across W and columns across H.
 * TransitionRegion dispatches ids 12..35 to these builders and returns an empty region for any
 * other id.
 */
#include "TransitionRegions.h"

#include <algorithm>

#include "MulDiv.h"

namespace {

// Says whether a pass's strips grow from the far edge (right for rows, bottom for columns). The
// two-part modes name the first pass's edge, then the second's, so LeftRight is near in pass one
// and far in pass two. CombPart returns before asking for None or Interleaved.
bool FromFar(TCombMode mode, bool secondPass)
{
    switch (mode) {
    case TCombMode::RightRight:
        return true;
    case TCombMode::LeftLeft:
        return false;
    case TCombMode::LeftRight:
        return secondPass;
    case TCombMode::RightLeft:
        return !secondPass;
    default:
        return true;
    }
}

// Adds the comb strips along one axis. Written for rows: "across" is the screen's width
// (the strips' length), "along" its height; the column part calls it with the axes
// exchanged through put().
template <typename Put>
void CombPart(int32_t a, int32_t across, int32_t along, int32_t snap, TCombMode mode, Put put)
{
    if (mode == TCombMode::None)
        return;
    const int32_t L = across;
    // All strips grow in one pass. Within each 10-pixel period, the first 5 pixels come from the
    // far edge and the next 5 from the near edge, at the same time.
    if (mode == TCombMode::Interleaved) {
        // Only ever given a <= L; a longer reach would just be the whole length.
        a = std::min(a, L);
        // Snap: once the reach is within snap of the full length, it jumps to the whole length.
        // For example, L=100, snap=8, a=95 gives a=100. With snap 0 this never fires after the min
        // above.
        if (a + snap > L)
            a = L;
        // The loop runs to along+5, so a final partial period still gets its strips. For example,
        // along=23 covers i=0, 10 and 20, and the last strips reach past the screen's end.
        for (int32_t i = 0; i < along + 5; i += 10) {
            put(L - a, i, L, i + 5);
            put(0, i + 5, a, i + 10);
        }
        return;
    }
    // Here a runs from 0 to 2L over both passes (the weaves pass 2*pw or 2*ph). Past L the first
    // strips are complete, and a-L is the second pass's reach.
    if (a > L) {
        // Second pass: the first strips stay whole, the ones between them grow.
        const bool far = FromFar(mode, true);
        // Starting at 5 pairs each whole first-pass strip [i-5, i) with the growing strip [i, i+5)
        // just after it.
        for (int32_t i = 5; i < along + 5; i += 10) {
            put(0, i - 5, L, i);
            // A far strip spans from 2L-a to L, a near one from 0 to a-L. For example, L=100,
            // a=130 gives a far strip from 70 to 100.
            if (far)
                put(2 * L - a, i, L, i + 5);
            else
                put(0, i, a - L, i + 5);
        }
        return;
    }
    if (a + snap > L)
        a = L;
    const bool far = FromFar(mode, false);
    // Only the first 5 pixels of each period; the gaps are left for the second pass.
    for (int32_t i = 0; i < along + 5; i += 10) {
        if (far)
            put(L - a, i, L, i + 5);
        else
            put(0, i, a, i + 5);
    }
}

} // namespace

TRegion CombRegion(int32_t a, int32_t b, int32_t W, int32_t H, int32_t snap, TCombMode rowMode,
                   TCombMode columnMode)
{
    TRegionBuilder builder(Rect(0, 0, W, H));
    // Rows use reach a across W, columns use reach b across H. A mode of None leaves that axis
    // out.
    CombPart(a, W, H, snap, rowMode,
             [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { builder.AddRect(Rect(x0, y0, x1, y1)); });
    // CombPart's first coordinate is y for columns, so the lambda takes its parameters in swapped
    // order before building the Rect.
    CombPart(b, H, W, snap, columnMode,
             [&](int32_t y0, int32_t x0, int32_t y1, int32_t x1) { builder.AddRect(Rect(x0, y0, x1, y1)); });
    return builder.Build();
}

TRegion RaggedRegion(int32_t a, int32_t b, int32_t W, int32_t H, TRaggedMode rowMode, TRaggedMode columnMode,
                     TRandomFn rng)
{
    TRegionBuilder builder(Rect(0, 0, W, H));
    if (rowMode != TRaggedMode::None && H > 0) {
        // The jitter amplitude is W/7 while the rows still grow and 0 once a reaches W, so the
        // final frame has straight ends.
        const int32_t r = a < W ? W / 7 : 0;
        for (int32_t y = 0; y < H; y += 5) {
            // Each band is 5+H%5 tall but starts every 5 pixels, so the bands overlap and the
            // remainder is covered. For example, H=23 gives 8-pixel bands, the last one from 20 to
            // 28.
            const int32_t yb = y + 5 + H % 5;
            // Four draws per band in a fixed order, even when r is 0, so a seeded generator
            // replays the frame. The differences r1-r2 and r3-r4 jitter the two ends
            // independently.
            const int32_t r1 = rng(r), r2 = rng(r), r3 = rng(r), r4 = rng(r);
            // Open: two pieces meet at h(W) and reach outward by the jittered a. Close: one piece
            // per edge reaches inward.
            if (rowMode == TRaggedMode::Open) {
                builder.AddRect(Rect(h(W - a + r1 - r2), y, h(W), yb));
                builder.AddRect(Rect(h(W), y, h(W + a + r3 - r4), yb));
            } else {
                builder.AddRect(Rect(W - h(a + r1 - r2), y, W, yb));
                builder.AddRect(Rect(0, y, h(a + r3 - r4), yb));
            }
        }
    }
    if (columnMode != TRaggedMode::None && W > 0) {
        // Same as the rows with the axes exchanged: the amplitude is H/7 until b reaches H, and
        // the bands are 5+W%5 wide.
        const int32_t r = b < H ? H / 7 : 0;
        for (int32_t x = 0; x < W; x += 5) {
            const int32_t xb = x + 5 + W % 5;
            const int32_t r1 = rng(r), r2 = rng(r), r3 = rng(r), r4 = rng(r);
            if (columnMode == TRaggedMode::Open) {
                builder.AddRect(Rect(x, h(H - b + r1 - r2), xb, h(H)));
                builder.AddRect(Rect(x, h(H), xb, h(H + b + r3 - r4)));
            } else {
                builder.AddRect(Rect(x, H - h(b + r1 - r2), xb, H));
                builder.AddRect(Rect(x, 0, xb, h(b + r3 - r4)));
            }
        }
    }
    return builder.Build();
}

namespace {

// One scatter part, written for rows (the solid strip grows across the width L, rows
// run down the length `along`); put() exchanges the axes for columns.
template <typename Put>
void ScatterPart(int32_t a, int32_t L, int32_t along, TScatterMode mode, TRandomFn rng, Put put)
{
    if (mode == TScatterMode::None)
        return;
    // The fringe depth z is a tenth of L while the strip grows and 0 once a reaches L. That leaves
    // n=0, so the final frame is the solid strip alone.
    const int32_t z = a < L ? L / 10 : 0;
    // For example, L=800 gives z=80, s=4, n=20 fringe blocks and t=15.
    const int32_t s = std::max(2, z / 20);
    const int32_t n = z / s;
    const int32_t t = ((3 * z) / s) / 4;
    for (int32_t y = 0; y < along; y += h(s)) {
        if (mode == TScatterMode::FromFar) {
            put(L - a, y, L, y + s);
            for (int32_t k = n; k >= 1; --k) {
                // One draw per fringe block, from the farthest (k=n) inward. This order must stay
                // fixed for replay.
                const int32_t R = rng(k);
                // Blocks with k up to t accept an R of 0 or 1; farther blocks accept only 0.
                if (k <= t ? R <= 1 : R == 0)
                    put(L - a - k * s, y, L - a - k * s + s, y + s);
            }
        } else {
            // From the near edge the strip is [0, a), and block k is the k-th s-wide cell past a.
            put(0, y, a, y + s);
            for (int32_t k = n; k >= 1; --k) {
                const int32_t R = rng(k);
                if (k <= t ? R <= 1 : R == 0)
                    put(a + (k - 1) * s, y, a + k * s, y + s);
            }
        }
    }
}

} // namespace

TRegion ScatterEdgeRegion(int32_t a, int32_t b, int32_t W, int32_t H, TScatterMode rowMode,
                          TScatterMode columnMode, TRandomFn rng)
{
    TRegionBuilder builder(Rect(0, 0, W, H));
    ScatterPart(a, W, H, rowMode, rng,
                [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { builder.AddRect(Rect(x0, y0, x1, y1)); });
    ScatterPart(b, H, W, columnMode, rng,
                [&](int32_t y0, int32_t x0, int32_t y1, int32_t x1) { builder.AddRect(Rect(x0, y0, x1, y1)); });
    return builder.Build();
}

TRegion DissolveRegion(int32_t W, int32_t H, int32_t p, TRandomFn rng)
{
    TRegionBuilder builder(Rect(0, 0, W, H));
    // The block step grows with p. For example, a 640x480 screen at p=40 gives 9+4=13.
    const int32_t s = std::max(1, std::min(W, H) / 50 + p / 10);
    for (int32_t x = 0; x < W; x += s)
        for (int32_t y = 0; y < H; y += s)
            if (rng(100) < p)
                builder.AddRect(Rect(x - s, y - s, x + s, y + s));
    return builder.Build();
}

TRegion TriangleRegion(TPoint p0, TPoint p1, TPoint p2)
{
    // Built without the screen rectangle that every other builder is given.
    TRegionBuilder builder;
    builder.AddTriangle(p0, p1, p2);
    return builder.Build();
}

namespace {

TRegion FanRegion(const FrameMetrics& m)
{
    const int32_t W = m.W, H = m.H, pw = m.pw, ph = m.ph;
    const TPoint c{h(W), h(H)};
    TRegionBuilder builder(Rect(0, 0, W, H));
    // Four triangles share the centre. Their outer edges run along the top from the left, the
    // right side from the top, the bottom from the right and the left side from the bottom,
    // growing with pw or ph.
    builder.AddTriangle(c, {0, H}, {0, H - ph});
    builder.AddTriangle({0, 0}, {pw, 0}, c);
    builder.AddTriangle({W - pw, H}, c, {W, H});
    builder.AddTriangle(c, {W, 0}, {W, ph});
    return builder.Build();
}

TRegion TriangleGridRegion(const FrameMetrics& m)
{
    // q is the triangle's width, and r scales it by H/W to keep the screen's proportions. For
    // example, W=800, H=600, pw=400 gives q=80, r=60.
    const int32_t q = m.pw / 5;
    const int32_t r = MulDiv(q, m.H, m.W);
    TRegionBuilder builder(Rect(0, 0, m.W, m.H));
    for (int32_t row = 0; row < 10; ++row)
        for (int32_t column = 0; column < 10; ++column) {
            // A 64-bit product before dividing keeps column*W from overflowing and spreads the 10
            // cells evenly.
            const int32_t x = int32_t(int64_t(column) * m.W / 10);
            const int32_t y = int32_t(int64_t(row) * m.H / 10);
            builder.AddTriangle({x, y}, {x + q, y}, {x, y + r});
        }
    return builder.Build();
}

} // namespace

TRegion TransitionRegion(uint8_t id, const FrameMetrics& m, TRandomFn rng)
{
    using C = TCombMode;
    using R = TRaggedMode;
    using S = TScatterMode;
    const int32_t W = m.W, H = m.H, pw = m.pw, ph = m.ph, band = m.band;
    switch (id) {
    case 12: return CombRegion(pw, 0, W, H, 0, C::Interleaved, C::None);
    case 13: return RaggedRegion(pw, 0, W, H, R::Open, R::None, rng);
    case 14: return RaggedRegion(pw, 0, W, H, R::Close, R::None, rng);
    case 15: return CombRegion(0, ph, W, H, 0, C::None, C::Interleaved);
    case 16: return RaggedRegion(0, ph, W, H, R::None, R::Open, rng);
    case 17: return RaggedRegion(0, ph, W, H, R::None, R::Close, rng);
    // Ids 18..22 pass twice the reach so CombPart covers both passes, and band is the snap.
    case 18: return CombRegion(2 * pw, 2 * ph, W, H, band, C::RightRight, BottomBottom);
    case 19: return CombRegion(2 * pw, 2 * ph, W, H, band, C::LeftLeft, BottomBottom);
    case 20: return CombRegion(2 * pw, 2 * ph, W, H, band, C::LeftLeft, TopTop);
    case 21: return CombRegion(2 * pw, 2 * ph, W, H, band, C::LeftRight, BottomTop);
    case 22: return CombRegion(2 * pw, 2 * ph, W, H, band, C::RightLeft, BottomTop);
    case 23: return CombRegion(pw, ph, W, H, band, C::RightRight, C::Interleaved);
    case 24: return CombRegion(pw, ph, W, H, band, C::Interleaved, BottomBottom);
    case 25: return CombRegion(pw, ph, W, H, 0, C::Interleaved, C::Interleaved);
    case 26: {
        // Neither weave draws from rng, so this intersection depends only on the metrics.
        const TRegion weave18 = TransitionRegion(18, m, rng);
        const TRegion weave20 = TransitionRegion(20, m, rng);
        return TRegion::Intersection(weave18, weave20);
    }
    case 27: return RaggedRegion(pw, ph, W, H, R::Open, R::Open, rng);
    case 28: return RaggedRegion(pw, ph, W, H, R::Close, R::Close, rng);
    case 29: return FanRegion(m);
    case 30: return TriangleGridRegion(m);
    case 31: return ScatterEdgeRegion(pw, ph, W, H, S::FromFar, S::None, rng);
    case 32: return ScatterEdgeRegion(pw, ph, W, H, S::FromNear, S::None, rng);
    case 33: return ScatterEdgeRegion(pw, ph, W, H, S::None, S::FromFar, rng);
    case 34: return ScatterEdgeRegion(pw, ph, W, H, S::None, S::FromNear, rng);
    case 35: return DissolveRegion(W, H, m.p, rng);
    // Ids 1..11 and everything above 35 return an empty region, meaning draw nothing.
    default: return {};
    }
}
