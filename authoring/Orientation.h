#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Bitmap.h"

// The EXIF orientation of a JPEG (1 = upright .. 8), 0 when it has none.
int ExifOrientation(const uint8_t* data, size_t size);

// The photo turned upright as its EXIF orientation asks: a lossless transform (the
// orientation tag then reads 1) where the photo's blocks allow it, otherwise decoded,
// turned and encoded again at high quality. Empty when the photo is already upright.
// Throws EAuthoringError (naming `what`) when the photo cannot be turned.
std::vector<uint8_t> UprightJpeg(const uint8_t* data, size_t size, const char* what, bool* lossless = nullptr);

// The bitmap turned upright as EXIF orientation `orientation` asks (1 or an unknown
// value: a copy as it is).
TBitmap TurnUpright(const TBitmap& bitmap, int orientation);
