/*
 * Owns the pixel storage of TBitmap32. Buffers under HugeThreshold bytes come from malloc or
 * calloc; larger ones come from anonymous mappings rounded up to 2 MB and advised as huge pages;
 * borrowed pixels are never freed. A released mapped buffer goes to one process-wide spare slot,
 * which a later uncleared Allocate of a similar size takes instead of mapping afresh. Pictures are
 * drawn straight into the pixels, with alpha set to 255 band by band as rows are reported done
 * unless the picture already draws opaque.
 */
#include "TBitmap32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

void TBitmapPicture::DrawTo(TColor32* pixels) const
{
    // Copies Width x Height pixels of 4 bytes each, so the caller's buffer must hold that many; an
    // empty bitmap copies nothing.
    if (!m_bitmap.Pixels.empty())
        std::memcpy(pixels, m_bitmap.Pixels.data(), size_t(m_bitmap.Width) * size_t(m_bitmap.Height) * 4);
}

namespace {

// One photo-sized buffer kept between fits: mapping and faulting in 48 MB for every
// 12-megapixel photo costs more than a third of its decode. Only buffers whose contents
// are about to be overwritten come from here.
struct TSpareBuffer {
    std::mutex mutex;
    void* bits = nullptr;
    size_t bytes = 0;
    ~TSpareBuffer()
    {
        if (bits)
            ::munmap(bits, bytes);
    }
} g_spare;

void* TakeSpare(size_t bytes, size_t& got)
{
    std::lock_guard lock(g_spare.mutex);
    // A spare is taken only when it holds the request and is at most twice its size: a 48 MB spare
    // serves requests from 24 MB to 48 MB. got reports the spare's whole size, so Release later
    // hands all of it back.
    if (g_spare.bits && g_spare.bytes >= bytes && g_spare.bytes / 2 <= bytes) {
        void* p = g_spare.bits;
        got = g_spare.bytes;
        g_spare.bits = nullptr;
        g_spare.bytes = 0;
        return p;
    }
    return nullptr;
}

void GiveSpare(void* bits, size_t bytes)
{
    void* drop = bits;
    size_t dropBytes = bytes;
    {
        std::lock_guard lock(g_spare.mutex);
        // The slot keeps the larger buffer; the smaller one, or the spare it replaced, is unmapped
        // after the lock is released.
        if (!g_spare.bits || g_spare.bytes < bytes) {
            std::swap(g_spare.bits, drop);
            std::swap(g_spare.bytes, dropBytes);
        }
    }
    if (drop)
        ::munmap(drop, dropBytes);
}

constexpr size_t HugePage = size_t(2) << 20;

} // namespace

TBitmap32::~TBitmap32() { Release(); }

void TBitmap32::Release()
{
    // Mapped buffers go to the spare slot rather than being unmapped; borrowed pixels belong to
    // their owner.
    if (m_bits && !m_borrowed) {
        if (m_mapped)
            GiveSpare(m_bits, m_bytes);
        else
            std::free(m_bits);
    }
    m_bits = nullptr;
    m_bytes = 0;
    m_mapped = false;
    m_borrowed = false;
    m_width = 0;
    m_height = 0;
}

void TBitmap32::Borrow(TColor32* bits, int32_t width, int32_t height)
{
    Release();
    if (!bits || width <= 0 || height <= 0)
        return;
    m_bits = bits;
    m_borrowed = true;
    m_width = width;
    m_height = height;
}

void TBitmap32::Allocate(int32_t width, int32_t height, bool clear)
{
    Release();
    if (width <= 0 || height <= 0)
        return;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    // Requests above 2^34 bytes throw, and Release has already left the buffer empty.
    if (bytes > (uint64_t(1) << 34))
        throw EBitmap32Error("Can't allocate the DIB handle");
    void* p = nullptr;
    if (bytes >= HugeThreshold) {
        size_t got = 0;
        // A cleared request never takes a spare, whose old pixels would show; fresh mappings come
        // zeroed, so clearing needs no extra pass.
        p = clear ? nullptr : TakeSpare(size_t(bytes), got);
        if (!p) {
            // Fresh anonymous pages come zeroed and, asked for, as huge pages: a
            // 12-megapixel photo then costs a few dozen page faults, not twelve thousand.
            got = (size_t(bytes) + HugePage - 1) / HugePage * HugePage;
            p = ::mmap(nullptr, got, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw EBitmap32Error("Can't allocate the DIB handle");
            ::madvise(p, got, MADV_HUGEPAGE);
        }
        m_bits = static_cast<TColor32*>(p);
        m_bytes = got;
        m_mapped = true;
        m_width = width;
        m_height = height;
        return;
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
    SizeFor(picture);
    DrawPicture(picture, {});
}

void TBitmap32::SizeFor(const TPicture& picture)
{
    const int32_t w = picture.Width() < 1 ? 0 : picture.Width();
    const int32_t h = picture.Height() < 1 ? 0 : picture.Height();
    // A borrowed buffer is replaced even at the same size, so drawing never writes into pixels
    // owned elsewhere.
    if (w != m_width || h != m_height || m_borrowed)
        Allocate(w, h, false);
}

void TBitmap32::DrawPicture(const TPicture& picture, const std::function<void(int32_t)>& rowsDone)
{
    if (Empty())
        return;
    const bool opaque = picture.DrawsOpaque();
    int32_t fixed = 0;
    // Each report sets alpha only in the rows that became final since the last one: reports of 16
    // and then 32 touch rows 0 to 15 and then rows 16 to 31.
    picture.DrawRows(m_bits, [&](int32_t rows) {
        rows = std::min(rows, m_height);
        if (!opaque) {
            TColor32* p = Scanline(fixed);
            for (size_t i = 0, n = size_t(rows - fixed) * size_t(m_width); i < n; ++i)
                p[i] |= 0xFF000000u;
        }
        fixed = std::max(fixed, rows);
        if (rowsDone)
            rowsDone(rows);
    });
}

void TBitmap32::StretchTo(TBitmap32& destination, const TRect& destRect) const
{
    if (Empty() || destination.Empty())
        return;
    // Clips to the whole destination and reads the whole source.
    StretchCopy(destination, destRect, destination.BoundsRect(), *this, BoundsRect());
}

void TBitmap32::ExportToBitmap(TBitmap& bitmap) const
{
    const size_t n = size_t(m_width) * size_t(m_height);
    // Storage is rebuilt only on a size mismatch, with the old pixels freed before SetSize.
    if (bitmap.Width != m_width || bitmap.Height != m_height || bitmap.Pixels.size() != n) {
        bitmap.Pixels.clear();
        bitmap.Pixels.shrink_to_fit();
        bitmap.SetSize(m_width, m_height);
    }
    if (n)
        std::memcpy(bitmap.Pixels.data(), m_bits, n * 4);
}
