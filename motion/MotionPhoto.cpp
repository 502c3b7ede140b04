#include "MotionPhoto.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "FitPhoto.h"
#include "MulDiv.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILLANE_SAMPLER_X86 1
#endif

namespace {

// Where screen pixels sample the prescaled photo along one direction, one entry per
// screen pixel: between pixels First and First + 1, Weight/256 of the way to the second.
// At the photo's edges the pair is moved inside and the weight made 0 or 256, so a
// pair never leaves the photo (which is at least 2 pixels each way).
struct TTaps {
    std::vector<int32_t> First;
    std::vector<uint16_t> Weight;
    int32_t Begin = 0, End = 0; // the screen pixels the photo reaches into
};

// The taps of `count` screen pixels showing photo coordinates from .. from + size, on a
// photo prescaled by `scale` to `extent` pixels. An edge pixel only partly on the photo
// shows the photo's edge, so the photo at 100 % covers every pixel that FitPhoto's
// rounding gives it.
TTaps Taps(int32_t count, double from, double size, double scale, int32_t extent)
{
    TTaps t;
    t.First.assign(size_t(count), 0);
    t.Weight.assign(size_t(count), 0);
    t.Begin = t.End = count;
    const double half = size * scale / count / 2; // half a screen pixel on the prescaled photo
    for (int32_t i = 0; i < count; ++i) {
        // The pixel's centre on the prescaled photo, whose pixel k has its centre at k + 0.5.
        const double at = (from + (i + 0.5) * size / count) * scale;
        if (at + half <= 0 || at - half >= extent) {
            if (t.Begin < count && t.End == count)
                t.End = i;
            continue;
        }
        if (t.Begin == count)
            t.Begin = i;
        const int64_t fixed = int64_t(std::floor((at - 0.5) * 256 + 0.5));
        int64_t first = fixed >> 8, weight = fixed & 255;
        if (first < 0)
            first = 0, weight = 0;
        else if (first >= extent - 1)
            first = extent - 2, weight = 256;
        t.First[size_t(i)] = int32_t(first);
        t.Weight[size_t(i)] = uint16_t(weight);
    }
    if (t.Begin == count)
        t.End = count;
    return t;
}

// One prescaled row blended across: per screen pixel B, G, R, A as 16-bit values, the
// 8-bit channels times 256.
void BlendAcross(const uint32_t* row, const TTaps& taps, int32_t begin, int32_t end, uint16_t* out)
{
    for (int32_t x = begin; x < end; ++x) {
        const uint32_t* pair = row + taps.First[size_t(x)];
        const uint32_t w1 = taps.Weight[size_t(x)], w0 = 256 - w1;
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = uint16_t(((pair[0] >> (8 * c)) & 0xFF) * w0 + ((pair[1] >> (8 * c)) & 0xFF) * w1);
    }
}

// Two blended rows blended down into a screen row, the lower weight/256 of the way
// (weight below 256). Each product keeps its high 16 bits, as the processor's
// multiply-high does, so the vector path gives the same pixels.
void BlendDown(const uint16_t* top, const uint16_t* bottom, uint32_t weight, int32_t begin, int32_t end,
               uint32_t* out)
{
    const uint32_t w1 = weight << 8, w0 = std::min<uint32_t>((256 - weight) << 8, 65535);
    for (int32_t x = begin; x < end; ++x) {
        uint32_t px = 0;
        for (int c = 0; c < 4; ++c) {
            const uint32_t v = ((top[4 * x + c] * w0) >> 16) + ((bottom[4 * x + c] * w1) >> 16);
            px |= std::min<uint32_t>((v + 128) >> 8, 255) << (8 * c);
        }
        out[x] = px;
    }
}

#ifdef QUILLANE_SAMPLER_X86
bool CpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// BlendAcross eight pixels at a time: each pixel's pair is one 64-bit gather.
__attribute__((target("avx2"))) void BlendAcrossAvx2(const uint32_t* row, const TTaps& taps, int32_t begin,
                                                     int32_t end, uint16_t* out)
{
    // Bytes B0 B1 G0 G1 R0 R1 A0 A1 of a pair, so each channel's two pixels are neighbours.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                                6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const auto* pixels = reinterpret_cast<const long long*>(row);
    int32_t x = begin;
    for (; x + 8 <= end; x += 8) {
        const __m128i firstA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.First.data() + x));
        const __m128i firstB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.First.data() + x + 4));
        const __m256i a = _mm256_shuffle_epi8(_mm256_i32gather_epi64(pixels, firstA, 4), interleave);
        const __m256i b = _mm256_shuffle_epi8(_mm256_i32gather_epi64(pixels, firstB, 4), interleave);
        // Per pixel the word pair (w0, w1), spread over its four channels.
        const __m256i w1 =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(taps.Weight.data() + x)));
        const __m256i w = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), w1), _mm256_slli_epi32(w1, 16));
        const __m256i spread0 = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
        const __m256i spread2 = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3));
        const __m256i spread4 = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5));
        const __m256i spread6 = _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7));
        // Two pixels per 128 bits widened to 16-bit lanes; each channel p0 w0 + p1 w1.
        const __m256i s0 = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)), spread0);
        const __m256i s1 = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1)), spread2);
        const __m256i s2 = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(b)), spread4);
        const __m256i s3 = _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1)), spread6);
        // Packing works within 128-bit halves: pixels come 0 2 1 3, put back in order.
        const __m256i lo = _mm256_permute4x64_epi64(_mm256_packus_epi32(s0, s1), 0xD8);
        const __m256i hi = _mm256_permute4x64_epi64(_mm256_packus_epi32(s2, s3), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 16), hi);
    }
    BlendAcross(row, taps, x, end, out);
}

// BlendDown sixteen channels at a time with the same multiply-high.
__attribute__((target("avx2"))) void BlendDownAvx2(const uint16_t* top, const uint16_t* bottom, uint32_t weight,
                                                   int32_t begin, int32_t end, uint32_t* out)
{
    const __m256i w1 = _mm256_set1_epi16(int16_t(uint16_t(weight << 8)));
    const __m256i w0 = _mm256_set1_epi16(int16_t(uint16_t(std::min<uint32_t>((256 - weight) << 8, 65535))));
    const __m256i round = _mm256_set1_epi16(128);
    int32_t x = begin;
    for (; x + 8 <= end; x += 8) {
        __m256i v[2];
        for (int half = 0; half < 2; ++half) {
            const int32_t at = 4 * (x + 4 * half);
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + at));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + at));
            const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epu16(t, w0), _mm256_mulhi_epu16(b, w1));
            v[half] = _mm256_srli_epi16(_mm256_adds_epu16(sum, round), 8);
        }
        // 16-bit channels to bytes; packing works within 128-bit halves, so order them back.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v[0], v[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), bytes);
    }
    BlendDown(top, bottom, weight, x, end, out);
}
#endif

} // namespace

void DrawView(const TBitmap& scaled, double scaleX, double scaleY, const TViewRect& view, TBitmap& screen)
{
    const int32_t sw = screen.Width, sh = screen.Height;
    if (sw < 1 || sh < 1)
        return;
    if (screen.Pixels.size() != size_t(sw) * size_t(sh))
        screen.SetSize(sw, sh);
    TTaps across, down;
    if (!scaled.Empty() && scaled.Width >= 2 && scaled.Height >= 2 && view.W > 0 && view.H > 0) {
        across = Taps(sw, view.X, view.W, scaleX, scaled.Width);
        down = Taps(sh, view.Y, view.H, scaleY, scaled.Height);
    }
    const int32_t left = across.Begin, right = across.End, top = down.Begin, bottom = down.End;
    if (left >= right || top >= bottom) {
        std::fill(screen.Pixels.begin(), screen.Pixels.end(), 0u);
        return;
    }
#ifdef QUILLANE_SAMPLER_X86
    // The fit's setting decides for the sampling too (QUILLANE_SIMD, or a test's choice).
    const bool avx2 = FastestStretchKernel() <= TStretchKernel::Avx2Flat && CpuHasAvx2();
#endif
    // The two prescaled rows blended across last, kept for the next screen row: near
    // 1:1 each is read by two screen rows.
    std::vector<uint16_t> blended[2] = {std::vector<uint16_t>(size_t(sw) * 4 + 32),
                                        std::vector<uint16_t>(size_t(sw) * 4 + 32)};
    int32_t blendedRow[2] = {-1, -1};
    auto blendedAcross = [&](int32_t sourceRow, int32_t keep) -> const uint16_t* {
        for (int k = 0; k < 2; ++k)
            if (blendedRow[k] == sourceRow)
                return blended[k].data();
        const int k = blendedRow[0] == keep ? 1 : 0;
#ifdef QUILLANE_SAMPLER_X86
        if (avx2)
            BlendAcrossAvx2(scaled.Scanline(sourceRow), across, left, right, blended[k].data());
        else
#endif
            BlendAcross(scaled.Scanline(sourceRow), across, left, right, blended[k].data());
        blendedRow[k] = sourceRow;
        return blended[k].data();
    };
    for (int32_t y = 0; y < sh; ++y) {
        uint32_t* out = screen.Scanline(y);
        if (y < top || y >= bottom) {
            std::memset(out, 0, size_t(sw) * 4);
            continue;
        }
        int32_t first = down.First[size_t(y)];
        uint32_t weight = down.Weight[size_t(y)];
        if (weight == 256) // the bottom edge: the lower row alone
            ++first, weight = 0;
        const uint16_t* upper = blendedAcross(first, first + 1);
        const uint16_t* lower = weight ? blendedAcross(first + 1, first) : upper;
        std::memset(out, 0, size_t(left) * 4);
#ifdef QUILLANE_SAMPLER_X86
        if (avx2)
            BlendDownAvx2(upper, lower, weight, left, right, out);
        else
#endif
            BlendDown(upper, lower, weight, left, right, out);
        std::memset(out + right, 0, size_t(sw - right) * 4);
    }
}

TPrescaleSize PrescaleSize(int32_t photoWidth, int32_t photoHeight, const TMotionPlan& plan, int32_t screenWidth,
                           int32_t screenHeight)
{
    const int32_t pw = photoWidth, ph = photoHeight;
    if (!plan.Moves || pw < 1 || ph < 1 || screenWidth < 1 || screenHeight < 1)
        return {};
    // Screen pixels per photo pixel at the closest view counted.
    const TViewRect fitted = FittedView(pw, ph, screenWidth, screenHeight);
    const double closest = screenWidth / std::min({plan.From.W, plan.To.W, fitted.W / MaxAutoZoom});
    const double scale = std::min(closest, std::max(1.0, screenWidth / fitted.W));
    // At least 2 x 2: the sampling reads pixels in pairs.
    const int32_t tw = std::max(2, int32_t(std::lround(pw * scale)));
    // The height in the photo's proportions exactly as FitPhoto rounds them, so the
    // prescaled photo fills its frame with no bar.
    const int32_t th = std::max(2, MulDiv(ph, tw, pw));
    return {tw, th};
}

TPrescaleSize PrescaleSizeFor(const TPhotoMotion& motion, int32_t photoWidth, int32_t photoHeight,
                              int32_t screenWidth, int32_t screenHeight)
{
    // Any plan of the motion gives the size: one made with draws of our own, at any
    // place and over any span, is as good as the one the show will draw.
    TRandom draws(0);
    const TMotionPlan plan = BuildMotionPlan(motion, photoWidth, photoHeight, screenWidth, screenHeight, 0, 0, draws);
    return PrescaleSize(photoWidth, photoHeight, plan, screenWidth, screenHeight);
}

TBitmap PrescalePhoto(const TPicture& photo, TPrescaleSize size) { return FitPhoto(photo, size.Width, size.Height); }

TMotionPhoto::TMotionPhoto(const TPicture& photo, const TMotionPlan& plan, int32_t screenWidth, int32_t screenHeight)
    : m_plan(plan), m_screenWidth(std::max(screenWidth, 0)), m_screenHeight(std::max(screenHeight, 0))
{
    const TPrescaleSize size = PrescaleSize(photo.Width(), photo.Height(), plan, m_screenWidth, m_screenHeight);
    if (size.Width == 0) {
        m_plan.Moves = false;
        m_pixels = FitPhoto(photo, m_screenWidth, m_screenHeight);
        return;
    }
    m_pixels = PrescalePhoto(photo, size);
    m_scaleX = double(size.Width) / photo.Width();
    m_scaleY = double(size.Height) / photo.Height();
}

TMotionPhoto::TMotionPhoto(TBitmap prescaled, int32_t photoWidth, int32_t photoHeight, const TMotionPlan& plan,
                           int32_t screenWidth, int32_t screenHeight)
    : m_plan(plan), m_screenWidth(std::max(screenWidth, 0)), m_screenHeight(std::max(screenHeight, 0)),
      m_pixels(std::move(prescaled))
{
    m_scaleX = photoWidth > 0 ? double(m_pixels.Width) / photoWidth : 1;
    m_scaleY = photoHeight > 0 ? double(m_pixels.Height) / photoHeight : 1;
}

void TMotionPhoto::SetOverlay(std::function<void(TBitmap& screen)> overlay)
{
    if (!overlay || Empty())
        return;
    if (m_plan.Moves)
        m_overlay = std::move(overlay);
    else
        overlay(m_pixels);
}

void TMotionPhoto::DrawAt(double ms, TBitmap& screen) const
{
    if (!m_plan.Moves) {
        screen = m_pixels;
        return;
    }
    if (screen.Width != m_screenWidth || screen.Height != m_screenHeight ||
        screen.Pixels.size() != size_t(m_screenWidth) * size_t(m_screenHeight))
        screen.SetSize(m_screenWidth, m_screenHeight);
    DrawView(m_pixels, m_scaleX, m_scaleY, RectAt(m_plan, ms), screen);
    if (m_overlay)
        m_overlay(screen);
}
