#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Bitmap.h"
#include "Rect.h"
#include "ShowSection.h"

// Paints a photo's caption onto its screen picture, the one way every drawer does:
// the text in the bundled font, its em SizePermille thousandths of the screen's
// height, each line centred, in a band across the screen at its top or bottom, white
// with a dark outline so that it reads on white, on black and on anything between.
// Only the band's pixels change. Pure: the same caption on the same picture gives the
// same pixels on every machine.

// The caption drawn as coverage over its band, before it meets a picture.
struct TCaptionMasks {
    TRect Band; // the screen's rows (whole width) the caption may change; empty: none
    // Band-sized, row by row, 0..255: the letters, and the outline around them (which
    // covers the letters too).
    std::vector<uint8_t> Fill, Outline;
    int32_t Lines = 0;
    bool Cut = false; // the text was more than the lines could hold
};

TCaptionMasks DrawCaptionMasks(const TCaption& caption, int32_t screenWidth, int32_t screenHeight);

// The caption over the picture (a screen of its size); nothing for an empty text.
void PaintCaption(TBitmap& screen, const TCaption& caption);
// Masks drawn before over a screen of their size.
void PaintCaptionMasks(TBitmap& screen, const TCaptionMasks& masks);
// The caption laid out once for a screen of this size, painted by each call of the
// result over a picture of that size (a moving photo's every frame); empty for no text.
std::function<void(TBitmap& screen)> CaptionOverlay(const TCaption& caption, int32_t screenWidth,
                                                    int32_t screenHeight);
