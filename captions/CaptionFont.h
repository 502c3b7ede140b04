#pragma once
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

// The caption font (DejaVu Sans, built into the program) at one size, for shaping text
// into positioned glyphs (HarfBuzz) and drawing a glyph's coverage (FreeType). No
// hinting and no machine setting takes part, so the same text at the same size gives
// the same pixels everywhere. Owns its FreeType library and HarfBuzz font; one font
// serves one thread (make one per caption: it is cheap, the bytes are shared and
// read-only). All lengths are in 1/64 pixel (26.6).

// The font file built into the program.
struct TFontBytes {
    const uint8_t* Data;
    size_t Size;
};
TFontBytes CaptionFontBytes();

class ECaptionFontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One glyph of shaped text: its id in the font (0: the font has no glyph for it), the
// byte offset in the shaped text of the character it starts from, and its advance and
// offset.
struct TShapedGlyph {
    uint32_t Glyph = 0;
    uint32_t Cluster = 0;
    int32_t Advance = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0; // up
};

struct TShapedRun {
    std::vector<TShapedGlyph> Glyphs; // left to right as drawn
    int32_t Width = 0;
};

// A glyph's coverage, 0..255, row by row; Left and Top place its top-left pixel from
// the pen position (Top counts up from the baseline).
struct TGlyphCoverage {
    int32_t Width = 0, Height = 0, Left = 0, Top = 0;
    std::vector<uint8_t> Coverage;
};

class TCaptionFont {
public:
    // The font with an em of emSize 1/64 pixels (at least one pixel).
    explicit TCaptionFont(int32_t emSize);
    ~TCaptionFont();
    TCaptionFont(const TCaptionFont&) = delete;
    TCaptionFont& operator=(const TCaptionFont&) = delete;

    int32_t Ascender() const { return m_ascender; }
    int32_t Descender() const { return m_descender; } // below the baseline, positive
    int32_t LineHeight() const { return m_lineHeight; }

    // The UTF-8 text shaped as one line: cut where its script changes, each part shaped
    // in its own script and direction, the parts in the order a reader expects (the
    // line's direction is its first letter's; numbers in right-to-left text read left
    // to right). A simplified bidirectional order, without explicit embeddings.
    // Cluster offsets count from the start of `text`.
    TShapedRun Shape(std::string_view text) const;
    // The glyph drawn with its origin at the fractions (0..63) of a pixel right and up
    // of a pixel corner; with a grow above 0 (1/64 pixel), the glyph grown by that much
    // all round, its corners round: the outline a caption is drawn on.
    TGlyphCoverage Draw(uint32_t glyph, int32_t fractionX, int32_t fractionY, int32_t grow = 0) const;

private:
    struct TParts;
    TParts* m_parts;
    int32_t m_ascender = 0, m_descender = 0, m_lineHeight = 0;
};
