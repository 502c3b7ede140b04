#pragma once
// A plain, slow transcription of the fit's integer formulas, one channel at a time, to
// check the fast stretch against. Only the mapping tables are shared with the product
// (they are checked against worked values on their own).
#include <algorithm>
#include <vector>

#include "MappingTable.h"
#include "TBitmap32.h"

namespace reference {

inline int Ch(uint32_t p, int c) { return int((p >> (8 * c)) & 0xFF); }

// The stretch of sourceRect of src (sw pixels wide) into destRect of dst (dw pixels
// wide), drawn only inside clip (which lies inside dst and destRect); dst elsewhere is
// left alone. Resampling positions outside the source span read its edge pixel.
inline void StretchRect(std::vector<uint32_t>& dst, int dw, const std::vector<uint32_t>& src, int sw,
                        const TRect& d, const TRect& clip, const TRect& s)
{
    if (clip.IsEmpty() || s.IsEmpty())
        return;
    const int dstW = d.Width(), dstH = d.Height();
    auto at = [&](int x, int y) { return src[size_t(x) + size_t(y) * size_t(sw)]; };
    auto put = [&](int x, int y, uint32_t p) { dst[size_t(x) + size_t(y) * size_t(dw)] = p; };
    if (dstW == s.Width() && dstH == s.Height()) {
        for (int y = clip.Top; y < clip.Bottom; ++y)
            for (int x = clip.Left; x < clip.Right; ++x)
                put(x, y, at(s.Left + x - d.Left, s.Top + y - d.Top));
        return;
    }
    if (dstW > s.Width() && dstH > s.Height()) {
        const auto cols = MakeLinearMap(d.Left, d.Right, clip.Left, clip.Right, s.Left, s.Right);
        const auto rows = MakeLinearMap(d.Top, d.Bottom, clip.Top, clip.Bottom, s.Top, s.Bottom);
        // A pixel whose weight is 0 is not read at all (it may lie outside the source).
        auto mix = [](auto get0, int w0, auto get1) {
            int sum = 0;
            if (w0 != 0)
                sum += get0() * w0;
            if (w0 != 256)
                sum += get1() * (256 - w0);
            return sum / 256;
        };
        for (int j = 0; j < clip.Height(); ++j)
            for (int i = 0; i < clip.Width(); ++i) {
                const int c = cols[size_t(i)].Pos, wx = cols[size_t(i)].Weight;
                const int u = rows[size_t(j)].Pos, wy = rows[size_t(j)].Weight;
                uint32_t out = 0;
                for (int ch = 0; ch < 4; ++ch) {
                    auto l = [&] { return mix([&] { return Ch(at(c, u), ch); }, wy, [&] { return Ch(at(c, u + 1), ch); }); };
                    auto r = [&] {
                        return mix([&] { return Ch(at(c + 1, u), ch); }, wy, [&] { return Ch(at(c + 1, u + 1), ch); });
                    };
                    out |= uint32_t(mix(l, wx, r)) << (8 * ch);
                }
                put(clip.Left + i, clip.Top + j, out);
            }
        return;
    }
    // Rows first, then columns: out = (sum over x of wx * (sum over y of wy * p)) >> 16.
    const TMappingTable mx = MakeMappingTable(d.Left, d.Right, clip.Left, clip.Right, s.Left, s.Right);
    const TMappingTable my = MakeMappingTable(d.Top, d.Bottom, clip.Top, clip.Bottom, s.Top, s.Bottom);
    auto inX = [&](int x) { return std::clamp(x, s.Left, s.Right - 1); };
    auto inY = [&](int y) { return std::clamp(y, s.Top, s.Bottom - 1); };
    for (int j = 0; j < clip.Height(); ++j)
        for (int i = 0; i < clip.Width(); ++i) {
            uint32_t out = 0;
            for (int ch = 0; ch < 4; ++ch) {
                int sum = 0;
                for (const auto& ex : mx[size_t(i)]) {
                    int column = 0;
                    for (const auto& ey : my[size_t(j)])
                        column += ey.Weight * Ch(at(inX(ex.Pos), inY(ey.Pos)), ch);
                    sum += ex.Weight * column;
                }
                out |= uint32_t((sum >> 16) & 0xFF) << (8 * ch);
            }
            put(clip.Left + i, clip.Top + j, out);
        }
}

// dst: width * height pixels, already zero; the whole photo goes into destRect (inside dst).
inline void Stretch(std::vector<uint32_t>& dst, int dw, int dh, const std::vector<uint32_t>& src, int sw, int sh,
                    const TRect& d)
{
    (void)dh;
    StretchRect(dst, dw, src, sw, d, d, Rect(0, 0, sw, sh));
}

} // namespace reference
