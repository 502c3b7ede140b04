#pragma once
#include <cstdint>
#include <string>

#include "Bitmap.h"

// The largest a photo may be in an album, upright: a photo larger in either direction
// is scaled down to fit inside, its shape kept. 0 x 0: photos keep their size.
struct TPhotoSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool Original() const { return Width <= 0 || Height <= 0; }
    bool Holds(int32_t width, int32_t height) const { return Original() || (width <= Width && height <= Height); }
    bool operator==(const TPhotoSize&) const = default;
};

// "3840x2160" (also with X or ×), or "original"; throws std::invalid_argument with a
// message naming the text otherwise. Sides from 16 to 65535.
TPhotoSize ParsePhotoSize(const std::string& text);

// The size a photo of width x height takes inside `box`: its own when it fits.
TPhotoSize SizeInside(int32_t width, int32_t height, const TPhotoSize& box);

// The bitmap scaled down with the album's fit filter to SizeInside(box); as it is when
// it fits already.
TBitmap ScaleInside(TBitmap bitmap, const TPhotoSize& box);
