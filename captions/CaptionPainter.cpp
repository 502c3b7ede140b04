/*
 * Two steps turn a caption into pixels. DrawCaptionMasks sizes the font from the screen's height,
 * breaks the text into lines and renders every glyph twice into two band-sized coverage masks:
 * once plain, once grown by the outline radius. PaintCaptionMasks then darkens the band's pixels
 * by the outline and lays white on them by the fill. PaintCaption does both at once, while
 * CaptionOverlay draws the masks once and paints them on each call. Mask rows are as wide as the
 * screen, so masks only paint on a screen of the size they were drawn for.
 */
#include "CaptionPainter.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "CaptionFont.h"
#include "CaptionLayout.h"

namespace {

// 26.6 rounded up to whole pixels, e.g. 65 gives (65 + 63) >> 6 = 2.
int32_t Ceil64(int32_t v) { return (v + 63) >> 6; }

// The glyph's coverage laid into a band-sized mask at its place, keeping the larger
// value where glyphs overlap.
void Blit(const TGlyphCoverage& c, int32_t left, int32_t top, std::vector<uint8_t>& mask, int32_t width, int32_t height)
{
    for (int32_t gy = 0; gy < c.Height; ++gy) {
        const int32_t by = top + gy;
        if (by < 0 || by >= height)
            continue;
        uint8_t* dst = mask.data() + size_t(by) * size_t(width);
        const uint8_t* src = c.Coverage.data() + size_t(gy) * size_t(c.Width);
        // Starting at -left skips the columns left of the band, and the loop stops at the band's
        // right edge.
        for (int32_t gx = std::max(0, -left); gx < c.Width && left + gx < width; ++gx)
            dst[left + gx] = std::max(dst[left + gx], src[gx]);
    }
}

} // namespace

TCaptionMasks DrawCaptionMasks(const TCaption& caption, int32_t screenWidth, int32_t screenHeight)
{
    TCaptionMasks masks;
    if (caption.Text.empty() || screenWidth < 1 || screenHeight < 1)
        return masks;
    const uint16_t permille = std::clamp(caption.SizePermille, MinCaptionPermille, MaxCaptionPermille);
    // The em in 26.6, rounded and at least one pixel: a 1080-row screen at 50 permille gives (1080
    // * 50 * 64 + 500) / 1000 = 3456, i.e. 54 pixels, so radius is (54 + 6) / 12 = 5 and edge is
    // 27.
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
    // The first line needs ascent and descent, and each further line adds one lineHeight.
    const int32_t maxLines = std::clamp(room < 0 ? 1 : 1 + room / lineHeight, 1, MaxCaptionLines);
    const TCaptionLayout layout = LayOutCaption(font, caption.Text, (screenWidth - 2 * side) * 64, maxLines);
    if (layout.Lines.empty())
        return masks;

    const auto lines = int32_t(layout.Lines.size());
    const int32_t bandHeight = std::min(screenHeight, 2 * radius + ascent + descent + (lines - 1) * lineHeight);
    // A top band sits edge rows down but never past the screen's bottom; a bottom band sits edge
    // rows up but never above row 0.
    const int32_t top = caption.Place == TCaptionPlace::Top ? std::min(edge, screenHeight - bandHeight)
                                                            : std::max(0, screenHeight - edge - bandHeight);
    masks.Band = Rect(0, top, screenWidth, top + bandHeight);
    masks.Lines = lines;
    masks.Cut = layout.Cut;
    masks.Fill.assign(size_t(screenWidth) * size_t(bandHeight), 0);
    masks.Outline.assign(masks.Fill.size(), 0);

    // Keyed by glyph id and its quarter-pixel fractions, so each distinct placement is rendered
    // once.
    std::map<std::array<uint32_t, 3>, std::pair<TGlyphCoverage, TGlyphCoverage>> glyphs; // fill, outline
    for (int32_t i = 0; i < lines; ++i) {
        const TShapedRun& run = layout.Lines[size_t(i)].Run;
        const int32_t baseline = radius + ascent + i * lineHeight; // in the band
        int32_t pen = (screenWidth * 64 - run.Width) / 2;          // 26.6
        for (const TShapedGlyph& g : run.Glyphs) {
            // Placed to a quarter of a pixel, so a letter that comes again is drawn once.
            const int32_t x = (pen + g.OffsetX + 8) & ~15, y = (g.OffsetY + 8) & ~15;
            pen += g.Advance;
            const std::array<uint32_t, 3> key{g.Glyph, uint32_t(x & 63), uint32_t(y & 63)};
            auto drawn = glyphs.find(key);
            if (drawn == glyphs.end())
                drawn = glyphs.emplace(key,
                                       std::pair{font.Draw(g.Glyph, x & 63, y & 63),
                                                 font.Draw(g.Glyph, x & 63, y & 63, radius * 64)})
                            .first;
            const auto& [fill, outline] = drawn->second;
            // Whole pixels come from x >> 6. Band rows grow downward, so y and Top, which count
            // up, are subtracted from the baseline.
            Blit(fill, (x >> 6) + fill.Left, baseline - (y >> 6) - fill.Top, masks.Fill, screenWidth, bandHeight);
            Blit(outline, (x >> 6) + outline.Left, baseline - (y >> 6) - outline.Top, masks.Outline, screenWidth,
                 bandHeight);
        }
    }
    // The outline lies under the letters wherever they are (a glyph's grown shape may
    // leave a sliver of a thin stroke out).
    for (size_t k = 0; k < masks.Fill.size(); ++k)
        masks.Outline[k] = std::max(masks.Outline[k], masks.Fill[k]);
    return masks;
}

void PaintCaption(TBitmap& screen, const TCaption& caption)
{
    if (caption.Text.empty() || screen.Empty())
        return;
    PaintCaptionMasks(screen, DrawCaptionMasks(caption, screen.Width, screen.Height));
}

std::function<void(TBitmap& screen)> CaptionOverlay(const TCaption& caption, int32_t screenWidth,
                                                    int32_t screenHeight)
{
    if (caption.Text.empty() || screenWidth < 1 || screenHeight < 1)
        return {};
    // Shared, so every copy of the returned function paints the same masks without drawing them
    // again.
    auto masks = std::make_shared<const TCaptionMasks>(DrawCaptionMasks(caption, screenWidth, screenHeight));
    return [masks](TBitmap& screen) { PaintCaptionMasks(screen, *masks); };
}

void PaintCaptionMasks(TBitmap& screen, const TCaptionMasks& masks)
{
    // Masks of another screen width or band height are not painted at all.
    if (masks.Band.IsEmpty() || screen.Empty() || masks.Fill.size() != size_t(masks.Band.Height()) * size_t(screen.Width))
        return;
    // The outline darkens what lies under it, then the letters are laid on in white.
    for (int32_t y = 0; y < masks.Band.Height(); ++y) {
        uint32_t* row = screen.Scanline(masks.Band.Top + y);
        const uint8_t* fill = masks.Fill.data() + size_t(y) * size_t(screen.Width);
        const uint8_t* outline = masks.Outline.data() + size_t(y) * size_t(screen.Width);
        for (int32_t x = 0; x < screen.Width; ++x) {
            const uint32_t o = outline[x], f = fill[x];
            // After the merge above, the fill never exceeds the outline, so a zero outline means
            // the pixel stays as it is.
            if (o == 0)
                continue;
            const uint32_t p = row[x];
            uint32_t rgb[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            for (uint32_t& c : rgb) {
                // First toward black by the outline, then toward white by the fill: a channel of
                // 200 with o = 255 and f = 0 becomes 0, and with f = 255 it becomes 255.
                c = (c * (255 - o) + 127) / 255;
                c = (c * (255 - f) + 255 * f + 127) / 255;
            }
            // The result is always opaque.
            row[x] = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
        }
    }
}
