/*
 * Copies a QImage into a TBitmap of its own through Qt's RGB32 conversion.
 */
#include "QtBitmap.h"

#include <cstring>

TBitmap FromQImage(const QImage& image)
{
    TBitmap bitmap;
    if (image.isNull())
        return bitmap;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    bitmap.SetSize(rgb.width(), rgb.height());
    // Each row is read through constScanLine, so the image's row stride does not matter; the OR
    // forces the top byte to 0xFF.
    for (int y = 0; y < bitmap.Height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        uint32_t* dst = bitmap.Scanline(y);
        for (int x = 0; x < bitmap.Width; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    return bitmap;
}
