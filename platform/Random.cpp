#include "Random.h"

#include <chrono>

void TRandom::Randomize()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto msOfDay = duration_cast<milliseconds>(now).count() % (24LL * 60 * 60 * 1000);
    // ((hour * 60 + minute) * 60 + second) * 1000 + millisecond is the ms of the day.
    m_seed = uint32_t(msOfDay);
}
