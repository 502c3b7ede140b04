#pragma once
// Where an album's photos may lie. Our writers store them between the end of the
// program part and the album header, each anew: the same photo given twice is stored
// twice. So in an album they made, no two photos share a byte and none reaches into the
// program, the header, the texts, the photo table or the trailer; an album where one
// does is damaged or made to do harm. Holding to this bounds all that a reader ever
// takes out of an album's photos by the file's size. The music is not asked about: it
// is one part, read against the file's end, and damage to it leaves the photos playing.
#include <cstdint>
#include <string>
#include <vector>

#include "AlbumFormat.h"

// The bytes [Begin, End) of the file that hold the photos (and the music).
struct TPhotoArea {
    uint64_t Begin = 0;
    uint64_t End = 0;
};

// The first misplaced photo, said for the user ("photo 7 (300 bytes at offset 1200)
// shares bytes with photo 2 (...)"); empty when all lie in the area, none sharing a byte
// with another. An empty photo holds no byte, so it counts nowhere (nothing is read for
// it). Sorts by offset: O(n log n).
std::string PhotoPlacementFault(const std::vector<TPhotoEntry>& photos, TPhotoArea area);
