/*
 * Turns a JPEG byte stream into a picture: the constructor reads the size from the header once,
 * and each draw decodes the bytes again, into one buffer or band by band, passing the cancel flag
 * to the decoder.
 */
#include "JpegPicture.h"

TJpegPicture::TJpegPicture(TJpegBytes bytes, const std::atomic<bool>* cancel)
    : m_bytes(std::move(bytes)), m_size(ReadJpegSize(m_bytes)), m_cancel(cancel)
{
}

void TJpegPicture::DrawTo(TColor32* pixels) const { DrawRows(pixels, {}); }

void TJpegPicture::CheckSize(int32_t w, int32_t h) const
{
    // Both draw paths check here, so buffers sized from Width and Height are never filled at a
    // different size.
    if (w != m_size.Width || h != m_size.Height)
        throw EJpegError("JPEG: the photo's size changed between reading its header and decoding it");
}

void TJpegPicture::DrawRows(TColor32* pixels, const std::function<void(int32_t)>& rowsDone) const
{
    DecodeJpeg(
        m_bytes,
        [&](int32_t w, int32_t h) {
            CheckSize(w, h);
            return pixels;
        },
        1, rowsDone, m_cancel);
}

void TJpegPicture::DrawBands(const std::function<TColor32*(int32_t)>& rowAt,
                             const std::function<void(int32_t)>& rowsDone) const
{
    DecodeJpegBands(
        m_bytes, [&](int32_t w, int32_t h) { CheckSize(w, h); }, rowAt, rowsDone, MaxBandRows, 1, m_cancel);
}
