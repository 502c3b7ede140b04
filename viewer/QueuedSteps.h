#pragma once
#include <cstdint>
#include <vector>

#include "KeyTable.h"

// The page keys that came in while a photo was being drawn, and the F2 presses among
// them, in the order they came. They are not carried out one by one: Fold says where
// the run leads, as if each key had been taken in turn, so only its end is drawn.
class TQueuedSteps {
public:
    // Where a run starts and where it ends: the photo shown and whether the slide show runs.
    struct TState {
        int32_t Index = 0;
        bool SlideShowOn = false;
    };

    // A step key or F2; any other key is not part of a run.
    void Add(TVirtualKey key);
    bool Empty() const { return m_keys.empty(); }

    // Each step moves as its key does (clamped at the album's ends) and ends the slide
    // show, moved or not; each F2 switches the slide show over.
    TState Fold(TState from, int32_t photoCount) const;

private:
    std::vector<TVirtualKey> m_keys;
};
