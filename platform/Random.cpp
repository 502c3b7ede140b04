#include "Random.h"

#include <chrono>

namespace {
uint32_t g_seed = 0;
}

int32_t Random(int32_t n)
{
    g_seed = g_seed * 134775813u + 1u;
    if (n <= 0)
        return 0;
    return int32_t((uint64_t(g_seed) * uint64_t(uint32_t(n))) >> 32);
}

uint32_t RandSeed() { return g_seed; }

void SetRandSeed(uint32_t seed) { g_seed = seed; }

void Randomize()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto msOfDay = duration_cast<milliseconds>(now).count() % (24LL * 60 * 60 * 1000);
    // ((hour * 60 + minute) * 60 + second) * 1000 + millisecond is the ms of the day.
    g_seed = uint32_t(msOfDay);
}
