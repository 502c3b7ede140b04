#include "Blit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The source index for destination index i of n destination pixels over m source
// pixels: the source pixel under the destination pixel's centre.
inline int32_t Sample(int64_t i, int64_t n, int64_t m) { return int32_t(((2 * i + 1) * m) / (2 * n)); }

// Copies n pixels. Region clips cut rows into many short runs (5-pixel strips), where a
// call to memcpy per run costs more than the copy itself: short runs move 4 pixels at a
// time with fixed-size copies the compiler turns into single vector moves.
inline void CopyPixels(uint32_t* d, const uint32_t* s, int32_t n)
{
    if (n >= 64) {
        std::memcpy(d, s, size_t(n) * sizeof(uint32_t));
        return;
    }
    if (n < 4) {
        for (int32_t i = 0; i < n; ++i)
            d[i] = s[i];
        return;
    }
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        std::memcpy(d + i, s + i, 16);
    if (i < n)
        std::memcpy(d + n - 4, s + n - 4, 16);
}

} // namespace

void StretchCopy(TBitmap& dst, const TRect& dstRect, const TBitmap& src, const TRect& srcRect, TFlip flip,
                 const TRegion* clip)
{
    if (dstRect.IsEmpty() || srcRect.IsEmpty() || dst.Empty() || src.Empty())
        return;
    const int64_t dw = int64_t(dstRect.Right) - dstRect.Left, dh = int64_t(dstRect.Bottom) - dstRect.Top;
    const int64_t sw = int64_t(srcRect.Right) - srcRect.Left, sh = int64_t(srcRect.Bottom) - srcRect.Top;
    const bool flipX = flip == TFlip::LeftToRight;
    const bool flipY = flip == TFlip::TopToBottom;

    int32_t xa = std::max(dstRect.Left, 0), xb = std::min(dstRect.Right, dst.Width);
    int32_t ya = std::max(dstRect.Top, 0), yb = std::min(dstRect.Bottom, dst.Height);
    if (xa >= xb || ya >= yb)
        return;

    // Columns: either a plain shift (memcpy per run) or a table of source columns.
    const bool shiftX = !flipX && sw == dw;
    int32_t shift = 0;
    std::vector<int32_t> columns;
    if (shiftX) {
        shift = srcRect.Left - dstRect.Left;
        xa = std::max<int32_t>(xa, -shift);
        xb = std::min<int32_t>(xb, src.Width - shift);
        if (xa >= xb)
            return;
    } else {
        columns.resize(size_t(xb - xa));
        for (int32_t x = xa; x < xb; ++x) {
            int32_t s = Sample(x - dstRect.Left, dw, sw);
            s = srcRect.Left + (flipX ? int32_t(sw) - 1 - s : s);
            columns[size_t(x - xa)] = (s >= 0 && s < src.Width) ? s : -1;
        }
    }

    const auto copyRun = [&](uint32_t* d, const uint32_t* s, int32_t x0, int32_t x1) {
        if (shiftX) {
            CopyPixels(d + x0, s + x0 + shift, x1 - x0);
        } else {
            for (int32_t x = x0; x < x1; ++x) {
                const int32_t c = columns[size_t(x - xa)];
                if (c >= 0)
                    d[x] = s[c];
            }
        }
    };

    static const std::vector<TRegion::TBand> noBands;
    const std::vector<TRegion::TBand>& bands = clip ? clip->Bands() : noBands;
    size_t band = 0;
    for (int32_t y = ya; y < yb; ++y) {
        int32_t sy;
        if (!flipY && sh == dh)
            sy = srcRect.Top + (y - dstRect.Top);
        else {
            const int32_t s = Sample(y - dstRect.Top, dh, sh);
            sy = srcRect.Top + (flipY ? int32_t(sh) - 1 - s : s);
        }
        if (sy < 0 || sy >= src.Height)
            continue;
        uint32_t* d = dst.Scanline(y);
        const uint32_t* s = src.Scanline(sy);
        if (!clip) {
            copyRun(d, s, xa, xb);
            continue;
        }
        while (band < bands.size() && bands[band].Bottom <= y)
            ++band;
        if (band >= bands.size())
            break;
        if (bands[band].Top > y) {
            y = std::min(bands[band].Top, yb) - 1;
            continue;
        }
        for (const TSpan& span : clip->Spans(bands[band])) {
            if (span.X1 <= xa)
                continue;
            if (span.X0 >= xb)
                break;
            copyRun(d, s, std::max(span.X0, xa), std::min(span.X1, xb));
        }
    }
}

void Draw(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src, const TRegion* clip)
{
    StretchCopy(dst, Rect(x, y, x + src.Width, y + src.Height), src, Rect(0, 0, src.Width, src.Height),
                TFlip::None, clip);
}
