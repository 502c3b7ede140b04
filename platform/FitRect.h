#pragma once
#include <cstdint>

#include "Rect.h"

// Fits a w x h picture into a bw x bh box: a smaller picture keeps its size and is
// centred, a larger one is shrunk with its aspect ratio kept (sizes through MulDiv) and
// centred on the other axis. The result lies inside (0, 0, bw, bh). A picture or box
// without area fits as an empty rectangle. The thumbnail cells use it, and so does
// the thumbnail decoding that prepares pictures for them.
TRect FitRect(int32_t w, int32_t h, int32_t bw, int32_t bh);
