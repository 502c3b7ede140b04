#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "Bitmap.h"
#include "Rect.h"
#include "StretchKernel.h"

// 0xAARRGGBB; bytes B, G, R, A in memory.
using TColor32 = uint32_t;

enum TStretchFilter : uint8_t { sfLinear };
enum TDrawMode : uint8_t { dmOpaque };

// Raised when a buffer's pixels cannot be had; the buffer is then empty.
class EBitmap32Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded picture that can draw itself 1:1 into a pixel buffer of its own size.
class TPicture {
public:
    virtual ~TPicture() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // Writes Width() x Height() pixels, rows without gaps.
    virtual void DrawTo(TColor32* pixels) const = 0;
    // True when DrawTo already writes alpha 255 everywhere (saves a pass).
    virtual bool DrawsOpaque() const { return false; }
    // Like DrawTo, telling rowsDone(n) whenever the first n rows are final (a decoder
    // does so as it goes; others once at the end).
    virtual void DrawRows(TColor32* pixels, const std::function<void(int32_t)>& rowsDone) const
    {
        DrawTo(pixels);
        rowsDone(Height());
    }
    // True when DrawBands works: the picture can be drawn without a buffer of its size.
    virtual bool DrawsInBands() const { return false; }
    // Draws band by band (at most MaxBandRows rows each) into places the caller picks:
    // rowAt(y) gives where row y goes, asked for in order and only after rowsDone(n) for
    // every earlier band has returned, so a caller keeping a window of rows can hand
    // out the place of a row it no longer needs. Only called when DrawsInBands().
    virtual void DrawBands(const std::function<TColor32*(int32_t)>& rowAt,
                           const std::function<void(int32_t)>& rowsDone) const
    {
        (void)rowAt;
        (void)rowsDone;
    }
    static constexpr int32_t MaxBandRows = 16;
};

// A TBitmap shown as a picture (tests, tools).
class TBitmapPicture : public TPicture {
public:
    explicit TBitmapPicture(const TBitmap& bitmap) : m_bitmap(bitmap) {}
    int32_t Width() const override { return m_bitmap.Width; }
    int32_t Height() const override { return m_bitmap.Height; }
    void DrawTo(TColor32* pixels) const override;

private:
    const TBitmap& m_bitmap;
};

// The 32-bit working buffer of the fit: rows top to bottom without gaps.
class TBitmap32 {
public:
    TBitmap32() = default;
    ~TBitmap32();
    TBitmap32(const TBitmap32&) = delete;
    TBitmap32& operator=(const TBitmap32&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    bool Empty() const { return m_width == 0 || m_height == 0 || !m_bits; }
    TRect BoundsRect() const { return Rect(0, 0, m_width, m_height); }

    TColor32* Bits() { return m_bits; }
    const TColor32* Bits() const { return m_bits; }
    TColor32* Scanline(int32_t y) { return m_bits + size_t(y) * size_t(m_width); }
    const TColor32* Scanline(int32_t y) const { return m_bits + size_t(y) * size_t(m_width); }
    TColor32 Pixel(int32_t x, int32_t y) const { return Scanline(y)[x]; }

    TStretchFilter StretchFilter = sfLinear;
    TDrawMode DrawMode = dmOpaque;

    // Sizes below 1 become 0. Returns false (and keeps the pixels) when the size is
    // unchanged; otherwise the new pixels are all zero.
    bool Resize(int32_t width, int32_t height);
    // The picture at its own size, alpha 255.
    void LoadFromPicture(const TPicture& picture);
    // LoadFromPicture in two steps, so work on the top rows can start while the rest
    // is drawn: SizeFor allocates (contents undefined until drawn), DrawPicture draws.
    void SizeFor(const TPicture& picture);
    void DrawPicture(const TPicture& picture, const std::function<void(int32_t)>& rowsDone);
    // Makes this buffer a view on pixels owned elsewhere (they must outlive it).
    void Borrow(TColor32* bits, int32_t width, int32_t height);
    // Stretches the whole buffer into destRect of destination (clipped to it).
    void StretchTo(TBitmap32& destination, const TRect& destRect) const;
    // The pixels, 1:1, into a platform bitmap of the same size.
    void ExportToBitmap(TBitmap& bitmap) const;

private:
    static constexpr size_t HugeThreshold = size_t(4) << 20;
    void Release();
    // Allocates without clearing: for a picture that is about to cover every pixel.
    void Allocate(int32_t width, int32_t height, bool clear);
    TColor32* m_bits = nullptr;
    size_t m_bytes = 0;  // bytes of the allocation (mapped ones are rounded up)
    bool m_mapped = false;
    bool m_borrowed = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// The stretch of sourceRect of source into destRect of destination, clipped to clip,
// with the linear filter and opaque drawing. Picks the block copy, the bilinear
// enlargement or the separable tent resampling.
void StretchCopy(TBitmap32& destination, const TRect& destRect, const TRect& clip, const TBitmap32& source,
                 const TRect& sourceRect);

// How many threads the stretch may use (1 disables threading; tests compare both).
void SetStretchThreads(int threads);
int StretchThreads();
// The fastest resampling kernel a stretch may use (it runs a plainer one where the
// processor or the weights call for it). Starts as QUILLANE_SIMD says, else the fastest;
// tests and benchmarks set it to run each kernel. Stretches already made keep theirs.
void SetFastestStretchKernel(TStretchKernel kernel);
TStretchKernel FastestStretchKernel();
