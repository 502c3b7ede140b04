#include "FrameMetrics.h"

#include "MulDiv.h"

FrameMetrics FrameMetrics::Compute(int32_t width, int32_t height, int32_t progress, int32_t step)
{
    FrameMetrics m;
    m.W = width;
    m.H = height;
    m.p = progress;
    // The longer side leads so that the shorter one follows in proportion.
    if (height > width) {
        m.ph = MulDiv(height, progress, 100);
        m.pw = MulDiv(m.ph, width, height);
        m.band = MulDiv(height, step, 90);
    } else {
        m.pw = MulDiv(width, progress, 100);
        m.ph = MulDiv(m.pw, height, width);
        m.band = MulDiv(width, step, 90);
    }
    return m;
}
