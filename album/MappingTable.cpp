#include "MappingTable.h"

#include <algorithm>
#include <cmath>

// Positions and weights follow fixed single-precision steps (each intermediate that is
// stored rounds to float; products are formed in long double first, as an x87
// extended-precision computation would) so that every photo scales to the same pixels
// on every machine. Rounding to integers is to nearest, ties to even: rint in the
// default rounding mode (nearbyint rounds the same but saves and restores the FPU state
// around it, which made it a tenth of the time spent fitting a camera photo).

float LinearKernel(float x)
{
    if (x < -1.0f)
        return 0.0f;
    if (x < 0.0f)
        return 1.0f + x;
    if (x < 1.0f)
        return 1.0f - x;
    return 0.0f;
}

namespace {

float Single(long double v) { return static_cast<float>(v); }

int32_t RoundEven(long double v) { return static_cast<int32_t>(std::rintl(v)); }

} // namespace

TMappingTable MakeMappingTable(int32_t dstLo, int32_t dstHi, int32_t clipLo, int32_t clipHi, int32_t srcLo,
                               int32_t srcHi)
{
    const int32_t srcW = srcHi - srcLo, dstW = dstHi - dstLo, clipW = clipHi - clipLo;
    if (srcW == 0)
        return {};
    if (srcW == 1)
        return TMappingTable(size_t(std::max(clipW, 0)), TCluster{{0, 256}});
    TMappingTable table(size_t(std::max(clipW, 0)));
    if (clipW <= 0)
        return table;
    const float scale = Single(static_cast<long double>(dstW - 1) / static_cast<long double>(srcW - 1));
    if (scale == 0.0f) {
        table[0] = TCluster{{(srcLo + srcHi) / 2, 256}};
        return table;
    }
    const bool reduce = scale < 1.0f;
    const float step = Single(1.0L / static_cast<long double>(scale));
    const float radius = reduce ? Single(1.0L * step) : 1.0f;
    const long double weightScale = reduce ? 256.0L * scale : 256.0L;

    for (int32_t k = 0; k < clipW; ++k) {
        TCluster& cluster = table[size_t(k)];
        const float center =
            Single(static_cast<long double>(clipLo + k - dstLo) * step + static_cast<long double>(srcLo));
        const auto first = static_cast<int32_t>(std::floor(static_cast<long double>(center) - radius));
        const auto last = static_cast<int32_t>(std::ceil(static_cast<long double>(center) + radius));
        for (int32_t j = first; j <= last; ++j) {
            const float x = reduce ? Single((static_cast<long double>(center) - j) * scale)
                                   : Single(static_cast<long double>(center) - j);
            const int32_t w = RoundEven(static_cast<long double>(LinearKernel(x)) * weightScale);
            if (w != 0)
                cluster.push_back({std::clamp(j, srcLo, srcHi - 1), w});
        }
        if (cluster.empty()) {
            cluster.push_back({static_cast<int32_t>(std::floor(center)), 256});
            continue;
        }
        int32_t sum = 0;
        for (const auto& e : cluster)
            sum += e.Weight;
        if (sum != 256)
            cluster[(cluster.size() - 1) / 2].Weight -= sum - 256;
    }
    return table;
}

std::vector<TLinearMapEntry> MakeLinearMap(int32_t dstLo, int32_t dstHi, int32_t clipLo, int32_t clipHi,
                                           int32_t srcLo, int32_t srcHi)
{
    const int32_t srcW = srcHi - srcLo, dstW = dstHi - dstLo, clipW = clipHi - clipLo;
    std::vector<TLinearMapEntry> map(size_t(std::max(clipW, 0)));
    if (map.empty())
        return map;
    const float sx = Single(static_cast<long double>(srcW - 1) / static_cast<long double>(dstW - 1));
    for (int32_t i = 0; i < clipW; ++i) {
        const float t = Single(static_cast<long double>(clipLo + i - dstLo) * sx + static_cast<long double>(srcLo));
        const float pos = std::floor(t);
        const float frac = t - pos;
        map[size_t(i)] = {static_cast<int32_t>(pos), 256 - RoundEven(static_cast<long double>(frac) * 256.0L)};
    }
    if (map.back().Pos == srcHi - 1)
        map.back() = {map.back().Pos - 1, 0};
    return map;
}
