/*
 * Allocates zeroed pixel buffers for bitmaps. NewPixels reserves the storage, passes the untouched
 * memory to PrepareFreshMemory for its huge-page and prefault hints, and only then zero-fills it;
 * SetSize swaps such a buffer in.
 */
#include "Bitmap.h"

#include <sys/mman.h>

void PrepareFreshMemory(void* p, size_t bytes)
{
    // Only whole 2 MB pages inside the buffer can be huge.
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    const auto at = reinterpret_cast<uintptr_t>(p);
    // Rounds the start up and the end down to 2 MB: 5 MB at 0x1F0000 gives 0x200000 to 0x600000,
    // so 4 MB is advised.
    const uintptr_t begin = (at + huge - 1) & ~(huge - 1);
    const uintptr_t end = (at + bytes) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE // Linux 5.14 on; elsewhere (WebAssembly) the pages come as they are touched
    constexpr uintptr_t page = 4096;
    ::madvise(reinterpret_cast<void*>(at & ~(page - 1)), at + bytes - (at & ~(page - 1)), MADV_POPULATE_WRITE);
#endif
}

std::vector<uint32_t> NewPixels(size_t count)
{
    std::vector<uint32_t> pixels;
    // Reserving first leaves the memory unwritten, so the hints act before resize zero-fills it.
    pixels.reserve(count);
    PrepareFreshMemory(pixels.data(), count * sizeof(uint32_t));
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
