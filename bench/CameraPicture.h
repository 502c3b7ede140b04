/*
 * Builds the same picture on every call. Each channel gets a sine or cosine gradient plus a little
 * noise from a linear congruential step seeded with 7. In diagonal bands of 250-pixel blocks, red
 * is inverted and green is dimmed.
 */
#pragma once
#include <cmath>
#include <cstdint>

#include "Bitmap.h"

// A camera-like picture: smooth gradients, shapes and a little sensor noise.
inline TBitmap CameraLike(int32_t w, int32_t h)
{
    TBitmap b;
    b.SetSize(w, h);
    uint32_t seed = 7;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = b.Scanline(y);
        for (int32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits minus eight give noise from -8 to 7.
            const int noise = int(seed >> 28) - 8;
            const double fx = double(x) / w, fy = double(y) / h;
            int r = int(120 + 100 * std::sin(fx * 9 + fy * 3)) + noise;
            int g = int(110 + 90 * std::cos(fy * 7 - fx * 2)) + noise;
            int bl = int(100 + 80 * std::sin((fx + fy) * 5)) + noise;
            if (((x / 250) + (y / 250)) % 3 == 0)
                r = 255 - r, g = (g * 3) / 4;
            auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            row[x] = 0xFF000000u | c(r) << 16 | c(g) << 8 | c(bl);
        }
    }
    return b;
}
