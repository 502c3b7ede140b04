/*
 * Carries out the slide-show rules declared beside it; the only state kept between calls is the
 * effect picker's position.
 */
#include "ShowRules.h"

#include <algorithm>

int32_t NextPhoto(uint8_t order, int32_t current, int32_t count, TRandom& rng)
{
    // Random order draws even for a single photo, so that photo still steps to itself; with no
    // photos nothing is drawn.
    if (order == poRandom)
        return count > 0 ? rng.Next(count) : -1;
    return NextPhotoInOrder(order, current, count);
}

int32_t NextPhotoInOrder(uint8_t order, int32_t current, int32_t count)
{
    if (count <= 0)
        return -1;
    switch (order) {
    case poForward:
        // With one photo the last is also the first, so the show stands still; a current of -1
        // steps to photo 0.
        if (current == count - 1)
            return current != 0 ? 0 : -1;
        return current + 1;
    case poBackward:
        if (current == 0)
            return count - 1 != 0 ? count - 1 : -1;
        return current - 1;
    default:
        return -1;
    }
}

int32_t OrderDirection(uint8_t order)
{
    switch (order) {
    case poForward: return 1;
    case poBackward: return -1;
    default: return 0;
    }
}

int32_t HoldTicks(int32_t intervalMs)
{
    // Rounded up in 64 bits so that an interval near INT32_MAX cannot overflow: 250 ms gives (250
    // + 99) / 100 = 3 ticks, and 0 or less gives 1.
    const int64_t ticks = (int64_t(intervalMs) + SlideShowTickMs - 1) / SlideShowTickMs;
    return ticks < 1 ? 1 : int32_t(ticks);
}

int64_t HoldTime(int32_t intervalMs) { return int64_t(HoldTicks(intervalMs)) * SlideShowTickMs; }

int32_t PhotoHoldTicks(const TShowSection* show, int32_t intervalMs, int32_t index)
{
    if (show && index >= 0 && size_t(index) < show->Photos.size()) {
        const uint32_t own = show->Photos[size_t(index)].HoldMs;
        if (own != 0)
            return int32_t((std::min(own, MaxHoldMs) + SlideShowTickMs - 1) / SlideShowTickMs);
    }
    return HoldTicks(intervalMs);
}

int64_t PhotoHoldTime(const TShowSection* show, int32_t intervalMs, int32_t index)
{
    return int64_t(PhotoHoldTicks(show, intervalMs, index)) * SlideShowTickMs;
}

uint8_t TEffectPicker::Next(const TAlbumHeader& header, TRandom& rng)
{
    const int32_t count = header.EffectCount;
    if (count == 0)
        return 0;
    switch (header.EffectOrder) {
    case poRandom: m_position = rng.Next(count); break;
    case poForward: m_position = m_position < count - 1 ? m_position + 1 : 0; break;
    case poBackward: m_position = m_position <= 0 ? count - 1 : m_position - 1; break;
    default: break;
    }
    // A position that does not fit this header's list, such as -1 under an order of no known kind,
    // gives no transition.
    return m_position >= 0 && m_position < count ? header.Effects[m_position] : 0;
}

int64_t PhotoShownTime(const TShowSection* show, int32_t intervalMs, int32_t index)
{
    // With TransitionTimeMs = (100 / 4 + 1) * 40 = 1040 ms, a 300 ms hold gives 1040 + 300 + 1040
    // = 2380 ms.
    return TransitionTimeMs + PhotoHoldTime(show, intervalMs, index) + TransitionTimeMs;
}
