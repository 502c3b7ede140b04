#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CaptionFont.h"

// A caption's text broken into the lines it is drawn in: a line break where the text
// has one, else at the last space that lets the line fit; a word wider than the line is
// cut between its characters (never inside one: a letter and its marks stay together).
// The text is taken as it is: no markup, nothing is interpreted but line breaks. Past
// the last line that may be drawn, the text is cut and the last line ends in "…".
struct TCaptionLine {
    std::string Text; // as shaped
    TShapedRun Run;
};

struct TCaptionLayout {
    std::vector<TCaptionLine> Lines;
    bool Cut = false; // the text did not fit in the lines
};

// maxWidth in 1/64 pixel; maxLines at least 1.
TCaptionLayout LayOutCaption(const TCaptionFont& font, std::string_view text, int32_t maxWidth, int32_t maxLines);
