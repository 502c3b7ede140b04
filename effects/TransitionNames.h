#pragma once
#include <cstdint>

// The 35 transitions' names, in one table: the catalogue's name (for authors and
// programs), a name a person reads, and a sentence on what it looks like. Any other id
// has "" for each.
struct TTransitionNames {
    const char* Catalogue;   // "WeaveLeftRightBottomTop"
    const char* Readable;    // "Weave, left to right, bottom to top"
    const char* Description; // what the new photo does on the screen
};
const TTransitionNames& TransitionNames(uint8_t id);

// The catalogue's name of transition id 1..35 ("" for any other id), for authors.
const char* TransitionName(uint8_t id);
