#pragma once
#include <cstddef>
#include <cstdint>

#include "Bitmap.h"
#include "JpegDecoder.h"

// A photo shrunk to fit a box of boxWidth x boxHeight: the bitmap comes out at exactly
// the size FitRect gives the photo's full width and height, as if the full-size decode
// had been shrunk. To get there fast it is decoded at the smallest of libjpeg's scales
// (1/8, 1/4, 1/2) that still covers that size, and only that is resampled. A photo
// that fits the box keeps its size; a degenerate box gives the full-size decode.
// Throws EJpegError as DecodeJpeg does.
void DecodeThumbnail(const uint8_t* data, size_t size, TBitmap& bitmap, int32_t boxWidth, int32_t boxHeight);
void DecodeThumbnail(const TJpegBytes& bytes, TBitmap& bitmap, int32_t boxWidth, int32_t boxHeight);
