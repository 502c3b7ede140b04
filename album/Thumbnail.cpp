/*
 * Decodes a JPEG to exactly the size FitRect gives its full dimensions within a box. It first
 * decodes at the smallest libjpeg scale that still covers that size, then shrinks that decode with
 * QImage; a degenerate box returns the full-size decode.
 */
#include "Thumbnail.h"

#include <QImage>
#include <array>

#include "FitRect.h"
#include "QtBitmap.h"

void DecodeThumbnail(const uint8_t* data, size_t size, TBitmap& bitmap, int32_t boxWidth, int32_t boxHeight)
{
    DecodeThumbnail(TJpegBytes(data, size), bitmap, boxWidth, boxHeight);
}

void DecodeThumbnail(const TJpegBytes& bytes, TBitmap& bitmap, int32_t boxWidth, int32_t boxHeight)
{
    const std::array<TJpegSize, 4> sizes = ReadJpegSizes(bytes); // at 1/1, 1/2, 1/4, 1/8
    const TRect fit = FitRect(sizes[0].Width, sizes[0].Height, boxWidth, boxHeight);
    if (fit.IsEmpty()) {
        DecodeJpeg(bytes, bitmap, 1);
        return;
    }
    int scaleDenom = 1;
    // Scanning from 1/8 toward 1/2 finds the smallest covering scale first. For example, 4000x3000
    // into 800x600: 1/8 gives 500x375, which is too small, and 1/4 gives 1000x750, so scaleDenom
    // is 4.
    for (size_t i = sizes.size() - 1; i > 0; --i)
        if (sizes[i].Width >= fit.Width() && sizes[i].Height >= fit.Height()) {
            scaleDenom = 1 << i;
            break;
        }
    TBitmap decoded;
    DecodeJpeg(bytes, decoded, scaleDenom);
    // A scaled decode that already has the fitted size is returned without resampling.
    if (decoded.Width == fit.Width() && decoded.Height == fit.Height()) {
        bitmap = std::move(decoded);
        return;
    }
    // An area-averaging shrink: every decoded pixel counts, so detail does not alias.
    bitmap = FromQImage(
        ToQImage(decoded).scaled(fit.Width(), fit.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
