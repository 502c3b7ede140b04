/*
 * Scales a picture to fit a box, shrinking each axis in turn while keeping the aspect ratio.
 */
#include "FitRect.h"

#include "MulDiv.h"

TRect FitRect(int32_t w, int32_t h, int32_t bw, int32_t bh)
{
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0)
        return TRect{};
    int32_t left, top, width, height;
    if (w < bw) {
        left = (bw - w) / 2;
        width = w;
        height = h;
    } else {
        left = 0;
        height = MulDiv(bw, h, w);
        width = bw;
    }
    if (height < bh) {
        top = (bh - height) / 2;
    } else {
        top = 0;
        // For 400 x 300 into 200 x 100, the width pass gives 200 x 150, and this pass gives 133 x
        // 100 at left 33.
        width = MulDiv(bh, width, height);
        left = (bw - width) / 2;
        height = bh;
    }
    return Rect(left, top, left + width, top + height);
}
