#pragma once
// A picture with detail everywhere (gradients across and down, a fine texture salted
// per picture), so a frame drawn from the wrong place or the wrong picture shows.
#include <cstdint>

#include "Bitmap.h"

inline TBitmap PatternBitmap(int32_t w, int32_t h, uint32_t salt)
{
    TBitmap b;
    b.SetSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.Scanline(y)[x] = 0xFF000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 |
                               ((uint32_t(x * 7 + y * 13) ^ salt) & 0xFFu);
    return b;
}
