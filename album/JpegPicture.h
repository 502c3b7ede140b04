#pragma once
#include <cstddef>
#include <cstdint>

#include "JpegDecoder.h"
#include "TBitmap32.h"

// A JPEG stream as a picture: the size comes from the header at once, the pixels are
// decoded (full size, full colour) when it is drawn. The caller keeps the bytes (or what
// reads them) alive while the picture is used.
class TJpegPicture : public TPicture {
public:
    // Throws EJpegError for data that is not a JPEG or claims absurd dimensions. Once
    // `*cancel` (when given) is set, drawing stops soon with EJpegCancelled.
    explicit TJpegPicture(TJpegBytes bytes, const std::atomic<bool>* cancel = nullptr);
    TJpegPicture(const uint8_t* data, size_t size, const std::atomic<bool>* cancel = nullptr)
        : TJpegPicture(TJpegBytes(data, size), cancel)
    {
    }
    int32_t Width() const override { return m_size.Width; }
    int32_t Height() const override { return m_size.Height; }
    void DrawTo(TColor32* pixels) const override;
    void DrawRows(TColor32* pixels, const std::function<void(int32_t)>& rowsDone) const override;
    bool DrawsOpaque() const override { return true; }
    // A progressive photo is decoded whole before its first row comes out: it gains
    // nothing from bands and keeps the whole-photo path.
    bool DrawsInBands() const override { return !m_size.Progressive; }
    void DrawBands(const std::function<TColor32*(int32_t)>& rowAt,
                   const std::function<void(int32_t)>& rowsDone) const override;

private:
    void CheckSize(int32_t w, int32_t h) const;
    TJpegBytes m_bytes;
    TJpegSize m_size;
    const std::atomic<bool>* m_cancel;
};
