#include "CaptionPainter.h"

#include <algorithm>
#include <cmath>

#include "CaptionFont.h"
#include "CaptionLayout.h"

namespace {

int32_t Ceil64(int32_t v) { return (v + 63) >> 6; }

// Every pixel within `radius` of a letter's pixel takes that pixel's coverage at most:
// a round outline of the text, limited to the columns [left, right).
void Dilate(const std::vector<uint8_t>& fill, std::vector<uint8_t>& out, int32_t width, int32_t height, int32_t radius,
            int32_t left, int32_t right)
{
    left = std::max(left, 0);
    right = std::min(right, width);
    for (int32_t dy = -radius; dy <= radius; ++dy) {
        // Half the disc's width at this row, a little rounder than the plain circle.
        const auto half = int32_t(std::floor(std::sqrt(double(radius * radius - dy * dy) + 0.5 * radius)));
        for (int32_t y = 0; y < height; ++y) {
            const int32_t sy = y + dy;
            if (sy < 0 || sy >= height)
                continue;
            const uint8_t* src = fill.data() + size_t(sy) * size_t(width);
            uint8_t* dst = out.data() + size_t(y) * size_t(width);
            for (int32_t x = left; x < right; ++x) {
                uint8_t m = dst[x];
                const int32_t a = std::max(x - half, 0), b = std::min(x + half, width - 1);
                for (int32_t sx = a; sx <= b; ++sx)
                    m = std::max(m, src[sx]);
                dst[x] = m;
            }
        }
    }
}

} // namespace

TCaptionMasks DrawCaptionMasks(const TCaption& caption, int32_t screenWidth, int32_t screenHeight)
{
    TCaptionMasks masks;
    if (caption.Text.empty() || screenWidth < 1 || screenHeight < 1)
        return masks;
    const uint16_t permille = std::clamp(caption.SizePermille, MinCaptionPermille, MaxCaptionPermille);
    const int32_t em = std::max<int32_t>(64, int32_t((int64_t(screenHeight) * permille * 64 + 500) / 1000));
    const int32_t emPx = Ceil64(em);
    const int32_t radius = std::max(1, (emPx + 6) / 12);
    const int32_t edge = std::max(radius, emPx / 2);    // from the screen's top or bottom
    const int32_t side = std::max(radius, screenWidth / 20);
    const TCaptionFont font(em);

    const int32_t ascent = Ceil64(font.Ascender()), descent = Ceil64(font.Descender());
    const int32_t lineHeight = Ceil64(font.LineHeight());
    // As many lines as the format allows and the screen holds.
    const int32_t room = screenHeight - 2 * edge - 2 * radius - ascent - descent;
    const int32_t maxLines = std::clamp(room < 0 ? 1 : 1 + room / lineHeight, 1, MaxCaptionLines);
    const TCaptionLayout layout = LayOutCaption(font, caption.Text, (screenWidth - 2 * side) * 64, maxLines);
    if (layout.Lines.empty())
        return masks;

    const auto lines = int32_t(layout.Lines.size());
    const int32_t bandHeight = std::min(screenHeight, 2 * radius + ascent + descent + (lines - 1) * lineHeight);
    const int32_t top = caption.Place == TCaptionPlace::Top ? std::min(edge, screenHeight - bandHeight)
                                                            : std::max(0, screenHeight - edge - bandHeight);
    masks.Band = Rect(0, top, screenWidth, top + bandHeight);
    masks.Lines = lines;
    masks.Cut = layout.Cut;
    masks.Fill.assign(size_t(screenWidth) * size_t(bandHeight), 0);
    masks.Outline.assign(masks.Fill.size(), 0);

    int32_t inkLeft = screenWidth, inkRight = 0;
    for (int32_t i = 0; i < lines; ++i) {
        const TShapedRun& run = layout.Lines[size_t(i)].Run;
        const int32_t baseline = radius + ascent + i * lineHeight; // in the band
        int32_t pen = (screenWidth * 64 - run.Width) / 2;          // 26.6
        for (const TShapedGlyph& g : run.Glyphs) {
            const int32_t x = pen + g.OffsetX, y = g.OffsetY;
            pen += g.Advance;
            const TGlyphCoverage c = font.Draw(g.Glyph, x & 63, y & 63);
            const int32_t left = (x >> 6) + c.Left, rowTop = baseline - (y >> 6) - c.Top;
            for (int32_t gy = 0; gy < c.Height; ++gy) {
                const int32_t by = rowTop + gy;
                if (by < 0 || by >= bandHeight)
                    continue;
                uint8_t* dst = masks.Fill.data() + size_t(by) * size_t(screenWidth);
                for (int32_t gx = 0; gx < c.Width; ++gx) {
                    const int32_t bx = left + gx;
                    const uint8_t v = c.Coverage[size_t(gy) * size_t(c.Width) + size_t(gx)];
                    if (bx < 0 || bx >= screenWidth || v == 0)
                        continue;
                    dst[bx] = std::max(dst[bx], v);
                    inkLeft = std::min(inkLeft, bx);
                    inkRight = std::max(inkRight, bx + 1);
                }
            }
        }
    }
    Dilate(masks.Fill, masks.Outline, screenWidth, bandHeight, radius, inkLeft - radius, inkRight + radius);
    return masks;
}

void PaintCaption(TBitmap& screen, const TCaption& caption)
{
    if (caption.Text.empty() || screen.Empty())
        return;
    const TCaptionMasks masks = DrawCaptionMasks(caption, screen.Width, screen.Height);
    if (masks.Band.IsEmpty())
        return;
    // The outline darkens what lies under it, then the letters are laid on in white.
    for (int32_t y = 0; y < masks.Band.Height(); ++y) {
        uint32_t* row = screen.Scanline(masks.Band.Top + y);
        const uint8_t* fill = masks.Fill.data() + size_t(y) * size_t(screen.Width);
        const uint8_t* outline = masks.Outline.data() + size_t(y) * size_t(screen.Width);
        for (int32_t x = 0; x < screen.Width; ++x) {
            const uint32_t o = outline[x], f = fill[x];
            if (o == 0)
                continue;
            const uint32_t p = row[x];
            uint32_t rgb[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            for (uint32_t& c : rgb) {
                c = (c * (255 - o) + 127) / 255;
                c = (c * (255 - f) + 255 * f + 127) / 255;
            }
            row[x] = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
        }
    }
}
