#pragma once
#include <cstdint>

// a * b / c with a 64-bit product, rounded to nearest with halves away from zero.
// Returns -1 when c is 0 or the result does not fit in 32 bits. Every proportional
// size in the program goes through this so that all parts round alike.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
