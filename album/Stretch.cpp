// The three stretch cases of the fit: block copy, bilinear enlargement and separable
// tent resampling. Every path gives exactly the integer results of the plain formulas;
// the fast paths only reorder work (rows split across threads, SIMD lanes) and never
// round differently. Each case is a job of independent destination rows, so rows can
// be spread over threads, or started while the photo is still being decoded.
#include "StretchJob.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILLANE_X86 1
#endif

#include "MappingTable.h"

using TSourceRows = TStretchJob::TSourceRows;

namespace {

int g_threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));

// Bilinear, two channels per 32-bit word (red-blue and alpha-green, 0x00FF00FF): every
// product sum is at most 255 * 256, so no lane carries into the next.
inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t w)
{
    return (((a & 0x00FF00FFu) * w + (b & 0x00FF00FFu) * (256 - w)) >> 8 & 0x00FF00FFu) |
           (((a >> 8 & 0x00FF00FFu) * w + (b >> 8 & 0x00FF00FFu) * (256 - w)) & 0xFF00FF00u);
}

// The mapping tables flattened for the inner loops.
struct TFlatTable {
    std::vector<int32_t> start; // cluster k's entries are start[k] .. start[k+1]-1
    std::vector<int32_t> pos;
    std::vector<int32_t> weight;
    int32_t minPos = INT32_MAX, maxPos = INT32_MIN;
    bool plainWeights = true; // every weight in 0..256 (sums then fit 16 bits)
    bool sums256 = true;      // every cluster's weights add up to exactly 256
};

// Positions are kept inside the source span: the tables only point outside it in
// degenerate cases (a cluster whose weights all round to zero), and reading there
// would leave the buffer.
TFlatTable Flatten(const TMappingTable& table, int32_t srcLo, int32_t srcHi)
{
    TFlatTable f;
    f.start.reserve(table.size() + 1);
    for (const TCluster& c : table) {
        f.start.push_back(int32_t(f.pos.size()));
        int32_t sum = 0;
        for (const TClusterEntry& e : c)
            sum += e.Weight;
        if (sum != 256)
            f.sums256 = false;
        for (const TClusterEntry& e : c) {
            const int32_t pos = std::clamp(e.Pos, srcLo, srcHi - 1);
            f.pos.push_back(pos);
            f.weight.push_back(e.Weight);
            f.minPos = std::min(f.minPos, pos);
            f.maxPos = std::max(f.maxPos, pos);
            if (e.Weight < 0 || e.Weight > 256)
                f.plainWeights = false;
        }
    }
    f.start.push_back(int32_t(f.pos.size()));
    return f;
}

// Vertical pass, exact in 16 bits: with weights 0..256 adding up to 256 each sum is at
// most 255 * 256, and unsigned 16-bit arithmetic wraps consistently on the way there.
// span = pixels of the accumulator row; rows[t] point at minX of each tap's row.
void VerticalScalar16(uint16_t* acc, const uint8_t* const* rows, const int32_t* w, int taps, int32_t span)
{
    const int32_t n = span * 4;
    for (int32_t x = 0; x < n; ++x) {
        uint32_t s = 0;
        for (int t = 0; t < taps; ++t)
            s += uint32_t(w[t]) * rows[t][x];
        acc[x] = uint16_t(s);
    }
}

void HorizontalScalar16(TColor32* out, const uint16_t* acc, const TFlatTable& mx, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) {
        uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int32_t e = mx.start[size_t(k)]; e < mx.start[size_t(k) + 1]; ++e) {
            const uint16_t* a = acc + size_t(mx.pos[size_t(e)] - mx.minPos) * 4;
            const auto w = uint32_t(mx.weight[size_t(e)]);
            s0 += w * a[0], s1 += w * a[1], s2 += w * a[2], s3 += w * a[3];
        }
        out[k] = (s0 >> 16 & 0xFF) | (s1 >> 16 & 0xFF) << 8 | (s2 >> 16 & 0xFF) << 16 | (s3 >> 16 & 0xFF) << 24;
    }
}

#ifdef QUILLANE_X86
// Bias 0x8000 moves the unsigned sums into the signed range that pmaddwd multiplies
// (the horizontal pass takes the bias off again); Bias 0 stores them as they are.
template <uint16_t Bias>
__attribute__((target("avx2"))) void VerticalAvx2(uint16_t* acc, const uint8_t* const* rows, const int32_t* w,
                                                  int taps, int32_t span)
{
    const int32_t n = span * 4;
    const __m256i bias = _mm256_set1_epi16(int16_t(Bias));
    int32_t x = 0;
    for (; x + 32 <= n; x += 32) {
        __m256i s0 = _mm256_setzero_si256(), s1 = _mm256_setzero_si256();
        for (int t = 0; t < taps; ++t) {
            const __m256i wt = _mm256_set1_epi16(int16_t(w[t]));
            const __m256i p0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x)));
            const __m256i p1 =
                _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + x + 16)));
            s0 = _mm256_add_epi16(s0, _mm256_mullo_epi16(p0, wt));
            s1 = _mm256_add_epi16(s1, _mm256_mullo_epi16(p1, wt));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + x), _mm256_xor_si256(s0, bias));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + x + 16), _mm256_xor_si256(s1, bias));
    }
    for (; x < n; ++x) {
        uint32_t s = 0;
        for (int t = 0; t < taps; ++t)
            s += uint32_t(w[t]) * rows[t][x];
        acc[x] = uint16_t(uint16_t(s) ^ Bias);
    }
}

__attribute__((target("avx2"))) void HorizontalAvx2(TColor32* out, const uint16_t* acc, const TFlatTable& mx,
                                                    int32_t count)
{
    const __m128i mask = _mm_set1_epi32(0xFF);
    const int32_t* start = mx.start.data();
    const int32_t* pos = mx.pos.data();
    const int32_t* weight = mx.weight.data();
    const int32_t minPos = mx.minPos;
    for (int32_t k = 0; k < count; ++k) {
        __m128i s = _mm_setzero_si128();
        for (int32_t e = start[k]; e < start[k + 1]; ++e) {
            const __m128i a = _mm_cvtepu16_epi32(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(acc + size_t(pos[e] - minPos) * 4)));
            s = _mm_add_epi32(s, _mm_mullo_epi32(a, _mm_set1_epi32(weight[e])));
        }
        s = _mm_and_si128(_mm_srli_epi32(s, 16), mask);
        s = _mm_packus_epi16(_mm_packus_epi32(s, s), s);
        out[k] = uint32_t(_mm_cvtsi128_si32(s));
    }
}

// Horizontal pass with pmaddwd, four taps per 256-bit step. pmaddwd multiplies signed
// 16-bit values, so the vertical pass stores each sum a (0..65280) as a - 32768; since
// a cluster's weights add up to exactly 256, adding 32768 * 256 back gives the exact
// sum. Each cluster is made a run of consecutive source pixels (entries on the same
// pixel merged, gaps and the tail filled with weight 0; the sums are unchanged), so
// its taps are one contiguous load from the accumulator row.
struct TRunTable {
    int32_t blocks = 0;          // 4-tap blocks per output pixel
    std::vector<int32_t> start;  // per output pixel: first accumulator pixel of its run
    std::vector<int32_t> w;      // per output pixel and block: 8 lanes (w_t | w_t+1 << 16)
};

TRunTable MakeRunTable(const TFlatTable& mx, int32_t count)
{
    TRunTable t;
    std::vector<std::vector<int32_t>> runs(static_cast<size_t>(count));
    t.start.resize(size_t(count));
    size_t longest = 1;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t b = mx.start[size_t(k)], e = mx.start[size_t(k) + 1];
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (int32_t i = b; i < e; ++i)
            lo = std::min(lo, mx.pos[size_t(i)]), hi = std::max(hi, mx.pos[size_t(i)]);
        std::vector<int32_t>& run = runs[size_t(k)];
        run.assign(size_t(hi - lo + 1), 0);
        for (int32_t i = b; i < e; ++i)
            run[size_t(mx.pos[size_t(i)] - lo)] += mx.weight[size_t(i)];
        t.start[size_t(k)] = lo - mx.minPos;
        longest = std::max(longest, run.size());
    }
    t.blocks = int32_t((longest + 3) / 4);
    t.w.assign(size_t(count) * size_t(t.blocks) * 8, 0);
    for (int32_t k = 0; k < count; ++k) {
        const std::vector<int32_t>& run = runs[size_t(k)];
        auto weight = [&](size_t i) { return i < run.size() ? uint32_t(run[i]) : 0u; };
        for (int32_t blk = 0; blk < t.blocks; ++blk)
            for (int lane = 0; lane < 8; ++lane) {
                const size_t tap = size_t(blk) * 4 + size_t(lane / 4) * 2;
                t.w[(size_t(k) * size_t(t.blocks) + size_t(blk)) * 8 + size_t(lane)] =
                    int32_t(weight(tap) | weight(tap + 1) << 16);
            }
    }
    return t;
}

__attribute__((target("avx2"))) void HorizontalRunsAvx2(TColor32* out, const int16_t* acc, const TRunTable& t,
                                                        int32_t count)
{
    // Within each 128-bit lane: pixel p (B G R A) and pixel p+1 interleaved channel by channel.
    const __m256i interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2,
                                                3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m128i unbias = _mm_set1_epi32(32768 * 256);
    const __m128i mask = _mm_set1_epi32(0xFF);
    const int32_t blocks = t.blocks;
    const int32_t* w = t.w.data();
    for (int32_t k = 0; k < count; ++k) {
        const int16_t* a = acc + size_t(t.start[size_t(k)]) * 4;
        __m256i s = _mm256_setzero_si256();
        for (int32_t blk = 0; blk < blocks; ++blk, w += 8) {
            const __m256i x = _mm256_shuffle_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + size_t(blk) * 16)), interleave);
            s = _mm256_add_epi32(s, _mm256_madd_epi16(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w))));
        }
        __m128i r = _mm_add_epi32(_mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1)), unbias);
        r = _mm_and_si128(_mm_srli_epi32(r, 16), mask);
        r = _mm_packus_epi16(_mm_packus_epi32(r, r), r);
        out[k] = uint32_t(_mm_cvtsi128_si32(r));
    }
}

#endif

bool CpuHasAvx2()
{
#ifdef QUILLANE_X86
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// The fastest kernel stretches may use: QUILLANE_SIMD's, read once, until a test or a
// benchmark sets another. Each plan reads it once, so a stretch never mixes kernels.
std::atomic<TStretchKernel>& AllowedKernel()
{
    static std::atomic<TStretchKernel> allowed{[] {
        const char* text = std::getenv("QUILLANE_SIMD");
        if (!text || !*text)
            return TStretchKernel::Avx2Runs;
        if (const auto k = ParseStretchKernel(text))
            return *k;
        std::fprintf(stderr,
                     "QUILLANE_SIMD=%s is not understood (use on, off, avx2-runs, avx2-flat, plain16 or plain32); "
                     "the fastest kernel is used\n",
                     text);
        return TStretchKernel::Avx2Runs;
    }()};
    return allowed;
}


class TBlockCopyJob : public TStretchJob {
public:
    TBlockCopyJob(TBitmap32& dst, const TRect& destRect, const TRect& clip, TSourceRows src, const TRect& sourceRect)
        : TStretchJob(dst), m_clip(clip), m_srcX(sourceRect.Left + clip.Left - destRect.Left),
          m_srcY(sourceRect.Top + clip.Top - destRect.Top)
    {
        m_src = src;
        m_need.resize(size_t(clip.Height()));
        std::vector<int32_t> lowest(size_t(clip.Height()));
        for (int32_t j = 0; j < clip.Height(); ++j) {
            m_need[size_t(j)] = m_srcY + j + 1;
            lowest[size_t(j)] = m_srcY + j;
        }
        SetLowestRows(std::move(lowest));
    }
    int64_t WorkPerRow() const override { return m_clip.Width(); }
    void RunRows(int32_t begin, int32_t end) const override
    {
        const size_t bytes = size_t(m_clip.Width()) * 4;
        for (int32_t j = begin; j < end; ++j)
            std::memcpy(DestRow(m_clip.Top + j) + m_clip.Left, m_src.Row(m_srcY + j) + m_srcX, bytes);
    }

private:
    TRect m_clip;
    int32_t m_srcX, m_srcY;
};

class TEnlargeJob : public TStretchJob {
public:
    TEnlargeJob(TBitmap32& dst, const TRect& destRect, const TRect& clip, TSourceRows src, const TRect& sourceRect)
        : TStretchJob(dst), m_clip(clip), m_sourceRect(sourceRect),
          m_colMap(MakeLinearMap(destRect.Left, destRect.Right, clip.Left, clip.Right, sourceRect.Left,
                                 sourceRect.Right)),
          m_rowMap(MakeLinearMap(destRect.Top, destRect.Bottom, clip.Top, clip.Bottom, sourceRect.Top,
                                 sourceRect.Bottom))
    {
        m_src = src;
        m_need.resize(m_rowMap.size());
        std::vector<int32_t> lowest(m_rowMap.size());
        int32_t need = 0;
        for (size_t j = 0; j < m_rowMap.size(); ++j) {
            need = std::max(need, ClampY(m_rowMap[j].Pos + 1) + 1);
            m_need[j] = need;
            lowest[j] = ClampY(m_rowMap[j].Pos);
        }
        SetLowestRows(std::move(lowest));
    }
    int64_t WorkPerRow() const override { return m_clip.Width(); }
    // A neighbour outside the source only ever has weight 0; reading the edge pixel in
    // its place gives the same sums and never touches memory outside the source.
    int32_t ClampX(int32_t x) const { return std::clamp(x, m_sourceRect.Left, m_sourceRect.Right - 1); }
    int32_t ClampY(int32_t y) const { return std::clamp(y, m_sourceRect.Top, m_sourceRect.Bottom - 1); }
    void RunRows(int32_t begin, int32_t end) const override
    {
        const int32_t cw = m_clip.Width();
        for (int32_t j = begin; j < end; ++j) {
            const TLinearMapEntry ry = m_rowMap[size_t(j)];
            const TColor32* upper = m_src.Row(ClampY(ry.Pos));
            const TColor32* lower = m_src.Row(ClampY(ry.Pos + 1));
            const auto wy = uint32_t(ry.Weight);
            TColor32* out = DestRow(m_clip.Top + j) + m_clip.Left;
            int32_t lastC = INT32_MIN;
            uint32_t l = 0, r = 0;
            for (int32_t i = 0; i < cw; ++i) {
                const TLinearMapEntry cx = m_colMap[size_t(i)];
                if (cx.Pos != lastC) {
                    lastC = cx.Pos;
                    const int32_t c0 = ClampX(cx.Pos), c1 = ClampX(cx.Pos + 1);
                    l = Lerp2(upper[c0], lower[c0], wy);
                    r = Lerp2(upper[c1], lower[c1], wy);
                }
                out[i] = Lerp2(l, r, uint32_t(cx.Weight));
            }
        }
    }

private:
    TRect m_clip, m_sourceRect;
    std::vector<TLinearMapEntry> m_colMap, m_rowMap;
};

// The kernel a plan runs: the one allowed, or the next plainer one that the processor
// and the tables suit.
TStretchKernel KernelFor(TStretchKernel allowed, const TFlatTable& mx, const TFlatTable& my)
{
    // Only the 32-bit sums hold weights outside 0..256 (the tent kernel gives none, but
    // the tables' format allows them).
    if (!mx.plainWeights || !my.plainWeights)
        return TStretchKernel::Plain32;
    if (allowed <= TStretchKernel::Avx2Flat && !CpuHasAvx2())
        return TStretchKernel::Plain16;
    // The runs take the bias off as 256 * 32768: right only for clusters that add up to 256.
    if (allowed == TStretchKernel::Avx2Runs && !mx.sums256)
        return TStretchKernel::Avx2Flat;
    return allowed;
}

// Everything a resampling needs besides the pixels. An album's photos mostly share one
// size and the screen one size, so the last plan is kept and used again.
struct TResamplePlan {
    TFlatTable mx, my;
    std::vector<int32_t> need, lowest;
    int32_t span = 0;
    int maxTaps = 0;
    TStretchKernel kernel = TStretchKernel::Plain32;
#ifdef QUILLANE_X86
    TRunTable runTable;
#endif
};

std::shared_ptr<const TResamplePlan> MakeResamplePlan(const TRect& destRect, const TRect& clip,
                                                      const TRect& sourceRect)
{
    // Two plans, for two frame sizes used in turn (a preview beside the screen).
    struct TKept {
        std::shared_ptr<const TResamplePlan> plan;
        TRect dest, clip, source;
        TStretchKernel allowed = TStretchKernel::Avx2Runs;
    };
    static std::mutex mutex;
    static TKept kept[2];
    const TStretchKernel allowed = AllowedKernel().load();
    {
        std::lock_guard lock(mutex);
        for (const TKept& k : kept)
            if (k.plan && k.dest == destRect && k.clip == clip && k.source == sourceRect && k.allowed == allowed)
                return k.plan;
    }
    const TMappingTable mapX =
        MakeMappingTable(destRect.Left, destRect.Right, clip.Left, clip.Right, sourceRect.Left, sourceRect.Right);
    const TMappingTable mapY =
        MakeMappingTable(destRect.Top, destRect.Bottom, clip.Top, clip.Bottom, sourceRect.Top, sourceRect.Bottom);
    if (mapX.empty() || mapY.empty())
        return nullptr;
    auto plan = std::make_shared<TResamplePlan>();
    plan->mx = Flatten(mapX, sourceRect.Left, sourceRect.Right);
    plan->my = Flatten(mapY, sourceRect.Top, sourceRect.Bottom);
    if (plan->mx.pos.empty() || plan->my.pos.empty())
        return nullptr;
    plan->span = plan->mx.maxPos - plan->mx.minPos + 1;
    plan->need.resize(plan->my.start.size() - 1);
    plan->lowest.resize(plan->need.size());
    int32_t need = 0;
    for (size_t j = 0; j + 1 < plan->my.start.size(); ++j) {
        plan->maxTaps = std::max(plan->maxTaps, plan->my.start[j + 1] - plan->my.start[j]);
        int32_t lowest = INT32_MAX;
        for (int32_t e = plan->my.start[j]; e < plan->my.start[j + 1]; ++e) {
            need = std::max(need, plan->my.pos[size_t(e)] + 1);
            lowest = std::min(lowest, plan->my.pos[size_t(e)]);
        }
        plan->need[j] = need;
        plan->lowest[j] = lowest == INT32_MAX ? need - 1 : lowest;
    }
    plan->kernel = KernelFor(allowed, plan->mx, plan->my);
#ifdef QUILLANE_X86
    if (plan->kernel == TStretchKernel::Avx2Runs)
        plan->runTable = MakeRunTable(plan->mx, clip.Width());
#endif
    std::lock_guard lock(mutex);
    kept[1] = std::move(kept[0]);
    kept[0] = TKept{plan, destRect, clip, sourceRect, allowed};
    return plan;
}

class TResampleJob : public TStretchJob {
public:
    TResampleJob(TBitmap32& dst, const TRect& clip, TSourceRows src, std::shared_ptr<const TResamplePlan> plan)
        : TStretchJob(dst), m_clip(clip), m_plan(std::move(plan)), m_mx(m_plan->mx), m_my(m_plan->my),
          m_span(m_plan->span), m_maxTaps(m_plan->maxTaps), m_kernel(m_plan->kernel)
#ifdef QUILLANE_X86
          ,
          m_runTable(m_plan->runTable)
#endif
    {
        m_src = src;
        m_need = m_plan->need;
        SetLowestRows(m_plan->lowest);
    }
    int64_t WorkPerRow() const override { return int64_t(m_span) * m_maxTaps + m_clip.Width(); }
    std::optional<TStretchKernel> Kernel() const override { return m_kernel; }
    void RunRows(int32_t begin, int32_t end) const override
    {
        if (m_kernel == TStretchKernel::Plain32) {
            RunPlain32(begin, end);
            return;
        }
        // Slack behind the row for the last runs' whole-block loads; it stays zero.
        size_t slack = 32;
#ifdef QUILLANE_X86
        slack += size_t(m_runTable.blocks) * 16;
#endif
        std::vector<uint16_t> acc(static_cast<size_t>(m_span) * 4 + slack);
        std::vector<const uint8_t*> rows(static_cast<size_t>(m_maxTaps));
        const int32_t cw = m_clip.Width();
        for (int32_t j = begin; j < end; ++j) {
            const int32_t e0 = m_my.start[size_t(j)];
            const int taps = m_my.start[size_t(j) + 1] - e0;
            for (int t = 0; t < taps; ++t)
                rows[size_t(t)] =
                    reinterpret_cast<const uint8_t*>(m_src.Row(m_my.pos[size_t(e0 + t)]) + m_mx.minPos);
            TColor32* out = DestRow(m_clip.Top + j) + m_clip.Left;
#ifdef QUILLANE_X86
            if (m_kernel == TStretchKernel::Avx2Runs) {
                auto* biased = reinterpret_cast<int16_t*>(acc.data());
                VerticalAvx2<0x8000>(acc.data(), rows.data(), m_my.weight.data() + e0, taps, m_span);
                HorizontalRunsAvx2(out, biased, m_runTable, cw);
                continue;
            }
            if (m_kernel == TStretchKernel::Avx2Flat) {
                VerticalAvx2<0>(acc.data(), rows.data(), m_my.weight.data() + e0, taps, m_span);
                HorizontalAvx2(out, acc.data(), m_mx, cw);
                continue;
            }
#endif
            VerticalScalar16(acc.data(), rows.data(), m_my.weight.data() + e0, taps, m_span);
            HorizontalScalar16(out, acc.data(), m_mx, cw);
        }
    }

private:
    // The plain formulas in 32-bit sums: for tables with weights outside 0..256, and as
    // the plainest kernel to compare the others with.
    void RunPlain32(int32_t begin, int32_t end) const
    {
        const int32_t cw = m_clip.Width();
        std::vector<int32_t> acc(static_cast<size_t>(m_span) * 4);
        for (int32_t j = begin; j < end; ++j) {
            std::fill(acc.begin(), acc.end(), 0);
            for (int32_t e = m_my.start[size_t(j)]; e < m_my.start[size_t(j) + 1]; ++e) {
                const auto* row = reinterpret_cast<const uint8_t*>(m_src.Row(m_my.pos[size_t(e)]) + m_mx.minPos);
                const int32_t w = m_my.weight[size_t(e)];
                for (int32_t x = 0; x < m_span * 4; ++x)
                    acc[size_t(x)] += w * row[x];
            }
            TColor32* out = DestRow(m_clip.Top + j) + m_clip.Left;
            for (int32_t k = 0; k < cw; ++k) {
                uint32_t s[4] = {0, 0, 0, 0};
                for (int32_t e = m_mx.start[size_t(k)]; e < m_mx.start[size_t(k) + 1]; ++e) {
                    const int32_t* a = acc.data() + size_t(m_mx.pos[size_t(e)] - m_mx.minPos) * 4;
                    const int32_t w = m_mx.weight[size_t(e)];
                    for (int c = 0; c < 4; ++c)
                        s[c] += uint32_t(w * a[c]);
                }
                out[k] = (s[0] >> 16 & 0xFF) | (s[1] >> 16 & 0xFF) << 8 | (s[2] >> 16 & 0xFF) << 16 |
                         (s[3] >> 16 & 0xFF) << 24;
            }
        }
    }

    TRect m_clip;
    std::shared_ptr<const TResamplePlan> m_plan;
    const TFlatTable& m_mx;
    const TFlatTable& m_my;
    int32_t m_span;
    int m_maxTaps;
    TStretchKernel m_kernel;
#ifdef QUILLANE_X86
    const TRunTable& m_runTable;
#endif
};

std::unique_ptr<TStretchJob> MakeJob(TBitmap32& destination, const TRect& destRect, const TRect& clipRect,
                                     int32_t sourceWidth, int32_t sourceHeight, TSourceRows src,
                                     const TRect& sourceRect, TRect* clipOut)
{
    if (clipOut)
        *clipOut = TRect{};
    src.Width = sourceWidth;
    if (sourceWidth <= 0 || sourceHeight <= 0 || sourceRect.IsEmpty())
        return nullptr;
    const TRect clip = Intersect(Intersect(clipRect, destination.BoundsRect()), destRect);
    if (clip.IsEmpty())
        return nullptr;
    const int32_t srcW = sourceRect.Width(), srcH = sourceRect.Height();
    const int32_t dstW = destRect.Width(), dstH = destRect.Height();
    std::unique_ptr<TStretchJob> job;
    if (dstW == srcW && dstH == srcH) {
        job = std::make_unique<TBlockCopyJob>(destination, destRect, clip, src, sourceRect);
    } else if (dstW > srcW && dstH > srcH) {
        job = std::make_unique<TEnlargeJob>(destination, destRect, clip, src, sourceRect);
    } else {
        auto plan = MakeResamplePlan(destRect, clip, sourceRect);
        if (!plan)
            return nullptr;
        job = std::make_unique<TResampleJob>(destination, clip, src, std::move(plan));
    }
    if (clipOut)
        *clipOut = clip;
    return job;
}

} // namespace

void SetStretchThreads(int threads) { g_threads = std::max(threads, 1); }
int StretchThreads() { return g_threads; }
void SetFastestStretchKernel(TStretchKernel kernel) { AllowedKernel() = kernel; }
TStretchKernel FastestStretchKernel() { return AllowedKernel().load(); }

std::unique_ptr<TStretchJob> MakeStretchJob(TBitmap32& destination, const TRect& destRect, const TRect& clipRect,
                                            int32_t sourceWidth, int32_t sourceHeight, const TRect& sourceRect,
                                            TRect* clipOut)
{
    return MakeJob(destination, destRect, clipRect, sourceWidth, sourceHeight, {}, sourceRect, clipOut);
}

std::unique_ptr<TStretchJob> MakeStretchJob(TBitmap32& destination, const TRect& destRect, const TRect& clipRect,
                                            const TBitmap32& source, const TRect& sourceRect, TRect* clipOut)
{
    return MakeJob(destination, destRect, clipRect, source.Empty() ? 0 : source.Width(), source.Height(),
                   {source.Bits(), source.Width(), 0}, sourceRect, clipOut);
}

void RunStretchJob(const TStretchJob& job)
{
    const int32_t rows = job.Rows();
    int n = g_threads;
    if (int64_t(rows) * job.WorkPerRow() < 200000)
        n = 1;
    n = std::min<int>(n, rows);
    std::vector<std::thread> workers;
    auto bound = [rows, n](int k) { return int32_t(int64_t(rows) * k / n); };
    try {
        for (int k = 1; k < n; ++k)
            workers.emplace_back([&job, b = bound(k), e = bound(k + 1)] { job.RunRows(b, e); });
    } catch (const std::system_error&) {
        // No thread to be had: this thread does the rest.
        job.RunRows(bound(int(workers.size()) + 1), rows);
    }
    job.RunRows(0, n > 1 ? bound(1) : rows);
    for (auto& t : workers)
        t.join();
}

void StretchCopy(TBitmap32& destination, const TRect& destRect, const TRect& clipRect, const TBitmap32& source,
                 const TRect& sourceRect)
{
    if (auto job = MakeStretchJob(destination, destRect, clipRect, source, sourceRect))
        RunStretchJob(*job);
}
