#include "CaptionFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <string>

extern "C" const uint8_t quillane_caption_font[];
extern "C" const uint64_t quillane_caption_font_size;

TFontBytes CaptionFontBytes() { return {quillane_caption_font, size_t(quillane_caption_font_size)}; }

struct TCaptionFont::TParts {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    FT_Stroker Stroker = nullptr;
    hb_blob_t* Blob = nullptr;
    hb_face_t* HbFace = nullptr;
    hb_font_t* HbFont = nullptr;
    hb_buffer_t* Buffer = nullptr;

    // Each of these lets a null handle be.
    ~TParts()
    {
        hb_buffer_destroy(Buffer);
        hb_font_destroy(HbFont);
        hb_face_destroy(HbFace);
        hb_blob_destroy(Blob);
        FT_Stroker_Done(Stroker);
        FT_Done_Face(Face);
        FT_Done_FreeType(Library);
    }
};

TCaptionFont::TCaptionFont(int32_t emSize) : m_parts(new TParts)
{
    const TFontBytes bytes = CaptionFontBytes();
    emSize = emSize < 64 ? 64 : emSize;
    TParts& p = *m_parts;
    if (FT_Init_FreeType(&p.Library) != 0 ||
        FT_New_Memory_Face(p.Library, bytes.Data, FT_Long(bytes.Size), 0, &p.Face) != 0 ||
        FT_Set_Char_Size(p.Face, emSize, emSize, 72, 72) != 0 || FT_Stroker_New(p.Library, &p.Stroker) != 0) {
        delete m_parts;
        throw ECaptionFontError("the caption font cannot be loaded (out of memory?)");
    }
    // HarfBuzz's own font functions, scaled so positions come in 26.6 like FreeType's.
    p.Blob = hb_blob_create(reinterpret_cast<const char*>(bytes.Data), unsigned(bytes.Size),
                            HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    p.HbFace = hb_face_create(p.Blob, 0);
    p.HbFont = hb_font_create(p.HbFace);
    hb_font_set_scale(p.HbFont, emSize, emSize);
    p.Buffer = hb_buffer_create();
    hb_font_extents_t extents{};
    hb_font_get_h_extents(p.HbFont, &extents);
    m_ascender = extents.ascender;
    m_descender = -extents.descender;
    m_lineHeight = extents.ascender - extents.descender + extents.line_gap;
}

TCaptionFont::~TCaptionFont() { delete m_parts; }

namespace {

// One stretch of text in one script and direction, with its embedding level (even left
// to right, odd right to left).
struct TScriptRun {
    size_t Start = 0, End = 0;
    hb_script_t Script = HB_SCRIPT_COMMON;
    hb_direction_t Direction = HB_DIRECTION_LTR;
    int Level = 0;
};

// The next code point of UTF-8 text at `at`, moving `at` past it; a broken byte counts as
// one character (U+FFFD).
hb_codepoint_t NextCodePoint(std::string_view text, size_t& at)
{
    const auto lead = uint8_t(text[at++]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0)
        return 0xFFFD;
    hb_codepoint_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if (at >= text.size() || (uint8_t(text[at]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (uint8_t(text[at++]) & 0x3F);
    }
    return cp;
}

// Every caption is shaped for no language in particular, so its glyphs are the same
// whatever the machine's locale (which HarfBuzz takes otherwise: a Serbian or Turkish one
// picks other letter forms). Made once, before any thread shapes with it.
hb_language_t CaptionLanguage()
{
    static const hb_language_t language = hb_language_from_string("und", -1);
    return language;
}

hb_direction_t DirectionOf(hb_script_t script)
{
    const hb_direction_t d = hb_script_get_horizontal_direction(script);
    return d == HB_DIRECTION_RTL ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
}

// The text cut where its script changes (spaces, punctuation and marks go with the run
// they are in), numbers inside right-to-left text as runs of their own, each run with
// the level a line of this text gives it: the first letter's direction is the line's.
std::vector<TScriptRun> ScriptRuns(std::string_view text)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<TScriptRun> runs;
    std::vector<bool> number; // per run: a number inside right-to-left text
    int base = -1;
    hb_script_t lastStrong = HB_SCRIPT_COMMON;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        const hb_codepoint_t cp = NextCodePoint(text, at);
        const hb_script_t script = hb_unicode_script(unicode, cp);
        const bool digit = hb_unicode_general_category(unicode, cp) == HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER;
        const bool neutral = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
        const bool rtlContext = lastStrong != HB_SCRIPT_COMMON && DirectionOf(lastStrong) == HB_DIRECTION_RTL;
        auto open = [&](hb_script_t s, hb_direction_t d, bool isNumber) {
            runs.push_back({start, at, s, d, 0});
            number.push_back(isNumber);
        };
        if (runs.empty()) {
            open(neutral ? HB_SCRIPT_COMMON : script, neutral ? HB_DIRECTION_LTR : DirectionOf(script), digit && rtlContext);
        } else if (digit && rtlContext) {
            if (number.back())
                runs.back().End = at;
            else
                open(HB_SCRIPT_COMMON, HB_DIRECTION_LTR, true);
        } else if (number.back() && (cp == '.' || cp == ',' || digit)) {
            runs.back().End = at; // 3.14, 1,000
        } else if (number.back()) {
            // Back to the text around the number.
            open(neutral ? lastStrong : script, DirectionOf(neutral ? lastStrong : script), false);
        } else if (neutral) {
            runs.back().End = at;
        } else if (runs.back().Script == HB_SCRIPT_COMMON) {
            runs.back().Script = script;
            runs.back().Direction = DirectionOf(script);
            runs.back().End = at;
        } else if (runs.back().Script != script) {
            open(script, DirectionOf(script), false);
        } else {
            runs.back().End = at;
        }
        if (!neutral) {
            lastStrong = script;
            if (base < 0)
                base = DirectionOf(script) == HB_DIRECTION_RTL ? 1 : 0;
        }
    }
    base = base < 0 ? 0 : base;
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i].Level = number[i] ? 2 : runs[i].Direction == HB_DIRECTION_RTL ? 1 : base == 0 ? 0 : 2;
    // Spaces and punctuation at the end of a run against the line's direction, where
    // the other direction follows, go the line's way ("</b>" after Arabic in a Latin line).
    for (size_t i = 0; i < runs.size(); ++i) {
        TScriptRun& run = runs[i];
        if (number[i] || run.Level == base || (i + 1 < runs.size() && runs[i + 1].Level % 2 == run.Level % 2 && !number[i + 1]))
            continue;
        size_t strongEnd = run.Start;
        for (size_t at = run.Start; at < run.End;) {
            const hb_script_t script = hb_unicode_script(unicode, NextCodePoint(text, at));
            if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN)
                strongEnd = at;
        }
        if (strongEnd == run.Start || strongEnd == run.End)
            continue;
        const TScriptRun tail{strongEnd, run.End, HB_SCRIPT_COMMON, base ? HB_DIRECTION_RTL : HB_DIRECTION_LTR, base};
        run.End = strongEnd;
        runs.insert(runs.begin() + ptrdiff_t(i) + 1, tail);
        number.insert(number.begin() + ptrdiff_t(i) + 1, false);
        ++i;
    }
    return runs;
}

} // namespace

TShapedRun TCaptionFont::Shape(std::string_view text) const
{
    std::vector<TScriptRun> runs = ScriptRuns(text);
    // Reversed from the highest level down to the lowest odd one: the runs in the order
    // they are drawn, left to right.
    int top = 0;
    for (const TScriptRun& r : runs)
        top = std::max(top, r.Level);
    for (int level = top; level >= 1; --level)
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].Level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].Level >= level)
                ++j;
            std::reverse(runs.begin() + ptrdiff_t(i), runs.begin() + ptrdiff_t(j));
            i = j;
        }
    TShapedRun out;
    hb_buffer_t* buffer = m_parts->Buffer;
    for (const TScriptRun& r : runs) {
        if (r.End <= r.Start)
            continue;
        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, text.data(), int(text.size()), unsigned(r.Start), int(r.End - r.Start));
        hb_buffer_set_script(buffer, r.Script);
        hb_buffer_set_direction(buffer, r.Direction);
        hb_buffer_set_language(buffer, CaptionLanguage());
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(m_parts->HbFont, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned i = 0; i < count; ++i) {
            out.Glyphs.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
            out.Width += pos[i].x_advance;
        }
    }
    return out;
}

TGlyphCoverage TCaptionFont::Draw(uint32_t glyph, int32_t fractionX, int32_t fractionY, int32_t grow) const
{
    TGlyphCoverage out;
    FT_Face face = m_parts->Face;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return out;
    FT_Outline_Translate(&face->glyph->outline, fractionX, fractionY);
    FT_Glyph g = nullptr;
    if (FT_Get_Glyph(face->glyph, &g) != 0)
        return out;
    bool ok = true;
    if (grow > 0) {
        // The outer border of a round stroke is the glyph grown all round; a hole
        // shrinks by as much.
        FT_Stroker_Set(m_parts->Stroker, grow, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        ok = FT_Glyph_StrokeBorder(&g, m_parts->Stroker, false, true) == 0;
    }
    if (ok && FT_Glyph_To_Bitmap(&g, FT_RENDER_MODE_NORMAL, nullptr, true) == 0) {
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(g);
        const FT_Bitmap& b = bitmapGlyph->bitmap;
        out.Width = int32_t(b.width);
        out.Height = int32_t(b.rows);
        out.Left = bitmapGlyph->left;
        out.Top = bitmapGlyph->top;
        out.Coverage.resize(size_t(out.Width) * size_t(out.Height));
        for (int32_t y = 0; y < out.Height; ++y)
            std::memcpy(out.Coverage.data() + size_t(y) * size_t(out.Width), b.buffer + ptrdiff_t(y) * b.pitch,
                        size_t(out.Width));
    }
    FT_Done_Glyph(g);
    return out;
}
