#pragma once
#include <QImage>

#include "Bitmap.h"

// A QImage that shares the bitmap's pixels (no copy); valid while the bitmap lives
// and is not resized.
inline QImage ToQImage(const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return QImage();
    return QImage(reinterpret_cast<const uchar*>(bitmap.Pixels.data()), bitmap.Width, bitmap.Height,
                  bitmap.Width * 4, QImage::Format_RGB32);
}

// A deep copy of a QImage into a bitmap (alpha forced to 255).
TBitmap FromQImage(const QImage& image);
