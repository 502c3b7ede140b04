/*
 * Folds queued page keys and F2 presses into one end state: each step key moves the index, clamped
 * at 0 and the last photo, and ends the slide show; each F2 flips it.
 */
#include "QueuedSteps.h"

void TQueuedSteps::Add(TVirtualKey key)
{
    if (IsStepKey(key) || key == VK_F2)
        m_keys.push_back(key);
}

TQueuedSteps::TState TQueuedSteps::Fold(TState from, int32_t photoCount) const
{
    TState state = from;
    const int32_t last = photoCount - 1;
    for (const TVirtualKey key : m_keys) {
        switch (key) {
        case VK_F2:
            state.SlideShowOn = !state.SlideShowOn;
            // Skips the switch-off below, so F2 only flips.
            continue;
        case VK_HOME:
            state.Index = 0;
            break;
        case VK_END:
            // With no photos, last is -1, so End leaves the index.
            if (photoCount > 0)
                state.Index = last;
            break;
        case VK_PRIOR:
            if (state.Index > 0)
                --state.Index;
            break;
        case VK_NEXT:
            if (state.Index < last)
                ++state.Index;
            break;
        default:
            continue;
        }
        // From {3, on}, Next then F2 gives {4, off}, then {4, on}.
        state.SlideShowOn = false;
    }
    return state;
}
