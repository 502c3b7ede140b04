#include "TBitmap32.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

void TBitmapPicture::DrawTo(TColor32* pixels) const
{
    if (!m_bitmap.Pixels.empty())
        std::memcpy(pixels, m_bitmap.Pixels.data(), size_t(m_bitmap.Width) * size_t(m_bitmap.Height) * 4);
}

TBitmap32::~TBitmap32() { Release(); }

void TBitmap32::Release()
{
    if (m_bits) {
        if (m_bytes >= HugeThreshold)
            ::munmap(m_bits, m_bytes);
        else
            std::free(m_bits);
    }
    m_bits = nullptr;
    m_bytes = 0;
    m_width = 0;
    m_height = 0;
}

void TBitmap32::Allocate(int32_t width, int32_t height, bool clear)
{
    Release();
    if (width <= 0 || height <= 0)
        return;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (bytes > (uint64_t(1) << 34))
        throw EBitmap32Error("Can't allocate the DIB handle");
    void* p = nullptr;
    if (bytes >= HugeThreshold) {
        // Fresh anonymous pages come zeroed and, asked for, as huge pages: a 12-megapixel
        // photo then costs a few dozen page faults instead of twelve thousand.
        p = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw EBitmap32Error("Can't allocate the DIB handle");
        ::madvise(p, size_t(bytes), MADV_HUGEPAGE);
    } else {
        p = clear ? std::calloc(size_t(bytes), 1) : std::malloc(size_t(bytes));
        if (!p)
            throw EBitmap32Error("Can't allocate the DIB handle");
    }
    m_bits = static_cast<TColor32*>(p);
    m_bytes = size_t(bytes);
    m_width = width;
    m_height = height;
}

bool TBitmap32::Resize(int32_t width, int32_t height)
{
    if (width < 1)
        width = 0;
    if (height < 1)
        height = 0;
    if (width == m_width && height == m_height)
        return false;
    Allocate(width, height, true);
    return true;
}

void TBitmap32::LoadFromPicture(const TPicture& picture)
{
    const int32_t w = picture.Width() < 1 ? 0 : picture.Width();
    const int32_t h = picture.Height() < 1 ? 0 : picture.Height();
    if (w != m_width || h != m_height)
        Allocate(w, h, false);
    if (Empty())
        return;
    picture.DrawTo(m_bits);
    if (picture.DrawsOpaque())
        return;
    const size_t n = size_t(m_width) * size_t(m_height);
    for (size_t i = 0; i < n; ++i)
        m_bits[i] |= 0xFF000000u;
}

void TBitmap32::StretchTo(TBitmap32& destination, const TRect& destRect) const
{
    if (Empty() || destination.Empty())
        return;
    StretchCopy(destination, destRect, destination.BoundsRect(), *this, BoundsRect());
}

void TBitmap32::ExportToBitmap(TBitmap& bitmap) const
{
    const size_t n = size_t(m_width) * size_t(m_height);
    if (bitmap.Width != m_width || bitmap.Height != m_height || bitmap.Pixels.size() != n) {
        bitmap.Pixels.clear();
        bitmap.Pixels.shrink_to_fit();
        bitmap.SetSize(m_width, m_height);
    }
    if (n)
        std::memcpy(bitmap.Pixels.data(), m_bits, n * 4);
}
