#include "Bitmap.h"

#include <sys/mman.h>

std::vector<uint32_t> NewPixels(size_t count)
{
    std::vector<uint32_t> pixels;
    pixels.reserve(count);
    // Asked for as huge pages before the first touch: a fresh screen-sized buffer then
    // costs a few page faults instead of thousands, which is most of what filling it
    // costs. Only whole 2 MB pages inside the buffer can be huge.
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    const auto first = reinterpret_cast<uintptr_t>(pixels.data());
    const uintptr_t begin = (first + huge - 1) & ~(huge - 1);
    const uintptr_t end = (first + count * sizeof(uint32_t)) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    pixels.resize(count);
    return pixels;
}

void TBitmap::SetSize(int32_t width, int32_t height)
{
    if (width < 1 || height < 1) {
        width = 0;
        height = 0;
    }
    std::vector<uint32_t> pixels = NewPixels(size_t(width) * size_t(height));
    Pixels.swap(pixels);
    Width = width;
    Height = height;
}
