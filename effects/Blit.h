#pragma once
#include "Bitmap.h"
#include "Rect.h"
#include "Region.h"

// How a copy turns its source over.
enum class TFlip { None, LeftToRight, TopToBottom };

// Copies srcRect of src onto dstRect of dst, stretched to dstRect's size when the two
// differ (each destination pixel takes the source pixel under its centre) and turned
// over when asked. Only destination pixels inside dst (and inside clip, when given)
// are written; a destination pixel whose source pixel lies outside src is left alone.
// An empty or inverted rectangle copies nothing.
void StretchCopy(TBitmap& dst, const TRect& dstRect, const TBitmap& src, const TRect& srcRect,
                 TFlip flip = TFlip::None, const TRegion* clip = nullptr);

// Copies the whole of src onto dst with its top-left corner at (x, y), unstretched.
void Draw(TBitmap& dst, int32_t x, int32_t y, const TBitmap& src, const TRegion* clip = nullptr);
