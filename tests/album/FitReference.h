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

// dst: width * height pixels, already zero; the photo goes into destRect (inside dst).
inline void Stretch(std::vector<uint32_t>& dst, int dw, int dh, const std::vector<uint32_t>& src, int sw, int sh,
                    const TRect& d)
{
    (void)dh;
    if (d.IsEmpty())
        return;
    const int dstW = d.Width(), dstH = d.Height();
    auto at = [&](int x, int y) { return src[size_t(x) + size_t(y) * size_t(sw)]; };
    if (dstW == sw && dstH == sh) {
        for (int y = 0; y < dstH; ++y)
            for (int x = 0; x < dstW; ++x)
                dst[size_t(d.Left + x) + size_t(d.Top + y) * size_t(dw)] = at(x, y);
        return;
    }
    if (dstW > sw && dstH > sh) {
        const auto cols = MakeLinearMap(d.Left, d.Right, d.Left, d.Right, 0, sw);
        const auto rows = MakeLinearMap(d.Top, d.Bottom, d.Top, d.Bottom, 0, sh);
        // A pixel whose weight is 0 is not read at all (it may lie outside the source).
        auto mix = [](auto get0, int w0, auto get1) {
            int s = 0;
            if (w0 != 0)
                s += get0() * w0;
            if (w0 != 256)
                s += get1() * (256 - w0);
            return s / 256;
        };
        for (int j = 0; j < dstH; ++j)
            for (int i = 0; i < dstW; ++i) {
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
                dst[size_t(d.Left + i) + size_t(d.Top + j) * size_t(dw)] = out;
            }
        return;
    }
    const TMappingTable mx = MakeMappingTable(d.Left, d.Right, d.Left, d.Right, 0, sw);
    const TMappingTable my = MakeMappingTable(d.Top, d.Bottom, d.Top, d.Bottom, 0, sh);
    const int minX = mx.front().front().Pos, maxX = mx.back().back().Pos;
    std::vector<int> acc(size_t(maxX - minX + 1) * 4);
    for (int y = 0; y < dstH; ++y) {
        for (int x = minX; x <= maxX; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                int s = 0;
                for (const auto& e : my[size_t(y)])
                    s += e.Weight * Ch(at(x, e.Pos), ch);
                acc[size_t(x - minX) * 4 + size_t(ch)] = s;
            }
        for (int x = 0; x < dstW; ++x) {
            uint32_t out = 0;
            for (int ch = 0; ch < 4; ++ch) {
                int s = 0;
                for (const auto& e : mx[size_t(x)])
                    s += e.Weight * acc[size_t(e.Pos - minX) * 4 + size_t(ch)];
                out |= uint32_t((s >> 16) & 0xFF) << (8 * ch);
            }
            dst[size_t(d.Left + x) + size_t(d.Top + y) * size_t(dw)] = out;
        }
    }
}

} // namespace reference
