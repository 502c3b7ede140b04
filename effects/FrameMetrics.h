#pragma once
#include <cstdint>

// The geometry of one transition frame on a W x H screen at progress p (0..100):
// pw and ph are the width and height the transition has reached, always in the
// screen's proportions; band is the snap distance of the weave transitions.
struct FrameMetrics {
    int32_t W = 0;
    int32_t H = 0;
    int32_t p = 0;
    int32_t pw = 0;
    int32_t ph = 0;
    int32_t band = 0;

    static FrameMetrics Compute(int32_t width, int32_t height, int32_t progress, int32_t step);
};

// Half of x, truncated toward zero (h(-3) = -1).
constexpr int32_t h(int32_t x) { return x / 2; }
