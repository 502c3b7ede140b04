#pragma once
#include <cstdint>

#include "Bitmap.h"

// What the photo preparer makes of one photo ahead of its showing: its still frame,
// fitted to the screen with its caption, and, for a photo that moves, its copy prescaled
// for any plan of its motion (PrescaleSizeFor), so that the thread that shows it only
// draws its plan and samples frames. A value; whoever holds it owns the pixels.
struct TPreparedPhoto {
    TBitmap Frame;
    TBitmap Prescaled;       // empty for a photo that stands still
    int32_t PhotoWidth = 0;  // the photo's own size, which its plan is drawn for
    int32_t PhotoHeight = 0;
};
