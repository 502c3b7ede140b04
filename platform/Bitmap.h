#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A 32-bit top-down bitmap: pixel (x, y) is Pixels[x + y * Width], each 0xAARRGGBB
// (bytes B, G, R, A in memory, the layout of QImage::Format_RGB32/ARGB32), so a
// bitmap can be shown through a QImage without a copy.
struct TBitmap {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0 || Pixels.empty(); }
    // Reallocates to width x height, all pixels 0; sizes below 1 give an empty bitmap.
    void SetSize(int32_t width, int32_t height);
    uint32_t* Scanline(int32_t y) { return Pixels.data() + size_t(y) * size_t(Width); }
    const uint32_t* Scanline(int32_t y) const { return Pixels.data() + size_t(y) * size_t(Width); }
    uint32_t Pixel(int32_t x, int32_t y) const { return Pixels[size_t(x) + size_t(y) * size_t(Width)]; }
};

// A buffer of `count` pixels, all 0, for a bitmap's Pixels; large ones come as huge pages
// where the system has them.
std::vector<uint32_t> NewPixels(size_t count);

// Readies fresh memory (not touched yet) that is about to be written whole: asked for as
// huge pages where whole 2 MB pages lie in it, and faulted in by one call instead of a
// trap per 4 KB page, which costs some 10 us on a virtual machine (20 ms for a screen-
// sized buffer) — most of what filling it costs. Both are hints; a kernel without them
// leaves the memory as it was.
void PrepareFreshMemory(void* p, size_t bytes);
