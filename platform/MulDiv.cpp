/*
 * Computes a * b / c in 64-bit arithmetic, rounded to nearest, or -1.
 */
#include "MulDiv.h"

#include <cstdlib>
#include <limits>

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * int64_t(b);
    // Division truncates, so the remainder decides: 7 * 1 / 2 gives 3 remainder 1, and 2 >= 2
    // rounds it to 4; -7 * 1 / 2 gives -3 remainder -1, rounding to -4.
    int64_t quotient = product / c;
    const int64_t remainder = product % c;
    // |remainder| < |c| <= 2^31, so doubling it cannot overflow.
    if (2 * std::llabs(remainder) >= std::llabs(int64_t(c)))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min())
        return -1;
    return int32_t(quotient);
}
