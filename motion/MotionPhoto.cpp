#include "MotionPhoto.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FitPhoto.h"
#include "MulDiv.h"

namespace {

// Where one screen column (or row) samples the prescaled photo: between pixels I0 and
// I1 (equal at the photo's edge), Weight/256 of the way.
struct TTap {
    int32_t I0 = 0, I1 = 0;
    uint32_t Weight = 0;
};

// The taps of `count` screen pixels showing photo coordinates from .. from + size, on a
// photo prescaled by `scale` to `extent` pixels; [begin, end) are the screen pixels
// that the photo reaches into: an edge pixel partly on the photo shows the photo's
// edge, so the photo at 100 % covers every pixel that FitPhoto's rounding gives it.
std::vector<TTap> Taps(int32_t count, double from, double size, double scale, int32_t extent, int32_t& begin,
                       int32_t& end)
{
    std::vector<TTap> taps(size_t(std::max(count, 0)));
    begin = count;
    end = count;
    const double half = size * scale / count / 2; // half a screen pixel on the prescaled photo
    for (int32_t i = 0; i < count; ++i) {
        // The pixel's centre on the prescaled photo, whose pixel k has its centre at k + 0.5.
        const double at = (from + (i + 0.5) * size / count) * scale;
        if (at + half <= 0 || at - half >= extent) {
            if (begin < count && end == count)
                end = i;
            continue;
        }
        if (begin == count)
            begin = i;
        const int64_t fixed = int64_t(std::floor((at - 0.5) * 256 + 0.5));
        const int64_t whole = fixed >> 8;
        TTap& t = taps[size_t(i)];
        t.I0 = int32_t(std::clamp<int64_t>(whole, 0, extent - 1));
        t.I1 = int32_t(std::clamp<int64_t>(whole + 1, 0, extent - 1));
        t.Weight = uint32_t(fixed & 255);
    }
    if (begin == count)
        end = count;
    return taps;
}

// One prescaled row blended across: per screen pixel B, R, G, A as 16-bit values (the
// 8-bit channels times 256).
void BlendAcross(const uint32_t* row, const std::vector<TTap>& taps, int32_t begin, int32_t end, uint16_t* out)
{
    auto* pairs = reinterpret_cast<uint32_t*>(out);
    for (int32_t x = begin; x < end; ++x) {
        const TTap& t = taps[size_t(x)];
        const uint32_t p0 = row[t.I0], p1 = row[t.I1];
        const uint32_t w1 = t.Weight, w0 = 256 - w1;
        // Two channels per word, 16 bits apart: neither sum passes 255 * 256.
        pairs[2 * x] = (p0 & 0xFF00FFu) * w0 + (p1 & 0xFF00FFu) * w1;
        pairs[2 * x + 1] = ((p0 >> 8) & 0xFF00FFu) * w0 + ((p1 >> 8) & 0xFF00FFu) * w1;
    }
}

// Two blended rows blended down into a screen row.
void BlendDown(const uint16_t* top, const uint16_t* bottom, uint32_t weight, int32_t begin, int32_t end,
               uint32_t* out)
{
    const uint32_t w1 = weight, w0 = 256 - weight;
    for (int32_t x = begin; x < end; ++x) {
        const uint16_t* a = top + 4 * x;
        const uint16_t* b = bottom + 4 * x;
        const uint32_t blue = (a[0] * w0 + b[0] * w1 + 32768) >> 16;
        const uint32_t red = (a[1] * w0 + b[1] * w1 + 32768) >> 16;
        const uint32_t green = (a[2] * w0 + b[2] * w1 + 32768) >> 16;
        const uint32_t alpha = (a[3] * w0 + b[3] * w1 + 32768) >> 16;
        out[x] = blue | green << 8 | red << 16 | alpha << 24;
    }
}

} // namespace

void DrawView(const TBitmap& scaled, double scaleX, double scaleY, const TViewRect& view, TBitmap& screen)
{
    const int32_t sw = screen.Width, sh = screen.Height;
    if (sw < 1 || sh < 1)
        return;
    if (screen.Pixels.size() != size_t(sw) * size_t(sh))
        screen.SetSize(sw, sh);
    int32_t left = sw, right = sw, top = sh, bottom = sh;
    std::vector<TTap> across, down;
    if (!scaled.Empty() && view.W > 0 && view.H > 0) {
        across = Taps(sw, view.X, view.W, scaleX, scaled.Width, left, right);
        down = Taps(sh, view.Y, view.H, scaleY, scaled.Height, top, bottom);
    }
    if (left >= right || top >= bottom) {
        std::fill(screen.Pixels.begin(), screen.Pixels.end(), 0u);
        return;
    }
    // The two prescaled rows blended across last, kept for the next screen row: near
    // 1:1 each is read by two screen rows.
    std::vector<uint16_t> blended[2] = {std::vector<uint16_t>(size_t(sw) * 4), std::vector<uint16_t>(size_t(sw) * 4)};
    int32_t blendedRow[2] = {-1, -1};
    auto across_ = [&](int32_t sourceRow, int32_t avoid) -> const uint16_t* {
        for (int k = 0; k < 2; ++k)
            if (blendedRow[k] == sourceRow)
                return blended[k].data();
        const int k = blendedRow[0] == avoid ? 1 : 0;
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
        const TTap& t = down[size_t(y)];
        const uint16_t* upper = across_(t.I0, t.I1);
        const uint16_t* lower = across_(t.I1, t.I0);
        std::memset(out, 0, size_t(left) * 4);
        BlendDown(upper, lower, t.Weight, left, right, out);
        std::memset(out + right, 0, size_t(sw - right) * 4);
    }
}

TMotionPhoto::TMotionPhoto(const TPicture& photo, const TMotionPlan& plan, int32_t screenWidth, int32_t screenHeight)
    : m_plan(plan), m_screenWidth(std::max(screenWidth, 0)), m_screenHeight(std::max(screenHeight, 0))
{
    const int32_t pw = photo.Width(), ph = photo.Height();
    if (!plan.Moves || pw < 1 || ph < 1 || m_screenWidth < 1 || m_screenHeight < 1) {
        m_plan.Moves = false;
        m_pixels = FitPhoto(photo, m_screenWidth, m_screenHeight);
        return;
    }
    // Screen pixels per photo pixel at the closest view; never more than the photo's
    // own pixels (bilinear enlarges the rest), except up to the fitted size for a photo
    // smaller than the screen.
    const TViewRect fitted = FittedView(pw, ph, m_screenWidth, m_screenHeight);
    const double closest = m_screenWidth / std::min(plan.From.W, plan.To.W);
    const double scale = std::min(closest, std::max(1.0, m_screenWidth / fitted.W));
    const int32_t tw = std::max(1, int32_t(std::lround(pw * scale)));
    // The height in the photo's proportions exactly as FitPhoto rounds them, so the
    // prescaled photo fills its frame with no bar.
    const int32_t th = std::max(1, MulDiv(ph, tw, pw));
    m_pixels = FitPhoto(photo, tw, th);
    m_scaleX = double(tw) / pw;
    m_scaleY = double(th) / ph;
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
}
